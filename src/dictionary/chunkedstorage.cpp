// The chunked store on disk. Every integer is 32-bit unsigned little-endian;
// every offset is an absolute offset in the index file.
//
// Scratch pad, at the offset where the writer was created:
//   4096 bytes     zero, or the chunk table when that fits (up to 1023 chunks)
//
// Chunk record, one per chunk, in chunk order:
//   0   4          raw size: the number of uncompressed bytes of the chunk
//   4   4          packed size
//   8   packed     the chunk's bytes as one zlib stream (compress(), default level)
//
// Chunk table, in the pad or else right after the last chunk:
//   0   4          c, the number of chunks
//   4   4 * c      record offsets of chunks 0 to c - 1
//
// A block address is (chunk number << 16) | (offset in the uncompressed chunk).

#include "dictionary/chunkedstorage.h"

#include "dictionary/inflate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <zlib.h>

namespace ChunkedStorage {

namespace {

constexpr uint32_t padBytes = 4096;
// Chunks are written once they hold more than this many bytes.
constexpr size_t chunkFillLimit = 65535;
constexpr size_t maxChunks = 65536;
// No zlib stream inflates to more than 1032 times its own size.
constexpr uint64_t maxInflateRatio = 1032;

// The file's current position, which must fit a 32-bit offset.
uint32_t offsetHere(File::Class& file) {
    long position = file.tell();
    if (position < 0 || static_cast<unsigned long>(position) > std::numeric_limits<uint32_t>::max())
        throw exStorageTooLarge();
    return static_cast<uint32_t>(position);
}

uint64_t sizeOf(File::Class& file) {
    file.seekEnd(0);
    long size = file.tell();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

} // namespace

Writer::Writer(File::Class& file_)
    : file(file_)
    , padOffset(offsetHere(file_))
    , padSize(padBytes)
    , blockStarted(false)
    , chunkUsed(0) {
    char const zeros[padBytes] = {};
    file.write(zeros, padSize);
}

uint32_t Writer::startNewBlock() {
    if (chunkUsed > chunkFillLimit)
        saveCurrentChunk();
    if (chunkOffsets.size() >= maxChunks)
        throw exTooManyChunks();
    blockStarted = true;
    return static_cast<uint32_t>(chunkOffsets.size() << 16 | chunkUsed);
}

void Writer::addToBlock(void const* data, size_t size) {
    if (size == 0)
        return;
    if (chunkBuffer.size() < chunkUsed + size)
        chunkBuffer.resize(chunkUsed + size);
    std::memcpy(chunkBuffer.data() + chunkUsed, data, size);
    chunkUsed += size;
    blockStarted = false;
}

void Writer::saveCurrentChunk() {
    if (chunkUsed > std::numeric_limits<uint32_t>::max())
        throw exStorageTooLarge();
    uLong bound = compressBound(static_cast<uLong>(chunkUsed));
    if (packBuffer.size() < bound)
        packBuffer.resize(bound);
    uLongf packedSize = static_cast<uLongf>(packBuffer.size());
    if (compress(reinterpret_cast<Bytef*>(packBuffer.data()), &packedSize,
                 reinterpret_cast<Bytef const*>(chunkBuffer.data()),
                 static_cast<uLong>(chunkUsed)) != Z_OK)
        throw exFailedToCompressChunk();

    chunkOffsets.push_back(offsetHere(file));
    File::writeU32(file, static_cast<uint32_t>(chunkUsed));
    File::writeU32(file, static_cast<uint32_t>(packedSize));
    file.write(packBuffer.data(), packedSize);

    chunkUsed = 0;
    blockStarted = false;
}

uint32_t Writer::finish() {
    if (chunkUsed || blockStarted)
        saveCurrentChunk();

    std::vector<char> table(4 + 4 * chunkOffsets.size());
    File::putU32(table.data(), static_cast<uint32_t>(chunkOffsets.size()));
    for (size_t i = 0; i < chunkOffsets.size(); ++i)
        File::putU32(table.data() + 4 + 4 * i, chunkOffsets[i]);

    uint32_t tableOffset;
    if (table.size() <= padSize) {
        long end = file.tell();
        file.seek(padOffset);
        file.write(table.data(), table.size());
        file.seek(end);
        tableOffset = padOffset;
    } else {
        tableOffset = offsetHere(file);
        file.write(table.data(), table.size());
    }

    blockStarted = false;
    chunkOffsets.clear();
    return tableOffset;
}

Reader::Reader(File::Class& file_, uint32_t tableOffset)
    : file(file_)
    , fileSize(sizeOf(file_)) {
    try {
        readTable(tableOffset);
    } catch (exCorruptedChunkTable const& e) {
        file.invalidate(e.what());
        throw;
    } catch (File::exReadError const& e) {
        file.invalidate(e.what());
        throw;
    }
}

void Reader::readTable(uint32_t tableOffset) {
    if (uint64_t(tableOffset) + 4 > fileSize)
        throw exCorruptedChunkTable();
    file.seek(tableOffset);
    uint32_t count = File::readU32(file);
    if (count > maxChunks || 4 + 4 * uint64_t(count) > fileSize - tableOffset)
        throw exCorruptedChunkTable();

    std::vector<char> table(4 * size_t(count));
    file.read(table.data(), table.size());
    chunkOffsets.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        chunkOffsets[i] = File::getU32(table.data() + 4 * i);
}

char const* Reader::getBlock(uint32_t address, InflatedCache::Data& chunk, size_t& bytesLeft) {
    // Every failure here means that the index holds an address or a chunk
    // that no build writes: the index file is damaged.
    try {
        return findBlock(address, chunk, bytesLeft);
    } catch (Ex const& e) {
        file.invalidate(e.what());
        throw;
    } catch (File::exReadError const& e) {
        file.invalidate(e.what());
        throw;
    }
}

char* Reader::getBlock(uint32_t address, std::vector<char>& chunk, size_t& bytesLeft) {
    InflatedCache::Data shared;
    char const* const block = getBlock(address, shared, bytesLeft);
    chunk.assign(shared.data(), shared.data() + shared.size());
    return chunk.data() + (block - shared.data());
}

char const* Reader::findBlock(uint32_t address, InflatedCache::Data& chunk, size_t& bytesLeft) {
    uint32_t chunkNumber = address >> 16;
    if (chunkNumber >= chunkOffsets.size())
        throw exAddressOutOfRange();

    // Lookups of one dictionary tend to come back to the same few chunks (a
    // StarDict store of 100,000 headwords is some 40 chunks).
    chunk = inflatedChunk(chunkNumber);

    size_t offset = address & 0xFFFF;
    if (offset > chunk.size())
        throw exAddressOutOfRange();
    bytesLeft = chunk.size() - offset;
    return chunk.data() + offset;
}

InflatedCache::Data Reader::inflatedChunk(uint32_t number) {
    if (InflatedCache::Data found = cache.find(number))
        return found;
    uint64_t recordOffset = chunkOffsets[number];
    if (recordOffset + 8 > fileSize)
        throw exFailedToDecompressChunk();
    file.seek(static_cast<long>(recordOffset));
    uint32_t rawSize = File::readU32(file);
    uint32_t packedSize = File::readU32(file);
    // Sizes that no real chunk can have are refused before anything is allocated.
    if (packedSize > fileSize - recordOffset - 8 || rawSize > packedSize * maxInflateRatio)
        throw exFailedToDecompressChunk();

    std::vector<char> packed(packedSize);
    file.read(packed.data(), packed.size());
    std::shared_ptr<char[]> chunk = InflatedCache::newBuffer(rawSize);
    if (!Inflate::zlibStream(packed.data(), packed.size(), chunk.get(), rawSize))
        throw exFailedToDecompressChunk();
    return cache.keep(number, std::move(chunk), rawSize);
}

char* Reader::getBlock(uint32_t address, std::vector<char>& chunk) {
    size_t bytesLeft;
    return getBlock(address, chunk, bytesLeft);
}

} // namespace ChunkedStorage
