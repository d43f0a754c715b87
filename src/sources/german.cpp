/*
 * Pairs a fixed spelling table with the shared transliteration dictionary class, which receives it
 * on construction.
 */
#include "sources/german.h"

#include <QCoreApplication>

#include <memory>

namespace GermanTranslit {

GermanTable::GermanTable() {
    ins("ue", "ü");
    ins("ae", "ä");
    ins("oe", "ö");
    ins("ss", "ß");

    // Each casing needs its own entry; a mixed form such as "uE" has none.
    ins("UE", "Ü");
    ins("AE", "Ä");
    ins("OE", "Ö");
    ins("SS", "ß");

    ins("Ue", "Ü");
    ins("Ae", "Ä");
    ins("Oe", "Ö");
    ins("Ss", "ß");
}

sptr<Dictionary::Class> makeDictionary() {
    // Each call creates a new dictionary object, but all are constructed from this one table.
    static GermanTable const table;
    return std::make_shared<Transliteration::TransliterationDictionary>(
        "cf1b74acd98adea9b2bba16af38f1081",
        QCoreApplication::translate("GermanTranslit", "German Transliteration").toStdString(),
        Transliteration::flagIcon("de"), table, true);
}

} // namespace GermanTranslit
