// The chunked record store read back from a damaged file: blocks are written
// to a real store, the file is changed as the input says, and every block
// address (the written ones and those the input names) is read back.
// Input:
//   u8 lead: bytes of other data before the store
//   u8 n, then n times u16 size and u8 seed: the blocks (n and the total
//        size are capped), filled with a pattern drawn from the seed
//   u8 m, then m times u8 kind, u32 position, u8 value: changes of the file
//        (kind % 4: 0 sets a byte, 1 cuts the file, 2 sets the chunk
//        table's offset to position, 3 inserts a byte)
//   u32 addresses to read as well, up to the end
// An unchanged store gives back every block as written.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/chunkedstorage.h"
#include "dictionary/file.h"
#include "fuzzinput.h"
#include "support/store.h"

namespace {

constexpr size_t maxBlocks = 32;
constexpr size_t maxStoreBytes = 200000;
constexpr size_t maxExtraAddresses = 16;

std::vector<char> blockOf(size_t size, uint8_t seed) {
    std::vector<char> block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(seed + i * (seed | 1) + (i >> 8));
    return block;
}

// Applies the changes to the file bytes; returns whether any was made.
bool change(Fuzz::Bytes& input, std::vector<char>& file, uint32_t& tableOffset) {
    uint8_t const count = input.u8();
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t const kind = input.u8();
        uint32_t const position = input.u32();
        char const value = static_cast<char>(input.u8());
        switch (kind % 4) {
        case 0:
            if (!file.empty())
                file[position % file.size()] = value;
            break;
        case 1:
            file.resize(position % (file.size() + 1));
            break;
        case 2:
            tableOffset = position;
            break;
        case 3:
            file.insert(file.begin() + position % (file.size() + 1), value);
            break;
        }
    }
    return count != 0;
}

// Reads one block and touches every byte the reader says is there.
std::vector<char> readBlock(ChunkedStorage::Reader& reader, uint32_t address) {
    std::vector<char> chunk;
    size_t bytesLeft = 0;
    char const* const block = reader.getBlock(address, chunk, bytesLeft);
    if (block < chunk.data() || bytesLeft > size_t(chunk.data() + chunk.size() - block))
        std::abort();
    return std::vector<char>(block, block + bytesLeft);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Fuzz::Bytes input(data, size);
    size_t const lead = input.u8();
    size_t const blockCount = std::min<size_t>(input.u8(), maxBlocks);
    std::vector<std::vector<char>> blocks;
    size_t total = 0;
    for (size_t i = 0; i < blockCount; ++i) {
        size_t const blockSize = std::min<size_t>(input.u16(), maxStoreBytes - total);
        blocks.push_back(blockOf(blockSize, input.u8()));
        total += blockSize;
    }

    Fuzz::ScratchFolder const folder;
    std::string const path = folder.path() + "/store";
    std::vector<uint32_t> addresses;
    uint32_t tableOffset = TestSupport::writeStore(path, blocks, addresses, lead);

    std::vector<char> bytes = Fuzz::readFile(path);
    bool const changed = change(input, bytes, tableOffset);
    Fuzz::writeFile(path, bytes);
    while (addresses.size() < blocks.size() + maxExtraAddresses && !input.atEnd())
        addresses.push_back(input.u32());

    try {
        File::Class file(path, "rb");
        ChunkedStorage::Reader reader(file, tableOffset);
        for (size_t i = 0; i < addresses.size(); ++i) {
            try {
                std::vector<char> const block = readBlock(reader, addresses[i]);
                if (!changed && i < blocks.size() &&
                    (block.size() < blocks[i].size() ||
                     !std::equal(blocks[i].begin(), blocks[i].end(), block.begin())))
                    std::abort();
            } catch (ChunkedStorage::Ex const&) {
                if (!changed && i < blocks.size())
                    std::abort();
            }
        }
    } catch (ChunkedStorage::Ex const&) {
        if (!changed)
            std::abort();
    } catch (File::Ex const&) {
        if (!changed)
            std::abort();
    }
    return 0;
}
