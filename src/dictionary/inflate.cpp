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

// Null only when memory is exhausted; the callers then use zlib.
libdeflate_decompressor* decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> const own(
        libdeflate_alloc_decompressor());
    return own.get();
}

} // namespace

bool zlibStream(char const* in, size_t inSize, char* out, size_t size) {
    if (libdeflate_decompressor* const d = decompressor())
        return libdeflate_zlib_decompress(d, in, inSize, out, size, nullptr) == LIBDEFLATE_SUCCESS;
    uLongf inflated = static_cast<uLongf>(size);
    return uncompress(reinterpret_cast<Bytef*>(out), &inflated, reinterpret_cast<Bytef const*>(in),
                      static_cast<uLong>(inSize)) == Z_OK &&
           inflated == size;
}

bool dictzipChunk(char const* in, size_t inSize, char* out, size_t room, size_t& size) {
    libdeflate_decompressor* const d = decompressor();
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
    if (flushed) {
        thread_local std::vector<char> completed;
        completed.assign(in, in + inSize);
        completed.push_back(0x03);
        completed.push_back(0x00);
        data = completed.data();
        dataSize = completed.size();
    }
    size_t consumed = 0;
    return libdeflate_deflate_decompress_ex(d, data, dataSize, out, room, &consumed, &size) ==
               LIBDEFLATE_SUCCESS &&
           consumed == dataSize;
}

} // namespace Inflate
