#pragma once
// Binary files over the system library's buffered streams, with exceptions in
// place of error codes.
//
// File::Class owns its stream and closes it when destroyed. Small writes are
// collected in a 65536-byte buffer of the object's own; every read, seek and
// end-of-file test hands the pending bytes to the stream first, and tell()
// counts them without writing them. An object is used by one thread at a
// time: owners that read from worker threads keep a Mutex beside it.
//
// Every failure raises an exception derived from File::Ex; the destructor
// never raises.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "text/ex.h"

namespace File {

LX_DEF_EX(Ex, "File exception", std::exception)
// "Can't open <name>: <the system's reason>"
LX_DEF_EX_STR(exCantOpen, "Can't open", Ex)
LX_DEF_EX(exReadError, "Error reading from the file", Ex)
LX_DEF_EX(exWriteError, "Error writing to the file", Ex)
LX_DEF_EX(exSeekError, "File seek error", Ex)
// "Not a regular file: <name>"
LX_DEF_EX_STR(exNotRegularFile, "Not a regular file:", Ex)

// True when a file or folder of that name exists and can be reached.
bool exists(char const* name) noexcept;
inline bool exists(std::string const& name) noexcept {
    return exists(name.c_str());
}

// The size of `name`, which must be a regular file (symbolic links are
// followed). A folder, device, FIFO or socket raises exNotRegularFile without
// being opened, so that reading it can neither block nor run without end; a
// name that cannot be examined raises exCantOpen. Back-ends call it for every
// dictionary file before they open one, and compare the size with their own
// limits before they read.
uint64_t regularFileSize(std::string const& name);

class Class {
public:
    // Opens the file with fopen() and the mode given ("rb", "wb", "r").
    // Raises exCantOpen.
    Class(char const* fileName, char const* mode);
    Class(std::string const& fileName, char const* mode);
    ~Class();

    Class(Class const&) = delete;
    Class& operator=(Class const&) = delete;

    // Reads exactly `size` bytes; fewer is exReadError. A size of 0 does
    // nothing, even at the end of the file.
    void read(void* buf, size_t size);

    // Reads up to `count` records of `size` bytes; returns the whole records
    // read. A short read is no error.
    size_t readRecords(void* buf, size_t size, size_t count);

    // Reads up to `size` bytes at `offset` straight from the file's
    // descriptor (positional reads), leaving the stream and its position
    // alone; returns how many it read, fewer only at the end of the file.
    // For files opened for reading: several threads may call it at once,
    // also while another uses the stream. A failed read raises exReadError.
    size_t readAt(void* buf, size_t size, uint64_t offset);

    // Buffered write; writes over 65535 bytes go straight to the stream.
    void write(void const* buf, size_t size);

    // Writes the records straight to the stream; returns how many were
    // written. A short write is no error.
    size_t writeRecords(void const* buf, size_t size, size_t count);

    // Reads one line (at most size - 1 bytes, stopping after a newline) into
    // buf. Returns buf, or null at the end of the file. With stripNl every
    // newline and carriage return at the end of the line is removed.
    char* gets(char* buf, int size, bool stripNl = false);

    // The line as a string, read at most 1023 bytes at a time (a longer line
    // comes back in pieces). The end of the file raises exReadError.
    std::string gets(bool stripNl = false);

    // Positioning; each raises exSeekError.
    void seek(long offset);
    void seekCur(long offset);
    void seekEnd(long offset = 0);
    void rewind();

    // The stream's position plus the bytes still waiting in the write buffer.
    long tell();

    // True once a read has run into the end of the file.
    bool eof();

    // The stream, for code that hands it to another library.
    FILE* file();

    // Gives the stream to the caller; the object then owns nothing.
    FILE* release();

    // Writes what is pending and closes the stream. A failed last write or
    // close raises exWriteError, so a full disk is never taken for success.
    void close();

    // The name the file was opened under.
    std::string const& name() const { return fileName; }

    // For index files, which are outside input too: a reader that finds the
    // contents damaged calls invalidate(). The first call removes the file
    // from its folder, so that the next load builds it again (this object
    // goes on reading what it has open), and reports `what` through the
    // handler set with onInvalidated(), or with one line on standard error
    // when none was set. Later calls do nothing. Thread-safe.
    void invalidate(std::string const& what);

    // How a reader refuses an index that it finds damaged: invalidate()
    // with the text of `damage`, which is then thrown.
    template <class Damage>
    [[noreturn]] void refuse(Damage const& damage) {
        invalidate(damage.what());
        throw damage;
    }

    // Sets who reports an invalidation; set before the file is shared.
    void onInvalidated(std::function<void(std::string const& what)> handler);

private:
    static constexpr uint32_t writeBufferSize = 65536;

    void open(char const* fileName, char const* mode);
    void flushWriteBuffer();
    void releaseWriteBuffer();

    FILE* stream = nullptr;
    std::unique_ptr<char[]> writeBuffer;
    uint32_t writeBufferLeft = writeBufferSize;
    std::string fileName;
    std::atomic<bool> invalidated{false};
    std::function<void(std::string const&)> invalidationHandler;
};

// Index files store 32-bit unsigned little-endian words. These read and
// write one in a byte buffer (no alignment needed) or at a file's position;
// readU32 throws exReadError at the end of the file.
// The searches of an index read these words by the thousand, so they are
// inline.
inline uint32_t getU32(char const* in) {
    unsigned char bytes[4];
    std::memcpy(bytes, in, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}
inline void putU32(char* out, uint32_t value) {
    unsigned char const bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::memcpy(out, bytes, 4);
}
uint32_t readU32(Class& file);
void writeU32(Class& file, uint32_t value);

} // namespace File
