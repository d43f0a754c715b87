// Indexing DSL dictionaries: which files make a dictionary, the index file's
// header and name, the spellings indexed, abbreviations, when an index is
// rebuilt, and the warnings and failures of broken files.

#include <QtTest>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dictionary/file.h"
#include "formats/dsl.h"
#include "text/langcoder.h"

#include "dsl_fixture.h"
#include "support/requests.h"

using DslFixture::Folder;
using DslFixture::Loaded;
using DslFixture::mini;
using TestSupport::wordsOf;

namespace {

// The macro has to expand to a string literal, because it is joined with "/dsl/" while compiling.
QString const fixtures = QStringLiteral(LEXMORA_TEST_DATA "/dsl/");

// Sees the index header as a row of 32-bit words, word n starting at byte 4n. A file too short for
// the word gives 0xFFFFFFFF, a value that none of the tests expects; word 12, for example, needs
// 52 bytes.
uint32_t headerWord(QString const& indexFile, int word) {
    QByteArray const bytes = DslFixture::readFile(indexFile);
    if (bytes.size() < 4 * (word + 1))
        return 0xFFFFFFFF;
    return File::getU32(bytes.constData() + 4 * word);
}

// Writing also sets a new modification time, so a patched index still counts as newer than its
// dictionary's files. A failed QVERIFY here leaves just this function: the test is marked as
// failed but runs on.
void patchHeaderWord(QString const& indexFile, int word, uint32_t value) {
    QFile file(indexFile);
    // Opening for writing alone would empty the file first. ReadWrite keeps the other bytes.
    QVERIFY(file.open(QIODevice::ReadWrite));
    char bytes[4];
    File::putU32(bytes, value);
    file.seek(4 * word);
    file.write(bytes, 4);
}

// An empty prefix matches any headword, and the limit of 1000 is far above what these dictionaries
// hold. Sorting goes by character code, so expected lists must be in that order: "[sic]" comes
// before "apple", and "~b" after "a".
QStringList headwordsOf(sptr<Dictionary::Class> const& dictionary) {
    QStringList words = wordsOf(dictionary->prefixMatch(L"", 1000));
    words.sort();
    return words;
}

QByteArray const simpleArticle = "word\n  body\n";

} // namespace

// Each test makes its own folder, so none sees an index left by another. Loading twice from one
// folder is how the tests check whether an index is used again or rebuilt.
class TestDslIndex : public QObject {
    Q_OBJECT

private slots:
    void dataFilesAreChosenByName_data();
    void dataFilesAreChosenByName();
    void specialFilesAreNoAbbreviationFiles_data();
    void specialFilesAreNoAbbreviationFiles();
    void indexHeaderDescribesTheDictionary();
    void everyCopyOfTheSampleIndexesAlike_data();
    void everyCopyOfTheSampleIndexesAlike();
    void headwordLinesGiveTheirSpellings_data();
    void headwordLinesGiveTheirSpellings();
    void abbreviationDictionariesAreLeftOut();
    void longHeaderLinesAreCut_data();
    void longHeaderLinesAreCut();
    void indexIsRebuiltOnlyWhenNeeded_data();
    void indexIsRebuiltOnlyWhenNeeded();
    void damagedHeaderIsRefusedAndBuiltAgain_data();
    void damagedHeaderIsRefusedAndBuiltAgain();
    void brokenLinesAreWarnedAbout_data();
    void brokenLinesAreWarnedAbout();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void brokenAbbreviationsAreLeftOut_data();
    void brokenAbbreviationsAreLeftOut();
    void unusableDataFilesGiveNoDictionary_data();
    void unusableDataFilesGiveNoDictionary();
};

void TestDslIndex::dataFilesAreChosenByName_data() {
    // "present" lists the files in the folder and "given" those named to the loader. The two
    // differ where an abbreviation file must be found from the data file's name.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("given");
    // Per dictionary made: its files, joined by "+".
    QTest::addColumn<QStringList>("dictionaries");

    // Naming the abbreviation file as well makes no second dictionary; it is attached to the data
    // file.
    QTest::newRow("data file and abbreviations")
        << QStringList{"Dict.dsl", "Dict_abrv.dsl"} << QStringList{"Dict.dsl", "Dict_abrv.dsl"}
        << QStringList{"Dict.dsl+Dict_abrv.dsl"};
    QTest::newRow("abbreviations alone")
        << QStringList{"Dict_abrv.dsl"} << QStringList{"Dict_abrv.dsl"} << QStringList{};
    QTest::newRow("abbreviations found without being given")
        << QStringList{"Dict.dsl", "Dict_abrv.dsl"} << QStringList{"Dict.dsl"}
        << QStringList{"Dict.dsl+Dict_abrv.dsl"};
    QTest::newRow("compressed abbreviations")
        << QStringList{"Dict.dsl.dz", "Dict_abrv.dsl.dz"} << QStringList{"Dict.dsl.dz"}
        << QStringList{"Dict.dsl.dz+Dict_abrv.dsl.dz"};
    QTest::newRow("capitals") << QStringList{"x.DSL.DZ", "x_ABRV.DSL"} << QStringList{"x.DSL.DZ"}
                              << QStringList{"x.DSL.DZ+x_ABRV.DSL"};
    // The .dz ending may be small behind a name in capitals. Small .dsl behind _ABRV, as in the
    // next row, is not among the names looked for.
    QTest::newRow("capitals with a small dz")
        << QStringList{"x.dsl", "x_ABRV.DSL.dz"} << QStringList{"x.dsl"}
        << QStringList{"x.dsl+x_ABRV.DSL.dz"};
    QTest::newRow("a mixture of cases is not an abbreviation file")
        << QStringList{"x.dsl", "x_ABRV.dsl"} << QStringList{"x.dsl"} << QStringList{"x.dsl"};
    QTest::newRow("other endings") << QStringList{"x.dz", "y.dsl.gz", "z.ds"}
                                   << QStringList{"x.dz", "y.dsl.gz", "z.ds"} << QStringList{};
    QTest::newRow("abbreviation files in capitals are left out")
        << QStringList{"A_ABRV.DSL"} << QStringList{"A_ABRV.DSL"} << QStringList{};
    // The order follows the list given, not the alphabet.
    QTest::newRow("in the order given")
        << QStringList{"b.dsl", "a.dsl"} << QStringList{"b.dsl", "a.dsl"}
        << QStringList{"b.dsl", "a.dsl"};
}

void TestDslIndex::dataFilesAreChosenByName() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, given);
    QFETCH(QStringList, dictionaries);

    Folder folder;
    for (QString const& name : present)
        folder.writeDsl(name, mini(simpleArticle));

    Loaded const loaded = folder.load(given);
    QStringList made;
    // The files are compared by bare name and in the order returned, data file first, because the
    // folder's path changes from run to run.
    for (sptr<Dictionary::Class> const& dictionary : loaded.dictionaries) {
        QStringList files;
        for (std::string const& file : dictionary->getDictionaryFiles())
            files << QFileInfo(QString::fromStdString(file)).fileName();
        made << files.join('+');
    }
    QCOMPARE(made, dictionaries);
}

void TestDslIndex::specialFilesAreNoAbbreviationFiles_data() {
    QTest::addColumn<QString>("special");    // "folder" or "fifo", named x_abrv.dsl
    QTest::addColumn<bool>("otherSpelling"); // x_ABRV.DSL is an abbreviation file
    QTest::addColumn<QString>("files");

    QTest::newRow("a folder") << "folder" << false << "x.dsl";
    QTest::newRow("a FIFO") << "fifo" << false << "x.dsl";
    // The special file has the name in small letters and is passed over. The search must then go
    // on to the spelling in capitals instead of ending with no abbreviations.
    QTest::newRow("a folder before a file") << "folder" << true << "x.dsl+x_ABRV.DSL";
    QTest::newRow("a FIFO before a file") << "fifo" << true << "x.dsl+x_ABRV.DSL";
}

void TestDslIndex::specialFilesAreNoAbbreviationFiles() {
    QFETCH(QString, special);
    QFETCH(bool, otherSpelling);
    QFETCH(QString, files);

    Folder folder;
    folder.writeDsl("x.dsl", mini("word\n  [p]n.[/p]\n"));
    // Makes x_abrv.dsl as something other than a regular file, either a folder or a named pipe
    // with no writer.
    if (special == "folder")
        QVERIFY(QDir().mkpath(folder.path("x_abrv.dsl")));
    else
        QCOMPARE(mkfifo(QFile::encodeName(folder.path("x_abrv.dsl")).constData(), 0600), 0);
    if (otherSpelling)
        folder.writeDsl("x_ABRV.DSL", mini("n.\n  noun\n"));

    // Nothing opens the FIFO: that would block the load for ever.
    Loaded const loaded = folder.load({"x.dsl"});
    // Passing over such a file is silent; it is not an error of the dictionary.
    QCOMPARE(loaded.err, QByteArray());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QStringList made;
    for (std::string const& file : loaded.dictionaries[0]->getDictionaryFiles())
        made << QFileInfo(QString::fromStdString(file)).fileName();
    QCOMPARE(made.join('+'), files);
    QCOMPARE(headwordsOf(loaded.dictionaries[0]), QStringList{"word"});
    QCOMPARE(loaded.dsl().ensureInitDone(), std::string());
    // The title can come only from x_ABRV.DSL, so it must be present exactly when that file was
    // written.
    QCOMPARE(loaded.dsl().dslToHtml(L"[p]n.[/p]").find("title=\"noun\"") != std::string::npos,
             otherSpelling);
}

void TestDslIndex::indexHeaderDescribesTheDictionary() {
    Folder folder;
    // The first line gives ac and abc. In "~d" the tilde stands for the headword without its
    // optional part, so only acd is added, not abcd. With zebra that makes four spellings in two
    // articles.
    folder.writeDsl("d.dsl", mini("a(b)c\n~d\n  first\n\nzebra\n  second\n"));
    folder.writeDsl("d_abrv.dsl", mini("n.\n  noun\n"));

    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.announced, std::vector<std::string>{"Mini"});
    QVERIFY(loaded.out.contains("Dictionary name: Mini\n"));

    // The index is named by the dictionary's id, made of both files.
    QString const indexFile = folder.indexFileOf({"d.dsl", "d_abrv.dsl"});
    // Just one index is expected: the abbreviation file goes into the same id and gets no index of
    // its own.
    QCOMPARE(folder.indexFiles(), QStringList{QFileInfo(indexFile).fileName()});
    QCOMPARE(QString::fromStdString(loaded.dictionaries[0]->getId()),
             QFileInfo(indexFile).fileName());

    QByteArray const bytes = DslFixture::readFile(indexFile);
    // These four bytes are word 0 of the header, so the numbered checks start at 1.
    QCOMPARE(bytes.left(4), QByteArray("DSLX"));
    // The version of the index format. When it is raised, this number changes together with the 17
    // and the 16 in indexIsRebuiltOnlyWhenNeeded().
    QCOMPARE(headerWord(indexFile, 1), 17u);
    QCOMPARE(headerWord(indexFile, 2), uint32_t(Dsl::Details::Utf8));
    QCOMPARE(headerWord(indexFile, 4), 1u); // abbreviations
    QCOMPARE(headerWord(indexFile, 5), 0u); // the first block
    QCOMPARE(headerWord(indexFile, 8), 2u); // articles
    QCOMPARE(headerWord(indexFile, 9), 4u); // spellings: ac, abc, acd, zebra
    QCOMPARE(headerWord(indexFile, 10), code2toInt("en"));
    QCOMPARE(headerWord(indexFile, 11), code2toInt("ru"));
    // The length of the name, which follows the header directly: words 0 to 12 take 13 * 4 = 52
    // bytes, so "Mini" starts at byte 52.
    QCOMPARE(headerWord(indexFile, 12), 4u);
    QCOMPARE(bytes.mid(52, 4), QByteArray("Mini"));
    // Only a bound is checked for words 3 and 7, so that a change of layout that keeps them below
    // the file's size doesn't break the test.
    QVERIFY(headerWord(indexFile, 3) < uint32_t(bytes.size()));
    QVERIFY(headerWord(indexFile, 7) < uint32_t(bytes.size()));

    // The same facts once more through the public methods, which shows that the values written are
    // read back from the right places.
    Dsl::DslDictionary& dictionary = loaded.dsl();
    QCOMPARE(dictionary.getName(), std::string("Mini"));
    QCOMPARE(dictionary.getArticleCount(), 2u);
    QCOMPARE(dictionary.getWordCount(), 4u);
    QCOMPARE(dictionary.getLangFrom(), code2toInt("en"));
    QCOMPARE(dictionary.getLangTo(), code2toInt("ru"));
    QVERIFY(dictionary.getProperties().empty());
}

// The same dictionary in different encodings and compressions. One set of expected values serves
// all the rows, so a change to the sample has to be made in every copy.
void TestDslIndex::everyCopyOfTheSampleIndexesAlike_data() {
    QTest::addColumn<QString>("file");

    for (char const* file :
         {"sample-utf8.dsl", "sample-utf16le.dsl", "sample-utf16be.dsl", "sample-1250.dsl",
          "sample-1251.dsl", "sample-1252.dsl", "sample-dictzip.dsl.dz", "sample-gzip.dsl.dz"})
        QTest::newRow(file) << file;
}

void TestDslIndex::everyCopyOfTheSampleIndexesAlike() {
    QFETCH(QString, file);

    Folder folder;
    // Works on a copy, which leaves the sample among the test data untouched.
    QVERIFY(QFile::copy(fixtures + file, folder.path(file)));
    Loaded const loaded = folder.load({file});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    Dsl::DslDictionary& dictionary = loaded.dsl();
    // The quotation marks lie outside ASCII, so the name comes out right only if the bytes of each
    // copy are decoded and not taken over as they are.
    QCOMPARE(dictionary.getName(), std::string("Sample «DSL» dictionary"));
    QCOMPARE(dictionary.getArticleCount(), 5u);
    QCOMPARE(dictionary.getWordCount(), 8u);
    QCOMPARE(dictionary.getLangFrom(), code2toInt("en"));
    QCOMPARE(dictionary.getLangTo(), code2toInt("de"));
    QCOMPARE(headwordsOf(loaded.dictionaries[0]),
             QStringList({"[sic]", "apple", "color", "colorful", "colour", "go", "pear", "pears"}));
}

void TestDslIndex::headwordLinesGiveTheirSpellings_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<uint>("articles");

    QTest::newRow("optional part and a tilde line") << "a(b)c\n~d\n  body\n"
                                                    << QStringList{"abc", "ac", "acd"} << 1u;
    // The first line has no headword before it that a tilde could stand for, so the tilde is kept
    // as a plain character.
    QTest::newRow("no tilde expansion on the first line") << "~x\n  body\n"
                                                          << QStringList{"~x"} << 1u;
    QTest::newRow("unsorted part is not indexed") << "{to }go\n  body\n" << QStringList{"go"} << 1u;
    QTest::newRow("escapes are removed") << "\\[sic\\]\n  body\n" << QStringList{"[sic]"} << 1u;
    // The backslash protects the tilde from expansion and is then removed, so the spelling is "~b"
    // and not "ab".
    QTest::newRow("escaped tilde in a further line") << "a\n\\~b\n  body\n"
                                                     << QStringList{"a", "~b"} << 1u;
    // An empty line ends the headword lines even without a body, and the article counts. Without
    // that line the file would end too early, as in brokenLinesAreWarnedAbout().
    QTest::newRow("articles without a body line") << "one\n\ntwo\n\n"
                                                  << QStringList{"one", "two"} << 2u;
    // An empty line does not end an article while body lines follow. The indented "b" still
    // belongs to "one", so there are two articles.
    QTest::newRow("empty lines inside an article") << "one\n  a\n\n  b\ntwo\n  c\n"
                                                   << QStringList{"one", "two"} << 2u;
    // The carriage return must be taken off with the line feed; otherwise the words would be
    // indexed as "one\r" and "two\r".
    QTest::newRow("CR LF line ends") << "one\r\n  a\r\ntwo\r\n  b\r\n"
                                     << QStringList{"one", "two"} << 2u;
    // A correct header followed by nothing still makes a dictionary, with both counts at zero.
    QTest::newRow("no article") << "\n" << QStringList{} << 0u;
    // The lines give a and ab, then a, then ab again: four spellings, of which two are different.
    QTest::newRow("identical spellings are one") << "a(b)\na\n~b\n  body\n"
                                                 << QStringList{"a", "ab"} << 1u;
    // No part has any content, so whatever is chosen spells "y". The line has 5001 characters and
    // also passes the limit of 4096, which makes no difference to the result.
    QTest::newRow("unmatched parentheses give one spelling")
        << "y" + QString("(").repeated(5000) + "\n  body\n"
        << QStringList{"y"} << 1u;
}

void TestDslIndex::headwordLinesGiveTheirSpellings() {
    QFETCH(QString, body);
    QFETCH(QStringList, headwords);
    QFETCH(uint, articles);

    Folder folder;
    folder.writeDsl("d.dsl", mini(body));
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(headwordsOf(loaded.dictionaries[0]), headwords);
    QCOMPARE(loaded.dictionaries[0]->getArticleCount(), articles);
    // The count is of different spellings, so it must agree with the list after duplicates have
    // been merged.
    QCOMPARE(loaded.dictionaries[0]->getWordCount(), uint32_t(headwords.size()));
}

// The name "Abbrev" in the header keeps this dictionary out, although its file name is an ordinary
// one. longHeaderLinesAreCut() shows that a header with nothing but a name is otherwise enough.
// The file is passed over without a message, an announcement or an index.
void TestDslIndex::abbreviationDictionariesAreLeftOut() {
    Folder folder;
    folder.writeDsl("list.dsl", "#NAME \"Abbrev\"\n\nn.\n  noun\n");
    Loaded const loaded = folder.load({"list.dsl"});
    QVERIFY(loaded.dictionaries.empty());
    QVERIFY(folder.indexFiles().isEmpty());
    QVERIFY(loaded.announced.empty());
    QCOMPARE(loaded.err, QByteArray());
}

void TestDslIndex::longHeaderLinesAreCut_data() {
    QTest::addColumn<bool>("closed"); // the value's closing quote is there

    QTest::newRow("closing quote cut off") << true;
    QTest::newRow("no closing quote at all") << false;
}

// Both rows expect the same warning and name, because the closing quote of the first lies beyond
// the limit and is not read either.
void TestDslIndex::longHeaderLinesAreCut() {
    QFETCH(bool, closed);

    // The name's line holds twice as many characters as are read: the value
    // runs to the end of what was read.
    int const limit = int(Dsl::Details::maxHeadwordLineLength);
    QString const name = QString("n").repeated(2 * limit);
    Folder folder;
    QString const file =
        folder.writeDsl("d.dsl", "#NAME \"" + name + (closed ? "\"" : "") + "\n\nword\n  body\n");
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.err, QString("Warning: a header line of %1 is longer than 4096 characters; "
                                 "the rest of it is left out.\n")
                             .arg(file)
                             .toUtf8());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QByteArray const index = DslFixture::readFile(folder.indexFileOf({"d.dsl"}));
    // The characters #NAME, a blank and the opening quote take up 7 of those read, so 4096 - 7 =
    // 4089 are left for the name. The letters are ASCII, which makes bytes and characters the same
    // number.
    QCOMPARE(headerWord(folder.indexFileOf({"d.dsl"}), 12), uint32_t(limit - 7));
    QCOMPARE(index.mid(52, limit - 7), name.left(limit - 7).toUtf8());
    QCOMPARE(headwordsOf(loaded.dictionaries[0]), QStringList{"word"});
}

void TestDslIndex::indexIsRebuiltOnlyWhenNeeded_data() {
    // The words in this column select the branch below. An empty one changes nothing and must lead
    // to the old index being used.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("current index") << "" << false;
    QTest::newRow("another format version") << "version" << true;
    QTest::newRow("interrupted build") << "signature" << true;
    // The test cuts the file to 47 bytes, fewer than the 52 that the header takes.
    QTest::newRow("short header") << "truncate" << true;
    QTest::newRow("data file newer") << "data" << true;
    QTest::newRow("abbreviation file newer") << "abbreviations" << true;
}

void TestDslIndex::indexIsRebuiltOnlyWhenNeeded() {
    QFETCH(QString, change);
    QFETCH(bool, rebuilt);

    Folder folder;
    folder.writeDsl("d.dsl", mini(simpleArticle));
    folder.writeDsl("d_abrv.dsl", mini("n.\n  noun\n"));
    // The first load builds the index. An announcement is made for a build and not for an index
    // used again, which is what the second load is judged by.
    QCOMPARE(folder.load({"d.dsl"}).announced.size(), size_t(1));
    QString const indexFile = folder.indexFileOf({"d.dsl", "d_abrv.dsl"});
    // Taken after the build, because a dictionary's file counts as newer only in comparison with
    // the index. The five seconds added below leave room for file systems with coarse times.
    QDateTime const indexTime = QFileInfo(indexFile).lastModified();

    // Changes to the index leave it newer than the dictionary's files.
    if (change == "version")
        patchHeaderWord(indexFile, 1, 16);
    else if (change == "signature")
        patchHeaderWord(indexFile, 0, 0);
    else if (change == "truncate")
        QFile::resize(indexFile, 47);
    else if (change == "data")
        DslFixture::setModified(folder.path("d.dsl"), indexTime.addSecs(5));
    else if (change == "abbreviations")
        DslFixture::setModified(folder.path("d_abrv.dsl"), indexTime.addSecs(5));

    // Loads from the same folder again, so the index of the first load is there to be found.
    Loaded const second = folder.load({"d.dsl"});
    QCOMPARE(second.announced.size(), size_t(rebuilt ? 1 : 0));
    QCOMPARE(second.out.contains("Dictionary name: Mini"), rebuilt);
    QCOMPARE(second.dictionaries.size(), size_t(1));
    // Holds for every row: either the index was current or it has been replaced by one of this
    // version.
    QCOMPARE(headerWord(indexFile, 1), 17u);
    QCOMPARE(headwordsOf(second.dictionaries[0]), QStringList{"word"});
}

void TestDslIndex::damagedHeaderIsRefusedAndBuiltAgain_data() {
    QTest::addColumn<int>("word");
    QTest::addColumn<uint>("value");

    // Word 2 holds the encoding of the data file; the number put there is none that the program
    // knows.
    QTest::newRow("unknown encoding of the data file") << 2 << 7171u;
    // Word 12 is the name's length. It has to be checked against the file before the name is read,
    // or memory for two gigabytes might be asked for.
    QTest::newRow("name longer than the file") << 12 << 0x7FFFFFFFu;
}

// A header that passes for current but says what no index can hold: the
// dictionary is refused with the reason, and the index removed so that the
// next load builds it again instead of refusing it at every start.
void TestDslIndex::damagedHeaderIsRefusedAndBuiltAgain() {
    QFETCH(int, word);
    QFETCH(uint, value);

    Folder folder;
    QString const dataFile = folder.writeDsl("d.dsl", mini(simpleArticle));
    QCOMPARE(folder.load({"d.dsl"}).dictionaries.size(), size_t(1));
    QString const indexFile = folder.indexFileOf({"d.dsl"});
    // Signature, version and time stay in order, so the loader takes the index for current and
    // meets the bad value only when it reads the header.
    patchHeaderWord(indexFile, word, value);

    Loaded const second = folder.load({"d.dsl"});
    QCOMPARE(second.dictionaries.size(), size_t(0));
    // Two messages in this order: first the index is named and removed, then the data file whose
    // dictionary is refused. encodeName() gives the paths as the file system has them, the form in
    // which they are printed.
    QCOMPARE(second.err, "The index file " + QFile::encodeName(indexFile) +
                             " is damaged (The DSL index file is corrupted); it is removed, to be "
                             "built again.\nDSL dictionary reading failed: " +
                             QFile::encodeName(dataFile) +
                             ", error: The DSL index file is corrupted\n");
    QVERIFY(!QFile::exists(indexFile));

    Loaded const third = folder.load({"d.dsl"});
    // The announcement shows a new build, and the article read below shows that the new index can
    // be used, not just opened.
    QCOMPARE(third.announced.size(), size_t(1));
    QCOMPARE(third.dictionaries.size(), size_t(1));
    QVERIFY(TestSupport::articleOf(third.dictionaries[0], L"word").contains("body"));
}

void TestDslIndex::brokenLinesAreWarnedAbout_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("warning"); // %1 stands for the file name
    QTest::addColumn<QStringList>("headwords");

    // The header of mini() takes 69 bytes and the byte-order mark 3.
    QTest::newRow("body line before the first headword")
        << "  garbage\nword\n  body\n"
        << QByteArray("Warning: garbage string in %1 at offset 0x48\n") << QStringList{"word"};
    // A line of nothing but blanks and tabs counts as empty, so it is not reported as text out of
    // place.
    QTest::newRow("blank line before the first headword") << "   \t\nword\n  body\n"
                                                          << QByteArray() << QStringList{"word"};
    // Headword lines that reach the end of the file have no article, so neither "last" nor "lines"
    // is indexed. The article before them is kept.
    QTest::newRow("headword lines up to the end")
        << "word\n  body\nlast\nlines\n"
        << QByteArray("Warning: premature end of file %1\n") << QStringList{"word"};
    QTest::newRow("headword line at the end without a line end")
        << "word\n  body\nlast" << QByteArray("Warning: premature end of file %1\n")
        << QStringList{"word"};
}

void TestDslIndex::brokenLinesAreWarnedAbout() {
    QFETCH(QString, body);
    QFETCH(QByteArray, warning);
    QFETCH(QStringList, headwords);

    Folder folder;
    QString const file = folder.writeDsl("d.dsl", mini(body));
    Loaded const loaded = folder.load({"d.dsl"});
    // The offset in the first row counts from the start of the file: 3 + 69 = 72, which is 0x48.
    QCOMPARE(loaded.err, QString::fromUtf8(warning).arg(file).toUtf8());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(headwordsOf(loaded.dictionaries[0]), headwords);
}

void TestDslIndex::longLinesAreCut_data() {
    QTest::addColumn<QString>("text");          // after a header naming the dictionary "Mini"
    QTest::addColumn<QString>("abbreviations"); // none when empty
    QTest::addColumn<QByteArray>("warnings");   // %1 and %2: the data and abbreviation files
    QTest::addColumn<QStringList>("headwords");

    int const limit = int(Dsl::Details::maxHeadwordLineLength);
    // The index keeps 512 characters of a word.
    QString const longWord = QString("h").repeated(2 * limit);
    QByteArray const cutLine = "Warning: a line of %1 is longer than 4096 characters; only its "
                               "first 4096 are used.\n";
    // While indexing, a body line's text is not needed, so its length costs nothing and gives no
    // warning.
    QTest::newRow("a body line is only passed over")
        << "word\n  " + longWord + "\n"
        << QString() << QByteArray() << QStringList{"word"};
    // Two limits act one after the other: the line is cut to 4096 characters, then the word to
    // 512. The "w" takes one of these, which leaves 511 letters.
    QTest::newRow("a headword line")
        << "w" + longWord + "\n  body\nword\n  body\n"
        << QString() << cutLine << QStringList{"w" + longWord.left(511), "word"};
    // The first long line is reported in full and the others are only counted, so a broken file
    // cannot flood the output.
    QTest::newRow("two headword lines: one warning for the file")
        << "a" + longWord + "\nb" + longWord + "\n  body\n"
        << QString() << cutLine + "... and 1 more such warnings about %1\n"
        << QStringList{"a" + longWord.left(511), "b" + longWord.left(511)};
    // The cut falls inside the part, so its closing parenthesis and the "x" are not read. Keeping
    // the part gives the long word, cut to 512 letters. Leaving it out gives an empty spelling,
    // which is not indexed.
    QTest::newRow("a word past the limit is not indexed")
        << "(" + longWord + ")x\n  body\n"
        << QString() << cutLine << QStringList{longWord.left(512)};
    // In an abbreviation file the body line is the value to be shown, so here the limit does apply
    // and the warning names that file.
    QTest::newRow("an abbreviation's explanation")
        << "word\n  body\n"
        << "n.\n  " + longWord + "\n"
        << QByteArray(cutLine).replace("%1", "%2") << QStringList{"word"};
}

void TestDslIndex::longLinesAreCut() {
    QFETCH(QString, text);
    QFETCH(QString, abbreviations);
    QFETCH(QByteArray, warnings);
    QFETCH(QStringList, headwords);

    Folder folder;
    QString const file = folder.writeDsl("d.dsl", mini(text));
    QString const abrvFile =
        abbreviations.isEmpty() ? QString() : folder.writeDsl("d_abrv.dsl", mini(abbreviations));
    Loaded const loaded = folder.load({"d.dsl"});
    // Uses replace() because a row may name either file, or none, and arg() would number the
    // places by what it finds.
    QCOMPARE(loaded.err,
             QString::fromUtf8(warnings).replace("%1", file).replace("%2", abrvFile).toUtf8());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(headwordsOf(loaded.dictionaries[0]), headwords);
}

void TestDslIndex::brokenAbbreviationsAreLeftOut_data() {
    QTest::addColumn<QByteArray>("abbreviations");
    QTest::addColumn<QByteArray>("error"); // %1 stands for the abbreviation file
    QTest::addColumn<QStringList>("titled");

    // The empty line leaves "adj." without a value, which is reported as an early end. Entries
    // read before it stay usable.
    QTest::newRow("entry followed by an empty line")
        << DslFixture::utf8Dsl(mini("n.\n  noun\nadj.\n\n  adjective\n"))
        << QByteArray("Warning: premature end of file %1\n") << QStringList{"n."};
    QTest::newRow("entry at the end")
        << DslFixture::utf8Dsl(mini("n.\n  noun\nadj."))
        << QByteArray("Warning: premature end of file %1\n") << QStringList{"n."};
    // An empty value is still an entry: the title attribute is written, though with nothing in it,
    // and the search below finds it.
    QTest::newRow("a body of blanks gives an empty value")
        << DslFixture::utf8Dsl(mini("n.\n   \nadj.\n  adjective\n")) << QByteArray()
        << QStringList{"n.", "adj."};
    // The message names the file twice. A single arg() is enough, because it replaces every place
    // with the same number.
    QTest::newRow("header lines only")
        << QByteArray("#NAME \"Abbrev\"\n")
        << QByteArray("Error reading abrv file %1: The .dsl file is malformed: %1. Skipping it.\n")
        << QStringList{};
    QTest::newRow("unknown code page")
        << QByteArray("#SOURCE_CODE_PAGE \"Greek\"\n\nn.\n  noun\n")
        << QByteArray("Error reading abrv file %1: The .dsl file specified an unknown code page. "
                      "Skipping it.\n")
        << QStringList{};
}

void TestDslIndex::brokenAbbreviationsAreLeftOut() {
    QFETCH(QByteArray, abbreviations);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, titled);

    Folder folder;
    folder.writeDsl("d.dsl", mini(simpleArticle));
    // The bytes are written as given, without the header and encoding that writeDsl() is used for
    // elsewhere, since two of the rows need a file that is not well formed.
    QString const abrvFile = folder.write("d_abrv.dsl", abbreviations);
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.err, QString::fromUtf8(error).arg(abrvFile).toUtf8());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    Dsl::DslDictionary& dictionary = loaded.dsl();
    // A broken abbreviation file does not make the dictionary fail; at worst the titles are
    // missing.
    QCOMPARE(dictionary.ensureInitDone(), std::string());
    QStringList found;
    for (QString const abbreviation : {"n.", "adj."})
        if (dictionary.dslToHtml(("[p]" + abbreviation + "[/p]").toStdWString()).find("title=") !=
            std::string::npos)
            found << abbreviation;
    QCOMPARE(found, titled);
    // The index is still named after both files even where the abbreviation file could not be
    // used. Word 4 then says 0, so that no abbreviations are looked for in it.
    QCOMPARE(headerWord(folder.indexFileOf({"d.dsl", "d_abrv.dsl"}), 4),
             uint32_t(titled.isEmpty() ? 0 : 1));
}

void TestDslIndex::unusableDataFilesGiveNoDictionary_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("error"); // %1 stands for the file name

    QTest::newRow("header lines only")
        << QByteArray("#NAME \"x\"\n")
        << QByteArray("DSL dictionary reading failed: %1, error: The .dsl file is malformed: %1\n");
    QTest::newRow("empty file")
        << QByteArray()
        << QByteArray("DSL dictionary reading failed: %1, error: The .dsl file is malformed: %1\n");
    QTest::newRow("unknown code page")
        << QByteArray("#SOURCE_CODE_PAGE \"Greek\"\n\nw\n  b\n")
        << QByteArray("DSL dictionary reading failed: %1, error: The .dsl file specified an "
                      "unknown code page\n");
    // The bytes are not used in this row: the test makes a folder instead. It recognises the row
    // by its name, so the two strings must be changed together.
    QTest::newRow("a folder of that name")
        << QByteArray()
        << QByteArray("DSL dictionary reading failed: %1, error: Not a regular file: %1\n");
}

void TestDslIndex::unusableDataFilesGiveNoDictionary() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, error);

    Folder folder;
    QString file = folder.path("bad.dsl");
    if (QString(QTest::currentDataTag()) == "a folder of that name")
        QDir().mkpath(file);
    else
        folder.write("bad.dsl", bytes);
    // A good dictionary is given after the bad one, to show that a failure doesn't stop the files
    // that follow.
    folder.writeDsl("good.dsl", mini(simpleArticle));

    Loaded const loaded = folder.load({"bad.dsl", "good.dsl"});
    QCOMPARE(loaded.err, QString::fromUtf8(error).arg(file).toUtf8());
    // The one dictionary left must be the good one, which the name "Mini" from its header
    // confirms.
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.dictionaries[0]->getName(), std::string("Mini"));
}

// Creates an application object without a graphical interface, so the tests also run where there
// is no display.
QTEST_GUILESS_MAIN(TestDslIndex)
#include "tst_dsl_index.moc"
