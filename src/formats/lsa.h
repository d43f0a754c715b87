#pragma once
// LSA sound archives: one file (".lsa" or ".dat") holding a table of named
// pronunciations followed by one Ogg Vorbis stream in which all the sounds lie
// one after another. The archive's layout and our index file are described
// in lsa.cpp.
//
// makeDictionaries builds or reuses an index file of ours (a header and a
// B-tree of the sound names) for every archive and returns one dictionary per
// archive. Headword searches run on the B-tree on the thread pool like those
// of every indexed dictionary. getArticle answers at once with a table of
// play links; getResource decodes one sound at once, on the calling thread,
// and hands it out as a WAV file of 16-bit PCM. Each getResource opens the
// archive anew, so calls from several threads do not disturb one another.

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

namespace Lsa {

LX_DEF_EX(exInvalidData, "Invalid data encountered", Dictionary::Ex)
LX_DEF_EX(exFailedToOpenVorbisData, "Failed to open Vorbis data", Dictionary::Ex)
LX_DEF_EX(exFailedToSeekInVorbisData, "Failed to seek in Vorbis data", Dictionary::Ex)
LX_DEF_EX(exFailedToRetrieveVorbisInfo, "Failed to retrieve Vorbis info", Dictionary::Ex)

// The most silence, in 16-bit samples, after the end of a sound's stream:
// five seconds of 48 kHz stereo.
constexpr uint32_t maxPaddingSamples = 5 * 48000 * 2;

// The LSA archives among `fileNames` (full names of a folder's entries, in
// the file-system encoding), in their order: the names ending in ".lsa" or
// ".dat" in any letter case whose first bytes are the archive signature;
// other files are passed over without a word. The index files live in
// `indicesDir` (ending in a separator), named by the dictionary id; a
// missing, outdated or foreign one is rebuilt, announced through
// `initializing`, with a line per entry on the standard output. Never throws
// for an archive: one that fails is reported with one line on the error
// output ("Lingo's LSA reading failed: ...") and left out.
//
// A sound's name is indexed without its ".wav" ending and up to a zero
// character in it (warned about once per archive, the others counted); a
// name left empty is not indexed.
//
// The dictionaries' getResource(name) takes a sound's name, with or without
// ".wav" after it, and gives the sound as a WAV file of the length its entry
// states, or no data when the archive has no such sound or that WAV file
// would be larger than Dictionary::maxResourceSize. Where the stream ends
// before the stated length, the rest is silence, up to maxPaddingSamples of
// it; a length past that is cut there. It throws exInvalidData for a
// malformed entry, the other errors above when the stream cannot be decoded,
// and the File and Iconv errors when the archive cannot be read. getArticle
// never throws: a failure becomes the request's error text.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

} // namespace Lsa
