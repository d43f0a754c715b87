#include "text/langcoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "text/folding.h"
#include "text/wstring_qt.h"

// The flag pictures live in a resource collection compiled into this static
// library; it must be registered explicitly, outside any namespace.
static void registerFlagPictures() {
    Q_INIT_RESOURCE(flags);
}

LangCode const LangCodes[] = {
    {"aa", "Afar"},
    {"ab", "Abkhazian"},
    {"ae", "Avestan"},
    {"af", "Afrikaans"},
    {"ak", "Akan"},
    {"am", "Amharic"},
    {"an", "Aragonese"},
    {"ar", "Arabic"},
    {"as", "Assamese"},
    {"av", "Avaric"},
    {"ay", "Aymara"},
    {"az", "Azerbaijani"},
    {"ba", "Bashkir"},
    {"be", "Belarusian"},
    {"bg", "Bulgarian"},
    {"bh", "Bihari"},
    {"bi", "Bislama"},
    {"bm", "Bambara"},
    {"bn", "Bengali"},
    {"bo", "Tibetan"},
    {"br", "Breton"},
    {"bs", "Bosnian"},
    {"ca", "Catalan"},
    {"ce", "Chechen"},
    {"ch", "Chamorro"},
    {"co", "Corsican"},
    {"cr", "Cree"},
    {"cs", "Czech"},
    {"cu", "Church Slavic"},
    {"cv", "Chuvash"},
    {"cy", "Welsh"},
    {"da", "Danish"},
    {"de", "German"},
    {"dv", "Divehi"},
    {"dz", "Dzongkha"},
    {"ee", "Ewe"},
    {"el", "Greek"},
    {"en", "English"},
    {"eo", "Esperanto"},
    {"es", "Spanish"},
    {"et", "Estonian"},
    {"eu", "Basque"},
    {"fa", "Persian"},
    {"ff", "Fulah"},
    {"fi", "Finnish"},
    {"fj", "Fijian"},
    {"fo", "Faroese"},
    {"fr", "French"},
    {"fy", "Western Frisian"},
    {"ga", "Irish"},
    {"gd", "Scottish Gaelic"},
    {"gl", "Galician"},
    {"gn", "Guarani"},
    {"gu", "Gujarati"},
    {"gv", "Manx"},
    {"ha", "Hausa"},
    {"he", "Hebrew"},
    {"hi", "Hindi"},
    {"ho", "Hiri Motu"},
    {"hr", "Croatian"},
    {"ht", "Haitian"},
    {"hu", "Hungarian"},
    {"hy", "Armenian"},
    {"hz", "Herero"},
    {"ia", "Interlingua"},
    {"id", "Indonesian"},
    {"ie", "Interlingue"},
    {"ig", "Igbo"},
    {"ii", "Sichuan Yi"},
    {"ik", "Inupiaq"},
    {"io", "Ido"},
    {"is", "Icelandic"},
    {"it", "Italian"},
    {"iu", "Inuktitut"},
    {"ja", "Japanese"},
    {"jv", "Javanese"},
    {"ka", "Georgian"},
    {"kg", "Kongo"},
    {"ki", "Kikuyu"},
    {"kj", "Kwanyama"},
    {"kk", "Kazakh"},
    {"kl", "Kalaallisut"},
    {"km", "Khmer"},
    {"kn", "Kannada"},
    {"ko", "Korean"},
    {"kr", "Kanuri"},
    {"ks", "Kashmiri"},
    {"ku", "Kurdish"},
    {"kv", "Komi"},
    {"kw", "Cornish"},
    {"ky", "Kirghiz"},
    {"la", "Latin"},
    {"lb", "Luxembourgish"},
    {"lg", "Ganda"},
    {"li", "Limburgish"},
    {"ln", "Lingala"},
    {"lo", "Lao"},
    {"lt", "Lithuanian"},
    {"lu", "Luba-Katanga"},
    {"lv", "Latvian"},
    {"mg", "Malagasy"},
    {"mh", "Marshallese"},
    {"mi", "Maori"},
    {"mk", "Macedonian"},
    {"ml", "Malayalam"},
    {"mn", "Mongolian"},
    {"mr", "Marathi"},
    {"ms", "Malay"},
    {"mt", "Maltese"},
    {"my", "Burmese"},
    {"na", "Nauru"},
    {"nb", "Norwegian Bokmal"},
    {"nd", "North Ndebele"},
    {"ne", "Nepali"},
    {"ng", "Ndonga"},
    {"nl", "Dutch"},
    {"nn", "Norwegian Nynorsk"},
    {"no", "Norwegian"},
    {"nr", "South Ndebele"},
    {"nv", "Navajo"},
    {"ny", "Chichewa"},
    {"oc", "Occitan"},
    {"oj", "Ojibwa"},
    {"om", "Oromo"},
    {"or", "Oriya"},
    {"os", "Ossetian"},
    {"pa", "Panjabi"},
    {"pi", "Pali"},
    {"pl", "Polish"},
    {"ps", "Pashto"},
    {"pt", "Portuguese"},
    {"qu", "Quechua"},
    {"rm", "Raeto-Romance"},
    {"rn", "Kirundi"},
    {"ro", "Romanian"},
    {"ru", "Russian"},
    {"rw", "Kinyarwanda"},
    {"sa", "Sanskrit"},
    {"sc", "Sardinian"},
    {"sd", "Sindhi"},
    {"se", "Northern Sami"},
    {"sg", "Sango"},
    {"sh", "Serbo-Croatian"},
    {"si", "Sinhala"},
    {"sk", "Slovak"},
    {"sl", "Slovenian"},
    {"sm", "Samoan"},
    {"sn", "Shona"},
    {"so", "Somali"},
    {"sq", "Albanian"},
    {"sr", "Serbian"},
    {"ss", "Swati"},
    {"st", "Southern Sotho"},
    {"su", "Sundanese"},
    {"sv", "Swedish"},
    {"sw", "Swahili"},
    {"ta", "Tamil"},
    {"te", "Telugu"},
    {"tg", "Tajik"},
    {"th", "Thai"},
    {"ti", "Tigrinya"},
    {"tk", "Turkmen"},
    {"tl", "Tagalog"},
    {"tn", "Tswana"},
    {"to", "Tonga"},
    {"tr", "Turkish"},
    {"ts", "Tsonga"},
    {"tt", "Tatar"},
    {"tw", "Twi"},
    {"ty", "Tahitian"},
    {"ug", "Uighur"},
    {"uk", "Ukrainian"},
    {"ur", "Urdu"},
    {"uz", "Uzbek"},
    {"ve", "Venda"},
    {"vi", "Vietnamese"},
    {"vo", "Volapuk"},
    {"wa", "Walloon"},
    {"wo", "Wolof"},
    {"xh", "Xhosa"},
    {"yi", "Yiddish"},
    {"yo", "Yoruba"},
    {"za", "Zhuang"},
    {"zh", "Chinese"},
    {"zu", "Zulu"},
    {"", ""},
};

LangCoder langCoder;

LangCoder::LangCoder() {
    for (int row = 0; LangCodes[row].code[0]; ++row)
        codeMap.insert(code2toInt(LangCodes[row].code), row);
}

QString LangCoder::intToCode2(quint32 id) {
    if (!id)
        return QString();
    char const code[2] = {char(id & 0xFF), char((id >> 8) & 0xFF)};
    return QString::fromLatin1(code, 2);
}

quint32 LangCoder::code3toInt(std::string const& code) {
    if (code.size() < 2)
        return 0;
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    char const letters[2] = {lower(code[0]), lower(code[1])};
    return code2toInt(letters);
}

quint32 LangCoder::guessId(QString const& codeOrName) {
    QString const text = codeOrName.simplified().toLower();
    if (text.size() < 2)
        return 0;
    if (text.size() > 2) {
        for (int row = 0; LangCodes[row].code[0]; ++row)
            if (text == QString::fromLatin1(LangCodes[row].lang).toLower())
                return code2toInt(LangCodes[row].code);
    }
    QByteArray const code = text.left(2).toLatin1();
    return code2toInt(code.constData());
}

quint32 LangCoder::findIdForLanguage(std::wstring const& name) {
    std::wstring const key = Folding::apply(name);
    if (key.empty())
        return 0;
    for (int row = 0; LangCodes[row].code[0]; ++row)
        if (Folding::apply(lx::toWString(QString::fromLatin1(LangCodes[row].lang))) == key)
            return code2toInt(LangCodes[row].code);
    return 0;
}

std::pair<quint32, quint32> LangCoder::findIdsForFilename(QString const& fileName) {
    static QRegularExpression const pair(QStringLiteral("[^a-z]([a-z]{2,3})-([a-z]{2,3})[^a-z]"));
    QString const name = "|" + QFileInfo(fileName).fileName().toCaseFolded() + "|";
    QRegularExpressionMatch const match = pair.match(name);
    if (!match.hasMatch())
        return {0, 0};
    return {guessId(match.captured(1)), guessId(match.captured(2))};
}

QIcon LangCoder::icon(quint32 id) {
    auto const found = langCoder.codeMap.constFind(id);
    if (found == langCoder.codeMap.constEnd())
        return QIcon();
    static bool const registered = (registerFlagPictures(), true);
    Q_UNUSED(registered);
    QString const path =
        QStringLiteral(":/flags/") + QLatin1String(LangCodes[*found].code) + QStringLiteral(".png");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QString LangCoder::decode(quint32 id) {
    auto const found = langCoder.codeMap.constFind(id);
    return found == langCoder.codeMap.constEnd() ? QString()
                                                 : QString::fromLatin1(LangCodes[*found].lang);
}

LangStruct LangCoder::langStruct(quint32 id) const {
    LangStruct result{-1, id, QIcon(), QString()};
    auto const found = codeMap.constFind(id);
    if (found != codeMap.constEnd()) {
        result.order = *found;
        result.lang = QString::fromLatin1(LangCodes[*found].lang);
        result.icon = icon(id);
    }
    return result;
}
