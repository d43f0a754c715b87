#pragma once
// Writing a chunked store for the store's tests and fuzz target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/chunkedstorage.h"
#include "dictionary/file.h"

namespace TestSupport {

// Writes a store of the given blocks to a new file at `path`, after `lead`
// bytes of other data. Returns the table offset and fills `addresses`.
inline uint32_t writeStore(
    std::string const& path, std::vector<std::vector<char>> const& blocks,
    std::vector<uint32_t>& addresses, size_t lead = 0,
    ChunkedStorage::Writer::Compression compression = ChunkedStorage::Writer::Compression::Inline) {
    File::Class file(path, "wb");
    std::vector<char> const leading(lead, 'L');
    file.write(leading.data(), leading.size());
    ChunkedStorage::Writer writer(file, compression);
    for (std::vector<char> const& block : blocks) {
        addresses.push_back(writer.startNewBlock());
        writer.addToBlock(block.data(), block.size());
    }
    uint32_t const table = writer.finish();
    file.close();
    return table;
}

} // namespace TestSupport
