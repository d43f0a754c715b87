/*
 * Connects numeric language ids with two-letter codes, English names and flag pictures. LangCodes
 * holds the data, and the constructor of the global langCoder indexes its rows by id; icon() and
 * decode() look ids up in that index. guessId() and findIdForLanguage() go the other way and scan
 * the names row by row. findIdsForFilename() cuts two codes out of a file name and hands each to
 * guessId(). An id of 0 stands for no language.
 */
#include "text/langcoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "text/folding.h"
#include "text/wstring_qt.h"

// The flag pictures live in a resource collection compiled into this static
// library; it must be registered explicitly, outside any namespace.
static void registerFlagPictures() {
    // Qt's macro runs the registration code generated for the collection named `flags`. A linker
    // may leave that code out of a program when nothing in it refers to the object file, and
    // icon() would then find no pictures.
    Q_INIT_RESOURCE(flags);
}

// The English names are translated in the context "Language"
// (Language::localizedNameForId); the markers let lupdate find them.
LangCode const LangCodes[] = {
    {"aa", QT_TRANSLATE_NOOP("Language", "Afar")},
    {"ab", QT_TRANSLATE_NOOP("Language", "Abkhazian")},
    {"ae", QT_TRANSLATE_NOOP("Language", "Avestan")},
    {"af", QT_TRANSLATE_NOOP("Language", "Afrikaans")},
    {"ak", QT_TRANSLATE_NOOP("Language", "Akan")},
    {"am", QT_TRANSLATE_NOOP("Language", "Amharic")},
    {"an", QT_TRANSLATE_NOOP("Language", "Aragonese")},
    {"ar", QT_TRANSLATE_NOOP("Language", "Arabic")},
    {"as", QT_TRANSLATE_NOOP("Language", "Assamese")},
    {"av", QT_TRANSLATE_NOOP("Language", "Avaric")},
    {"ay", QT_TRANSLATE_NOOP("Language", "Aymara")},
    {"az", QT_TRANSLATE_NOOP("Language", "Azerbaijani")},
    {"ba", QT_TRANSLATE_NOOP("Language", "Bashkir")},
    {"be", QT_TRANSLATE_NOOP("Language", "Belarusian")},
    {"bg", QT_TRANSLATE_NOOP("Language", "Bulgarian")},
    {"bh", QT_TRANSLATE_NOOP("Language", "Bihari")},
    {"bi", QT_TRANSLATE_NOOP("Language", "Bislama")},
    {"bm", QT_TRANSLATE_NOOP("Language", "Bambara")},
    {"bn", QT_TRANSLATE_NOOP("Language", "Bengali")},
    {"bo", QT_TRANSLATE_NOOP("Language", "Tibetan")},
    {"br", QT_TRANSLATE_NOOP("Language", "Breton")},
    {"bs", QT_TRANSLATE_NOOP("Language", "Bosnian")},
    {"ca", QT_TRANSLATE_NOOP("Language", "Catalan")},
    {"ce", QT_TRANSLATE_NOOP("Language", "Chechen")},
    {"ch", QT_TRANSLATE_NOOP("Language", "Chamorro")},
    {"co", QT_TRANSLATE_NOOP("Language", "Corsican")},
    {"cr", QT_TRANSLATE_NOOP("Language", "Cree")},
    {"cs", QT_TRANSLATE_NOOP("Language", "Czech")},
    {"cu", QT_TRANSLATE_NOOP("Language", "Church Slavic")},
    {"cv", QT_TRANSLATE_NOOP("Language", "Chuvash")},
    {"cy", QT_TRANSLATE_NOOP("Language", "Welsh")},
    {"da", QT_TRANSLATE_NOOP("Language", "Danish")},
    {"de", QT_TRANSLATE_NOOP("Language", "German")},
    {"dv", QT_TRANSLATE_NOOP("Language", "Divehi")},
    {"dz", QT_TRANSLATE_NOOP("Language", "Dzongkha")},
    {"ee", QT_TRANSLATE_NOOP("Language", "Ewe")},
    {"el", QT_TRANSLATE_NOOP("Language", "Greek")},
    {"en", QT_TRANSLATE_NOOP("Language", "English")},
    {"eo", QT_TRANSLATE_NOOP("Language", "Esperanto")},
    {"es", QT_TRANSLATE_NOOP("Language", "Spanish")},
    {"et", QT_TRANSLATE_NOOP("Language", "Estonian")},
    {"eu", QT_TRANSLATE_NOOP("Language", "Basque")},
    {"fa", QT_TRANSLATE_NOOP("Language", "Persian")},
    {"ff", QT_TRANSLATE_NOOP("Language", "Fulah")},
    {"fi", QT_TRANSLATE_NOOP("Language", "Finnish")},
    {"fj", QT_TRANSLATE_NOOP("Language", "Fijian")},
    {"fo", QT_TRANSLATE_NOOP("Language", "Faroese")},
    {"fr", QT_TRANSLATE_NOOP("Language", "French")},
    {"fy", QT_TRANSLATE_NOOP("Language", "Western Frisian")},
    {"ga", QT_TRANSLATE_NOOP("Language", "Irish")},
    {"gd", QT_TRANSLATE_NOOP("Language", "Scottish Gaelic")},
    {"gl", QT_TRANSLATE_NOOP("Language", "Galician")},
    {"gn", QT_TRANSLATE_NOOP("Language", "Guarani")},
    {"gu", QT_TRANSLATE_NOOP("Language", "Gujarati")},
    {"gv", QT_TRANSLATE_NOOP("Language", "Manx")},
    {"ha", QT_TRANSLATE_NOOP("Language", "Hausa")},
    {"he", QT_TRANSLATE_NOOP("Language", "Hebrew")},
    {"hi", QT_TRANSLATE_NOOP("Language", "Hindi")},
    {"ho", QT_TRANSLATE_NOOP("Language", "Hiri Motu")},
    {"hr", QT_TRANSLATE_NOOP("Language", "Croatian")},
    {"ht", QT_TRANSLATE_NOOP("Language", "Haitian")},
    {"hu", QT_TRANSLATE_NOOP("Language", "Hungarian")},
    {"hy", QT_TRANSLATE_NOOP("Language", "Armenian")},
    {"hz", QT_TRANSLATE_NOOP("Language", "Herero")},
    {"ia", QT_TRANSLATE_NOOP("Language", "Interlingua")},
    {"id", QT_TRANSLATE_NOOP("Language", "Indonesian")},
    {"ie", QT_TRANSLATE_NOOP("Language", "Interlingue")},
    {"ig", QT_TRANSLATE_NOOP("Language", "Igbo")},
    {"ii", QT_TRANSLATE_NOOP("Language", "Sichuan Yi")},
    {"ik", QT_TRANSLATE_NOOP("Language", "Inupiaq")},
    {"io", QT_TRANSLATE_NOOP("Language", "Ido")},
    {"is", QT_TRANSLATE_NOOP("Language", "Icelandic")},
    {"it", QT_TRANSLATE_NOOP("Language", "Italian")},
    {"iu", QT_TRANSLATE_NOOP("Language", "Inuktitut")},
    {"ja", QT_TRANSLATE_NOOP("Language", "Japanese")},
    {"jv", QT_TRANSLATE_NOOP("Language", "Javanese")},
    {"ka", QT_TRANSLATE_NOOP("Language", "Georgian")},
    {"kg", QT_TRANSLATE_NOOP("Language", "Kongo")},
    {"ki", QT_TRANSLATE_NOOP("Language", "Kikuyu")},
    {"kj", QT_TRANSLATE_NOOP("Language", "Kwanyama")},
    {"kk", QT_TRANSLATE_NOOP("Language", "Kazakh")},
    {"kl", QT_TRANSLATE_NOOP("Language", "Kalaallisut")},
    {"km", QT_TRANSLATE_NOOP("Language", "Khmer")},
    {"kn", QT_TRANSLATE_NOOP("Language", "Kannada")},
    {"ko", QT_TRANSLATE_NOOP("Language", "Korean")},
    {"kr", QT_TRANSLATE_NOOP("Language", "Kanuri")},
    {"ks", QT_TRANSLATE_NOOP("Language", "Kashmiri")},
    {"ku", QT_TRANSLATE_NOOP("Language", "Kurdish")},
    {"kv", QT_TRANSLATE_NOOP("Language", "Komi")},
    {"kw", QT_TRANSLATE_NOOP("Language", "Cornish")},
    {"ky", QT_TRANSLATE_NOOP("Language", "Kirghiz")},
    {"la", QT_TRANSLATE_NOOP("Language", "Latin")},
    {"lb", QT_TRANSLATE_NOOP("Language", "Luxembourgish")},
    {"lg", QT_TRANSLATE_NOOP("Language", "Ganda")},
    {"li", QT_TRANSLATE_NOOP("Language", "Limburgish")},
    {"ln", QT_TRANSLATE_NOOP("Language", "Lingala")},
    {"lo", QT_TRANSLATE_NOOP("Language", "Lao")},
    {"lt", QT_TRANSLATE_NOOP("Language", "Lithuanian")},
    {"lu", QT_TRANSLATE_NOOP("Language", "Luba-Katanga")},
    {"lv", QT_TRANSLATE_NOOP("Language", "Latvian")},
    {"mg", QT_TRANSLATE_NOOP("Language", "Malagasy")},
    {"mh", QT_TRANSLATE_NOOP("Language", "Marshallese")},
    {"mi", QT_TRANSLATE_NOOP("Language", "Maori")},
    {"mk", QT_TRANSLATE_NOOP("Language", "Macedonian")},
    {"ml", QT_TRANSLATE_NOOP("Language", "Malayalam")},
    {"mn", QT_TRANSLATE_NOOP("Language", "Mongolian")},
    {"mr", QT_TRANSLATE_NOOP("Language", "Marathi")},
    {"ms", QT_TRANSLATE_NOOP("Language", "Malay")},
    {"mt", QT_TRANSLATE_NOOP("Language", "Maltese")},
    {"my", QT_TRANSLATE_NOOP("Language", "Burmese")},
    {"na", QT_TRANSLATE_NOOP("Language", "Nauru")},
    {"nb", QT_TRANSLATE_NOOP("Language", "Norwegian Bokmal")},
    {"nd", QT_TRANSLATE_NOOP("Language", "North Ndebele")},
    {"ne", QT_TRANSLATE_NOOP("Language", "Nepali")},
    {"ng", QT_TRANSLATE_NOOP("Language", "Ndonga")},
    {"nl", QT_TRANSLATE_NOOP("Language", "Dutch")},
    {"nn", QT_TRANSLATE_NOOP("Language", "Norwegian Nynorsk")},
    {"no", QT_TRANSLATE_NOOP("Language", "Norwegian")},
    {"nr", QT_TRANSLATE_NOOP("Language", "South Ndebele")},
    {"nv", QT_TRANSLATE_NOOP("Language", "Navajo")},
    {"ny", QT_TRANSLATE_NOOP("Language", "Chichewa")},
    {"oc", QT_TRANSLATE_NOOP("Language", "Occitan")},
    {"oj", QT_TRANSLATE_NOOP("Language", "Ojibwa")},
    {"om", QT_TRANSLATE_NOOP("Language", "Oromo")},
    {"or", QT_TRANSLATE_NOOP("Language", "Oriya")},
    {"os", QT_TRANSLATE_NOOP("Language", "Ossetian")},
    {"pa", QT_TRANSLATE_NOOP("Language", "Panjabi")},
    {"pi", QT_TRANSLATE_NOOP("Language", "Pali")},
    {"pl", QT_TRANSLATE_NOOP("Language", "Polish")},
    {"ps", QT_TRANSLATE_NOOP("Language", "Pashto")},
    {"pt", QT_TRANSLATE_NOOP("Language", "Portuguese")},
    {"qu", QT_TRANSLATE_NOOP("Language", "Quechua")},
    {"rm", QT_TRANSLATE_NOOP("Language", "Raeto-Romance")},
    {"rn", QT_TRANSLATE_NOOP("Language", "Kirundi")},
    {"ro", QT_TRANSLATE_NOOP("Language", "Romanian")},
    {"ru", QT_TRANSLATE_NOOP("Language", "Russian")},
    {"rw", QT_TRANSLATE_NOOP("Language", "Kinyarwanda")},
    {"sa", QT_TRANSLATE_NOOP("Language", "Sanskrit")},
    {"sc", QT_TRANSLATE_NOOP("Language", "Sardinian")},
    {"sd", QT_TRANSLATE_NOOP("Language", "Sindhi")},
    {"se", QT_TRANSLATE_NOOP("Language", "Northern Sami")},
    {"sg", QT_TRANSLATE_NOOP("Language", "Sango")},
    {"sh", QT_TRANSLATE_NOOP("Language", "Serbo-Croatian")},
    {"si", QT_TRANSLATE_NOOP("Language", "Sinhala")},
    {"sk", QT_TRANSLATE_NOOP("Language", "Slovak")},
    {"sl", QT_TRANSLATE_NOOP("Language", "Slovenian")},
    {"sm", QT_TRANSLATE_NOOP("Language", "Samoan")},
    {"sn", QT_TRANSLATE_NOOP("Language", "Shona")},
    {"so", QT_TRANSLATE_NOOP("Language", "Somali")},
    {"sq", QT_TRANSLATE_NOOP("Language", "Albanian")},
    {"sr", QT_TRANSLATE_NOOP("Language", "Serbian")},
    {"ss", QT_TRANSLATE_NOOP("Language", "Swati")},
    {"st", QT_TRANSLATE_NOOP("Language", "Southern Sotho")},
    {"su", QT_TRANSLATE_NOOP("Language", "Sundanese")},
    {"sv", QT_TRANSLATE_NOOP("Language", "Swedish")},
    {"sw", QT_TRANSLATE_NOOP("Language", "Swahili")},
    {"ta", QT_TRANSLATE_NOOP("Language", "Tamil")},
    {"te", QT_TRANSLATE_NOOP("Language", "Telugu")},
    {"tg", QT_TRANSLATE_NOOP("Language", "Tajik")},
    {"th", QT_TRANSLATE_NOOP("Language", "Thai")},
    {"ti", QT_TRANSLATE_NOOP("Language", "Tigrinya")},
    {"tk", QT_TRANSLATE_NOOP("Language", "Turkmen")},
    {"tl", QT_TRANSLATE_NOOP("Language", "Tagalog")},
    {"tn", QT_TRANSLATE_NOOP("Language", "Tswana")},
    {"to", QT_TRANSLATE_NOOP("Language", "Tonga")},
    {"tr", QT_TRANSLATE_NOOP("Language", "Turkish")},
    {"ts", QT_TRANSLATE_NOOP("Language", "Tsonga")},
    {"tt", QT_TRANSLATE_NOOP("Language", "Tatar")},
    {"tw", QT_TRANSLATE_NOOP("Language", "Twi")},
    {"ty", QT_TRANSLATE_NOOP("Language", "Tahitian")},
    {"ug", QT_TRANSLATE_NOOP("Language", "Uighur")},
    {"uk", QT_TRANSLATE_NOOP("Language", "Ukrainian")},
    {"ur", QT_TRANSLATE_NOOP("Language", "Urdu")},
    {"uz", QT_TRANSLATE_NOOP("Language", "Uzbek")},
    {"ve", QT_TRANSLATE_NOOP("Language", "Venda")},
    {"vi", QT_TRANSLATE_NOOP("Language", "Vietnamese")},
    {"vo", QT_TRANSLATE_NOOP("Language", "Volapuk")},
    {"wa", QT_TRANSLATE_NOOP("Language", "Walloon")},
    {"wo", QT_TRANSLATE_NOOP("Language", "Wolof")},
    {"xh", QT_TRANSLATE_NOOP("Language", "Xhosa")},
    {"yi", QT_TRANSLATE_NOOP("Language", "Yiddish")},
    {"yo", QT_TRANSLATE_NOOP("Language", "Yoruba")},
    {"za", QT_TRANSLATE_NOOP("Language", "Zhuang")},
    {"zh", QT_TRANSLATE_NOOP("Language", "Chinese")},
    {"zu", QT_TRANSLATE_NOOP("Language", "Zulu")},
    {"", ""},
};

// Defined after LangCodes in the same source file, as its constructor reads that table. Static
// objects of other source files must not call icon() or decode() while they are being constructed:
// the order between files is not fixed, and the index may still be empty.
LangCoder langCoder;

LangCoder::LangCoder() {
    // The row with the empty code ends this loop and the other scans of the table, so it must stay
    // last; rows placed after it would not be seen. The index stores row numbers, "aa" being 0 and
    // "ab" 1, and langStruct() hands them out as `order`, so inserting a row shifts the numbers of
    // those after it.
    for (int row = 0; LangCodes[row].code[0]; ++row)
        codeMap.insert(code2toInt(LangCodes[row].code), row);
}

// Unpacks the id without consulting the table, so an id that has no row still gives two
// characters. Only 0 gives a null string.
QString LangCoder::intToCode2(quint32 id) {
    if (!id)
        return QString();
    // The first letter is in the low byte: 0x6E65 gives 0x65 'e' and then 0x6E 'n', that is "en".
    // Bits above the lower sixteen are ignored. The array has no terminating zero, which is why
    // the length is passed along.
    char const code[2] = {char(id & 0xFF), char((id >> 8) & 0xFF)};
    return QString::fromLatin1(code, 2);
}

// Builds the id from the first two bytes and ignores the rest, so "RUS", "rus" and "ru" all give
// the same id. The table is not consulted, so a result other than 0 does not prove that the
// language has a row.
quint32 LangCoder::code3toInt(std::string const& code) {
    if (code.size() < 2)
        return 0;
    // Lowers ASCII capitals only and leaves other bytes alone, so the result does not depend on
    // the program's locale as std::tolower would.
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    char const letters[2] = {lower(code[0]), lower(code[1])};
    return code2toInt(letters);
}

// Accepts either a code or an English name. A full name from the table wins; anything else is
// judged by its first two characters, without checking that such a code exists. Callers that need
// a known language must look the id up afterwards.
quint32 LangCoder::guessId(QString const& codeOrName) {
    // simplified() trims the ends and reduces inner whitespace to single blanks, so " Western
    // Frisian " still equals the name in the table once both are in lower case.
    QString const text = codeOrName.simplified().toLower();
    if (text.size() < 2)
        return 0;
    // Names have to be tried before the code is cut off: "Estonian" begins with "es", the code of
    // Spanish, while its own row says "et". Two characters are taken as a code straight away,
    // since no name in the table is that short.
    if (text.size() > 2) {
        for (int row = 0; LangCodes[row].code[0]; ++row)
            if (text == QString::fromLatin1(LangCodes[row].lang).toLower())
                return code2toInt(LangCodes[row].code);
    }
    // Reached by two-letter codes and by longer texts that are no name in the table: "eng" matches
    // no row and becomes "en".
    QByteArray const code = text.left(2).toLatin1();
    return code2toInt(code.constData());
}

// Compares folding keys instead of the names themselves, so case, spacing and punctuation do not
// matter: "norwegian  BOKMAL" and "Norwegian Bokmal" have the same key. The keys must be equal in
// full; unlike guessId(), this does not fall back to the first two letters, and an unknown name
// gives 0.
quint32 LangCoder::findIdForLanguage(std::wstring const& name) {
    std::wstring const key = Folding::apply(name);
    // A name of nothing but whitespace folds to an empty key and is answered without a scan.
    if (key.empty())
        return 0;
    // The names are folded anew on each call, up to the matching row or through the whole table
    // when there is none. Callers with many names to resolve may want to keep the results.
    for (int row = 0; LangCodes[row].code[0]; ++row)
        if (Folding::apply(lx::toWString(QString::fromLatin1(LangCodes[row].lang))) == key)
            return code2toInt(LangCodes[row].code);
    return 0;
}

// Finds the first pair of the form "en-ru" in the file name and returns its two ids in the order
// written. Without a pair both are 0. As guessId() does not check codes against the table, any two
// short words joined by a hyphen can count as a pair.
std::pair<quint32, quint32> LangCoder::findIdsForFilename(QString const& fileName) {
    // Two or three letters on each side of the hyphen, with a non-letter before and after, so the
    // tail of a longer word is not taken for a code: "dict-en.dsl" does not match. The object is
    // static, so the pattern is set up once and shared by later calls.
    static QRegularExpression const pair(QStringLiteral("[^a-z]([a-z]{2,3})-([a-z]{2,3})[^a-z]"));
    // The bars give a pair at the very start or end of the name the neighbours the pattern
    // demands: "en-ru" alone would not match, "|en-ru|" does. Case folding is needed because the
    // pattern lists small letters only. Directories are removed first, so a folder called "en-de"
    // has no effect.
    QString const name = "|" + QFileInfo(fileName).fileName().toCaseFolded() + "|";
    QRegularExpressionMatch const match = pair.match(name);
    if (!match.hasMatch())
        return {0, 0};
    // For "dict-eng-rus.dsl" the captures are "eng" and "rus", which guessId() shortens to "en"
    // and "ru". Three letters that are a name in the table take that row's code instead: "ewe"
    // gives "ee".
    return {guessId(match.captured(1)), guessId(match.captured(2))};
}

// Gives an empty icon both for an id without a row and for a language without a picture, so
// callers can't tell the two apart from the result.
QIcon LangCoder::icon(quint32 id) {
    auto const found = langCoder.codeMap.constFind(id);
    if (found == langCoder.codeMap.constEnd())
        return QIcon();
    // The initializer of a function-local static runs once, even with several threads calling. It
    // must come before QFile::exists(), which can't see the pictures until they are registered.
    static bool const registered = (registerFlagPictures(), true);
    Q_UNUSED(registered);
    QString const path =
        QStringLiteral(":/flags/") + QLatin1String(LangCodes[*found].code) + QStringLiteral(".png");
    // A QIcon built from a missing file need not be null, so the file is checked first to keep
    // isNull() meaningful for callers.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// Returns the English name as it stands in the table, not its translation, and a null string for
// an unknown id.
QString LangCoder::decode(quint32 id) {
    auto const found = langCoder.codeMap.constFind(id);
    return found == langCoder.codeMap.constEnd() ? QString()
                                                 : QString::fromLatin1(LangCodes[*found].lang);
}

// Collects what is known about one id. An unknown id is still returned in the result, with -1 as
// its order and an empty icon and name. Test for -1 and not for 0, because 0 is the valid row of
// "aa".
LangStruct LangCoder::langStruct(quint32 id) const {
    LangStruct result{-1, id, QIcon(), QString()};
    auto const found = codeMap.constFind(id);
    if (found != codeMap.constEnd()) {
        result.order = *found;
        result.lang = QString::fromLatin1(LangCodes[*found].lang);
        // icon() searches the index of the global langCoder, while the lookup above used this
        // object's own; both are built from the same table.
        result.icon = icon(id);
    }
    return result;
}
