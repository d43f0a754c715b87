/*
 * Wraps a C stream so that failures surface as exceptions, and gathers small writes in a buffer
 * kept in front of the stream's own. The writeBufferLeft count ties the methods together: write()
 * lowers it, flushWriteBuffer() restores it, and tell() derives the pending bytes from it. Methods
 * that use the stream's contents or position flush first, so bytes reach the file in call order.
 * readAt() bypasses both buffers and goes to the descriptor. release() and close() leave the
 * stream null, which the destructor takes as nothing left to do.
 */
#include "dictionary/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace File {

bool exists(char const* name) noexcept {
    struct stat st;
    return stat(name, &st) == 0;
}

uint64_t regularFileSize(std::string const& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        throw exCantOpen(name + ": " + strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw exNotRegularFile(name);
    return static_cast<uint64_t>(st.st_size);
}

Class::Class(char const* fileName, char const* mode) {
    open(fileName, mode);
}

Class::Class(std::string const& fileName, char const* mode) {
    open(fileName.c_str(), mode);
}

Class::~Class() {
    if (!stream)
        return;
    // An exception leaving a destructor would end the program, so a failed flush is swallowed and
    // the stream is still closed below.
    try {
        flushWriteBuffer();
    } catch (Ex const&) {
        // Nothing can be reported from here; close() is the way to learn of it.
    }
    releaseWriteBuffer();
    fclose(stream);
}

void Class::open(char const* name, char const* mode) {
    stream = fopen(name, mode);
    if (!stream)
        throw exCantOpen(std::string(name) + ": " + strerror(errno));
    fileName = name;
}

void Class::read(void* buf, size_t size) {
    // fread() returns 0 for a zero size, which the test below would take for a failed read.
    if (!size)
        return;
    flushWriteBuffer();
    if (fread(buf, size, 1, stream) != 1)
        throw exReadError();
}

size_t Class::readRecords(void* buf, size_t size, size_t count) {
    flushWriteBuffer();
    return fread(buf, size, count, stream);
}

size_t Class::readAt(void* buf, size_t size, uint64_t offset) {
    // A larger offset would not fit the signed off_t that pread() takes.
    if (!stream || offset > uint64_t(std::numeric_limits<off_t>::max()))
        throw exReadError();
    int const descriptor = fileno(stream);
    char* const bytes = static_cast<char*>(buf);
    size_t done = 0;
    // pread() may return fewer bytes than asked for, so the loop goes on from offset + done until
    // the request is filled or a result of 0 marks the end of the file. A call interrupted by a
    // signal is simply repeated.
    while (done < size) {
        ssize_t const got = pread(descriptor, bytes + done, size - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw exReadError();
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    return done;
}

void Class::write(void const* buf, size_t size) {
    if (!size)
        return;

    // Data this large could never fit in the buffer; what is already pending goes out first to
    // keep the order.
    if (size >= writeBufferSize) {
        flushWriteBuffer();
        if (fwrite(buf, size, 1, stream) != 1)
            throw exWriteError();
        return;
    }

    if (!writeBuffer) {
        writeBuffer = std::make_unique<char[]>(writeBufferSize);
        writeBufferLeft = writeBufferSize;
    }

    char const* bytes = static_cast<char const*>(buf);
    // With 65000 bytes pending and 1000 to write, 536 fill the buffer, it is flushed, and the
    // other 464 start it anew, leaving 65072 free. The rest always fits, since size is below
    // writeBufferSize here.
    size_t const taken = std::min<size_t>(size, writeBufferLeft);
    memcpy(writeBuffer.get() + (writeBufferSize - writeBufferLeft), bytes, taken);
    writeBufferLeft -= taken;

    if (!writeBufferLeft) {
        flushWriteBuffer();
        size_t const rest = size - taken;
        memcpy(writeBuffer.get(), bytes + taken, rest);
        writeBufferLeft = writeBufferSize - rest;
    }
}

size_t Class::writeRecords(void const* buf, size_t size, size_t count) {
    flushWriteBuffer();
    return fwrite(buf, size, count, stream);
}

char* Class::gets(char* buf, int size, bool stripNl) {
    flushWriteBuffer();
    char* result = fgets(buf, size, stream);
    if (result && stripNl) {
        size_t length = strlen(buf);
        while (length && (buf[length - 1] == '\n' || buf[length - 1] == '\r'))
            buf[--length] = 0;
    }
    return result;
}

std::string Class::gets(bool stripNl) {
    char buf[1024];
    if (!gets(buf, sizeof(buf), stripNl))
        throw exReadError();
    return buf;
}

void Class::seek(long offset) {
    flushWriteBuffer();
    if (fseek(stream, offset, SEEK_SET) != 0)
        throw exSeekError();
}

void Class::seekCur(long offset) {
    // The offset counts from the stream's position, which lags behind by the pending bytes: at 100
    // with 20 pending, a move of 5 must end at 125.
    flushWriteBuffer();
    if (fseek(stream, offset, SEEK_CUR) != 0)
        throw exSeekError();
}

void Class::seekEnd(long offset) {
    flushWriteBuffer();
    if (fseek(stream, offset, SEEK_END) != 0)
        throw exSeekError();
}

void Class::rewind() {
    seek(0);
}

long Class::tell() {
    long const position = ftell(stream);
    if (position < 0)
        throw exSeekError();
    // With the stream at 65536 and 464 bytes pending, the result is 66000.
    return writeBuffer ? position + static_cast<long>(writeBufferSize - writeBufferLeft) : position;
}

bool Class::eof() {
    flushWriteBuffer();
    return feof(stream) != 0;
}

FILE* Class::file() {
    flushWriteBuffer();
    return stream;
}

FILE* Class::release() {
    // If this flush throws, the object still owns the stream.
    flushWriteBuffer();
    releaseWriteBuffer();
    FILE* const result = stream;
    stream = nullptr;
    return result;
}

void Class::close() {
    if (!stream)
        return;
    // fclose() writes what the stream still buffers: its failure is a failed
    // write as much as a failed flush of ours.
    if (fclose(release()) != 0)
        throw exWriteError();
}

void Class::invalidate(std::string const& what) {
    // The atomic exchange lets one caller through even when several threads report damage
    // together.
    if (invalidated.exchange(true))
        return;
    unlink(fileName.c_str());
    if (invalidationHandler)
        invalidationHandler(what);
    else
        fprintf(stderr, "The index file %s is damaged (%s); it is removed, to be built again.\n",
                fileName.c_str(), what.c_str());
}

void Class::onInvalidated(std::function<void(std::string const& what)> handler) {
    invalidationHandler = std::move(handler);
}

void Class::flushWriteBuffer() {
    if (!writeBuffer || writeBufferLeft == writeBufferSize)
        return;
    size_t const pending = writeBufferSize - writeBufferLeft;
    if (fwrite(writeBuffer.get(), pending, 1, stream) != 1)
        throw exWriteError();
    // The buffer stays allocated for the next write; a full count marks it empty.
    writeBufferLeft = writeBufferSize;
}

void Class::releaseWriteBuffer() {
    writeBuffer.reset();
    writeBufferLeft = writeBufferSize;
}

uint32_t readU32(Class& file) {
    char bytes[4];
    file.read(bytes, 4);
    return getU32(bytes);
}

void writeU32(Class& file, uint32_t value) {
    char bytes[4];
    putU32(bytes, value);
    file.write(bytes, 4);
}

} // namespace File
