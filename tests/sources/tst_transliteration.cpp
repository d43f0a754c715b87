// The transliteration tables and the four sources built on them: romaji to
// hiragana and katakana, Latin to Cyrillic, German umlaut spellings.

#include <QtTest>

#include <map>

#include "sources/german.h"
#include "sources/romaji.h"
#include "sources/russiantranslit.h"
#include "sources/transliteration.h"

#include "support/outputcapture.h"
#include "support/requests.h"

// Registers the settings type with Qt's meta-type system, so that romajiSettingsChooseTheSources
// can carry it as a test data column and read it back with QFETCH.
Q_DECLARE_METATYPE(Config::Romaji)

namespace {

// The flags are positional: enable, Hepburn, hiragana, katakana. Nihon-shiki and Kunrei-shiki are
// switched on in every result, so the "no Hepburn" row also shows that those two give no source by
// themselves.
Config::Romaji romajiSettings(bool enable, bool hepburn, bool hiragana, bool katakana) {
    Config::Romaji romaji;
    romaji.enable = enable;
    romaji.enableHepburn = hepburn;
    romaji.enableHiragana = hiragana;
    romaji.enableKatakana = katakana;
    romaji.enableNihonShiki = true;
    romaji.enableKunreiShiki = true;
    return romaji;
}

// Every source, by a short name.
std::map<QString, sptr<Dictionary::Class>> allSources() {
    // Both kana must be enabled here, since at(0) and at(1) below rely on two sources coming back,
    // hiragana first. With one of them off, at(1) would throw. The "both kana" row checks the same
    // order.
    std::vector<sptr<Dictionary::Class>> const kana =
        Romaji::makeDictionaries(romajiSettings(true, true, true, true));
    return {{"hiragana", kana.at(0)},
            {"katakana", kana.at(1)},
            {"russian", RussianTranslit::makeDictionary()},
            {"german", GermanTranslit::makeDictionary()}};
}

// Keeps the order of the input, so comparing the result checks the order of the sources as well as
// which ones exist.
QStringList idsOf(std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    QStringList ids;
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        ids << QString::fromStdString(dictionary->getId());
    return ids;
}

// Shared by sources_data and romajiSettingsChooseTheSources_data, so a changed id fails in both
// tests.
QString const hiraganaId = "94eae5a5aaf5b0a900490f4d6b36aac0";
QString const katakanaId = "3252a35767d3f6e85e3e39069800dd2f";

} // namespace

class TestTransliteration : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each
    // row. Renaming one means renaming the other.
    void tableSizes_data();
    void tableSizes();
    void firstValueOfARepeatedKeyStays();
    void emptyTableCopiesTheWord();

    void alternateWritings_data();
    void alternateWritings();
    void headwordsAreTheAlternateWritings_data();
    void headwordsAreTheAlternateWritings();
    void noHeadwordsNorArticles();

    void sources_data();
    void sources();
    void romajiSettingsChooseTheSources_data();
    void romajiSettingsChooseTheSources();
};

void TestTransliteration::tableSizes_data() {
    // An index into the tables array in tableSizes. The row order here and the order of that array
    // must change together.
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("keys");
    QTest::addColumn<uint>("maxEntrySize");

    // Rows are checked against the column types at run time, so the u suffix is needed to match
    // the uint column.
    QTest::newRow("hiragana") << 0 << 106 << 4u;
    QTest::newRow("katakana") << 1 << 132 << 4u;
    QTest::newRow("russian") << 2 << 76 << 4u;
    QTest::newRow("german") << 3 << 12 << 2u;
}

void TestTransliteration::tableSizes() {
    QFETCH(int, table);
    QFETCH(int, keys);
    QFETCH(uint, maxEntrySize);

    Romaji::HepburnHiragana const hiragana;
    Romaji::HepburnKatakana const katakana;
    RussianTranslit::RussianTable const russian;
    GermanTranslit::GermanTable const german;
    // Holds base pointers to the four locals, so one row index can choose among different table
    // types.
    Transliteration::Table const* const tables[] = {&hiragana, &katakana, &russian, &german};
    QCOMPARE(tables[table]->map().size(), size_t(keys));
    QCOMPARE(tables[table]->maxEntrySize(), maxEntrySize);
}

// Reads the finished maps to see which value a key ended up with. A lookup with at() throws on a
// missing key instead of adding an empty entry, so a lost key fails the test too.
void TestTransliteration::firstValueOfARepeatedKeyStays() {
    Romaji::HepburnKatakana const katakana;
    QCOMPARE(katakana.map().at(L"va"), std::wstring(L"\u30F7"));
    QCOMPARE(katakana.map().at(L"vo"), std::wstring(L"\u30FA"));
    QCOMPARE(katakana.map().at(L"vi"), std::wstring(L"\u30F4\u30A3"));
    QCOMPARE(katakana.map().at(L"kyo"), std::wstring(L"\u30AD\u30E7"));
    QCOMPARE(katakana.map().at(L"n"), std::wstring(L"\u30F3"));

    GermanTranslit::GermanTable const german;
    // Three spellings share one lower-case value, which is why STRASSE becomes STRAßE in
    // alternateWritings. The fourth spelling, sS, is not a key.
    for (wchar_t const* key : {L"ss", L"SS", L"Ss"})
        QCOMPARE(german.map().at(key), std::wstring(L"\u00DF"));
}

// With no keys the longest key length is 0 and nothing can match, so the characters come through
// as they were.
void TestTransliteration::emptyTableCopiesTheWord() {
    Transliteration::Table const empty;
    QCOMPARE(empty.maxEntrySize(), 0u);
    QCOMPARE(empty.transliterate(L"abc"), std::wstring(L"abc"));
}

void TestTransliteration::alternateWritings_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("word");
    // An empty list means that the source offers no writing, as happens when transliterating
    // changes nothing.
    QTest::addColumn<QStringList>("writings");

    auto row = [](char const* name, char const* source, char const* word, QStringList writings) {
        QTest::newRow(name) << source << QString::fromUtf8(word) << writings;
    };
    auto one = [](char const* writing) { return QStringList{QString::fromUtf8(writing)}; };

    // T is folded to t, "to" gives と, and then the three letters "kyo" are taken together as きょ.
    row("romaji: longest key first", "hiragana", "Tokyo", one("ときょ"));
    // Splits as ko, n, ni, chi, wa. At the first n no longer key fits, so it becomes ん; at the
    // second, "ni" wins over "n" and gives に.
    row("romaji: n before ni", "hiragana", "konnichiwa", one("こんにちわ"));
    row("romaji: upper case folded", "hiragana", "KONNICHIWA", one("こんにちわ"));
    // Splits as ki, t, te. The first t starts no matching key and is copied as a Latin letter.
    row("romaji: doubled consonant copied", "hiragana", "kitte", one("きtて"));
    row("romaji: small ya", "hiragana", "nyan", one("にゃん"));
    // The brackets belong to the key, and its four characters are matched as a whole. This keeps ぢ
    // apart from the じ of plain "ji".
    row("romaji: bracketed key", "hiragana", "(ji)", one("ぢ"));
    row("romaji: plain key", "hiragana", "ji", one("じ"));
    row("romaji: katakana", "katakana", "terebi", one("テレビ"));
    row("romaji: katakana-only syllable", "katakana", "fairu", one("ファイル"));
    row("romaji: nothing matches", "hiragana", "xyz", {});
    // Folding alone turns XYZ into xyz, but a difference of case does not count as a writing.
    row("romaji: only case differs", "katakana", "XYZ", {});
    row("romaji: empty", "hiragana", "", {});
    row("romaji: digits", "hiragana", "2024", {});

    row("russian: word", "russian", "privet", one("привет"));
    // Without a key for Shch, the word splits as Sh, ch, i and gives Ш, ч, и. The lower-case
    // "shch" in the next row is one key and gives щ.
    row("russian: Shch is no key", "russian", "Shchi", one("Шчи"));
    row("russian: shch", "russian", "shchi", one("щи"));
    row("russian: SHCH", "russian", "SHCHI", one("ЩИ"));
    row("russian: apostrophe", "russian", "zhizn'", one("жизнь"));
    // The apostrophe and e are taken as one key, э. Standing alone, as at the end of "zhizn'", the
    // apostrophe gives ь.
    row("russian: apostrophe e", "russian", "'eto", one("это"));
    row("russian: double quote", "russian", "ob\"yom", one("объём"));
    row("russian: x copied", "russian", "xyz", one("xыз"));
    row("russian: case-sensitive", "russian", "YOLKA", one("ЁЛКА"));
    row("russian: digits", "russian", "42", {});

    row("german: ue", "german", "Muenchen", one("München"));
    row("german: ss", "german", "Strasse", one("Straße"));
    row("german: upper case", "german", "MUENCHEN", one("MÜNCHEN"));
    // The leading m is copied and UE gives Ü, so case is neither folded nor evened out across the
    // word.
    row("german: case-sensitive", "german", "mUENCHEN", one("mÜNCHEN"));
    row("german: SS is lower-case sharp s", "german", "STRASSE", one("STRAßE"));
    row("german: sS and uE are no keys", "german", "sSuE", {});
    row("german: nothing to change", "german", "Haus", {});
}

void TestTransliteration::alternateWritings() {
    QFETCH(QString, source);
    QFETCH(QString, word);
    QFETCH(QStringList, writings);

    QStringList found;
    for (std::wstring const& writing :
         allSources().at(source)->getAlternateWritings(word.toStdWString()))
        found << QString::fromStdWString(writing);
    QCOMPARE(found, writings);
}

void TestTransliteration::headwordsAreTheAlternateWritings_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("headwords");
    // The exact text that the lookup writes to standard output, with the count of writings found.
    QTest::addColumn<QByteArray>("printed");

    QTest::newRow("one writing") << "privet" << QStringList{QString::fromUtf8("привет")}
                                 << QByteArray("alts = 1\n");
    QTest::newRow("none") << "42" << QStringList{} << QByteArray("alts = 0\n");
    QTest::newRow("empty") << "" << QStringList{} << QByteArray("alts = 0\n");
}

void TestTransliteration::headwordsAreTheAlternateWritings() {
    QFETCH(QString, word);
    QFETCH(QStringList, headwords);
    QFETCH(QByteArray, printed);

    // Must exist before the lookup, because the text is printed during the call to
    // findHeadwordsForSynonym.
    TestSupport::OutputCapture output(stdout);
    sptr<Dictionary::WordSearchRequest> const request =
        RussianTranslit::makeDictionary()->findHeadwordsForSynonym(word.toStdWString());
    QCOMPARE(output.text(), printed);
    // The request is already complete when it is returned, so the matches can be read without
    // waiting for a signal.
    QVERIFY(request->isFinished());
    QCOMPARE(TestSupport::wordsOf(request), headwords);
    for (size_t i = 0; i < request->matchesCount(); ++i)
        QCOMPARE((*request)[i].speculative, 0);
}

void TestTransliteration::noHeadwordsNorArticles() {
    for (auto const& [name, source] : allSources()) {
        // The first three words are ones that the Russian, hiragana and German sources do
        // transliterate, which shows that prefix search and articles stay empty even then.
        for (std::wstring const word : {L"privet", L"konnichiwa", L"Muenchen", L""}) {
            sptr<Dictionary::WordSearchRequest> const search = source->prefixMatch(word, 40);
            QVERIFY(search->isFinished());
            QCOMPARE(search->matchesCount(), size_t(0));
            sptr<Dictionary::DataRequest> const article = source->getArticle(word, {word});
            QVERIFY(article->isFinished());
            // The expected size is -1, not 0, and the L suffix gives it the type long.
            QCOMPARE(article->dataSize(), -1L);
        }
    }
}

void TestTransliteration::sources_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("hiragana") << "hiragana" << hiraganaId << "Hepburn Romaji for Hiragana";
    QTest::newRow("katakana") << "katakana" << katakanaId << "Hepburn Romaji for Katakana";
    // The Russian and German ids differ in their last digit alone, 6 against 1, so take care when
    // copying them.
    QTest::newRow("russian") << "russian"
                             << "cf1b74acd98adea9b2bba16af38f1086"
                             << "Russian Transliteration";
    QTest::newRow("german") << "german"
                            << "cf1b74acd98adea9b2bba16af38f1081"
                            << "German Transliteration";
}

void TestTransliteration::sources() {
    QFETCH(QString, source);
    QFETCH(QString, id);
    QFETCH(QString, name);

    sptr<Dictionary::Class> const dictionary = allSources().at(source);
    QCOMPARE(QString::fromStdString(dictionary->getId()), id);
    QCOMPARE(QString::fromStdString(dictionary->getName()), name);
    QVERIFY(dictionary->getDictionaryFiles().empty());
    QVERIFY(dictionary->getProperties().empty());
    QCOMPARE(dictionary->getArticleCount(), 0u);
    QCOMPARE(dictionary->getWordCount(), 0u);
    QCOMPARE(dictionary->getLangFrom(), 0u);
    QCOMPARE(dictionary->getLangTo(), 0u);
    // Building a pixmap needs a running GUI application, which QTEST_MAIN sets up.
    QVERIFY(!dictionary->getIcon().pixmap(16, 16).isNull());
}

void TestTransliteration::romajiSettingsChooseTheSources_data() {
    QTest::addColumn<Config::Romaji>("settings");
    QTest::addColumn<QStringList>("ids");

    // Default-constructed settings must give no sources, so romaji stays off until it is
    // configured.
    QTest::newRow("defaults: off") << Config::Romaji() << QStringList{};
    QTest::newRow("both kana") << romajiSettings(true, true, true, true)
                               << QStringList{hiraganaId, katakanaId};
    QTest::newRow("hiragana") << romajiSettings(true, true, true, false) << QStringList{hiraganaId};
    QTest::newRow("katakana") << romajiSettings(true, true, false, true) << QStringList{katakanaId};
    QTest::newRow("no kana") << romajiSettings(true, true, false, false) << QStringList{};
    // Hepburn is required as well as a kana: with it off, both kana flags together still give
    // nothing.
    QTest::newRow("no Hepburn") << romajiSettings(true, false, true, true) << QStringList{};
    QTest::newRow("disabled") << romajiSettings(false, true, true, true) << QStringList{};
}

void TestTransliteration::romajiSettingsChooseTheSources() {
    QFETCH(Config::Romaji, settings);
    QFETCH(QStringList, ids);

    QCOMPARE(idsOf(Romaji::makeDictionaries(settings)), ids);
}

QTEST_MAIN(TestTransliteration)
#include "tst_transliteration.moc"
