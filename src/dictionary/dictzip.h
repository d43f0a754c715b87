#pragma once
// Reading byte ranges of a data file that is plain or dictzip-compressed.
//
// A dictzip file is one gzip member whose extra field carries a table of
// independently inflatable chunks, so any range can be read without
// inflating the file from its start. The file is memory-mapped, and a
// dictzip file's chunks read from the mapping; a plain file's ranges are
// read with positional reads, which touch no more than they copy. Decoded
// chunks stay in the cache of inflated data that every dictionary shares
// (inflatedcache.h), within its budget of memory.
//
// This module reports failures by a null result and one diagnostic on the
// error output, never by an exception; callers turn the null into their own
// "Can't read file" exception. A record is not thread-safe: its owner
// serialises every read of it. Different records share nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include <zlib.h>

#include "dictionary/inflatedcache.h"

enum {
    DICT_UNKNOWN = 0, // not yet known
    DICT_TEXT = 1,    // plain: the content is the file itself
    DICT_GZIP = 2,    // gzip without a chunk table: opens, but every read fails
    DICT_DZIP = 3,    // dictzip
};

// One open data file, owned by the caller from dict_data_open to
// dict_data_close.
struct dict_data {
    int fd = -1;
    char const* start = nullptr; // the mapping
    char const* end = nullptr;
    uint32_t size = 0;
    size_t mappedSize = 0;

    int type = DICT_UNKNOWN;
    z_stream zStream{};
    int initialized = 0; // zStream has been set up

    int headerLength = 0; // file offset of the first compressed byte
    int method = 0;
    int flags = 0;
    uint32_t mtime = 0;
    int extraFlags = 0;
    int os = 0;
    int version = 0;
    int chunkLength = 0;
    int chunkCount = 0;
    std::vector<int> chunks;       // compressed size of each chunk
    std::vector<uint32_t> offsets; // file offset of each chunk
    uint32_t crc = 0;
    uint32_t length = 0;
    uint32_t compressedLength = 0;

    // The decoded chunks, by chunk index, in the shared cache.
    InflatedCache::Owner chunkCache;
    // Chunks decoded so far (not found in the cache).
    uint64_t chunksDecoded = 0;
};

// Opens a plain or dictzip file. computeCrc non-zero computes the CRC-32 of
// a plain file into the record. Returns null on failure.
dict_data* dict_data_open(char const* fileName, int computeCrc);

// A new buffer of size + 1 bytes: the size uncompressed bytes from start
// on and a zero byte. The caller frees it with free(). The last two
// arguments are ignored. Returns null on failure; the record stays usable.
char* dict_data_read_(dict_data* data, unsigned long start, unsigned long size, char const*,
                      char const*);

// Unmaps and closes the file and frees the record. Null does nothing.
void dict_data_close(dict_data* data);
