/*
 * Moves index headers between 32-bit fields and little-endian bytes through one buffer of four
 * bytes per field, so the order of the caller's list alone fixes the file layout.
 */
#include "formats/indexheader.h"

#include "dictionary/dictionary.h"

namespace IndexHeader {

void read(File::Class& file, std::initializer_list<uint32_t*> fields) {
    std::vector<char> bytes(4 * fields.size());
    file.rewind();
    file.read(bytes.data(), bytes.size());
    char const* word = bytes.data();
    for (uint32_t* field : fields) {
        *field = File::getU32(word);
        word += 4;
    }
}

void write(File::Class& file, std::initializer_list<uint32_t> fields) {
    std::vector<char> bytes(4 * fields.size());
    char* word = bytes.data();
    for (uint32_t const field : fields) {
        File::putU32(word, field);
        word += 4;
    }
    file.rewind();
    file.write(bytes.data(), bytes.size());
}

uint32_t signatureWord(char const (&letters)[4]) {
    // The first letter becomes the lowest byte: "LSAX" gives 0x5841534C.
    return File::getU32(letters);
}

bool isCurrent(std::vector<std::string> const& dictionaryFiles, std::string const& indexFile,
               size_t size, uint32_t signature, uint32_t formatVersion) {
    if (Dictionary::needToRebuildIndex(dictionaryFiles, indexFile))
        return false;
    try {
        File::Class idx(indexFile, "rb");
        std::vector<char> bytes(size);
        // The comparison below reads bytes 0 to 7, so a smaller size is refused before anything is
        // read; a file shorter than the header counts as stale.
        if (size < 8 || idx.readRecords(bytes.data(), 1, size) != size)
            return false;
        return File::getU32(bytes.data()) == signature &&
               File::getU32(bytes.data() + 4) == formatVersion;
    } catch (File::Ex const&) {
        // A file error means "rebuild", not a failed load.
        return false;
    }
}

} // namespace IndexHeader
