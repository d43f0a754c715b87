#pragma once
// Sound folders: a folder of pronunciation files that the user names in the
// configuration. Each file whose name ends like a sound (".wav", ".mp3",
// ".ogg" ...) is one headword, its name without the extension; subfolders are
// searched too. Our index file of a folder (described in sounddir.cpp) holds
// the headwords in a B-tree and every file's path, relative to the folder,
// in a chunked store.
//
// makeDictionaries builds or reuses that index for every configured folder
// that exists and returns one dictionary per folder. Headword searches run on
// the B-tree on the thread pool like those of every indexed dictionary;
// getArticle answers at once with a table of play links whose sound
// addresses are the numbers of the stored paths; getResource (that number)
// answers at once with the file's bytes, unchanged. Both run on the calling
// thread and read the index under the lock the searches take.
//
// The index is stale when the folder itself changes (a file added or removed
// directly in it); changes inside subfolders alone are seen once the folder
// changes or the index is removed. Symbolic links are followed wherever
// they lead; each folder is walked once, however many links lead to it. The
// folder is indexed and served through its canonical path, however the
// configuration names it.

#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace SoundDir {

// One dictionary per configured folder that exists, in configuration order;
// a folder that does not exist is left out silently. The index files live in
// `indicesDir` (ending in a separator), named by the dictionary id; a
// missing, outdated or foreign one is rebuilt, announced through
// `initializing` with the configured name. Throws the File and
// ChunkedStorage errors when an index cannot be written or opened, which
// ends the caller's load.
//
// The dictionaries' getResource(name) gives no data unless the name is the
// number of a stored path and the file is still a regular file there, no
// larger than Dictionary::maxResourceSize; a number the index does not hold
// is no data too. It throws ChunkedStorage::exFailedToDecompressChunk for a
// damaged index.
// getArticle never throws: a failure becomes the request's error text.
std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::SoundDirs const& soundDirs,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

} // namespace SoundDir
