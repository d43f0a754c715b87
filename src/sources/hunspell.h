#pragma once
// Hunspell spelling dictionaries (an affix file NAME.aff with its word list
// NAME.dic) as morphology sources: a correctly spelt word comes back as a
// speculative headword, the stems of its morphological analysis as synonym
// headwords, and a misspelt word gets an article of spelling suggestions,
// each a bword:// link that looks it up.
//
// Hunspell dictionaries have no index file. Every lookup runs on the global
// thread pool; the calls into one dictionary's Hunspell object are made one
// at a time under that dictionary's lock, while different dictionaries work
// in parallel. Words travel to and from the library in the encoding its
// affix file declares; a word that encoding cannot hold gives no result and
// one line on the standard output.

#include <QString>

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

namespace HunspellMorpho {

// One Hunspell dictionary found in a folder.
struct DataFiles {
    QString affFileName; // absolute path of the affix file
    QString dicFileName; // absolute path of its word list
    QString dictId;      // the affix file's name without ".aff": the id the settings store
    QString dictName;    // the display name, such as "English (US) Morphology"
};

// Why a dictionary's Hunspell object could not be made (a data file that
// is no longer a regular file, say): the error text of its every lookup.
LX_DEF_EX_STR(exCantLoad, "Can't load the Hunspell dictionary:", Dictionary::Ex)

// The dictionaries of the folder `path`, in the order in which the file
// system lists its affix files (names ending in ".aff" in any letter case);
// an affix file without a word list beside it (".dic", else ".DIC") is left
// out, and so is one whose display name an earlier entry has. Only regular
// files (symbolic links followed) count, never a FIFO, device or folder. An
// empty path, a missing or an unreadable folder give none. Reads only the
// folder listing; callable from any thread.
std::vector<DataFiles> findDataFiles(QString const& path);

// One dictionary per id of `enabledDictionaries`, in that order, for the
// ids found in `dictionariesPath`; an id no longer there gives nothing.
// Only notes the two files of each: their Hunspell object is made on the
// thread pool by deferredInit(), or by the first lookup that comes before.
// Making it never ends the program: a failure is kept, and every lookup of
// that dictionary then finishes with it as its error text (exCantLoad).
// Runs on the loading thread; nothing is caught.
std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::Hunspell const&);

} // namespace HunspellMorpho
