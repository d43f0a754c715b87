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
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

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

// Compresses chunks on threads of its own, and hands them back in the order
// they came.
class Writer::Compressor {
public:
    struct Job {
        std::vector<char> raw;
        std::vector<char> packed;
        bool done = false;
        bool failed = false;
    };

    Compressor() {
        unsigned const threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this] { work(); });
    }

    ~Compressor() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        wake.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }

    // Takes the chunk's bytes; returns the bytes of an older chunk for
    // reuse, when there is one.
    std::vector<char> add(std::vector<char> raw) {
        auto job = std::make_shared<Job>();
        job->raw = std::move(raw);
        std::vector<char> spare;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(job);
            inOrder.push_back(job);
            if (!spares.empty()) {
                spare = std::move(spares.back());
                spares.pop_back();
            }
        }
        wake.notify_one();
        return spare;
    }

    // Gives `write` every chunk done, in order, up to the first one not
    // done yet; with `all`, waits for them all. A chunk that failed to
    // compress throws exFailedToCompressChunk. Waits also while more chunks
    // are in hand than the threads work on, so that they never pile up.
    template <class Write>
    void deliver(Write const& write, bool all) {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (inOrder.empty())
                    return;
                bool const mustWait = all || inOrder.size() > 2 * workers.size();
                if (!inOrder.front()->done) {
                    if (!mustWait)
                        return;
                    done.wait(lock, [&] { return inOrder.front()->done; });
                }
                job = std::move(inOrder.front());
                inOrder.pop_front();
            }
            if (job->failed)
                throw exFailedToCompressChunk();
            write(*job);
            std::lock_guard<std::mutex> lock(mutex);
            spares.push_back(std::move(job->raw));
        }
    }

private:
    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return ending || !queue.empty(); });
                // Ending before finish() leaves the store incomplete anyway.
                if (ending)
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            uLongf packedSize = compressBound(static_cast<uLong>(job->raw.size()));
            job->packed.resize(packedSize);
            bool const failed = compress(reinterpret_cast<Bytef*>(job->packed.data()), &packedSize,
                                         reinterpret_cast<Bytef const*>(job->raw.data()),
                                         static_cast<uLong>(job->raw.size())) != Z_OK;
            job->packed.resize(packedSize);
            {
                std::lock_guard<std::mutex> lock(mutex);
                job->failed = failed;
                job->done = true;
            }
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<std::shared_ptr<Job>> queue;   // to compress
    std::deque<std::shared_ptr<Job>> inOrder; // to write, in chunk order
    std::vector<std::vector<char>> spares;
    bool ending = false;
    std::vector<std::thread> workers;
};

Writer::Writer(File::Class& file_, Compression compression)
    : file(file_)
    , padOffset(offsetHere(file_))
    , padSize(padBytes)
    , blockStarted(false)
    , chunkUsed(0) {
    char const zeros[padBytes] = {};
    file.write(zeros, padSize);
    if (compression == Compression::Background)
        compressor = std::make_unique<Compressor>();
}

Writer::~Writer() = default;

uint32_t Writer::startNewBlock() {
    if (chunkUsed > chunkFillLimit)
        saveCurrentChunk();
    if (chunksSaved >= maxChunks)
        throw exTooManyChunks();
    blockStarted = true;
    return static_cast<uint32_t>(chunksSaved << 16 | chunkUsed);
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

void Writer::writeChunk(uint32_t rawSize, char const* packed, size_t packedSize) {
    chunkOffsets.push_back(offsetHere(file));
    File::writeU32(file, rawSize);
    File::writeU32(file, static_cast<uint32_t>(packedSize));
    file.write(packed, packedSize);
}

void Writer::writeCompressed(bool all) {
    compressor->deliver(
        [this](Compressor::Job const& job) {
            writeChunk(static_cast<uint32_t>(job.raw.size()), job.packed.data(), job.packed.size());
        },
        all);
}

void Writer::saveCurrentChunk() {
    if (chunkUsed > std::numeric_limits<uint32_t>::max())
        throw exStorageTooLarge();
    ++chunksSaved;
    if (compressor) {
        chunkBuffer.resize(chunkUsed);
        chunkBuffer = compressor->add(std::move(chunkBuffer));
        writeCompressed(false);
    } else {
        uLong bound = compressBound(static_cast<uLong>(chunkUsed));
        if (packBuffer.size() < bound)
            packBuffer.resize(bound);
        uLongf packedSize = static_cast<uLongf>(packBuffer.size());
        if (compress(reinterpret_cast<Bytef*>(packBuffer.data()), &packedSize,
                     reinterpret_cast<Bytef const*>(chunkBuffer.data()),
                     static_cast<uLong>(chunkUsed)) != Z_OK)
            throw exFailedToCompressChunk();
        writeChunk(static_cast<uint32_t>(chunkUsed), packBuffer.data(), packedSize);
    }

    chunkUsed = 0;
    blockStarted = false;
}

uint32_t Writer::finish() {
    if (chunkUsed || blockStarted)
        saveCurrentChunk();
    if (compressor) {
        writeCompressed(true);
        compressor.reset();
    }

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
    chunksSaved = 0;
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
    readAhead = std::make_unique<InflatedCache::ReadAhead>(
        fileSize,
        [this] {
            std::vector<uint64_t> numbers(chunkOffsets.size());
            for (size_t i = 0; i < numbers.size(); ++i)
                numbers[i] = i;
            return numbers;
        },
        [this](uint64_t number) { inflatedChunk(static_cast<uint32_t>(number)); });
}

Reader::~Reader() {
    readAhead.reset();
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
    if (readAhead)
        readAhead->missed();
    uint64_t recordOffset = chunkOffsets[number];
    if (recordOffset + 8 > fileSize)
        throw exFailedToDecompressChunk();

    // Positional reads, which need no lock: the sizes, then the packed
    // bytes.
    char sizes[8];
    if (file.readAt(sizes, 8, recordOffset) != 8)
        throw File::exReadError();
    uint32_t const rawSize = File::getU32(sizes);
    uint32_t const packedSize = File::getU32(sizes + 4);
    // Sizes that no real chunk can have are refused before anything is
    // allocated.
    if (packedSize > fileSize - recordOffset - 8 || rawSize > packedSize * maxInflateRatio)
        throw exFailedToDecompressChunk();
    auto const packed = std::make_unique_for_overwrite<char[]>(packedSize);
    if (file.readAt(packed.get(), packedSize, recordOffset + 8) != packedSize)
        throw File::exReadError();
    std::shared_ptr<char[]> chunk = InflatedCache::newBuffer(rawSize);
    if (!Inflate::zlibStream(packed.get(), packedSize, chunk.get(), rawSize))
        throw exFailedToDecompressChunk();
    return cache.keep(number, std::move(chunk), rawSize);
}

char* Reader::getBlock(uint32_t address, std::vector<char>& chunk) {
    size_t bytesLeft;
    return getBlock(address, chunk, bytesLeft);
}

} // namespace ChunkedStorage
