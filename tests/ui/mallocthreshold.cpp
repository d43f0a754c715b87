// A helper of tst_memorysettings: sets the allocator up the way the program
// does, frees a block of 4 MiB (which moves glibc's own threshold up to
// it), then allocates blocks of several sizes and prints, for each, whether
// it got a mapping of its own ("mapped") or came from the heap ("heap").

#include "ui/memorysettings.h"

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

namespace {

// Written through a volatile pointer, so that the compiler keeps the
// allocation.
bool allocatesMapped(std::size_t size) {
    std::size_t const before = mallinfo2().hblks;
    auto* const block = static_cast<char volatile*>(std::malloc(size));
    block[0] = 1;
    bool const mapped = mallinfo2().hblks > before;
    std::free(const_cast<char*>(block));
    return mapped;
}

} // namespace

int main() {
    MemorySettings::fixMallocThresholds();
    allocatesMapped(4 * 1024 * 1024);
    char const* separator = "";
    for (std::size_t kib : {256, 512, 2048, 3072}) {
        std::printf("%s%s", separator, allocatesMapped(kib * 1024) ? "mapped" : "heap");
        separator = " ";
    }
    std::printf("\n");
    return 0;
}
