#pragma once
// Latin letters to Cyrillic for Russian, case-sensitively.

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "sources/transliteration.h"

namespace RussianTranslit {

// 76 keys of up to 4 characters: the Latin spellings (with the apostrophe
// for ь and the double quote for ъ) in lower, upper and capitalised forms.
class RussianTable : public Transliteration::Table {
public:
    RussianTable();
};

// The Russian transliteration source; its table is built on the first call
// and kept for the run. Call on the GUI thread (the name is translated then).
sptr<Dictionary::Class> makeDictionary();

} // namespace RussianTranslit
