#include "ui/memorysettings.h"

#include <cstdlib>
#include <string_view>

#include <malloc.h>

namespace MemorySettings {

namespace {

// Above the blocks that looking words up allocates again and again (a
// page, a chunk of an index), so that those stay in the heaps.
constexpr std::size_t programThreshold = 1024 * 1024;

// Whether the colon-separated list of name=value items sets `name`.
bool setsTunable(std::string_view tunables, std::string_view name) {
    while (!tunables.empty()) {
        std::string_view::size_type const end = tunables.find(':');
        std::string_view const item = tunables.substr(0, end);
        std::string_view::size_type const equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

bool isSet(char const* variable) {
    return variable && *variable;
}

} // namespace

std::optional<std::size_t> mmapThreshold(char const* tunables, char const* mmapVariable,
                                         char const* trimVariable) {
    if (isSet(mmapVariable) || isSet(trimVariable))
        return std::nullopt;
    if (tunables && (setsTunable(tunables, "glibc.malloc.mmap_threshold") ||
                     setsTunable(tunables, "glibc.malloc.trim_threshold")))
        return std::nullopt;
    return programThreshold;
}

void fixMallocThresholds() {
    if (std::optional<std::size_t> const threshold =
            mmapThreshold(std::getenv("GLIBC_TUNABLES"), std::getenv("MALLOC_MMAP_THRESHOLD_"),
                          std::getenv("MALLOC_TRIM_THRESHOLD_")))
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(*threshold));
}

} // namespace MemorySettings
