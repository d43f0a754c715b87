#pragma once
// dictd databases: a text index NAME.index with one line per article (the
// headword in UTF-8, a tab, the article's byte offset in the uncompressed
// data, a tab, its byte size; both numbers in base 64) and a data file beside
// it, NAME.dict (plain) or NAME.dict.dz (dictzip).
//
// makeDictionaries builds or reuses an index file of ours for every database
// (a header and a B-tree of the headwords) and returns one dictionary per
// database. Headword searches run on the B-tree on the thread pool like those
// of every indexed dictionary; getArticle answers at once, on the calling
// thread, and must be called from one thread only (the GUI thread): it reads
// the text index and the data file without a lock.

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

namespace DictdFiles {

LX_DEF_EX_STR(exCantReadFile, "Can't read file", Dictionary::Ex)
LX_DEF_EX(exFailedToReadLineFromIndex, "Failed to read line from index file", Dictionary::Ex)
LX_DEF_EX(exMalformedIndexFileLine, "Malformed index file line encountered", Dictionary::Ex)
LX_DEF_EX(exInvalidBase64, "Invalid base64 sequence encountered", Dictionary::Ex)
// A text index larger than the 32-bit offsets of our index can reach.
LX_DEF_EX_STR(exTextIndexTooLarge, "The text index is too large to be indexed:", Dictionary::Ex)

// The dictd databases among `fileNames` (full names of a folder's entries, in
// the file-system encoding), in the order of their text indexes there. A text
// index is an entry ending in ".index" in any letter case; its data file is
// the same name with "dict", else "dict.dz", in place of "index" (lower case
// only); a text index without one is passed over. The index files live in
// `indicesDir` (ending in a separator), named by the dictionary id; a missing,
// outdated or foreign one is rebuilt, announced through `initializing`.
// Never throws for a database: one that fails is reported with one line on
// the error output and left out (files that are not regular files among
// them). Lines with the wrong number of tabs, lines longer than 16383 bytes
// and headwords that are not valid UTF-8 are skipped with warnings on the
// standard output, a few lines of each kind per database at most.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

// A number of the text index: base-64 digits of the standard alphabet, most
// significant first, without "=" padding; "" is 0 and a zero byte ends the
// text. Throws exInvalidBase64 for a byte outside the alphabet and for a
// number that does not fit 32 bits.
uint32_t decodeBase64(std::string const& text);

// The display name (UTF-8) of a dictionary file: its name without folder and
// without its last dot and what follows ("/d/words.index" gives "words").
std::string nameFromFileName(std::string const& name);

// When a file or folder `name` exists, stores it in `found` and returns true.
bool tryPossibleName(std::string const& name, std::string& found);

} // namespace DictdFiles
