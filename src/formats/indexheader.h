#pragma once
// The header of an index file: 32-bit little-endian words at the file's
// start, the first the back-end's signature, the second its format version.
// Each back-end names its own fields; these read, write and check them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dictionary/file.h"

namespace IndexHeader {

// Reads one word per field from the start of `file`, in order. Throws
// File::exReadError when the file is shorter.
void read(File::Class& file, std::initializer_list<uint32_t*> fields);

// Writes the words at the start of `file`, over what is there.
void write(File::Class& file, std::initializer_list<uint32_t> fields);

// The signature word of the four letters, read little-endian ("LSAX").
uint32_t signatureWord(char const (&letters)[4]);

// The index file can serve as it is: newer than the dictionary's files
// (Dictionary::needToRebuildIndex), at least `size` bytes of header, and
// with the signature and format version given. Never throws.
bool isCurrent(std::vector<std::string> const& dictionaryFiles, std::string const& indexFile,
               size_t size, uint32_t signature, uint32_t formatVersion);

} // namespace IndexHeader
