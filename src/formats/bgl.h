#pragma once
// Babylon glossaries (".bgl") as dictionaries.
//
// makeDictionaries() builds, on the loading thread, one index file per
// glossary (signature "BGLX", format version 18; the layout is described in
// bgl.cpp) with the glossary's name, languages, icon, headword B-tree,
// article texts and embedded files, and returns one dictionary per glossary
// over its index. A loaded dictionary never reads the glossary again.
//
// The dictionaries answer prefix and stemmed searches from the B-tree, and
// synonym, article and resource requests on the global thread pool; every
// job reports a failure as its request's error text. `bres` addresses
// ("bres://" + dictionary id + "/" + name) in the articles name embedded
// files, which getResource() serves; one larger than
// Dictionary::maxResourceSize is served as no data, before it is read.

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

#include <string>
#include <vector>

namespace Bgl {

// A damaged index file: a length or an article that runs past its bounds.
LX_DEF_EX(exCorruptedIndex, "The Babylon index file is corrupted", Dictionary::Ex)
// The index would grow past what its 32-bit offsets reach.
LX_DEF_EX(exIndexTooLarge, "The Babylon index would grow past 4 GiB", Dictionary::Ex)

// One dictionary per ".bgl" name among `fileNames` (full names in the file
// system's encoding, any other entries ignored), in their order. The index
// of each is `indicesDir` (ending with a separator) + the dictionary id, and
// is rebuilt when missing, older than the glossary or of another version;
// `initializing` hears the name of every glossary being indexed. A glossary
// that cannot be read or indexed is left out with one line on standard
// error; nothing is thrown.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

// Removes leading and trailing white space (bytes 0x09-0x0D and 0x20).
void trimWs(std::string& text);

// The headword without a trailing homonym marker: "$", decimal digits, "$"
// (abc$12$ and abc$$ give abc; abc$x$ stays).
std::string removePostfix(std::string const& headword);

// A heading with its homonym number as a superscript: word$3$ gives
// word<sup>3</sup>, word$$ an empty superscript; a marker of more than two
// digits is dropped; anything else is left as it is.
std::string postfixToSuperscript(std::string const& heading);

// Turns Babylon's character references (hexadecimal code points followed by
// ";" inside <charset c=t>...</charset>) into HTML character references.
void replaceCharsetEntities(std::string& text);

} // namespace Bgl
