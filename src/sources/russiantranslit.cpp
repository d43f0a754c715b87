/*
 * Fills one table of Latin spellings and offers it as a single case-sensitive dictionary.
 * Spellings of several letters share their beginnings with shorter ones, and the table's
 * longest-match lookup decides between them, so the order of the insertions does not matter as
 * long as no key repeats.
 */
#include "sources/russiantranslit.h"

#include <QCoreApplication>

#include <memory>

namespace RussianTranslit {

RussianTable::RussianTable() {
    ins("a", "а");
    ins("b", "б");
    ins("v", "в");
    ins("w", "в");
    ins("g", "г");
    ins("d", "д");
    ins("e", "е");
    ins("yo", "ё");
    ins("zh", "ж");
    ins("z", "з");
    ins("i", "и");
    ins("j", "й");
    ins("k", "к");
    ins("l", "л");
    ins("m", "м");
    ins("n", "н");
    ins("o", "о");
    ins("p", "п");
    ins("r", "р");
    ins("s", "с");
    ins("t", "т");
    ins("u", "у");
    ins("f", "ф");
    ins("h", "х");
    ins("ts", "ц");
    ins("c", "ц");
    ins("ch", "ч");
    ins("sh", "ш");
    // The longest key, four letters. "shchi" becomes "щи" because this key is tried before "sh";
    // without it the result would be "шчи".
    ins("shch", "щ");
    ins("\"", "ъ");
    ins("y", "ы");
    ins("'", "ь");
    // Wins over the bare apostrophe when an "e" follows, so "'eto" becomes "это".
    ins("'e", "э");
    ins("yu", "ю");
    ins("ya", "я");

    // Capitals need keys of their own because words are not folded for this table.
    ins("A", "А");
    ins("B", "Б");
    ins("V", "В");
    ins("W", "В");
    ins("G", "Г");
    ins("D", "Д");
    ins("E", "Е");
    ins("YO", "Ё");
    ins("Yo", "Ё");
    ins("ZH", "Ж");
    ins("Zh", "Ж");
    ins("Z", "З");
    ins("I", "И");
    ins("J", "Й");
    ins("K", "К");
    ins("L", "Л");
    ins("M", "М");
    ins("N", "Н");
    ins("O", "О");
    ins("P", "П");
    ins("R", "Р");
    ins("S", "С");
    ins("T", "Т");
    ins("U", "У");
    ins("F", "Ф");
    ins("H", "Х");
    ins("TS", "Ц");
    ins("Ts", "Ц");
    ins("C", "Ц");
    ins("CH", "Ч");
    ins("Ch", "Ч");
    ins("SH", "Ш");
    ins("Sh", "Ш");
    ins("SHCH", "Щ");
    ins("ShCh", "Щ");
    ins("Y", "Ы");
    ins("'E", "Э");
    ins("YU", "Ю");
    ins("Yu", "Ю");
    ins("YA", "Я");
    ins("Ya", "Я");
}

sptr<Dictionary::Class> makeDictionary() {
    // Static because the dictionary holds a reference to the table, not a copy.
    static RussianTable const table;
    return std::make_shared<Transliteration::TransliterationDictionary>(
        "cf1b74acd98adea9b2bba16af38f1086",
        QCoreApplication::translate("RussianTranslit", "Russian Transliteration").toStdString(),
        Transliteration::flagIcon("ru"), table, true);
}

} // namespace RussianTranslit
