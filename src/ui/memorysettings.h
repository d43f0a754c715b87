#pragma once
// How the program's allocator is set up, before anything else runs.
//
// glibc serves a block above its mmap threshold from a mapping of its own,
// given back when the block is freed. It moves that threshold up to the
// largest such block freed so far (up to 32 MiB) and keeps up to twice it
// free at the top of every heap. Building an index frees blocks of many
// megabytes, so after a first run that built the indexes, the heaps of the
// threads that built them kept that memory for the rest of the session.
// A fixed threshold keeps such blocks in their own mappings, and what the
// heaps free at their top goes back to the system.
//
// The user's own choice wins: glibc reads GLIBC_TUNABLES
// (glibc.malloc.mmap_threshold, glibc.malloc.trim_threshold) and the
// variables MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ itself, and
// the program then sets neither threshold.

#include <cstddef>
#include <optional>

namespace MemorySettings {

// The mmap threshold the program sets, in bytes, given the values of
// GLIBC_TUNABLES, MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ (null
// when unset); nullopt when the user chose a threshold.
std::optional<std::size_t> mmapThreshold(char const* tunables, char const* mmapVariable,
                                         char const* trimVariable);

// Sets the threshold as mmapThreshold() says for this process's
// environment. Called first in main(), before any thread exists.
void fixMallocThresholds();

} // namespace MemorySettings
