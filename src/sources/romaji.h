#pragma once
// Japanese romaji (the Hepburn system, lower case) to hiragana and katakana.

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "sources/transliteration.h"

namespace Romaji {

// The Hepburn syllables and their hiragana: 106 keys of up to 4 letters.
class HepburnHiragana : public Transliteration::Table {
public:
    HepburnHiragana();
};

// The same syllables in katakana, and the katakana-only ones for foreign
// words: 134 rows, of which two repeat a key and are dropped ("va" and "vo"
// keep their first values).
class HepburnKatakana : public Transliteration::Table {
public:
    HepburnKatakana();
};

// The romaji sources the settings enable: none unless both `enable` and
// `enableHepburn` are set; then the hiragana source when `enableHiragana` is
// set and the katakana source when `enableKatakana` is set, in that order.
// Each table is built on the first call that needs it and kept for the run.
// Call on the GUI thread (the names are translated then).
std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::Romaji const&);

} // namespace Romaji
