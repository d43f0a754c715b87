// dictd databases built from small fixtures: finding the files, indexing the
// text index, reading articles, and what broken files do.

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dictionary/dictionary.h"
#include "formats/dictdfiles.h"

#include "support/outputcapture.h"
#include "support/requests.h"

namespace {

using TestSupport::dataOf;

// LEXMORA_TEST_DATA must be a string literal, since it is joined to "/dictd/" at compile time. The
// path ends in a slash, so file names are appended to it directly.
QString const fixtures = QStringLiteral(LEXMORA_TEST_DATA "/dictd/");

// The headwords of the sample database, one per line of its text index.
QStringList const sampleHeadwords = {"apple", "Apple", "New York", "pear",  "pear",
                                     "zero",  "alpha", "beta",     "Straße"};

// Keeps the names passed to indexingDictionary() during a load. An empty list afterwards shows
// that an existing index was reused, which is how the tests tell a rebuild from a reuse.
class RecordingInitializing : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& name) override {
        names << QString::fromStdString(name);
    }
    QStringList names;
};

// The loader takes its paths as std::string, so names are converted with the encoding Qt uses for
// file names. This matters for names outside ASCII, such as the Wörterbuch row below.
std::string local(QString const& name) {
    return QFile::encodeName(name).toStdString();
}

// Truncates a file that already exists, so tests can call it again to replace a fixture. The file
// is closed when the function returns, before the caller loads it. The check macros return from
// the enclosing function, hence the void return type.
void writeFile(QString const& name, QByteArray const& bytes) {
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that can't be opened gives the same empty array as an empty file, so callers check the
// size or the first bytes of what they get.
QByteArray readFile(QString const& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// utimensat() takes the access time first and the modification time second; both are set to the
// same whole second. AT_FDCWD makes it treat the path as an ordinary one.
void setModificationTime(QString const& name, time_t seconds) {
    timespec const times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(utimensat(AT_FDCWD, local(name).c_str(), times, 0), 0);
}

// The structure is zeroed first, so a file that can't be examined gives 0. Fractions of a second
// are dropped, which is why tests move times by at least one whole second.
time_t modificationTime(QString const& name) {
    struct stat st {};
    stat(local(name).c_str(), &st);
    return st.st_mtime;
}

// A folder with the files of test databases and an index folder of its own.
class Folder {
public:
    // The index folder has to exist before the first load, so it is created here. It lies inside
    // the temporary folder and goes away with it.
    Folder()
        : indices(dir.path() + "/indices/") {
        QDir(dir.path()).mkdir("indices");
    }

    // An empty name gives the folder itself with a trailing slash; the tests that build expected
    // messages cut that slash off with chopped(1).
    QString path(QString const& name) const { return dir.path() + "/" + name; }
    QString indexFolder() const { return indices; }

    // Passes the names on in the given order and without filtering, text indexes and data files
    // alike, so that the loader itself has to pair them up. The files need not exist.
    std::vector<sptr<Dictionary::Class>> load(QStringList const& names,
                                              Dictionary::Initializing& initializing) const {
        std::vector<std::string> fileNames;
        for (QString const& name : names)
            fileNames.push_back(local(path(name)));
        return DictdFiles::makeDictionaries(fileNames, local(indices), initializing);
    }

    // For tests that don't care whether an index was built: the recorded names are dropped.
    std::vector<sptr<Dictionary::Class>> load(QStringList const& names) const {
        RecordingInitializing initializing;
        return load(names, initializing);
    }

    // The index file that the dictionary made of these two files uses.
    QString indexFileOf(QString const& textIndex, QString const& data) const {
        // The index file is named after the dictionary's id, which is made from the full paths
        // with the text index first, the same order in which getDictionaryFiles() lists them.
        return indices + QString::fromStdString(Dictionary::makeDictionaryId(
                             {local(path(textIndex)), local(path(data))}));
    }

private:
    // Must stay declared before indices: members are initialized in this order, and indices is
    // made from dir.path(). Its destructor deletes the folder with everything in it; tests declare
    // the Folder before their dictionaries, so the dictionaries are destroyed first.
    QTemporaryDir dir;
    QString indices;
};

void copySample(Folder const& folder) {
    // The list holds plain C strings, and each is converted to a QString here. QFile::copy() does
    // not overwrite, so this fails if the folder already has a sample.
    for (QString const name : {"sample.index", "sample.dict.dz"})
        QVERIFY(QFile::copy(fixtures + name, folder.path(name)));
}

// Converts the word and its alternates to wide strings for getArticle(). The alternates are passed
// in the order given, which lets a test show that the answer does not depend on it.
sptr<Dictionary::DataRequest> article(sptr<Dictionary::Class> const& dictionary,
                                      QString const& word, QStringList const& alts = {}) {
    std::vector<std::wstring> alternates;
    for (QString const& alt : alts)
        alternates.push_back(alt.toStdWString());
    return dictionary->getArticle(word.toStdWString(), alternates);
}

// The first line of every article of a page: the headword it begins with.
QStringList headwordsOf(QByteArray const& html) {
    // The lazy group stops at the first line break of each article, so the match can't run on into
    // the next one. Captured text is still HTML, with entities left as they are.
    static QRegularExpression const articleStart("<div class=\"dictd_article\">(.*?)<br/>");
    QStringList headwords;
    for (auto const& match : articleStart.globalMatch(QString::fromUtf8(html)))
        headwords << match.captured(1);
    return headwords;
}

// Connects before testing isFinished(): if the request finishes on another thread after the test,
// the quit call is queued for the loop and ends it once it runs. A request that is already
// finished must not enter the loop, as its signal would not come again.
void waitUntilFinished(Dictionary::Request& request) {
    QEventLoop loop;
    QObject::connect(&request, &Dictionary::Request::finished, &loop, &QEventLoop::quit);
    if (!request.isFinished())
        loop.exec();
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

// QtTest runs the private slots in their declared order and calls each slot once per row of the
// _data function with the same name. Tests that need files make their own Folder, so none relies
// on files left by another.
class DictdTest : public QObject {
    Q_OBJECT

private slots:
    void decodesBase64Numbers_data();
    void decodesBase64Numbers();
    void rejectsInvalidBase64_data();
    void rejectsInvalidBase64();
    void namesDictionaryAfterFileName_data();
    void namesDictionaryAfterFileName();

    void findsDatabasesByTheirFileNames_data();
    void findsDatabasesByTheirFileNames();
    void indexesLinesWithTwoTabsOnly_data();
    void indexesLinesWithTwoTabsOnly();
    void writesIndexHeader();
    void takesLanguagesFromFileName_data();
    void takesLanguagesFromFileName();
    void rebuildsOnlyOutdatedIndexes_data();
    void rebuildsOnlyOutdatedIndexes();
    void leavesOutFailingDatabasesAndGoesOn_data();
    void leavesOutFailingDatabasesAndGoesOn();
    void reportsNameCountsAndFiles();
    void leavesOutHeadwordsThatAreNotUtf8();
    void refusesSpecialAndHugeFiles_data();
    void refusesSpecialAndHugeFiles();
    void warnsOnlyAFewTimesPerDatabase();

    void rendersArticleAsPreformattedHtml();
    void mergesArticlesOfWordAndAlternates_data();
    void mergesArticlesOfWordAndAlternates();
    void reportsBrokenArticleLines_data();
    void reportsBrokenArticleLines();
    void reportsTextIndexChangedBehindItsIndex_data();
    void reportsTextIndexChangedBehindItsIndex();
    void readsPlainDataMadeByDictzip();
    void searchesHeadwordsByPrefix_data();
    void searchesHeadwordsByPrefix();
};

// The digits count from A = 0 to / = 63, the most significant first, and the text stands for a
// plain number rather than for encoded bytes.
void DictdTest::decodesBase64Numbers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("value");

    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("B") << QByteArray("B") << 1u;
    QTest::newRow("slash") << QByteArray("/") << 63u;
    QTest::newRow("plus") << QByteArray("+") << 62u;
    QTest::newRow("digit 0") << QByteArray("0") << 52u;
    // 1 * 64 * 64 + 0 * 64 + 0 = 4096, which shows that the first digit weighs most.
    QTest::newRow("BAA") << QByteArray("BAA") << 4096u;
    // The limit applies to the value and not to the number of digits: zeros in front may make the
    // text longer than the six digits a 32-bit number needs.
    QTest::newRow("leading zero digits") << QByteArray("AAAAAAAAAAB") << 1u;
    // D is 3 and the five slashes are 64^5 - 1, so this is 3 * 2^30 + 2^30 - 1 = 2^32 - 1.
    QTest::newRow("largest 32-bit number") << QByteArray("D/////") << 4294967295u;
    // The explicit length 3 keeps the zero byte and the C in the array; without it the array would
    // end at the zero byte by itself and the row would repeat the one for B. Only B is counted.
    QTest::newRow("zero byte ends the text") << QByteArray("B\0C", 3) << 1u;
}

void DictdTest::decodesBase64Numbers() {
    QFETCH(QByteArray, text);
    QFETCH(uint, value);
    QCOMPARE(DictdFiles::decodeBase64(text.toStdString()), value);
}

void DictdTest::rejectsInvalidBase64_data() {
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("padding") << QByteArray("B=");
    QTest::newRow("padding alone") << QByteArray("=");
    QTest::newRow("blank") << QByteArray("B C");
    QTest::newRow("minus") << QByteArray("-");
    // A text index with \r\n line ends still works, as the tests of whole lines show, because the
    // carriage return is gone before the number is decoded. The decoder itself refuses it.
    QTest::newRow("carriage return") << QByteArray("B\r");
    // Both bytes are above 127, thus negative where char is signed, so they check that such values
    // are not taken for digits.
    QTest::newRow("high byte") << QByteArray("\xc3\xa9");
    // 4 * 64^5 = 2^32, one more than the largest accepted number. Cut to 32 bits it would become 0
    // and pass for a valid offset.
    QTest::newRow("2^32 overflows") << QByteArray("EAAAAA");
    // 64^6 = 2^36, whose lower 32 bits are zero as well, so a wrapped result would look harmless
    // here too.
    QTest::newRow("seven digits overflow") << QByteArray("BAAAAAA");
    // Forty digits carry 240 bits, so this overflows a 64-bit sum too and the check can't be left
    // to the end.
    QTest::newRow("long run of digits") << QByteArray(40, '/');
}

void DictdTest::rejectsInvalidBase64() {
    QFETCH(QByteArray, text);
    // Without an exception, QFAIL marks the test as failed and returns. Only this exception type
    // is caught; QCOMPARE compares the two C strings by their text and not by their addresses.
    try {
        DictdFiles::decodeBase64(text.toStdString());
        QFAIL("accepted");
    } catch (DictdFiles::exInvalidBase64 const& e) {
        QCOMPARE(e.what(), "Invalid base64 sequence encountered");
    }
}

// The name is what lies between the last separator and the last dot after it; the ending itself is
// not examined.
void DictdTest::namesDictionaryAfterFileName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain name") << "words.index"
                                << "words";
    QTest::newRow("in a folder") << "/usr/share/dictd/words.index"
                                 << "words";
    QTest::newRow("several dots") << "/d/a.b.c.index"
                                  << "a.b.c";
    QTest::newRow("no dot") << "/d/words"
                            << "words";
    // The dot belongs to the folder, so the search for it has to stop at the last separator;
    // otherwise the name would be cut inside the path.
    QTest::newRow("dot in folder only") << "/d.x/words"
                                        << "words";
    QTest::newRow("trailing separator") << "/d/"
                                        << "";
    QTest::newRow("capital suffix") << "Words.INDEX"
                                    << "Words";
    QTest::newRow("non-ASCII") << "/d/Wörterbuch-ру.index"
                               << "Wörterbuch-ру";
}

void DictdTest::namesDictionaryAfterFileName() {
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(DictdFiles::nameFromFileName(local(fileName))), name);
}

// The ending of the text index is matched in any letter case, while the data file has to end in
// lower-case .dict or .dict.dz.
void DictdTest::findsDatabasesByTheirFileNames_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("found"); // text index ">" data file

    QTest::newRow("dictzip data") << QStringList{"a.index", "a.dict.dz"}
                                  << QStringList{"a.index>a.dict.dz"};
    QTest::newRow("plain data") << QStringList{"a.index", "a.dict"}
                                << QStringList{"a.index>a.dict"};
    QTest::newRow("capital INDEX")
        << QStringList{"a.INDEX", "a.dict"} << QStringList{"a.INDEX>a.dict"};
    QTest::newRow("mixed-case Index")
        << QStringList{"b.InDeX", "b.dict.dz"} << QStringList{"b.InDeX>b.dict.dz"};
    QTest::newRow("capital DICT is not data") << QStringList{"a.index", "a.DICT"} << QStringList{};
    QTest::newRow("capital DICT.DZ is not data")
        << QStringList{"a.index", "a.DICT.DZ"} << QStringList{};
    QTest::newRow("no data file") << QStringList{"a.index"} << QStringList{};
    // The plain file wins although the compressed one comes first in the list: the preference does
    // not depend on the order of the entries.
    QTest::newRow("plain preferred to dictzip")
        << QStringList{"a.index", "a.dict.dz", "a.dict"} << QStringList{"a.index>a.dict"};
    // None of these names ends in .index. The a.dict is there so that a.idx or a.index.bak, if
    // wrongly accepted as a text index, would find data and show up in the result.
    QTest::newRow("other endings")
        << QStringList{"a.idx", "a.index.bak", "a.dict", "a.index.dict"} << QStringList{};
    // The dictionaries follow the order of the text indexes, not of the data files: a.dict
    // precedes a.index here, yet b still comes first, then a, then c.
    QTest::newRow("order of the entries")
        << QStringList{"b.index", "b.dict", "a.dict", "a.index", "c.dict.dz", "c.index"}
        << QStringList{"b.index>b.dict", "a.index>a.dict", "c.index>c.dict.dz"};
}

void DictdTest::findsDatabasesByTheirFileNames() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, found);

    Folder folder;
    // Names with "index" in them get one valid line, offset 0 and size 1; the others get seven
    // bytes of data, enough for that article. So a pair is left out for its names only, not for
    // its contents.
    for (QString const& file : files)
        writeFile(folder.path(file),
                  file.contains("index", Qt::CaseInsensitive) ? "word\tA\tB\n" : "article");

    TestSupport::OutputCapture errors(stderr);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load(files);
    QByteArray const errorText = errors.text();

    QStringList actual;
    for (auto const& dictionary : dictionaries) {
        std::vector<std::string> const& dictionaryFiles = dictionary->getDictionaryFiles();
        // Checked before the two entries are read below; a failure leaves the test at once.
        QCOMPARE(dictionaryFiles.size(), size_t(2));
        actual << QFileInfo(QFile::decodeName(dictionaryFiles[0].c_str())).fileName() + ">" +
                      QFileInfo(QFile::decodeName(dictionaryFiles[1].c_str())).fileName();
    }
    QCOMPARE(actual, found);
    // Names that don't form a database are passed over silently; an error line is meant for
    // databases that were found but could not be loaded.
    QCOMPARE(errorText, QByteArray());
}

void DictdTest::indexesLinesWithTwoTabsOnly_data() {
    QTest::addColumn<QByteArray>("textIndex");
    QTest::addColumn<uint>("articleCount");
    QTest::addColumn<QByteArray>("warnings");

    QByteArray const warning = "Warning: incorrect amount of tabs in a line, skipping: ";
    // As long as the longest line accepted, so that anything added to it before the newline makes
    // the line too long.
    QByteArray const longRun(16383, 'x');

    QTest::newRow("two tabs") << QByteArray("word\tB\tD\n") << 1u << QByteArray();
    QTest::newRow("carriage return before newline")
        << QByteArray("word\tB\tD\r\n") << 1u << QByteArray();
    QTest::newRow("no newline at the end") << QByteArray("word\tB\tD") << 1u << QByteArray();
    QTest::newRow("no tab") << QByteArray("word\nword\tB\tD\n") << 1u << warning + "word\n";
    // A database whose lines are all skipped still loads; it has no articles and answers with an
    // empty page.
    QTest::newRow("one tab") << QByteArray("word\tB\n") << 0u << warning + "word\tB\n";
    QTest::newRow("three tabs") << QByteArray("word\tB\tD\tE\n") << 0u
                                << warning + "word\tB\tD\tE\n";
    QTest::newRow("empty line") << QByteArray("\nword\tB\tD\n") << 1u << warning + "\n";
    // The rest of the long line, "tail" with its two tabs, would pass for a valid line of its own
    // if reading went on in the middle. The count of 1 shows that it is dropped too, and the
    // warning quotes just the first 80 bytes.
    QTest::newRow("line longer than the buffer is skipped whole")
        << longRun + "tail\tB\tD\nword\tB\tD\n"
        << 1u
        << "Warning: a line longer than 16383 bytes, skipping it: " + longRun.left(80) + "...\n";
    // 16379 letters and the four bytes of "\tB\tD" make exactly 16383; the \r\n does not count
    // towards the limit. Both lines are indexed.
    QTest::newRow("line that just fits the buffer")
        << QByteArray(16383 - 4, 'w') + "\tB\tD\r\nword\tB\tD\n"
        << 2u << QByteArray();
}

void DictdTest::indexesLinesWithTwoTabsOnly() {
    QFETCH(QByteArray, textIndex);
    QFETCH(uint, articleCount);
    QFETCH(QByteArray, warnings);

    Folder folder;
    writeFile(folder.path("t.index"), textIndex);
    // Each byte of this data is the digit of its own offset, so the text of an article shows which
    // range was read. Offset 1 and size 3 give "123".
    writeFile(folder.path("t.dict"), "0123456789");

    // Warnings about single lines go to stdout, while failures of whole databases go to stderr;
    // the tests capture the stream they need.
    TestSupport::OutputCapture output(stdout);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({"t.index", "t.dict"});
    QByteArray const outputText = output.text();

    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(uint(dictionaries[0]->getArticleCount()), articleCount);
    // Other output may follow the warning, so only the beginning is compared, and the count below
    // makes sure that no further warnings are hidden in the rest.
    QVERIFY2(outputText.startsWith(warnings), outputText.constData());
    QCOMPARE(outputText.count("Warning:"), warnings.count("Warning:"));

    // B is offset 1 and D size 3.
    sptr<Dictionary::DataRequest> const request = article(dictionaries[0], "word");
    // The article is ready as soon as getArticle() returns; no event loop has to run for it,
    // unlike for the prefix search at the end.
    QVERIFY(request->isFinished());
    QCOMPARE(request->getErrorString(), QString());
    QCOMPARE(dataOf(*request),
             articleCount ? QByteArray("<div class=\"dictd_article\">123</div>") : QByteArray());
}

// Pins the layout of the header in the index file: seven 32-bit little-endian words, 28 bytes. A
// change to it must go with a new format version, or old index files would be taken for current
// ones.
void DictdTest::writesIndexHeader() {
    Folder folder;
    // The third line has no tabs and is skipped, so the header has to say 2 and not 3.
    writeFile(folder.path("words-eng-deu.index"), "one\tA\tB\ntwo\tB\tB\nbroken\n");
    writeFile(folder.path("words-eng-deu.dict"), "12");

    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"words-eng-deu.index", "words-eng-deu.dict"});
    QCOMPARE(dictionaries.size(), size_t(1));

    QString const indexFile = folder.indexFileOf("words-eng-deu.index", "words-eng-deu.dict");
    QCOMPARE(folder.indexFolder() + QString::fromStdString(dictionaries[0]->getId()), indexFile);

    QByteArray const header = readFile(indexFile).left(28);
    QCOMPARE(header.size(), 28);
    // Reads the i-th word byte by byte as little-endian, so the test gives the same result on any
    // host.
    auto word = [&](int i) { return qFromLittleEndian<quint32>(header.constData() + 4 * i); };
    QCOMPARE(header.left(4), QByteArray("DCDX"));
    QCOMPARE(word(1), 8u);
    QCOMPARE(word(2), 2u);              // lines indexed
    QCOMPARE(word(3), 64u);             // the smallest node size
    QCOMPARE(word(4), 28u);             // a single leaf right after the header
    // The two letters of a language code are packed with the first in the low byte: e is 0x65 and
    // n is 0x6E, which gives 0x6E65. In the same way de becomes 0x6564.
    QCOMPARE(word(5), quint32(0x6E65)); // en
    QCOMPARE(word(6), quint32(0x6564)); // de
}

void DictdTest::takesLanguagesFromFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("from");
    QTest::addColumn<uint>("to");

    QTest::newRow("three-letter codes") << "freedict-eng-deu" << 0x6E65u << 0x6564u;
    // Letter case does not matter, and an underscore may follow the second code. The pair is r =
    // 0x72 and u = 0x75, so 0x7572 stands for ru.
    QTest::newRow("capitals and more") << "Eng-Rus_big" << 0x6E65u << 0x7572u;
    QTest::newRow("no pair") << "jargon" << 0u << 0u;
    // The name contains "ish-rus", but three letters cut from longer words are not taken as a
    // code.
    QTest::newRow("whole names") << "english-russian" << 0u << 0u;
}

void DictdTest::takesLanguagesFromFileName() {
    QFETCH(QString, name);
    QFETCH(uint, from);
    QFETCH(uint, to);

    Folder folder;
    writeFile(folder.path(name + ".index"), "word\tA\tB\n");
    writeFile(folder.path(name + ".dict"), "x");
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({name + ".index", name + ".dict"});
    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(uint(dictionaries[0]->getLangFrom()), from);
    QCOMPARE(uint(dictionaries[0]->getLangTo()), to);
}

// Except for the last two rows, the damaged file is newer than its sources, so only its contents
// can call for a rebuild.
void DictdTest::rebuildsOnlyOutdatedIndexes_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("current index") << "none" << false;
    QTest::newRow("all-zero header") << "zero header" << true;
    QTest::newRow("other format version") << "version 7" << true;
    QTest::newRow("other signature") << "signature" << true;
    QTest::newRow("shorter than the header") << "truncated" << true;
    QTest::newRow("empty index file") << "empty" << true;
    QTest::newRow("older than the data file") << "older" << true;
    QTest::newRow("index file missing") << "missing" << true;
}

void DictdTest::rebuildsOnlyOutdatedIndexes() {
    QFETCH(QString, damage);
    QFETCH(bool, rebuilt);

    Folder folder;
    copySample(folder);
    QStringList const files = {"sample.index", "sample.dict.dz"};
    // The first load finds no index and has to build one; the second load below then meets either
    // that file or a damaged copy of it.
    RecordingInitializing first;
    QCOMPARE(folder.load(files, first).size(), size_t(1));
    QCOMPARE(first.names, QStringList{"sample"});

    QString const indexFile = folder.indexFileOf("sample.index", "sample.dict.dz");
    QByteArray index = readFile(indexFile);
    QVERIFY(index.size() > 28);
    // Only the header is wiped and the rest stays valid, so the header alone has to give the
    // damage away.
    if (damage == "zero header")
        index.replace(0, 28, QByteArray(28, '\0'));
    else if (damage == "version 7")
        index[4] = 7;
    else if (damage == "signature")
        index[3] = 'Y';
    else if (damage == "truncated")
        index.truncate(27);
    else if (damage == "empty")
        index.clear();
    // In every other case but "none" the bytes are written back, even if unchanged, which gives
    // the file a new time stamp. "none" leaves the file untouched.
    if (damage == "missing")
        QVERIFY(QFile::remove(indexFile));
    else if (damage != "none")
        writeFile(indexFile, index);
    // Has to come after the write above, which would renew the time stamp. One second is enough,
    // as the times are set in whole seconds.
    if (damage == "older")
        setModificationTime(indexFile, modificationTime(folder.path("sample.dict.dz")) - 1);

    RecordingInitializing second;
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load(files, second);
    QCOMPARE(second.names, rebuilt ? QStringList{"sample"} : QStringList{});
    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(readFile(indexFile).left(4), QByteArray("DCDX"));
    // Looks a word up through the index, whether reused or rebuilt, since a good header alone does
    // not prove that the rest can be used.
    QCOMPARE(headwordsOf(dataOf(*article(dictionaries[0], "apple"))),
             (QStringList{"apple", "Apple"}));
}

void DictdTest::leavesOutFailingDatabasesAndGoesOn_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QByteArray>("error"); // how the text after "error: " begins

    QTest::newRow("empty data file")
        << "empty data" << true << QByteArray("Can't read file %dir/b.dict\n");
    // Without its data file b is not a database at all, so it is left out without a report, unlike
    // a data file that exists but is empty.
    QTest::newRow("missing data file") << "no data" << false << QByteArray();
    QTest::newRow("index file name taken by a folder")
        << "index is folder" << true << QByteArray("Can't open %dir/indices/");
    QTest::newRow("index file on a full disk") << "index is full" << true << QByteArray();
}

void DictdTest::leavesOutFailingDatabasesAndGoesOn() {
    QFETCH(QString, fault);
    QFETCH(bool, reported);
    QFETCH(QByteArray, error);

    Folder folder;
    // Database b is the one that fails and stands between two good ones, so the test sees both
    // that a survives and that loading goes on to c. The names must be QStrings, since two C
    // strings can't be joined with +.
    for (QString const name : {"a", "b", "c"}) {
        writeFile(folder.path(name + ".index"), "word\tA\tB\n");
        writeFile(folder.path(name + ".dict"), "x");
    }
    if (fault == "empty data") {
        writeFile(folder.path("b.dict"), "");
    } else if (fault == "no data") {
        QVERIFY(QFile::remove(folder.path("b.dict")));
    } else if (fault == "index is folder") {
        // The index file's name is taken by a folder: it cannot be written.
        QVERIFY(QDir().mkpath(folder.indexFileOf("b.index", "b.dict")));
    } else {
        // On Linux, /dev/full can be opened, but each write to it fails for lack of space, which
        // makes the error appear while the index is being written and not when it is opened.
        if (!QFile::exists("/dev/full"))
            QSKIP("needs the device /dev/full");
        // Makes a symbolic link under the name the index file will have, so the loader's writes
        // end up at the device.
        QVERIFY(QFile::link("/dev/full", folder.indexFileOf("b.index", "b.dict")));
    }

    TestSupport::OutputCapture errors(stderr);
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"a.index", "a.dict", "b.index", "b.dict", "c.index", "c.dict"});
    QByteArray const errorText = errors.text();

    QStringList names;
    for (auto const& dictionary : dictionaries)
        names << QString::fromStdString(dictionary->getName());
    QCOMPARE(names, (QStringList{"a", "c"}));

    // The placeholder %dir in the row is already followed by a slash, so the one that path("")
    // ends with is cut off.
    QByteArray const report =
        "Dictd dictionary reading failed: " + QFile::encodeName(folder.path("b.index")) +
        ", error: " + error.replace("%dir", QFile::encodeName(folder.path("")).chopped(1));
    if (!reported) {
        QCOMPARE(errorText, QByteArray());
    } else {
        // Exactly one line of ours; the data-file reader may add its own.
        QCOMPARE(errorText.count("Dictd dictionary reading failed"), 1);
        QVERIFY2(errorText.contains(report), errorText.constData());
        QVERIFY(errorText.endsWith("\n"));
    }
}

void DictdTest::leavesOutHeadwordsThatAreNotUtf8() {
    Folder folder;
    // The byte 0xFF does not occur in UTF-8, and 0xC3 starts a two-byte character that the tab
    // then breaks off. The good line stands between them, so it shows that indexing goes on after
    // a bad headword.
    writeFile(folder.path("t.index"), "w\xff\tA\tB\nword\tB\tD\n\xc3\tA\tB\n");
    writeFile(folder.path("t.dict"), "0123456789");

    TestSupport::OutputCapture output(stdout);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({"t.index", "t.dict"});
    QByteArray const printed = output.text();

    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(dictionaries[0]->getArticleCount(), 1u);
    // Bad headwords are counted and reported once per database, not line by line.
    QCOMPARE(printed.count("Warning:"), 1);
    QVERIFY2(printed.contains("Warning: 2 headwords of " +
                              QFile::encodeName(folder.path("t.index")) +
                              " are not valid UTF-8 and were left out of the index\n"),
             printed.constData());
    sptr<Dictionary::DataRequest> const request = article(dictionaries[0], "word");
    QCOMPARE(dataOf(*request), QByteArray("<div class=\"dictd_article\">123</div>"));
}

// A FIFO blocks its reader until someone opens it for writing, and /dev/zero has no end, so the
// kind of file must be known before any reading starts.
void DictdTest::refusesSpecialAndHugeFiles_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error"); // %dir is the folder
    QTest::newRow("text index is a FIFO") << "fifo index"
                                          << "Not a regular file: %dir/t.index";
    QTest::newRow("data file is a FIFO") << "fifo data"
                                         << "Not a regular file: %dir/t.dict";
    QTest::newRow("data file is a device") << "device data"
                                           << "Not a regular file: %dir/t.dict";
    QTest::newRow("text index past 4 GiB")
        << "huge index"
        << "The text index is too large to be indexed: %dir/t.index";
}

// Nothing blocks on a FIFO or reads a device or a sparse giant: each is
// refused at once, naming the file.
void DictdTest::refusesSpecialAndHugeFiles() {
    QFETCH(QString, fault);
    QFETCH(QString, error);

    Folder folder;
    writeFile(folder.path("t.index"), "word\tB\tD\n");
    writeFile(folder.path("t.dict"), "0123456789");
    // Removes the regular file first, because mkfifo() fails if the name exists.
    auto replaceByFifo = [&](QString const& name) {
        QVERIFY(QFile::remove(folder.path(name)));
        QCOMPARE(mkfifo(local(folder.path(name)).c_str(), 0600), 0);
    };
    if (fault == "fifo index") {
        replaceByFifo("t.index");
    } else if (fault == "fifo data") {
        replaceByFifo("t.dict");
    } else if (fault == "device data") {
        QVERIFY(QFile::remove(folder.path("t.dict")));
        // The link is followed, so what counts is the kind of file it leads to and not the link
        // itself.
        QVERIFY(QFile::link("/dev/zero", folder.path("t.dict")));
    } else {
        // Grows the file without writing data. The size is 2^32 + 10, so a length cut to 32 bits
        // would be 10 and look like a tiny valid file. The cast is needed because an int can't be
        // shifted that far.
        QVERIFY(QFile::resize(folder.path("t.index"), (qint64(1) << 32) + 10));
    }

    TestSupport::OutputCapture errors(stderr);
    QVERIFY(folder.load({"t.index", "t.dict"}).empty());
    QByteArray const text = errors.text();
    QByteArray const expected =
        "Dictd dictionary reading failed: " + QFile::encodeName(folder.path("t.index")) +
        ", error: " + error.replace("%dir", folder.path("").chopped(1)).toLocal8Bit() + "\n";
    // The text has to match completely, so nothing else may be printed on stderr for a refused
    // file.
    QCOMPARE(text, expected);
}

void DictdTest::warnsOnlyAFewTimesPerDatabase() {
    Folder folder;
    QByteArray textIndex;
    // A thousand broken lines, of which the first five, broken0 to broken4, are quoted; the
    // remaining 1000 - 5 = 995 appear only as a number in the closing line. The good line after
    // them is still indexed.
    for (int i = 0; i < 1000; ++i)
        textIndex += "broken" + QByteArray::number(i) + "\n";
    writeFile(folder.path("t.index"), textIndex + "word\tB\tD\n");
    writeFile(folder.path("t.dict"), "0123456789");

    TestSupport::OutputCapture output(stdout);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({"t.index", "t.dict"});
    QByteArray const printed = output.text();

    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(dictionaries[0]->getArticleCount(), 1u);
    QCOMPARE(printed.count("Warning: incorrect amount of tabs in a line, skipping: broken"), 5);
    QVERIFY(printed.contains("Warning: incorrect amount of tabs in a line, skipping: broken4\n"));
    QVERIFY2(printed.contains("... and 995 more such warnings about " +
                              QFile::encodeName(folder.path("t.index")) + "\n"),
             printed.constData());
}

void DictdTest::reportsNameCountsAndFiles() {
    Folder folder;
    copySample(folder);
    // The data file is named first on purpose: the list returned by getDictionaryFiles() starts
    // with the text index all the same, and the id is made in that order.
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"sample.dict.dz", "sample.index"});
    QCOMPARE(dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const& dictionary = dictionaries[0];

    QCOMPARE(dictionary->getName(), std::string("sample"));
    // Articles and words are both counted by lines of the text index, so the two lines for pear
    // count twice and the total is 9.
    QCOMPARE(uint(dictionary->getArticleCount()), uint(sampleHeadwords.size()));
    QCOMPARE(uint(dictionary->getWordCount()), uint(sampleHeadwords.size()));
    QCOMPARE(uint(dictionary->getLangFrom()), 0u);
    QCOMPARE(uint(dictionary->getLangTo()), 0u);
    std::vector<std::string> const files = {local(folder.path("sample.index")),
                                            local(folder.path("sample.dict.dz"))};
    QCOMPARE(dictionary->getDictionaryFiles(), files);
    QCOMPARE(dictionary->getId(), Dictionary::makeDictionaryId(files));
    QVERIFY(dictionary->getProperties().empty());

    sptr<Dictionary::DataRequest> const resource = dictionary->getResource("apple");
    QVERIFY(resource->isFinished());
    // The format has no resources to offer; the request comes back finished at once, and a size of
    // -1 means that nothing was found.
    QCOMPARE(resource->dataSize(), -1L);
}

void DictdTest::rendersArticleAsPreformattedHtml() {
    Folder folder;
    copySample(folder);
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"sample.index", "sample.dict.dz"});
    QCOMPARE(dictionaries.size(), size_t(1));

    sptr<Dictionary::DataRequest> const apple = article(dictionaries[0], "apple");
    QVERIFY(apple->isFinished());
    // Each article gets its own div, line ends become <br/>, indentation becomes &nbsp;, and the
    // characters with a meaning in HTML are escaped. One lookup returns both spellings, since case
    // is ignored.
    QCOMPARE(dataOf(*apple), QByteArray("<div class=\"dictd_article\">apple<br/>"
                                        "&nbsp;&nbsp;A fruit, &lt;round&gt; &amp; &quot;red&quot;."
                                        "<br/></div>"
                                        "<div class=\"dictd_article\">Apple<br/>"
                                        "&nbsp;&nbsp;&nbsp;&nbsp;A company.<br/></div>"));

    // The article's data holds a zero byte: the article ends there.
    QCOMPARE(dataOf(*article(dictionaries[0], "zero")),
             QByteArray("<div class=\"dictd_article\">zero<br/>&nbsp;&nbsp;before</div>"));
}

void DictdTest::mergesArticlesOfWordAndAlternates_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("alts");
    QTest::addColumn<QStringList>("articles");

    QTest::newRow("headwords differing in case")
        << "apple" << QStringList{} << QStringList{"apple", "Apple"};
    QTest::newRow("word in capitals") << "APPLE" << QStringList{} << QStringList{"apple", "Apple"};
    // The word and its alternate lead to the same two lines; each line is shown only once.
    QTest::newRow("alternate leading to the same lines")
        << "apple" << QStringList{"Apple"} << QStringList{"apple", "Apple"};
    // Duplicates are recognized by their line in the text index and not by the data they point to,
    // so both lines appear although their text is the same.
    QTest::newRow("two lines, one data range")
        << "pear" << QStringList{} << QStringList{"pear", "pear"};
    // The articles of the word itself come first, even though alpha sorts before beta.
    QTest::newRow("alternate after the word")
        << "beta" << QStringList{"alpha"} << QStringList{"beta", "alpha"};
    // The word has no article, so the alternates make up the whole page; they are sorted, not kept
    // in the order beta, alpha in which they were passed.
    QTest::newRow("alternates sorted among themselves")
        << "gamma" << QStringList{"beta", "alpha"} << QStringList{"alpha", "beta"};
    QTest::newRow("word found again through an alternate")
        << "apple" << QStringList{"pear", "APPLE"} << QStringList{"apple", "Apple", "pear", "pear"};
    QTest::newRow("headword of two words")
        << "new york" << QStringList{} << QStringList{"New York"};
    // An article is found by its whole headword only. The prefix search further down does find
    // "New York" through its second word.
    QTest::newRow("second word alone") << "york" << QStringList{} << QStringList{};
    // Folding changes one character into one other, so ß stays ß and the spelling with ss in the
    // next row does not match. The prefix search is more lenient and finds this headword from
    // "STRASS".
    QTest::newRow("simple case folding keeps sharp s")
        << "STRAßE" << QStringList{} << QStringList{"Straße"};
    QTest::newRow("spelt out sharp s") << "strasse" << QStringList{} << QStringList{};
    QTest::newRow("unknown word") << "nothing" << QStringList{} << QStringList{};
}

void DictdTest::mergesArticlesOfWordAndAlternates() {
    QFETCH(QString, word);
    QFETCH(QStringList, alts);
    QFETCH(QStringList, articles);

    Folder folder;
    copySample(folder);
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"sample.index", "sample.dict.dz"});
    QCOMPARE(dictionaries.size(), size_t(1));

    sptr<Dictionary::DataRequest> const request = article(dictionaries[0], word, alts);
    QVERIFY(request->isFinished());
    QCOMPARE(request->getErrorString(), QString());
    // A lookup without results is not an error: the message stays empty and only the size of -1
    // tells it apart.
    if (articles.isEmpty())
        QCOMPARE(request->dataSize(), -1L);
    QCOMPARE(headwordsOf(dataOf(*request)), articles);
}

void DictdTest::reportsBrokenArticleLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");

    QString const invalid = "Invalid base64 sequence encountered";
    QString const unreadable = "Can't read file %data";

    QTest::newRow("padding in the offset") << QByteArray("word\tB=\tD") << invalid;
    QTest::newRow("bad digit in the size") << QByteArray("word\tB\tD!") << invalid;
    // An empty field decodes to 0 instead of failing, so this reads the three bytes from the start
    // of the data.
    QTest::newRow("empty offset is zero") << QByteArray("word\t\tD") << QString();
    QTest::newRow("offset over 32 bits") << QByteArray("word\tEAAAAA\tB") << invalid;
    QTest::newRow("size over 32 bits") << QByteArray("word\tA\tBAAAAAA") << invalid;
    // J is 9 and D is 3, so the range would cover bytes 9 to 11 of a file with ten bytes. The one
    // byte that exists is not returned on its own.
    QTest::newRow("range past the end") << QByteArray("word\tJ\tD") << unreadable;
    // 25 * 64 + 25 = 1625, far behind the end of the data.
    QTest::newRow("offset past the end") << QByteArray("word\tZZ\tB") << unreadable;
    // The size is 2^32 - 1, so adding even one byte to it in 32 bits would give 0; the request has
    // to fail instead of reading nothing.
    QTest::newRow("largest size") << QByteArray("word\tA\tD/////") << unreadable;
    // Offset 2^32 - 1 plus size 1 is 0 in 32 bits, so a wrapped end would seem to lie inside the
    // file.
    QTest::newRow("largest offset") << QByteArray("word\tD/////\tB") << unreadable;
}

// The numbers of a line are decoded only when its article is asked for. That is why the database
// loads here with the broken line in it, and the error comes from the request.
void DictdTest::reportsBrokenArticleLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, error);

    Folder folder;
    writeFile(folder.path("t.index"), "good\tA\tB\n" + line + "\n");
    writeFile(folder.path("t.dict"), "0123456789");
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({"t.index", "t.dict"});
    QCOMPARE(dictionaries.size(), size_t(1));

    sptr<Dictionary::DataRequest> const request = article(dictionaries[0], "word");
    QVERIFY(request->isFinished());
    // Works on a copy of error, because replace() changes the string it is called on.
    QCOMPARE(request->getErrorString(), QString(error).replace("%data", folder.path("t.dict")));
    if (!error.isEmpty())
        QCOMPARE(request->dataSize(), -1L);

    // One broken line fails the whole answer, even with a good article in it.
    sptr<Dictionary::DataRequest> const both = article(dictionaries[0], "good", {"word"});
    QCOMPARE(both->getErrorString(), request->getErrorString());

    // The dictionary goes on answering for the good line.
    QCOMPARE(dataOf(*article(dictionaries[0], "good")),
             QByteArray("<div class=\"dictd_article\">0</div>"));
}

void DictdTest::reportsTextIndexChangedBehindItsIndex_data() {
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QString>("error");

    // The first line, "first\tA\tB\n", has 10 bytes, so the index looks for "second" at offset 10,
    // which lies behind the end of this two-byte file.
    QTest::newRow("line gone") << QByteArray("x\n") << "Failed to read line from index file";
    // Long enough to reach past offset 10, so a line is read there, but it holds no tab to
    // separate the fields. The next row has one tab where two are needed.
    QTest::newRow("no tab") << QByteArray("xxxxxxxxxxxxxxxxxxxxxxxx\n")
                            << "Malformed index file line encountered";
    QTest::newRow("one tab") << QByteArray("xxxxxxxxxxxxxxxxxxx\tB\n")
                             << "Malformed index file line encountered";
}

void DictdTest::reportsTextIndexChangedBehindItsIndex() {
    QFETCH(QByteArray, replacement);
    QFETCH(QString, error);

    Folder folder;
    writeFile(folder.path("t.index"), "first\tA\tB\nsecond\tA\tB\n");
    writeFile(folder.path("t.dict"), "0123456789");
    // Builds the index and drops the dictionary at once; the index file stays on disk and is used
    // again by the second load.
    QCOMPARE(folder.load({"t.index", "t.dict"}).size(), size_t(1));

    // Rewritten with an old time stamp, and our index dated after the change
    // (as when both happen within one second), so that it still counts as
    // current and points into the new text.
    QString const indexFile = folder.indexFileOf("t.index", "t.dict");
    writeFile(folder.path("t.index"), replacement);
    setModificationTime(folder.path("t.index"), modificationTime(indexFile) - 100);
    setModificationTime(folder.path("t.dict"), modificationTime(indexFile) - 100);
    // Set last, because the two calls above take their time from this file. It ends up newer than
    // both sources, so the dates give no reason for a rebuild.
    setModificationTime(indexFile, time(nullptr) + 100);

    RecordingInitializing initializing;
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"t.index", "t.dict"}, initializing);
    // Proves that the stale index was reused. After a rebuild the word "second" would simply be
    // unknown and the errors below would never arise.
    QCOMPARE(initializing.names, QStringList());
    QCOMPARE(dictionaries.size(), size_t(1));

    sptr<Dictionary::DataRequest> const request = article(dictionaries[0], "second");
    QVERIFY(request->isFinished());
    QCOMPARE(request->getErrorString(), error);
    QCOMPARE(request->dataSize(), -1L);
}

void DictdTest::readsPlainDataMadeByDictzip() {
    QString const dictzip = QStandardPaths::findExecutable("dictzip");
    if (dictzip.isEmpty())
        QSKIP("needs the dictzip tool (Debian package dictzip)");

    // Two separate copies of the sample are needed, as dictzip -d replaces the compressed file by
    // the plain one.
    Folder compressed;
    copySample(compressed);
    Folder plain;
    copySample(plain);
    QProcess process;
    process.setWorkingDirectory(plain.path(""));
    process.start(dictzip, {"-d", "sample.dict.dz"});
    // Waits without a time limit; the result is also false if the program could not be started, so
    // the exit code is only looked at after a real run.
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(plain.path("sample.dict")));
    QVERIFY(!QFile::exists(plain.path("sample.dict.dz")));

    auto const fromDictzip = compressed.load({"sample.index", "sample.dict.dz"});
    auto const fromPlain = plain.load({"sample.index", "sample.dict"});
    QCOMPARE(fromDictzip.size(), size_t(1));
    QCOMPARE(fromPlain.size(), size_t(1));
    QCOMPARE(fromPlain[0]->getDictionaryFiles()[1], local(plain.path("sample.dict")));

    for (QString const& headword : sampleHeadwords) {
        QByteArray const expected = dataOf(*article(fromDictzip[0], headword));
        // Comparing the two pages alone would also succeed if both were empty, so the headword has
        // to be on the page first.
        QVERIFY2(headwordsOf(expected).contains(headword), qPrintable(headword));
        QCOMPARE(dataOf(*article(fromPlain[0], headword)), expected);
    }
}

void DictdTest::searchesHeadwordsByPrefix_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("matches");

    QTest::newRow("two spellings") << "ap" << QStringList{"Apple", "apple"};
    // The prefix may match the beginning of a later word in a headword, not only the beginning of
    // the whole.
    QTest::newRow("middle word") << "york" << QStringList{"New York"};
    QTest::newRow("non-ASCII") << "STRASS" << QStringList{"Straße"};
    QTest::newRow("nothing") << "q" << QStringList{};
}

void DictdTest::searchesHeadwordsByPrefix() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, matches);

    Folder folder;
    copySample(folder);
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"sample.index", "sample.dict.dz"});
    QCOMPARE(dictionaries.size(), size_t(1));

    sptr<Dictionary::WordSearchRequest> const request =
        dictionaries[0]->prefixMatch(prefix.toStdWString(), 40);
    // The search may still be running when prefixMatch() returns, so the matches are read only
    // after it has finished.
    waitUntilFinished(*request);
    QCOMPARE(request->getErrorString(), QString());
    QStringList found;
    for (Dictionary::WordMatch const& match : request->getAllMatches())
        found << QString::fromStdWString(match.word);
    // Only the set of headwords matters here: a headword may be reported more than once, and the
    // order is not checked, so both lists are made unique or sorted before they are compared.
    found.removeDuplicates();
    QCOMPARE(sorted(found), sorted(matches));
}

// Creates a QCoreApplication without a GUI, which is enough for the event loop and runs without a
// display. The moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(DictdTest)
#include "tst_dictd.moc"
