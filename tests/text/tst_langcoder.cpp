// Language ids: the code table, names, codes and file names to ids, and ids
// to names and flag icons.

#include <QIcon>
#include <QTest>

#include <cctype>
#include <cstring>
#include <string>

#include "text/langcoder.h"

namespace {

// Checks the language table and the conversions around it. A language id is a two-letter code
// packed into an integer, and 0 means no language; the helper here turns an expected code into
// such an id, with an empty string standing for 0. Names, codes and file names are turned into
// ids, and ids back into codes, names, table rows and flag icons. The tests only read the table
// and the global langCoder, so their order does not matter.
quint32 id(char const* code) {
    return code[0] ? code2toInt(code) : 0;
}

// Counts up to the row with an empty code, which ends the table. Every walk over LangCodes relies
// on that closing row.
int rowCount() {
    int rows = 0;
    while (LangCodes[rows].code[0])
        ++rows;
    return rows;
}

} // namespace

class TestLangCoder : public QObject {
    Q_OBJECT

private slots:
    void idPacksFirstLetterLow();
    void tableHoldsEveryCodeOnceInOrder();
    void languageNameFindsItsRow_data();
    void languageNameFindsItsRow();
    void guessTakesNameOrFirstTwoLetters_data();
    void guessTakesNameOrFirstTwoLetters();
    void fileNameGivesLanguagePair_data();
    void fileNameGivesLanguagePair();
    void threeLetterCodeTakesFirstTwo_data();
    void threeLetterCodeTakesFirstTwo();
    void unknownIdHasNoNameNorIcon_data();
    void unknownIdHasNoNameNorIcon();
    void knownIdHasNameAndRow();
    void flagIconsComeFromCompiledPictures();
};

void TestLangCoder::idPacksFirstLetterLow() {
    // The first letter sits in the low byte: "e" is 0x65 and "n" is 0x6E, so the id is 0x65 + 0x6E
    // * 256 = 28261.
    QCOMPARE(code2toInt("en"), quint32(0x6E65));
    QCOMPARE(code2toInt("en"), quint32(28261));
    QCOMPARE(code2toInt("ru"), quint32(0x7572));
    QCOMPARE(LangCoder::intToCode2(0x6E65), QString("en"));
    // Unpacking does not consult the table, so a code without a row survives the round trip. Only
    // the id 0 gives a null string.
    QCOMPARE(LangCoder::intToCode2(code2toInt("zz")), QString("zz"));
    QVERIFY(LangCoder::intToCode2(0).isNull());
}

void TestLangCoder::tableHoldsEveryCodeOnceInOrder() {
    // The count is fixed here, so adding or removing a language means changing 185 throughout this
    // test.
    QCOMPARE(rowCount(), 185);
    QCOMPARE(LangCodes[185].lang, "");
    for (int row = 0; row < 185; ++row) {
        LangCode const& entry = LangCodes[row];
        // The casts matter because the character tests of the C library are undefined for negative
        // values other than EOF.
        QVERIFY2(std::islower(uchar(entry.code[0])) && std::islower(uchar(entry.code[1])) &&
                     entry.code[2] == 0,
                 entry.code);
        QVERIFY2(std::isupper(uchar(entry.lang[0])), entry.lang);
        for (char const* p = entry.lang; *p; ++p)
            QVERIFY2(uchar(*p) < 0x80, entry.lang);
        // Demanding strictly less than the previous code proves the sort order and rules out
        // duplicates in one comparison.
        if (row > 0)
            QVERIFY2(std::strcmp(LangCodes[row - 1].code, entry.code) < 0, entry.code);
    }
    QCOMPARE(LangCoder::decode(id("gd")), QString("Scottish Gaelic"));
    QCOMPARE(LangCoder::decode(id("aa")), QString("Afar"));
    QCOMPARE(LangCoder::decode(id("zu")), QString("Zulu"));
    QCOMPARE(LangCoder::decode(id("lu")), QString("Luba-Katanga"));
}

void TestLangCoder::languageNameFindsItsRow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("English") << "English" << QByteArray("en");
    QTest::newRow("hyphenated name") << "Serbo-Croatian" << QByteArray("sh");
    QTest::newRow("name with a blank") << "Church Slavic" << QByteArray("cu");
    QTest::newRow("last row") << "Zulu" << QByteArray("zu");
    // The lookup ignores case, treats blank and hyphen alike and drops diacritics, so these
    // spellings all reach the plain ASCII names of the table.
    QTest::newRow("lower case") << "english" << QByteArray("en");
    QTest::newRow("capitals") << "ENGLISH" << QByteArray("en");
    QTest::newRow("blank for the hyphen") << "serbo croatian" << QByteArray("sh");
    QTest::newRow("diacritic added")
        << QString::fromUtf8("Norwegian Bokm\xc3\xa5l") << QByteArray("nb");
    QTest::newRow("hyphen for the blank") << "norwegian-bokmal" << QByteArray("nb");
    // Nothing is left to compare once the punctuation is ignored, and the result is 0 as for an
    // empty name.
    QTest::newRow("only punctuation") << " - " << QByteArray("");
    QTest::newRow("not a language") << "Klingonese" << QByteArray("");
    QTest::newRow("empty") << "" << QByteArray("");
}

void TestLangCoder::languageNameFindsItsRow() {
    QFETCH(QString, name);
    QFETCH(QByteArray, code);
    QCOMPARE(LangCoder::findIdForLanguage(name.toStdWString()), id(code.constData()));
}

void TestLangCoder::guessTakesNameOrFirstTwoLetters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("code with blanks and capitals") << "  EN \t" << QByteArray("en");
    QTest::newRow("single letter") << "e" << QByteArray("");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("three-letter code") << "eng" << QByteArray("en");
    // The whole text is tried as a name first. "Lao" therefore gives "lo", while its first two
    // letters would give "la".
    QTest::newRow("short name beats its letters") << "Lao" << QByteArray("lo");
    // The fallback just takes two letters and does not check them against the table, so "ger"
    // gives "ge" and not the code for German.
    QTest::newRow("code outside the table") << "ger" << QByteArray("ge");
    QTest::newRow("two letters outside the table") << "zz" << QByteArray("zz");
    QTest::newRow("full name") << "english" << QByteArray("en");
    // Outer blanks are cut and inner runs count as one, so the name is found. Otherwise the
    // fallback would give "we".
    QTest::newRow("name with inner blanks") << " Western   frisian " << QByteArray("fy");
}

void TestLangCoder::guessTakesNameOrFirstTwoLetters() {
    QFETCH(QString, text);
    QFETCH(QByteArray, code);
    QCOMPARE(LangCoder::guessId(text), id(code.constData()));
}

void TestLangCoder::fileNameGivesLanguagePair_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // A pair is two codes of two or three letters joined by a hyphen, with no further ASCII letter
    // on either side. "Eng-Rus" qualifies because "/" and "_" bound it, and each code is then cut
    // to two letters.
    QTest::newRow("three-letter codes in a path")
        << "/dicts/Eng-Rus_big.ifo" << QByteArray("en") << QByteArray("ru");
    QTest::newRow("first pair decides") << "en-de-fr.index" << QByteArray("en") << QByteArray("de");
    QTest::newRow("codes too long") << "english-russian.ifo" << QByteArray("") << QByteArray("");
    QTest::newRow("no hyphen") << "EN_RU.ifo" << QByteArray("") << QByteArray("");
    // Only the last part of the path is searched, so a pair in a folder name has no effect.
    QTest::newRow("pair only in the folder")
        << "/dicts/en-ru/a.ifo" << QByteArray("") << QByteArray("");
    QTest::newRow("whole name") << "de-fr" << QByteArray("de") << QByteArray("fr");
    QTest::newRow("digits bound codes") << "1en-fr2.dict" << QByteArray("en") << QByteArray("fr");
    QTest::newRow("dots bound codes") << "big.it-es.ifo" << QByteArray("it") << QByteArray("es");
    // The literal is split because the "f" would otherwise be read as part of the hex escape
    // before it. The accented letter counts as a boundary, just like a digit or a dot.
    QTest::newRow("non-ASCII letter bounds codes") << QString::fromUtf8("\xc3\xa9"
                                                                        "fr-de.ifo")
                                                   << QByteArray("fr") << QByteArray("de");
    // "xeng" and "rusx" have four letters each, and no shorter pair is picked out of their middle.
    QTest::newRow("letters glued to the pair")
        << "xeng-rusx.ifo" << QByteArray("") << QByteArray("");
    QTest::newRow("codes outside the table")
        << "ger-zzz.ifo" << QByteArray("ge") << QByteArray("zz");
    QTest::newRow("empty") << "" << QByteArray("") << QByteArray("");
}

void TestLangCoder::fileNameGivesLanguagePair() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    auto const ids = LangCoder::findIdsForFilename(fileName);
    // Without a pair both ids are 0; a file name never yields just one of them in these rows.
    QCOMPARE(ids.first, id(from.constData()));
    QCOMPARE(ids.second, id(to.constData()));
}

void TestLangCoder::threeLetterCodeTakesFirstTwo_data() {
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("capitals") << QByteArray("RUS") << QByteArray("ru");
    QTest::newRow("two letters") << QByteArray("De") << QByteArray("de");
    // Two letters are needed for an id, so a shorter code gives 0.
    QTest::newRow("single letter") << QByteArray("r") << QByteArray("");
    QTest::newRow("empty") << QByteArray() << QByteArray("");
}

void TestLangCoder::threeLetterCodeTakesFirstTwo() {
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, expected);
    QCOMPARE(LangCoder::code3toInt(code.toStdString()), id(expected.constData()));
}

void TestLangCoder::unknownIdHasNoNameNorIcon_data() {
    QTest::addColumn<quint32>("unknown");
    QTest::newRow("no language") << quint32(0);
    QTest::newRow("code outside the table") << code2toInt("zz");
    // The low two bytes spell "en", but the whole value has to match, so the id stays unknown.
    QTest::newRow("upper bytes set") << quint32(0x12346E65);
}

void TestLangCoder::unknownIdHasNoNameNorIcon() {
    QFETCH(quint32, unknown);
    QVERIFY(LangCoder::decode(unknown).isEmpty());
    QVERIFY(LangCoder::icon(unknown).isNull());
    LangStruct const info = langCoder.langStruct(unknown);
    // An unknown id still yields a filled structure: order is -1, which must not be used as an
    // index, and code repeats the id asked for.
    QCOMPARE(info.order, -1);
    QCOMPARE(info.code, unknown);
    QVERIFY(info.icon.isNull());
    QVERIFY(info.lang.isEmpty());
}

void TestLangCoder::knownIdHasNameAndRow() {
    LangStruct const russian = langCoder.langStruct(code2toInt("ru"));
    // order is the index of the row in LangCodes, so it leads back to the same code.
    QCOMPARE(LangCodes[russian.order].code, "ru");
    QCOMPARE(russian.code, code2toInt("ru"));
    QCOMPARE(russian.lang, QString("Russian"));
    QVERIFY(!russian.icon.isNull());

    LangStruct const afar = langCoder.langStruct(code2toInt("aa"));
    QCOMPARE(afar.order, 0);
    QCOMPARE(afar.lang, QString("Afar"));
    QVERIFY(afar.icon.isNull()); // no flag named "aa"
}

void TestLangCoder::flagIconsComeFromCompiledPictures() {
    QIcon const russian = LangCoder::icon(code2toInt("ru"));
    QVERIFY(!russian.isNull());
    // value(0) gives an invalid size when the list is empty, so a missing picture fails the
    // comparison instead of reading past the end.
    QCOMPARE(russian.availableSizes().value(0), QSize(16, 11));
    QVERIFY(!russian.pixmap(16, 11).isNull());

    // "en" names no country, so English has no flag.
    QVERIFY(LangCoder::icon(code2toInt("en")).isNull());

    int withFlag = 0;
    for (int row = 0; LangCodes[row].code[0]; ++row)
        if (!LangCoder::icon(code2toInt(LangCodes[row].code)).isNull())
            ++withFlag;
    // Counts table rows, not pictures. Adding a flag whose name is a language code, or a language
    // whose code has a flag, changes this number.
    QCOMPARE(withFlag, 112);

    // Group icons name pictures of countries that are no language code.
    QVERIFY(!QIcon(":/flags/gb.png").pixmap(16, 11).isNull());
}

// Pixmaps need a GUI application object, which this macro creates; the guiless variant would not
// be enough for the icon tests.
QTEST_MAIN(TestLangCoder)
#include "tst_langcoder.moc"
