// The dictzip reader over an arbitrary file: its header, then reads of the
// ranges the input names and of every chunk on its own and all at once.
// Input: eight ranges (start and size, u32 little-endian each), then the
// file. A plain file reads back as its own bytes; the chunks of a dictzip
// file read one by one give the same bytes as the range that spans them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dictionary/dictzip.h"
#include "fuzzinput.h"

namespace {

constexpr size_t rangeCount = 8;
// Chunks read one by one; further ones are left to the ranges.
constexpr int checkedChunks = 64;

struct Closer {
    void operator()(dict_data* data) const { dict_data_close(data); }
};

struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
};

using Read = std::unique_ptr<char, Free>;

Read readRange(dict_data* data, unsigned long start, unsigned long size) {
    Read bytes(dict_data_read_(data, start, size, nullptr, nullptr));
    if (bytes && bytes.get()[size] != 0)
        std::abort();
    return bytes;
}

// A plain file reads as itself within its bounds and fails outside them.
void checkPlainRange(dict_data* data, std::string_view file, unsigned long start,
                     unsigned long size) {
    Read const bytes = readRange(data, start, size);
    bool const inside = start <= file.size() && size <= file.size() - start;
    if (inside != bool(bytes))
        std::abort();
    if (bytes && std::memcmp(bytes.get(), file.data() + start, size) != 0)
        std::abort();
}

void checkChunks(dict_data* data) {
    unsigned long const chunkLength = static_cast<unsigned long>(data->chunkLength);
    int const chunks = std::min(data->chunkCount, checkedChunks);
    std::string joined;
    for (int i = 0; i < chunks; ++i) {
        Read const chunk = readRange(data, i * chunkLength, chunkLength);
        if (!chunk)
            break;
        joined.append(chunk.get(), chunkLength);
    }
    Read const all = readRange(data, 0, joined.size());
    if (!joined.empty() && (!all || std::memcmp(all.get(), joined.data(), joined.size()) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Fuzz::Bytes input(data, size);
    unsigned long starts[rangeCount];
    unsigned long sizes[rangeCount];
    for (size_t i = 0; i < rangeCount; ++i) {
        starts[i] = input.u32();
        sizes[i] = input.u32();
    }
    std::string_view const file = input.rest();
    Fuzz::InputFile const path(reinterpret_cast<uint8_t const*>(file.data()), file.size(), ".dz");

    std::unique_ptr<dict_data, Closer> const dz(dict_data_open(path.path().c_str(), 1));
    if (!dz)
        return 0;
    for (size_t i = 0; i < rangeCount; ++i) {
        if (dz->type == DICT_TEXT)
            checkPlainRange(dz.get(), file, starts[i], sizes[i]);
        else
            readRange(dz.get(), starts[i], sizes[i]);
    }
    if (dz->type == DICT_DZIP)
        checkChunks(dz.get());
    return 0;
}
