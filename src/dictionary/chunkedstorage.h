#pragma once
// The compressed record store inside an index file.
//
// A back-end keeps many small records (blocks) whose contents are its own.
// The writer packs consecutive blocks into chunks of about 64 KiB, compresses
// each chunk with zlib and names every block by a 32-bit address: the chunk
// number in the high 16 bits, the byte offset of the block inside the
// chunk's uncompressed data in the low 16 bits. A block starts below 64 KiB
// into its chunk but may run past that point; a store holds at most 65536
// chunks. A block has no stored length: whoever reads it knows its end from
// its own contents, and never reads past the bytes getBlock() says remain.
//
// The layout on disk is described in chunkedstorage.cpp.
//
// The writer runs alone on its file. A reader is shared by every lookup of
// its dictionary and needs no lock: it reads the table when it is made, with
// nothing else using the file yet, and after that reads chunks only with
// positional reads (File::Class::readAt), which leave the file's position to
// its other users; chunks are inflated by the thread that asks. A reader of
// a large store also reads its chunks ahead once lookups keep missing them
// (InflatedCache::ReadAhead). Each caller passes its own chunk buffer.
//
// Every failure is thrown: ChunkedStorage::Ex and its leaves below, and the
// File exceptions of the index file. A reader that finds its table or a
// chunk damaged also invalidates the index file (File::Class::invalidate), so
// that the next load builds it again.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "dictionary/file.h"
#include "dictionary/inflatedcache.h"
#include "text/ex.h"

namespace ChunkedStorage {

LX_DEF_EX(Ex, "Chunked storage exception", std::exception)
LX_DEF_EX(exFailedToCompressChunk, "Failed to compress a chunk", Ex)
LX_DEF_EX(exFailedToDecompressChunk, "Failed to decompress a chunk", Ex)
LX_DEF_EX(exAddressOutOfRange, "The given chunked address is out of range", Ex)
// The store would need more chunks than a block address can name.
LX_DEF_EX(exTooManyChunks, "The chunked storage would need more than 65536 chunks", Ex)
// A chunk or the chunk table would begin past what a 32-bit offset reaches.
LX_DEF_EX(exStorageTooLarge, "The chunked storage would grow past 4 GiB", Ex)
// The chunk table read back does not fit the file it was read from.
LX_DEF_EX(exCorruptedChunkTable, "The chunk table of the index file is corrupted", Ex)

// Writes a store at the file's current position. The file must be open for
// writing and stay alive as long as the writer.
class Writer {
public:
    // How chunks are compressed: on the writer's thread as each fills, or
    // on a few threads of the writer's own while the next ones fill, and
    // written to the file in chunk order as they are done. Compressing in
    // the background is for a back-end that writes nothing else to the file
    // between the writer's creation and finish(): the file is then byte for
    // byte the one written inline. (Anything written in between would land
    // before some chunks that were started earlier; the store would still
    // read, since the table says where each chunk is.)
    enum class Compression { Inline, Background };

    // Reserves the scratch pad (4096 zero bytes) at the current position.
    explicit Writer(File::Class& file, Compression compression = Compression::Inline);
    // Stops compressing; a store not finished is left incomplete.
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    // Starts a block and returns its address. When the current chunk holds
    // more than 65535 bytes, the chunk is written first and the block starts
    // a new one. Throws exTooManyChunks when that chunk would be the 65537th.
    uint32_t startNewBlock();

    // Appends `size` bytes to the current block; a size of 0 does nothing.
    void addToBlock(void const* data, size_t size);

    // Writes the pending chunk and the chunk table, and returns the table's
    // offset, which the back-end stores in its index header.
    uint32_t finish();

private:
    class Compressor;

    void saveCurrentChunk();
    // Writes one chunk's record: its raw size, packed size and bytes.
    void writeChunk(uint32_t rawSize, char const* packed, size_t packedSize);
    // Writes the chunks that the compressor has done, in order; with `all`,
    // waits for every one.
    void writeCompressed(bool all);

    std::vector<uint32_t> chunkOffsets;
    File::Class& file;
    uint32_t padOffset;
    uint32_t padSize;
    bool blockStarted;
    std::vector<char> chunkBuffer;
    std::vector<char> packBuffer;
    size_t chunkUsed;
    // Chunks saved so far, written or still being compressed.
    size_t chunksSaved = 0;
    std::unique_ptr<Compressor> compressor;
};

// Reads blocks of a store whose chunk table lies at `tableOffset`.
class Reader {
public:
    // Reads the chunk table, after checking that it fits the file: throws
    // exCorruptedChunkTable otherwise. The file, opened for reading, must
    // outlive the reader.
    Reader(File::Class& file, uint32_t tableOffset);
    // Stops reading ahead.
    ~Reader();

    // Inflates the block's chunk into `chunk` and returns a pointer to the
    // block's first byte inside it, valid while `chunk` is not changed.
    // `bytesLeft` receives the number of bytes from there to the chunk's end,
    // the most the caller may read. Throws exAddressOutOfRange for an address
    // outside the store, exFailedToDecompressChunk for a damaged chunk.
    // Inflated chunks stay in the cache of inflated data that all
    // dictionaries share (inflatedcache.h).
    char* getBlock(uint32_t address, std::vector<char>& chunk, size_t& bytesLeft);

    // The same without the count: the block ends where `chunk` ends.
    char* getBlock(uint32_t address, std::vector<char>& chunk);

    // The same without a copy: `chunk` shares the inflated chunk with the
    // cache, and the block (read-only) stays valid while `chunk` is held.
    char const* getBlock(uint32_t address, InflatedCache::Data& chunk, size_t& bytesLeft);

    // The number of chunks: an address whose chunk number is not below it
    // lies outside the store.
    size_t chunkCount() const { return chunkOffsets.size(); }

private:
    void readTable(uint32_t tableOffset);
    char const* findBlock(uint32_t address, InflatedCache::Data& chunk, size_t& bytesLeft);
    // Chunk `number`, inflated: from the shared cache, or read and kept there.
    InflatedCache::Data inflatedChunk(uint32_t number);

    std::vector<uint32_t> chunkOffsets;
    File::Class& file;
    uint64_t fileSize;
    InflatedCache::Owner cache{InflatedCache::Reuse::Likely};
    std::unique_ptr<InflatedCache::ReadAhead> readAhead;
};

} // namespace ChunkedStorage
