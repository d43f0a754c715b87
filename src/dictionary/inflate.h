#pragma once
// Whole-buffer inflation of the zlib streams that index files hold (B-tree
// nodes, store chunks) and of the raw deflate data of dictzip chunks, through
// libdeflate, which inflates the same data several times faster than zlib's
// streaming inflater. Thread-safe: each call has a decompressor of its own.

#include <cstddef>

namespace Inflate {

// Inflates the zlib stream (RFC 1950) of `inSize` bytes at `in` into exactly
// `size` bytes at `out`. False when the data does not inflate, fails its
// checksum, or gives another size.
bool zlibStream(char const* in, size_t inSize, char* out, size_t size);

// Inflates a dictzip chunk: raw deflate data that ends at a full flush (or
// with a final block) and refers to nothing before it, into at most `room`
// bytes at `out`; `size` receives how many. False when the chunk does not
// inflate whole into that room, or holds data past a final block; the caller
// then inflates it with zlib, whose diagnostics it reports.
bool dictzipChunk(char const* in, size_t inSize, char* out, size_t room, size_t& size);

} // namespace Inflate
