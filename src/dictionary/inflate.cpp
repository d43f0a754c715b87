#include "dictionary/inflate.h"

#include <cstring>
#include <memory>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

namespace Inflate {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A decompressor for one call: it is a small block of memory, made in far
// less time than any inflation takes, and so no thread keeps one for its
// life. Null only when memory is exhausted; the callers then use zlib.
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;
Decompressor decompressor() {
    return Decompressor(libdeflate_alloc_decompressor());
}

} // namespace

bool zlibStream(char const* in, size_t inSize, char* out, size_t size) {
    if (Decompressor const d = decompressor())
        return libdeflate_zlib_decompress(d.get(), in, inSize, out, size, nullptr) ==
               LIBDEFLATE_SUCCESS;
    uLongf inflated = static_cast<uLongf>(size);
    return uncompress(reinterpret_cast<Bytef*>(out), &inflated, reinterpret_cast<Bytef const*>(in),
                      static_cast<uLong>(inSize)) == Z_OK &&
           inflated == size;
}

bool dictzipChunk(char const* in, size_t inSize, char* out, size_t room, size_t& size) {
    Decompressor const d = decompressor();
    if (!d || inSize == 0)
        return false;
    // A full flush ends the chunk with an empty stored block (00 00 FF FF),
    // on a byte boundary; whole-buffer inflation wants a final block, so an
    // empty one (fixed codes, end of block: 03 00) is added after it. A chunk
    // that ends with a final block of its own is taken as it is.
    static char const flushMarker[] = {0, 0, char(0xFF), char(0xFF)};
    bool const flushed = inSize >= 4 && std::memcmp(in + inSize - 4, flushMarker, 4) == 0;
    char const* data = in;
    size_t dataSize = inSize;
    std::vector<char> completed;
    if (flushed) {
        completed.assign(in, in + inSize);
        completed.push_back(0x03);
        completed.push_back(0x00);
        data = completed.data();
        dataSize = completed.size();
    }
    size_t consumed = 0;
    return libdeflate_deflate_decompress_ex(d.get(), data, dataSize, out, room, &consumed, &size) ==
               LIBDEFLATE_SUCCESS &&
           consumed == dataSize;
}

} // namespace Inflate
