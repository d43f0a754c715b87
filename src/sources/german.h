#pragma once
// German umlauts and sharp s from their two-letter spellings, case-sensitively.

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "sources/transliteration.h"

namespace GermanTranslit {

// ue, ae, oe and ss in lower, upper and capitalised forms: 12 keys; all three
// forms of ss give the lower-case ß.
class GermanTable : public Transliteration::Table {
public:
    GermanTable();
};

// The German transliteration source; its table is built on the first call
// and kept for the run. Call on the GUI thread (the name is translated then).
sptr<Dictionary::Class> makeDictionary();

} // namespace GermanTranslit
