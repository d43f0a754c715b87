/*
 * Builds up to two transliteration dictionaries from rows of UTF-8 string pairs. One list of
 * hiragana syllables feeds both tables: the first takes it as it stands, the second moves its
 * values into katakana and then adds rows of its own. The tables live in function-local statics
 * because the dictionaries keep only a reference to them. Within a table the first value inserted
 * for a key stays, so the order of rows matters wherever a key repeats.
 */
#include "sources/romaji.h"

#include <QCoreApplication>

#include <memory>

#include "text/utf8.h"

namespace Romaji {
namespace {

// Both strings are decoded from UTF-8 when a table is built. One syllable may map to two
// characters, as "kya" does to き and the small ゃ.
struct Row {
    char const* romaji;
    char const* kana;
};

// The syllables in insertion order. The bracketed keys are the spellings of
// ぢ and づ, which Hepburn writes as ji and zu too.
Row const hiraganaRows[] = {
    {"a", "あ"},      {"i", "い"},      {"u", "う"},      {"e", "え"},  {"o", "お"},

    {"ka", "か"},     {"ki", "き"},     {"ku", "く"},     {"ke", "け"}, {"ko", "こ"},
    {"kya", "きゃ"},  {"kyu", "きゅ"},  {"kyo", "きょ"},

    {"sa", "さ"},     {"shi", "し"},    {"su", "す"},     {"se", "せ"}, {"so", "そ"},
    {"sha", "しゃ"},  {"shu", "しゅ"},  {"sho", "しょ"},

    {"ta", "た"},     {"chi", "ち"},    {"tsu", "つ"},    {"te", "て"}, {"to", "と"},
    {"cha", "ちゃ"},  {"chu", "ちゅ"},  {"cho", "ちょ"},

    {"na", "な"},     {"ni", "に"},     {"nu", "ぬ"},     {"ne", "ね"}, {"no", "の"},
    {"nya", "にゃ"},  {"nyu", "にゅ"},  {"nyo", "にょ"},

    {"ha", "は"},     {"hi", "ひ"},     {"fu", "ふ"},     {"he", "へ"}, {"ho", "ほ"},
    {"hya", "ひゃ"},  {"hyu", "ひゅ"},  {"hyo", "ひょ"},

    {"ma", "ま"},     {"mi", "み"},     {"mu", "む"},     {"me", "め"}, {"mo", "も"},
    {"mya", "みゃ"},  {"myu", "みゅ"},  {"myo", "みょ"},

    {"ya", "や"},     {"yu", "ゆ"},     {"yo", "よ"},

    {"ra", "ら"},     {"ri", "り"},     {"ru", "る"},     {"re", "れ"}, {"ro", "ろ"},
    {"rya", "りゃ"},  {"ryu", "りゅ"},  {"ryo", "りょ"},

    {"wa", "わ"},     {"n", "ん"},

    {"ga", "が"},     {"gi", "ぎ"},     {"gu", "ぐ"},     {"ge", "げ"}, {"go", "ご"},
    {"gya", "ぎゃ"},  {"gyu", "ぎゅ"},  {"gyo", "ぎょ"},

    {"za", "ざ"},     {"ji", "じ"},     {"zu", "ず"},     {"ze", "ぜ"}, {"zo", "ぞ"},
    {"ja", "じゃ"},   {"ju", "じゅ"},   {"jo", "じょ"},

    {"da", "だ"},     {"(ji)", "ぢ"},   {"(zu)", "づ"},   {"de", "で"}, {"do", "ど"},
    {"(ja)", "ぢゃ"}, {"(ju)", "ぢゅ"}, {"(jo)", "ぢょ"},

    {"ba", "ば"},     {"bi", "び"},     {"bu", "ぶ"},     {"be", "べ"}, {"bo", "ぼ"},
    {"bya", "びゃ"},  {"byu", "びゅ"},  {"byo", "びょ"},

    {"pa", "ぱ"},     {"pi", "ぴ"},     {"pu", "ぷ"},     {"pe", "ぺ"}, {"po", "ぽ"},
    {"pya", "ぴゃ"},  {"pyu", "ぴゅ"},  {"pyo", "ぴょ"},
};

// Syllables of foreign words that only katakana writes, inserted after the
// common ones. The second "va" and "vo" are dropped: the first values stay.
Row const katakanaOnlyRows[] = {
    {"ye", "イェ"},  {"wi", "ウィ"},  {"we", "ウェ"},  {"wo", "ウォ"},

    {"va", "ヷ"},    {"vo", "ヺ"},    {"va", "ヴァ"},  {"vi", "ヴィ"}, {"vu", "ヴ"},
    {"ve", "ヴェ"},  {"vo", "ヴォ"},

    {"she", "シェ"}, {"je", "ジェ"},  {"che", "チェ"},

    {"ti", "ティ"},  {"tu", "トゥ"},  {"tyu", "テュ"}, {"di", "ディ"}, {"du", "ドゥ"},
    {"dyu", "デュ"},

    {"tsa", "ツァ"}, {"tse", "ツェ"}, {"tso", "ツォ"},

    {"fa", "ファ"},  {"fi", "フィ"},  {"fe", "フェ"},  {"fo", "フォ"}, {"fyu", "フュ"},
};

// Katakana sits 0x60 code points above hiragana, character for character.
std::wstring katakanaOf(char const* hiragana) {
    // For きゃ the code points 304D and 3083 become 30AD and 30E3, which is キャ. The shift is applied
    // without a range check, so the argument must consist of hiragana alone; any other character
    // would turn into an unrelated one.
    std::wstring kana = Utf8::decode(hiragana);
    for (wchar_t& ch : kana)
        ch += 0x60;
    return kana;
}

// The language initialises a local static once, even with concurrent first callers, and the
// reference stays good until the program's statics are destroyed.
HepburnHiragana const& hiraganaTable() {
    static HepburnHiragana const table;
    return table;
}

HepburnKatakana const& katakanaTable() {
    static HepburnKatakana const table;
    return table;
}

} // namespace

HepburnHiragana::HepburnHiragana() {
    for (Row const& row : hiraganaRows)
        ins(row.romaji, row.kana);
}

HepburnKatakana::HepburnKatakana() {
    // The shifted kana is already a wide string, so it goes through insert(); ins() would expect
    // UTF-8. The key still has to be decoded here.
    for (Row const& row : hiraganaRows)
        insert(Utf8::decode(row.romaji), katakanaOf(row.kana));
    for (Row const& row : katakanaOnlyRows)
        ins(row.romaji, row.kana);
}

std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::Romaji const& romaji) {
    std::vector<sptr<Dictionary::Class>> result;
    if (!romaji.enable || !romaji.enableHepburn)
        return result;
    QIcon const icon = Transliteration::flagIcon("jp");
    // The final false asks for case folding, which the lower-case keys depend on: "Ka" is looked
    // up as "ka" and gives か. Without folding, "K" would match no key and be copied, leaving "Kあ".
    if (romaji.enableHiragana)
        result.push_back(std::make_shared<Transliteration::TransliterationDictionary>(
            "94eae5a5aaf5b0a900490f4d6b36aac0",
            QCoreApplication::translate("Romaji", "Hepburn Romaji for Hiragana").toStdString(),
            icon, hiraganaTable(), false));
    // The katakana table is first touched inside this branch, so it is not built while the setting
    // is off.
    if (romaji.enableKatakana)
        result.push_back(std::make_shared<Transliteration::TransliterationDictionary>(
            "3252a35767d3f6e85e3e39069800dd2f",
            QCoreApplication::translate("Romaji", "Hepburn Romaji for Katakana").toStdString(),
            icon, katakanaTable(), false));
    return result;
}

} // namespace Romaji
