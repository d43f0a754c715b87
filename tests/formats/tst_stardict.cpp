/*
 * Tests the Stardict factory and the dictionaries it returns by writing small dictionaries to
 * temporary folders and reading them back. Typical tests write the files with the fixture's
 * helpers, pass the description to load(), which calls the factory while capturing both output
 * streams, and then query the result by headword, prefix or synonym. Expected pages are put
 * together with fragment() and tBlock(). Tests of index reuse find the index file in the same
 * folder under the dictionary's id, alter its bytes, put its modification time back and load
 * again. Tests of queued requests hold up the global thread pool with PoolBlocker.
 */
#include "formats/stardict.h"
#include "stardict_fixture.h"
#include "support/outputcapture.h"
#include "support/requests.h"

#include "text/htmlescape.h"
#include "text/langcoder.h"
#include "text/utf8.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace StardictFixture;

namespace {

using TestSupport::articleOf;
using TestSupport::OutputCapture;
using TestSupport::waitFor;
using TestSupport::wordsOf;

// Closing tags expected behind each article. They end font, bold and italic tags an article may
// have left open, which would otherwise run on into the next article of the page.
char const suffix[] = "</font></font></font></font></font></font></font></font></font></font>"
                      "</font></font></b></b></b></b></b></b></b></b></i></i></i></i></i></i>"
                      "</i></i>";

// Converts to the byte encoding of the file system, the form in which the library, stat() and
// utimensat() take paths here.
std::string local(QString const& path) {
    return QFile::encodeName(path).toStdString();
}

// What one call of the factory returned and printed.
struct Loaded {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    // Standard output holds the progress lines and warnings printed while an index is built, so a
    // test can tell a build from a reuse by it.
    QByteArray out;
    // Standard error holds the failure lines, one for each dictionary refused.
    QByteArray err;
    // Names passed to the initializing callback. The list stays empty when an existing index is
    // reused.
    std::vector<std::string> announced;
};

// Runs the factory on the given paths and gathers what it returned, printed and announced.
// Exceptions are not caught here, so a bad dictionary has to be handled inside the factory for a
// test to go on.
Loaded load(QStringList const& files, QString const& indexDir) {
    std::vector<std::string> names;
    for (QString const& file : files)
        names.push_back(local(file));
    Loaded loaded;
    TestSupport::RecordingInitializing initializing;
    // Both captures must exist before the factory runs, and their text is fetched before they go
    // out of scope on return.
    OutputCapture out(stdout);
    OutputCapture err(stderr);
    // The slash turns the folder into a prefix for index file names, which is why tests find an
    // index at indexDir plus getId().
    loaded.dictionaries = Stardict::makeDictionaries(names, local(indexDir) + '/', initializing);
    loaded.out = out.text();
    loaded.err = err.text();
    loaded.announced = initializing.names;
    return loaded;
}

// The page fragment of one article.
QByteArray fragment(QByteArray const& headword, QByteArray const& html) {
    // Neither argument is escaped here. A caller passes the headword as stored and the body as
    // finished HTML.
    return "<h3>" + headword + "</h3>" + html + suffix;
}

// The text goes in as it is, so an expected value has to be written in escaped form: the field a<b
// is given as a&lt;b.
QByteArray tBlock(QByteArray const& text) {
    return "<div class=\"sdct_t\">" + text + "</div>";
}

// Builds the complete line with its newline. Tests compare it with the whole of stderr, which also
// proves that nothing else was printed there.
QByteArray failure(QString const& ifoFile, QByteArray const& error) {
    return "Stardict's dictionary reading failed: " + QFile::encodeName(ifoFile) +
           ", error: " + error + "\n";
}

// The little-endian word `index` of the index file's header.
uint32_t headerWord(QString const& indexFile, int index) {
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The header is 44 bytes, or 11 words, so index must lie between 0 and 10. A file that is
    // missing or shorter gives 0, a value that none of the callers expects, so their comparison
    // fails.
    QByteArray const bytes = file.read(44);
    if (bytes.size() < 44)
        return 0;
    uint32_t value = 0;
    // Goes from the highest byte down. For index 1 and the bytes 0B 00 00 00 at positions 4 to 7,
    // value stays 0 for three rounds and ends as 11. The cast to uint8_t keeps a byte such as F0
    // from being sign-extended over the bits already collected.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[index * 4 + i]);
    return value;
}

// Overwrites one header word in place; ReadWrite does not truncate the file. The write moves the
// modification time forward, so callers save the time beforehand and restore it afterwards.
void patchHeaderWord(QString const& indexFile, int index, uint32_t value) {
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadWrite))
        return;
    // Lowest byte first, matching headerWord(): 0xFFFFFFF0 is written as F0 FF FF FF.
    char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    file.seek(index * 4);
    file.write(bytes, 4);
}

// Sets the modification time through Qt, which needs the file open for that. The change time
// cannot be set this way: the system moves it to the present, and the replacement test relies on
// that.
void setModified(QString const& path, QDateTime const& time) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(time, QFileDevice::FileModificationTime);
}

// The modification time to the nanosecond, as index freshness compares it:
// an index put back to its time must not look a fraction older.
timespec modifiedAt(QString const& path) {
    // Zeroed first, so a failing stat() yields time 0 instead of leftover stack bytes.
    struct stat st {};
    stat(local(path).c_str(), &st);
    return st.st_mtim;
}

// Counterpart of modifiedAt() that keeps the nanoseconds. It sets access and modification time
// alike, as utimensat() takes the pair.
void setModified(QString const& path, timespec const& time) {
    timespec const times[2] = {time, time};
    utimensat(AT_FDCWD, local(path).c_str(), times, 0);
}

// A typed text field: its letter, the text and a zero byte.
QByteArray typed(char type, QByteArray const& text) {
    // The form used when the description has no sametypesequence. For 't' and "an apple" the
    // result is 10 bytes: the letter, eight bytes of text and the zero.
    return type + text + '\0';
}

// Keeps every thread of the global pool busy, so that jobs queued meanwhile
// cannot start, until unblock() (or its destruction) lets them go and has
// seen every blocking job end.
class PoolBlocker {
public:
    // Queues one blocking job per pool thread. Threads still busy with other jobs delay the
    // constructor until they are free.
    PoolBlocker()
        : threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                // Each job reports that it holds a thread, sleeps until a permit arrives, and
                // reports its end as the last thing it does with this object.
                started.release();
                release.acquire();
                ended.release();
            });
        // Waits until all blocking jobs are running. Without this a job queued by the test could
        // still get a thread that looked occupied.
        started.acquire(threads);
    }
    // The jobs use this object's semaphores through the captured pointer, so it may not go away
    // before they have ended. This also covers a test that returns early on a failed check.
    ~PoolBlocker() { unblock(); }

    void unblock() {
        // A second call, such as the one from the destructor after an explicit unblock(), must not
        // wait again, because the permits of ended are already used up and it would hang.
        if (released)
            return;
        released = true;
        // One permit for each blocking job, then one acquired back from each. With 8 threads that
        // is 8 permits out and 8 reports in.
        release.release(threads);
        ended.acquire(threads);
    }

private:
    // Fixed at construction, so that the number of jobs started, released and awaited agrees even
    // if the pool's limit changes meanwhile.
    int const threads;
    bool released = false;
    QSemaphore started;
    QSemaphore release;
    QSemaphore ended;
};

// The standard content of most tests. The order matters to synonym records, which refer to
// headwords by position: apple is 0 and Pear is 1. The capital in Pear lets tests check that
// lookups ignore letter case while the page keeps it.
QList<Entry> const fruit = {{"apple", typed('t', "an apple")}, {"Pear", typed('t', "a pear")}};

} // namespace

// Qt Test calls the private slots one after the other. A slot whose name ends in _data fills a
// table, and the slot without that ending then runs once for each row. Tests share no state apart
// from the constants above and the global thread pool; each works in a temporary folder of its
// own.
class TestStardict : public QObject {
    Q_OBJECT

private slots:
    void companionFilesAreFound_data();
    void companionFilesAreFound();
    void descriptionIsRead_data();
    void descriptionIsRead();
    void badDictionariesAreReportedAndSkipped_data();
    void badDictionariesAreReportedAndSkipped();
    void indexIsRebuiltOnlyWhenNeeded_data();
    void indexIsRebuiltOnlyWhenNeeded();
    void replacementWithinTheIndexSecondRebuilds();
    void headerKeepsDeclaredCounts();
    void bogusWordCountDoesNotExhaustMemory();
    void damagedIndexHeaderIsRefused();
    void emptyHeadwordListFindsNothing();
    void compressedListsAreRead();
    void languagesComeFromNames_data();
    void languagesComeFromNames();
    void synonymsLeadToTheirMainHeadword();
    void synonymListWithoutCountIsIgnored();
    void articlesAreGroupedAndShownOnce();
    void fieldsBecomeHtml_data();
    void fieldsBecomeHtml();
    void fieldTypesBecomeHtml_data();
    void fieldTypesBecomeHtml();
    void articleOutsideDataFileFailsTheRequest();
    void unknownWordFinishesWithoutData();
    void cancelledRequestFinishesWithoutData();
    void requestKeepsItsDictionaryAlive();
    void headwordIsShownAsStored();
    void concurrentRequestsAllAnswer();
    void damagedIndexFailsCleanly_data();
    void damagedIndexFailsCleanly();
    void headwordsNotUtf8AreLeftOut();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void hugeSparseListIsRefusedAtOnce();
    void longHeadwordsAreIndexedCheaply();
    void longBookNameIsCutForDisplay();
};

// The rows give the files present in a folder and the names that must be chosen from them. An
// empty idx or dict column goes with a row that expects an error.
void TestStardict::companionFilesAreFound_data() {
    QTest::addColumn<QStringList>("files"); // the first is the description
    QTest::addColumn<QString>("idx");
    QTest::addColumn<QString>("dict");
    QTest::addColumn<QString>("syn");
    // Text in front of the description's path in the exception, hence the trailing blank. Empty
    // means that the search must succeed.
    QTest::addColumn<QString>("error");

    QTest::newRow("plain") << QStringList{"b.ifo", "b.idx", "b.dict"} << "b.idx"
                           << "b.dict"
                           << ""
                           << "";
    QTest::newRow("capitalised description")
        << QStringList{"Book.IFO", "Book.idx", "Book.dict.dz"} << "Book.idx"
        << "Book.dict.dz"
        << ""
        << "";
    // The gzip file is listed first, so this row shows that the plain list wins by rule.
    QTest::newRow("plain list before gzip")
        << QStringList{"b.ifo", "b.idx.gz", "b.idx", "b.dict"} << "b.idx"
        << "b.dict"
        << ""
        << "";
    QTest::newRow("capitalised compressed lists")
        << QStringList{"b.ifo", "b.IDX.DZ", "b.dict.DZ", "b.SYN.GZ"} << "b.IDX.DZ"
        << "b.dict.DZ"
        << "b.SYN.GZ"
        << "";
    // The names ending in .oft contain .idx, .syn or .dict but must not be taken for the lists
    // themselves. The syn column stays empty although b.syn.oft exists.
    QTest::newRow("leftover caches ignored")
        << QStringList{"b.ifo", "b.idx.oft", "b.syn.oft", "b.idx", "b.dict", "b.dict.oft"}
        << "b.idx"
        << "b.dict"
        << ""
        << "";
    QTest::newRow("no headword list") << QStringList{"b.ifo", "b.dict"} << ""
                                      << ""
                                      << ""
                                      << "No corresponding .idx file was found for ";
    // The headword list x.IDX.GZ is accepted, since the error concerns the data file. Unlike
    // b.dict.DZ above, the spelling DICT.DZ is not among those recognised.
    QTest::newRow("all-capital compressed data file")
        << QStringList{"x.ifo", "x.IDX.GZ", "x.DICT.DZ"} << ""
        << ""
        << ""
        << "No corresponding .dict file was found for ";
}

void TestStardict::companionFilesAreFound() {
    QFETCH(QStringList, files);
    QFETCH(QString, idx);
    QFETCH(QString, dict);
    QFETCH(QString, syn);
    QFETCH(QString, error);

    QTemporaryDir dir;
    // The files just have to exist under their names. One byte of content is enough, as the search
    // does not parse them.
    for (QString const& file : files)
        writeFile(dir.filePath(file), "x");
    // An empty name must stay empty. Joined to the folder it would no longer equal the empty
    // string expected for a missing synonym list.
    auto path = [&](QString const& name) {
        return name.isEmpty() ? "" : local(dir.filePath(name));
    };

    // Filled beforehand to prove that the search clears the synonym path when there is no such
    // list. Otherwise a caller that reuses the variable would keep an old path.
    std::string foundIdx, foundDict, foundSyn = "stale";
    try {
        Stardict::findCorrespondingFiles(path(files[0]), foundIdx, foundDict, foundSyn);
        // Reached when no exception came, which is right just for the rows without an error text.
        QVERIFY2(error.isEmpty(), "no exception raised");
    } catch (Dictionary::Ex& e) {
        // The message has to end with the path of the description, whichever companion was
        // missing.
        QCOMPARE(QString::fromStdString(e.what()), error + QString::fromStdString(path(files[0])));
        return;
    }
    QCOMPARE(foundIdx, path(idx));
    QCOMPARE(foundDict, path(dict));
    QCOMPARE(foundSyn, path(syn));
}

// Each row is a whole description with the values that must come out of it. Fields that do not
// appear give an empty string or 0.
void TestStardict::descriptionIsRead_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bookname");
    QTest::addColumn<uint>("wordcount");
    QTest::addColumn<uint>("synwordcount");
    QTest::addColumn<QString>("sametypesequence");

    // The value idxfilesize=99 need not match any real file, because the description is parsed on
    // its own. 32 is an accepted offset width, while other tests show 16 and 64 refused.
    QTest::newRow("every field") << ifo({"bookname=Fruit & Nuts", "wordcount=12", "synwordcount=3",
                                         "sametypesequence=tm", "idxfilesize=99",
                                         "idxoffsetbits=32"})
                                 << "Fruit & Nuts" << 12u << 3u << "tm";
    // Parsing skips the blank, reads 42 and stops at the first letter. A value without any digits
    // is refused instead, see "word count of letters".
    QTest::newRow("blank before digits, letters after")
        << ifo({"wordcount= 42abc"}) << "" << 42u << 0u << "";
    QTest::newRow("last value wins") << ifo({"wordcount=1", "wordcount=2"}) << "" << 2u << 0u << "";
    // Written out by hand to get \r\n line ends. A carriage return that stayed would become part
    // of the book name, giving "Win\r".
    QTest::newRow("carriage returns stripped")
        << QByteArray("StarDict's dict ifo file\r\nversion=3.0.0\r\nbookname=Win\r\n"
                      "wordcount=7\r\n")
        << "Win" << 7u << 0u << "";
    // Three near misses that must all be passed over: a key in other letter case, a key behind a
    // blank, and key text inside another field's value.
    QTest::newRow("keys are case-sensitive and at the line start")
        << ifo({"BookName=x", " wordcount=5", "description=wordcount=9"}) << "" << 0u << 0u << "";
    // An empty value counts as no dicttype. With a value such as wordnet the dictionary is
    // refused.
    QTest::newRow("empty dicttype accepted") << ifo({"dicttype="}) << "" << 0u << 0u << "";
}

void TestStardict::descriptionIsRead() {
    QFETCH(QByteArray, text);
    QFETCH(QString, bookname);
    QFETCH(uint, wordcount);
    QFETCH(uint, synwordcount);
    QFETCH(QString, sametypesequence);

    QTemporaryDir dir;
    writeFile(dir.filePath("d.ifo"), text);
    File::Class file(local(dir.filePath("d.ifo")), "r");
    // Parses directly, without the factory, so an exception reaches Qt Test and fails the row
    // instead of becoming a line on stderr.
    Stardict::Ifo const parsed(file);
    QCOMPARE(QString::fromStdString(parsed.bookname), bookname);
    QCOMPARE(parsed.wordcount, wordcount);
    QCOMPARE(parsed.synwordcount, synwordcount);
    QCOMPARE(QString::fromStdString(parsed.sametypesequence), sametypesequence);
    QVERIFY(parsed.dicttype.empty());
}

// Each row spoils one part of an otherwise loadable dictionary. An empty failingFile means that
// the message ends without a file name.
void TestStardict::badDictionariesAreReportedAndSkipped_data() {
    QTest::addColumn<QByteArray>("ifo");
    QTest::addColumn<QByteArray>("idx");
    QTest::addColumn<QByteArray>("syn");
    QTest::addColumn<QString>("failingFile"); // its name follows the error text
    QTest::addColumn<QByteArray>("error");

    QByteArray const idx = listsOf(fruit).idx;
    QByteArray const bom = "\xEF\xBB\xBF";

    // The three bytes of the mark stand in front of the first line, so that line no longer matches
    // the expected magic text.
    QTest::newRow("byte-order mark")
        << bom + ifo({}) << idx << QByteArray() << "" << QByteArray("Not an .ifo file");
    QTest::newRow("capital V in version")
        << QByteArray("StarDict's dict ifo file\nVersion=2.4.2\n") << idx << QByteArray() << ""
        << QByteArray("Not an .ifo file");
    QTest::newRow("empty description")
        << QByteArray() << idx << QByteArray() << "" << QByteArray("Error reading from the file");
    QTest::newRow("word count of letters")
        << ifo({"wordcount=many"}) << idx << QByteArray() << ""
        << QByteArray("Bad field in .ifo file encountered: wordcount=many");
    QTest::newRow("64-bit offsets") << ifo({"idxoffsetbits=64"}) << idx << QByteArray() << ""
                                    << QByteArray("64-bit indices are not presently supported, "
                                                  "sorry");
    QTest::newRow("16-bit offsets")
        << ifo({"idxoffsetbits=16"}) << idx << QByteArray() << ""
        << QByteArray("Bad field in .ifo file encountered: idxoffsetbits=16");
    QTest::newRow("dicttype") << ifo({"dicttype=wordnet"}) << idx << QByteArray() << ""
                              << QByteArray("Dictionaries with dicttypes are not supported, "
                                            "sorry");
    // The description promises synonyms, so the missing list is an error. The file named is the
    // description, since there is no list to name.
    QTest::newRow("synonym count without list")
        << ifo({"synwordcount=2"}) << idx << QByteArray() << "d.ifo"
        << QByteArray("No corresponding .syn file was found for");
    // A record ends in a four-byte size. Cutting three bytes leaves one of them, so the reader
    // reaches the end in the middle of the number.
    QTest::newRow("last record lacks its size")
        << ifo({}) << QByteArray(idx).chopped(3) << QByteArray() << "d.idx"
        << QByteArray("Sudden end of file");
    // The end of the data comes before the headword's terminating zero. The search for that zero
    // must stop at the end of the data.
    QTest::newRow("record without its zero byte") << ifo({}) << QByteArray("apple") << QByteArray()
                                                  << "d.idx" << QByteArray("Sudden end of file");
    // The list holds records 0 and 1, so 2 is the first number past its end.
    QTest::newRow("synonym past the headword list")
        << ifo({"synwordcount=1"}) << idx << synRecord("pomme", 2) << "d.syn"
        << QByteArray("Incorrect offset encountered in file");
    // Record number 0 would be valid, but one of its four bytes is missing.
    QTest::newRow("synonym record cut short")
        << ifo({"synwordcount=1"}) << idx << synRecord("pomme", 0).chopped(1) << "d.syn"
        << QByteArray("Sudden end of file");
}

// One failure line per bad dictionary, and the next dictionary still loads.
void TestStardict::badDictionariesAreReportedAndSkipped() {
    QFETCH(QByteArray, ifo);
    QFETCH(QByteArray, idx);
    QFETCH(QByteArray, syn);
    QFETCH(QString, failingFile);
    QFETCH(QByteArray, error);

    QTemporaryDir dir;
    writeFile(dir.filePath("d.ifo"), ifo);
    writeFile(dir.filePath("d.idx"), idx);
    writeFile(dir.filePath("d.dict"), listsOf(fruit).dict);
    // The file is created just for rows with synonym data, so that the row "synonym count without
    // list" really finds none.
    if (!syn.isEmpty())
        writeFile(dir.filePath("d.syn"), syn);
    QString const good = writeDictionary(dir.path(), "good", fruit, {"bookname=Good"});

    // The bad dictionary comes first, so the good one loads only if the factory goes on after a
    // failure.
    Loaded const loaded = load({dir.filePath("d.ifo"), good}, dir.path());

    // The file name is added after a blank, for example "Sudden end of file" followed by the path
    // of d.idx. failure() then adds the opening words and the newline.
    QByteArray expected = error;
    if (!failingFile.isEmpty())
        expected += ' ' + QFile::encodeName(dir.filePath(failingFile));
    QCOMPARE(loaded.err, failure(dir.filePath("d.ifo"), expected));
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.dictionaries[0]->getName(), std::string("Good"));
}

void TestStardict::indexIsRebuiltOnlyWhenNeeded_data() {
    // Names the damage done between two loads. The empty string leaves the index alone and serves
    // as the control case.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("current index") << "" << false;
    QTest::newRow("older format version") << "version" << true;
    QTest::newRow("interrupted build") << "signature" << true;
    QTest::newRow("short header") << "truncate" << true;
    QTest::newRow("index older than the data file") << "older" << true;
}

void TestStardict::indexIsRebuiltOnlyWhenNeeded() {
    QFETCH(QString, change);
    QFETCH(bool, rebuilt);

    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=Fruit"});
    Loaded const first = load({ifoFile}, dir.path());
    QCOMPARE(first.dictionaries.size(), size_t(1));
    // The first load has no index to reuse, so it prints the description. The count is 0 because
    // none is declared, although two headwords are stored.
    QVERIFY(first.out.startsWith("bookname = Fruit\nwordcount = 0\n"));
    QCOMPARE(first.announced, std::vector<std::string>{"Fruit"});
    // The index file bears the dictionary's id as its name.
    QString const indexFile = dir.filePath(QString::fromStdString(first.dictionaries[0]->getId()));

    // Taken before the index is touched, to be restored below.
    timespec const indexTime = modifiedAt(indexFile);
    // Each change breaks one condition for reuse: version 10 is one below the current 11,
    // signature 0 replaces the mark of a finished index, 43 bytes is one short of the header, and
    // a data file five seconds newer makes the index stale.
    if (change == "version")
        patchHeaderWord(indexFile, 1, 10);
    else if (change == "signature")
        patchHeaderWord(indexFile, 0, 0);
    else if (change == "truncate")
        QFile::resize(indexFile, 43);
    else if (change == "older")
        setModified(dir.filePath("d.dict"), timespec{indexTime.tv_sec + 5, indexTime.tv_nsec});
    // Writing to the index made it newer. Its old time is put back so that the changed bytes alone
    // decide. In the "older" case the index was not written to, and the difference in time is the
    // point.
    if (change != "older")
        setModified(indexFile, indexTime);

    Loaded const second = load({ifoFile}, dir.path());
    QCOMPARE(second.dictionaries.size(), size_t(1));
    // This line is printed during a build, so its presence shows whether one took place. The
    // announcement checked next must agree.
    QCOMPARE(second.out.contains("bookname = "), rebuilt);
    QCOMPARE(second.announced.size(), size_t(rebuilt ? 1 : 0));
    // Holds for a reused and for a rebuilt index. In the "version" row it proves that the patched
    // 10 was replaced.
    QCOMPARE(headerWord(indexFile, 1), 11u);
    QCOMPARE(articleOf(second.dictionaries[0], L"apple"), fragment("apple", tBlock("an apple")));
}

// A dictionary replaced just after its index was written, within the same
// second and with the old modification time kept (as tar and cp -p keep it),
// is indexed again: its new articles are found, not the old ones.
void TestStardict::replacementWithinTheIndexSecondRebuilds() {
    QTemporaryDir dir;
    // Far in the past, so that modification times say nothing about the replacement. What remains
    // to reveal it is the change time, which the system sets itself.
    QDateTime const old = QDateTime::currentDateTime().addYears(-3);
    QList<Entry> const replaced = {{"apple", typed('t', "a new apple")},
                                   {"Pear", typed('t', "a pear")}};
    auto secondsOf = [](timespec const& time) { return time.tv_sec; };
    // The case needs two events within one second and that cannot be forced, so it is tried again
    // when the clock crosses a second in between.
    for (int attempt = 0;; ++attempt) {
        QVERIFY2(attempt < 20, "no replacement fell within the second of its index");
        QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=Fruit"});
        // The old times are set before the index is built, so the change times of the three files
        // lie before it. The same is done after the replacement, which puts the change times
        // behind it.
        for (QString const ending : {"ifo", "idx", "dict"})
            setModified(dir.filePath("d." + ending), old);
        Loaded const first = load({ifoFile}, dir.path());
        QCOMPARE(first.dictionaries.size(), size_t(1));
        QString const indexFile =
            dir.filePath(QString::fromStdString(first.dictionaries[0]->getId()));
        // Makes sure that the first index serves the old text. Without this a later match would
        // prove little.
        QCOMPARE(articleOf(first.dictionaries[0], L"apple"), fragment("apple", tBlock("an apple")));

        // Later than the index by more than the clock's tick, still within
        // its second (else the whole seconds would see it, and the case is
        // tried again).
        QThread::msleep(20);
        writeDictionary(dir.path(), "d", replaced, {"bookname=Fruit"});
        for (QString const ending : {"ifo", "idx", "dict"})
            setModified(dir.filePath("d." + ending), old);
        struct stat index, data;
        QCOMPARE(stat(local(indexFile).c_str(), &index), 0);
        QCOMPARE(stat(local(dir.filePath("d.dict")).c_str(), &data), 0);
        // Compares whole seconds. An index written at 10.990 and a replacement at 11.010 do not
        // show the case, although they are just 20 milliseconds apart.
        if (secondsOf(index.st_mtim) != secondsOf(data.st_ctim)) {
            // The next attempt has to start without an index, as the first one did.
            QFile::remove(indexFile);
            continue;
        }

        Loaded const second = load({ifoFile}, dir.path());
        QCOMPARE(second.dictionaries.size(), size_t(1));
        // The announcement proves a rebuild. The article checked next proves that the new offsets
        // and lengths are used.
        QCOMPARE(second.announced, std::vector<std::string>{"Fruit"});
        QCOMPARE(articleOf(second.dictionaries[0], L"apple"),
                 fragment("apple", tBlock("a new apple")));
        break;
    }
}

void TestStardict::headerKeepsDeclaredCounts() {
    QTemporaryDir dir;
    QByteArray const syn = synRecord("pomme", 0);
    // The declared counts, 5 and 7, differ on purpose from the 2 headwords and 1 synonym in the
    // lists, so the checks can tell declared from counted values.
    QString const ifoFile = writeDictionary(
        dir.path(), "d", fruit,
        {"wordcount=5", "synwordcount=7", "bookname=Fruit", "sametypesequence=t"}, syn);
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const dict = loaded.dictionaries[0];
    QString const indexFile = dir.filePath(QString::fromStdString(dict->getId()));

    QCOMPARE(headerWord(indexFile, 0), 0x58444953u); // "SIDX"
    QCOMPARE(headerWord(indexFile, 1), 11u);
    // Words 5 and 6 hold the declared counts. Words 7 and 8 hold the lengths of the strings behind
    // the header: 5 for "Fruit" and 1 for the sequence "t". That words 5 and 7 are equal is
    // chance.
    QCOMPARE(headerWord(indexFile, 5), 5u);
    QCOMPARE(headerWord(indexFile, 6), 7u);
    QCOMPARE(headerWord(indexFile, 7), 5u);
    QCOMPARE(headerWord(indexFile, 8), 1u);
    QCOMPARE(dict->getArticleCount(), 5u);
    // Headwords and synonyms as declared: 5 + 7 = 12.
    QCOMPARE(dict->getWordCount(), 12u);
    QCOMPARE(dict->getName(), std::string("Fruit"));
    // The order is part of the check, since the id is calculated from this list.
    QCOMPARE(
        dict->getDictionaryFiles(),
        (std::vector<std::string>{local(ifoFile), local(dir.filePath("d.idx")),
                                  local(dir.filePath("d.dict")), local(dir.filePath("d.syn"))}));
    QCOMPARE(dict->getId(), Dictionary::makeDictionaryId(dict->getDictionaryFiles()));
    // The second number is a running total: 2 headwords, then 3 with the synonym added. The
    // spelling "entires" is the text actually printed and has to be matched.
    QVERIFY(loaded.out.contains("2 entires made\n3 entires made\n"));
}

// A declared count far beyond what the list holds only reserves what it can.
void TestStardict::bogusWordCountDoesNotExhaustMemory() {
    QTemporaryDir dir;
    // The count fits in 32 bits, so parsing accepts it, yet the list has just two records.
    QString const ifoFile = writeDictionary(
        dir.path(), "d", fruit, {"wordcount=4000000000", "synwordcount=1"}, synRecord("pomme", 0));
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.err, QByteArray());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.dictionaries[0]->getArticleCount(), 4000000000u);
    // The synonym is resolved through the table of headword addresses, so this shows that the
    // table is complete despite the wrong count.
    QCOMPARE(wordsOf(loaded.dictionaries[0]->findHeadwordsForSynonym(L"pomme")),
             QStringList{"apple"});

    // The factory does not expose its address table, so the list is read once more by a direct
    // call, with a scratch file taking the chunks.
    File::Class index(local(dir.filePath("scratch")), "wb");
    ChunkedStorage::Writer chunks(index);
    BtreeIndexing::IndexedWords words;
    std::vector<uint32_t> addresses;
    OutputCapture out(stdout);
    Stardict::handleIdxSynFile(local(dir.filePath("d.idx")), words, chunks, &addresses, false,
                               4000000000u);
    QCOMPARE(addresses.size(), size_t(2));
    // Reserving four-byte addresses for the declared count would take 16 GB. The limit of 100
    // leaves room for ordinary growth of the vector above the two entries.
    QVERIFY(addresses.capacity() < 100);
}

void TestStardict::damagedIndexHeaderIsRefused() {
    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=Fruit"});
    Loaded const first = load({ifoFile}, dir.path());
    QCOMPARE(first.dictionaries.size(), size_t(1));
    QString const indexFile = dir.filePath(QString::fromStdString(first.dictionaries[0]->getId()));
    timespec const indexTime = modifiedAt(indexFile);
    // Signature, version and time stay valid, so the index passes as current and the length is
    // really used. It asks for almost 4 GiB from a tiny file, and reading must fail before such a
    // block is relied on.
    patchHeaderWord(indexFile, 7, 0xFFFFFFF0u); // book name size
    setModified(indexFile, indexTime);

    Loaded const second = load({ifoFile}, dir.path());
    // The damaged header leads to a refusal, not to a rebuild in the same load.
    QCOMPARE(second.dictionaries.size(), size_t(0));
    QCOMPARE(second.err, failure(ifoFile, "Error reading from the file"));
}

void TestStardict::emptyHeadwordListFindsNothing() {
    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", {}, {"bookname=Empty"});
    // No headword points into the data file, so its content does not matter.
    writeFile(dir.filePath("d.dict"), "unused");
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QVERIFY(wordsOf(loaded.dictionaries[0]->prefixMatch(L"a", 40)).isEmpty());
    QVERIFY(articleOf(loaded.dictionaries[0], L"apple").isEmpty());
    QVERIFY(loaded.out.contains("0 entires made\n"));
}

void TestStardict::compressedListsAreRead() {
    QTemporaryDir dir;
    Lists const lists = listsOf(fruit);
    // Combines the capitalised description with compressed lists, so their names are matched
    // across different letter case.
    writeFile(dir.filePath("Book.IFO"), ifo({"bookname=Gz", "synwordcount=1"}));
    writeGzip(dir.filePath("Book.idx.gz"), lists.idx);
    writeGzip(dir.filePath("Book.syn.gz"), synRecord("pomme", 1));
    writeFile(dir.filePath("Book.dict"), lists.dict);
    writeFile(dir.filePath("Book.idx.oft"), "cache");

    // Paths that do not end in .ifo must be passed over in silence. The last name, "ifo", is
    // shorter than the ending itself, so comparing the ending must not reach before the start of
    // the string.
    Loaded const loaded = load({dir.filePath("Book.idx.oft"), dir.filePath("Book.IFO"),
                                dir.filePath("Book.dict"), dir.filePath("ifo"), "ifo"},
                               dir.path());
    QCOMPARE(loaded.err, QByteArray());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const dict = loaded.dictionaries[0];
    QCOMPARE(dict->getDictionaryFiles().size(), size_t(4));
    // Asked for in lower case and found, while the heading shows Pear as the list stores it.
    QCOMPARE(articleOf(dict, L"pear"), fragment("Pear", tBlock("a pear")));
    QCOMPARE(wordsOf(dict->findHeadwordsForSynonym(L"Pomme")), QStringList{"Pear"});
}

// Language codes may come from the name of the data file or from the book name. Without a pair in
// either place both stay empty, which the test turns into 0.
void TestStardict::languagesComeFromNames_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QByteArray>("bookname");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");

    QTest::newRow("pair in the data file's name")
        << "dict_en-ru" << QByteArray("Big") << QByteArray("en") << QByteArray("ru");
    QTest::newRow("pair in the book name")
        << "big" << QByteArray("Words de-fr") << QByteArray("de") << QByteArray("fr");
    QTest::newRow("no pair") << "big" << QByteArray("Words") << QByteArray() << QByteArray();
}

void TestStardict::languagesComeFromNames() {
    QFETCH(QString, base);
    QFETCH(QByteArray, bookname);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);

    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), base, fruit, {"bookname=" + bookname});
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.dictionaries[0]->getLangFrom(),
             from.isEmpty() ? 0u : code2toInt(from.constData()));
    QCOMPARE(loaded.dictionaries[0]->getLangTo(), to.isEmpty() ? 0u : code2toInt(to.constData()));
}

void TestStardict::synonymsLeadToTheirMainHeadword() {
    QTemporaryDir dir;
    // The numbers are positions in the headword list, so pomme leads to apple and poire to Pear.
    QByteArray const syn = synRecord("pomme", 0) + synRecord("poire", 1);
    QString const ifoFile =
        writeDictionary(dir.path(), "d", fruit, {"synwordcount=2", "wordcount=2"}, syn);
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const dict = loaded.dictionaries[0];

    QCOMPARE(wordsOf(dict->findHeadwordsForSynonym(L"pomme")), QStringList{"apple"});
    // APPLE matches the headword apple itself, apart from letter case. A word is not offered as a
    // synonym of its own spelling.
    QVERIFY(wordsOf(dict->findHeadwordsForSynonym(L"APPLE")).isEmpty());
    // Asked for by synonym, the article appears under its main headword.
    QCOMPARE(articleOf(dict, L"pomme"), fragment("apple", tBlock("an apple")));
    // The order in the file is pomme, poire, so the result shows that matches come out sorted.
    QCOMPARE(wordsOf(dict->prefixMatch(L"po", 40)), (QStringList{"poire", "pomme"}));
}

void TestStardict::synonymListWithoutCountIsIgnored() {
    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {}, synRecord("pomme", 0));
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // The warning comes ahead of the description's lines, and both are printed while the index is
    // built.
    QVERIFY(loaded.out.startsWith("Warning: ignoring .syn file "));
    QVERIFY(loaded.out.contains("\nbookname = \nwordcount = 0\n"));
    QVERIFY(loaded.out.contains("Warning: ignoring .syn file " +
                                QFile::encodeName(dir.filePath("d.syn")) +
                                ", since there's no synwordcount in .ifo specified\n"));
    QVERIFY(wordsOf(loaded.dictionaries[0]->prefixMatch(L"pomme", 40)).isEmpty());
    // The ignored list still belongs to the dictionary's files and therefore to the list from
    // which the id is made.
    QCOMPARE(loaded.dictionaries[0]->getDictionaryFiles().size(), size_t(4));
}

// The word's own articles (apart from letter case) first, in the order found,
// then the others by folded headword; an article reached twice is shown once.
void TestStardict::articlesAreGroupedAndShownOnce() {
    QTemporaryDir dir;
    QList<Entry> const entries = {{"Apple", typed('t', "A1")},
                                  {"zebra", typed('t', "Z")},
                                  {"apple", typed('t', "A2")},
                                  {"banana", typed('t', "B")},
                                  {"Banana", typed('t', "B2")}};
    QString const ifoFile =
        writeDictionary(dir.path(), "d", entries, {"synwordcount=1"}, synRecord("pomme", 0));
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    // Apple and apple match the word asked for and come first in list order. The rest follows by
    // folded headword, so banana stands before zebra although zebra was named first below.
    QByteArray const expected = fragment("Apple", tBlock("A1")) + fragment("apple", tBlock("A2")) +
                                fragment("banana", tBlock("B")) + fragment("Banana", tBlock("B2")) +
                                fragment("zebra", tBlock("Z"));
    // The alternatives pomme and apple lead to articles already shown for APPLE and add nothing.
    // The alternative banana brings in both spellings.
    QCOMPARE(articleOf(loaded.dictionaries[0], L"APPLE", {L"zebra", L"pomme", L"banana", L"apple"}),
             expected);
}

// The sequence column holds the value of sametypesequence. When it is empty, each field of the
// article starts with its own type letter. The warning column is the complete expected stderr
// text.
void TestStardict::fieldsBecomeHtml_data() {
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<QByteArray>("article");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("warning");

    QByteArray const W = "<div class=\"sdct_W\">(an embedded .wav file)</div>";
    // Uses the same preformatting function as the expected value of other rows, so these tests
    // check where its result goes and not its exact output.
    auto m = [](QByteArray const& text) {
        return "<div class=\"sdct_m\">" +
               QByteArray::fromStdString(Html::preformat(text.toStdString())) + "</div>";
    };
    // The size is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    auto z = [](char const* bytes, int size) { return QByteArray(bytes, size); };
    QByteArray const malformed = "Warning: malformed entry for the word w encountered.\n";

    // The first field ends at its zero byte. The last one needs no terminator and runs to the end
    // of the 13 bytes.
    QTest::newRow("text then the rest") << QByteArray("tm") << z("a<b\0one\n  two", 13)
                                        << tBlock("a&lt;b") + m("one\n  two") << QByteArray();
    // A blob normally starts with a four-byte length, but as the last field it has none: the three
    // bytes abc are its content.
    QTest::newRow("last field takes the rest")
        << QByteArray("mW") << z("text\0abc", 8) << m("text") + W << QByteArray();
    // The length is stored with its high byte first: 0 0 0 2 covers "ab", and "rest" is left for
    // the second field. Zeros within the length do not end the field.
    QTest::newRow("type letter decides, not the data")
        << QByteArray("Wm") << z("\0\0\0\2abrest", 10) << W + m("rest") << QByteArray();
    // After abc and its zero nothing remains. The last field may be empty and still gets its
    // block, in contrast to "short entry" below.
    QTest::newRow("empty last field still shown")
        << QByteArray("tm") << z("abc\0", 4) << tBlock("abc") + m("") << QByteArray();
    // Field t is shown, then the digit ends the article, and def is dropped because its type is
    // unknown.
    QTest::newRow("digit in the sequence")
        << QByteArray("t1") << z("abc\0def", 7) << tBlock("abc")
        << QByteArray("Warning: non-alpha entry type 0x31 for the word w encountered.\n");
    // The second t finds no data and is not the last field, so the article ends with a warning
    // after one block.
    QTest::newRow("short entry") << QByteArray("ttt") << z("one\0", 4) << tBlock("one")
                                 << QByteArray(
                                        "Warning: short entry for the word w encountered.\n");
    // The first of two fields must have a zero byte. Without it the field is not shown at all.
    QTest::newRow("sequence text without zero byte")
        << QByteArray("tt") << QByteArray("abc") << QByteArray() << malformed;
    // The blob claims 4294967280 bytes where a single one is left.
    QTest::newRow("sequence blob longer than the article")
        << QByteArray("Wt") << z("\xFF\xFF\xFF\xF0z", 5) << QByteArray() << malformed;
    QTest::newRow("sequence blob without its length")
        << QByteArray("Wt") << z("\0\0", 2) << QByteArray() << malformed;
    // The k field shows that its letter is removed and its text escaped: k<ey becomes k&lt;ey.
    QTest::newRow("typed fields") << QByteArray() << z("tone\0kk<ey\0", 11)
                                  << tBlock("one") + "<div class=\"sdct_k\">k&lt;ey</div>"
                                  << QByteArray();
    // A capital letter marks a field with a length in front, so an unknown one can still be
    // measured. Its content is not shown.
    QTest::newRow("typed unknown blob")
        << QByteArray() << z("Q\0\0\0\1z", 6) << QByteArray("<b>Unknown blob entry type Q</b><br>")
        << QByteArray();
    // A small letter marks text that ends with a zero byte. An unknown one is shown with its
    // content escaped.
    QTest::newRow("typed unknown text")
        << QByteArray() << z("qa&b\0", 5)
        << QByteArray("<b>Unknown textual entry type q:</b> a&amp;b<br>") << QByteArray();
    // The blob claims 9 bytes and has 2. The t field before it was complete and remains on the
    // page.
    QTest::newRow("typed blob longer than the article")
        << QByteArray() << z("ta\0P\0\0\0\x09xy", 10) << tBlock("a") << malformed;
    // The data starts at position 5, and 5 + 0xFFFFFFFF wraps round to 4 in 32 bits. A check of
    // that sum against the article's 7 bytes would pass, so the length has to be compared with
    // what is left.
    QTest::newRow("typed blob length near the 32-bit limit")
        << QByteArray() << z("P\xFF\xFF\xFF\xFFxy", 7) << QByteArray() << malformed;
    QTest::newRow("typed text without zero byte")
        << QByteArray() << QByteArray("tabc") << QByteArray() << malformed;
    QTest::newRow("typed blob header cut short")
        << QByteArray() << z("W\0\0", 3) << QByteArray() << malformed;
    QTest::newRow("non-alpha type byte")
        << QByteArray() << z("ta\0\x01z", 5) << tBlock("a")
        << QByteArray("Warning: non-alpha entry type 0x1 for the word w encountered.\n");
    // The byte must be printed as unsigned. Taken as a signed char it would be negative and come
    // out with leading f digits.
    QTest::newRow("high type byte")
        << QByteArray() << z("\xE9z", 2) << QByteArray()
        << QByteArray("Warning: non-alpha entry type 0xe9 for the word w encountered.\n");
    // With a sequence of one letter the first field is also the last, so even an empty article
    // yields one block and no warning.
    QTest::newRow("empty article") << QByteArray("t") << QByteArray() << tBlock("") << QByteArray();
}

void TestStardict::fieldsBecomeHtml() {
    QFETCH(QByteArray, sequence);
    QFETCH(QByteArray, article);
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, warning);

    QTemporaryDir dir;
    QList<QByteArray> settings;
    // For the rows with typed fields the line is left out of the description altogether.
    if (!sequence.isEmpty())
        settings << "sametypesequence=" + sequence;
    // The second entry gives the data file some content for the row whose own article is empty.
    QString const ifoFile = writeDictionary(
        dir.path(), "d", {{"w", article}, {"zz", "data file never empty"}}, settings);
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    // Started after the load, so it sees just what rendering the article prints.
    OutputCapture err(stderr);
    QByteArray const page = articleOf(loaded.dictionaries[0], L"w");
    QCOMPARE(err.text(), warning);
    QCOMPARE(page, fragment("w", html));
}

void TestStardict::fieldTypesBecomeHtml_data() {
    QTest::addColumn<char>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("html");

    QByteArray const text = "<b>a & b</b>";
    QByteArray const escaped = "&lt;b&gt;a &amp; b&lt;/b&gt;";
    // Types h and g hold markup already and are passed through, whereas the letters in the loop
    // below hold text whose special characters must be escaped.
    QTest::newRow("h unescaped") << 'h' << text << "<div class=\"sdct_h\">" + text + "</div>";
    QTest::newRow("g unescaped") << 'g' << text << "<div class=\"sdct_g\">" + text + "</div>";
    for (char type : {'k', 'n', 'r', 't', 'w', 'y'})
        QTest::addRow("%c escaped", type)
            << type << text
            << "<div class=\"sdct_" + QByteArray(1, type) + "\">" + escaped + "</div>";
    QTest::newRow("m preformatted")
        << 'm' << QByteArray("a<\n b")
        << "<div class=\"sdct_m\">" + QByteArray::fromStdString(Html::preformat("a<\n b")) +
               "</div>";
    // The data is 5 bytes long, but just the 3 before the zero byte are shown.
    QTest::newRow("l cut at zero byte")
        << 'l' << QByteArray("a\nb\0c", 5)
        << "<div class=\"sdct_l\">" + QByteArray::fromStdString(Html::preformat("a\nb")) + "</div>";
    QTest::newRow("x through the XDXF conversion")
        << 'x' << QByteArray("<k>pear</k>")
        << QByteArray("<div class=\"sdct_x\">\n <span class=\"xdxf_k\">pear</span>\n</div>\n");
    QTest::newRow("P placeholder") << 'P' << QByteArray("\x89PNG")
                                   << QByteArray("<div class=\"sdct_P\">(an embedded picture "
                                                 "file)</div>");
    QTest::newRow("W placeholder") << 'W' << QByteArray("RIFF")
                                   << QByteArray("<div class=\"sdct_W\">(an embedded .wav "
                                                 "file)</div>");
    // The letter case of an unknown type decides the treatment: small means text to display,
    // capital means a blob to mention by its letter.
    QTest::newRow("unknown text") << 'q' << QByteArray("a&b")
                                  << QByteArray("<b>Unknown textual entry type q:</b> a&amp;b<br>");
    QTest::newRow("unknown blob") << 'Q' << QByteArray("a&b")
                                  << QByteArray("<b>Unknown blob entry type Q</b><br>");
}

void TestStardict::fieldTypesBecomeHtml() {
    QFETCH(char, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, html);

    OutputCapture out(stdout); // the XDXF conversion echoes its input
    // The type and the bare content are given separately, so neither the type letter nor a length
    // or terminator belongs to the data here.
    std::string const result =
        Stardict::StardictDictionary::handleResource(type, data.constData(), uint32_t(data.size()));
    QCOMPARE(QByteArray::fromStdString(result), html);
}

void TestStardict::articleOutsideDataFileFailsTheRequest() {
    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {});
    // Replaces the headword list and leaves the data file as it was. Record "far" starts beyond
    // the file's end. Record "wide" starts inside, but 2 + 0xFFFFFFFF wraps to 1 in 32 bits, so a
    // wrapped sum would look valid.
    writeFile(dir.filePath("d.idx"), idxRecord("far", 1000, 10) + idxRecord("wide", 2, 0xFFFFFFFF));
    Loaded const loaded = load({ifoFile}, dir.path());
    // Loading succeeds, because positions in the data file are first put to use when an article is
    // requested.
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    for (std::wstring const word : {L"far", L"wide"}) {
        sptr<Dictionary::DataRequest> const request = loaded.dictionaries[0]->getArticle(word, {});
        waitFor(request);
        // A size of -1 means no data. The error text tells a failure from a word that was not
        // found, for which it stays empty.
        QCOMPARE(request->dataSize(), -1L);
        QCOMPARE(request->getErrorString(),
                 "Can't read file " + QFile::decodeName(QFile::encodeName(dir.filePath("d.dict"))));
    }
}

void TestStardict::unknownWordFinishesWithoutData() {
    QTemporaryDir dir;
    Loaded const loaded = load({writeDictionary(dir.path(), "d", fruit, {})}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::DataRequest> const request = loaded.dictionaries[0]->getArticle(L"kiwi", {});
    waitFor(request);
    QCOMPARE(request->dataSize(), -1L);
    QVERIFY(request->getErrorString().isEmpty());
    QVERIFY(wordsOf(loaded.dictionaries[0]->findHeadwordsForSynonym(L"kiwi")).isEmpty());
}

// With every pool thread busy, the requests are cancelled before their jobs
// start; they still finish, without results.
void TestStardict::cancelledRequestFinishesWithoutData() {
    QTemporaryDir dir;
    Loaded const loaded = load({writeDictionary(dir.path(), "d", fruit, {})}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    // Created after the load, and before the requests so that their jobs have to wait in the
    // queue.
    PoolBlocker blocker;

    sptr<Dictionary::DataRequest> const article = loaded.dictionaries[0]->getArticle(L"apple", {});
    sptr<Dictionary::WordSearchRequest> const synonyms =
        loaded.dictionaries[0]->findHeadwordsForSynonym(L"apple");
    article->cancel();
    synonyms->cancel();
    // Cancelling does not finish a request by itself. Its job still has to run, notice the
    // cancellation and report the end.
    QVERIFY(!article->isFinished());
    // Must come before waiting, since the queued jobs cannot finish while the pool is blocked.
    blocker.unblock();

    waitFor(article);
    waitFor(synonyms);
    QCOMPARE(article->dataSize(), -1L);
    QCOMPARE(synonyms->matchesCount(), size_t(0));
}

// Dropping every other reference while a job is queued does not free the
// dictionary under it.
void TestStardict::requestKeepsItsDictionaryAlive() {
    QTemporaryDir dir;
    Loaded loaded = load({writeDictionary(dir.path(), "d", fruit, {})}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // A weak reference observes the dictionary's lifetime without extending it.
    std::weak_ptr<Dictionary::Class> const watch = loaded.dictionaries[0];

    PoolBlocker blocker;

    sptr<Dictionary::DataRequest> request = loaded.dictionaries[0]->getArticle(L"apple", {});
    // From here on the pending request and its job are what can keep the dictionary alive.
    loaded.dictionaries.clear();
    QVERIFY(!watch.expired());
    blocker.unblock();

    waitFor(request);
    // Taken by reference from the request, so the data must be compared before the request is
    // released below.
    std::vector<char> const& data = request->getFullData();
    QCOMPARE(QByteArray(data.data(), qsizetype(data.size())),
             fragment("apple", tBlock("an apple")));
    request.reset();
    // Guards against the opposite mistake, a reference that outlives the request and would leak
    // the dictionary.
    QVERIFY(watch.expired());
}

// Headwords are HTML by design: the page shows them as the list stores them.
void TestStardict::headwordIsShownAsStored() {
    QTemporaryDir dir;
    Loaded const loaded = load(
        {writeDictionary(dir.path(), "d", {{"a&b <i>c</i>", typed('t', "x")}}, {})}, dir.path());
    // The special characters are also part of the word searched for, so they must survive both
    // indexing and lookup.
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(articleOf(loaded.dictionaries[0], L"a&b <i>c</i>"),
             fragment("a&b <i>c</i>", tBlock("x")));
}

// Many jobs read the same index and data file at once.
void TestStardict::concurrentRequestsAllAnswer() {
    QTemporaryDir dir;
    QList<Entry> entries;
    for (int i = 0; i < 200; ++i)
        entries.append(
            {"word" + QByteArray::number(i), typed('t', "text " + QByteArray::number(i))});
    Loaded const loaded = load({writeDictionary(dir.path(), "d", entries, {})}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));

    std::vector<sptr<Dictionary::DataRequest>> requests;
    // All requests are made before the first wait, which lets their jobs overlap. Waiting inside
    // this loop would run them one by one.
    for (int i = 0; i < 200; ++i)
        requests.push_back(loaded.dictionaries[0]->getArticle(L"word" + std::to_wstring(i), {}));
    for (int i = 0; i < 200; ++i) {
        waitFor(requests[i]);
        std::vector<char> const& data = requests[i]->getFullData();
        // Each article differs in its number, so data mixed up between two jobs would show.
        QCOMPARE(QByteArray(data.data(), qsizetype(data.size())),
                 fragment("word" + QByteArray::number(i), tBlock("text " + QByteArray::number(i))));
    }
}

// A row fills either loadError, when the damage is noticed while opening the index, or
// requestError, when it comes to light on reading a chunk.
void TestStardict::damagedIndexFailsCleanly_data() {
    QTest::addColumn<int>("offset"); // from the start of the chunk store
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("loadError");
    QTest::addColumn<QString>("requestError");

    // The store starts with a 4096-byte pad holding the chunk table (count,
    // offsets), followed by the first chunk's sizes and zlib bytes.
    QTest::newRow("garbled chunk")
        << 4096 + 12 << QByteArray(8, '\x55') << QByteArray() << "Failed to decompress a chunk";
    // Read with the low byte first this is 2147483647, far more than the chunk can unpack to.
    QTest::newRow("chunk raw size huge")
        << 4096 << QByteArray("\xFF\xFF\xFF\x7F") << QByteArray() << "Failed to decompress a chunk";
    QTest::newRow("chunk count past the end")
        << 0 << QByteArray("\xFF\xFF\xFF\x00")
        << QByteArray("The chunk table of the index file is corrupted") << "";
    QTest::newRow("chunk offset past the end")
        << 4 << QByteArray("\xFF\xFF\xFF\x00") << QByteArray() << "Failed to decompress a chunk";
}

// A damaged index never crashes: the dictionary is refused, or its requests
// fail with the reason as their error text. Either way the damage is reported
// once and the index file removed, so that the next load builds it again.
void TestStardict::damagedIndexFailsCleanly() {
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, loadError);
    QFETCH(QString, requestError);

    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=F"});
    Loaded const first = load({ifoFile}, dir.path());
    QCOMPARE(first.dictionaries.size(), size_t(1));
    QString const indexFile = dir.filePath(QString::fromStdString(first.dictionaries[0]->getId()));
    timespec const indexTime = modifiedAt(indexFile);
    {
        // The block closes the file, and so flushes it, before the time is restored. A later flush
        // would make the index newer again.
        QFile file(indexFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The chunk store follows the 44-byte header and the book name "F", which takes one byte.
        // No sametypesequence is set, so nothing else lies between.
        QVERIFY(file.seek(44 + 1 + offset));
        file.write(bytes);
    }
    setModified(indexFile, indexTime);

    Loaded const second = load({ifoFile}, dir.path());
    if (!loadError.isEmpty()) {
        QCOMPARE(second.dictionaries.size(), size_t(0));
        // Two lines are expected: first the damage report naming the index file, then the usual
        // failure line for the dictionary.
        QCOMPARE(second.err, "The index file " + QFile::encodeName(indexFile) + " is damaged (" +
                                 loadError + "); it is removed, to be built again.\n" +
                                 failure(ifoFile, loadError));
    } else {
        QCOMPARE(second.dictionaries.size(), size_t(1));
        OutputCapture errors(stderr);
        // Asks twice, because both requests must fail with the same reason while the report below
        // appears once.
        for (int i = 0; i < 2; ++i) {
            sptr<Dictionary::DataRequest> const request =
                second.dictionaries[0]->getArticle(L"apple", {});
            waitFor(request);
            QCOMPARE(request->dataSize(), -1L);
            QCOMPARE(request->getErrorString(), requestError);
        }
        QCOMPARE(errors.text(), "The index of the dictionary \"F\" is damaged (" +
                                    requestError.toUtf8() +
                                    "); it will be built again at the next load.\n");
    }
    QVERIFY(!QFile::exists(indexFile));

    // With the index gone this load has to build one, which the announcement confirms.
    Loaded const third = load({ifoFile}, dir.path());
    QCOMPARE(third.announced, std::vector<std::string>{"F"});
    QCOMPARE(third.dictionaries.size(), size_t(1));
    QVERIFY(articleOf(third.dictionaries[0], L"apple").startsWith("<h3>apple</h3>"));
}

// A headword that is not UTF-8 costs only itself: one warning line, and the
// other headwords and synonyms (whose record numbers still count it) work.
void TestStardict::headwordsNotUtf8AreLeftOut() {
    QTemporaryDir dir;
    // Records 1 and 2 are not valid UTF-8: the first consists of bytes that cannot occur, the
    // second is a sequence cut off after its lead byte.
    QList<Entry> const entries = {{"apple", typed('t', "an apple")},
                                  {"\xFF\xFE", typed('t', "bad")},
                                  {"\xC3", typed('t', "cut")},
                                  {"Pear", typed('t', "a pear")}};
    // Number 3 means Pear by its position in the list. If the two dropped records were not
    // counted, Pear would be number 1 and the synonym would point past the end.
    QString const ifoFile = writeDictionary(
        dir.path(), "d", entries, {"bookname=F", "synwordcount=1"}, synRecord("poire", 3));
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.err, QByteArray());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // Both bad headwords share one warning, which goes to standard output with the other messages
    // of the build.
    QCOMPARE(loaded.out.count("Warning:"), 1);
    QVERIFY2(loaded.out.contains("Warning: 2 headwords of " +
                                 QFile::encodeName(dir.filePath("d.idx")) +
                                 " are not valid UTF-8 and were left out of the index\n"),
             loaded.out.constData());
    QCOMPARE(articleOf(loaded.dictionaries[0], L"apple"), fragment("apple", tBlock("an apple")));
    QCOMPARE(articleOf(loaded.dictionaries[0], L"poire"), fragment("Pear", tBlock("a pear")));
}

void TestStardict::specialFilesAreRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::newRow("description is a FIFO") << "d.ifo"
                                           << "fifo";
    QTest::newRow("headword list is a FIFO") << "d.idx"
                                             << "fifo";
    QTest::newRow("data file is a FIFO") << "d.dict"
                                         << "fifo";
    QTest::newRow("synonym list is a FIFO") << "d.syn"
                                            << "fifo";
    QTest::newRow("headword list is a device") << "d.idx"
                                               << "device";
    QTest::newRow("headword list is a folder") << "d.idx"
                                               << "folder";
}

// A FIFO would block the load for ever and a device be read without end:
// every dictionary file must be a regular file, and the error names it.
void TestStardict::specialFilesAreRefused() {
    QFETCH(QString, file);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    // The description declares a synonym, so all four files are needed and the d.syn row cannot
    // pass by the list being ignored.
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit,
                                            {"bookname=F", "synwordcount=1"}, synRecord("p", 0));
    QString const path = dir.filePath(file);
    QVERIFY(QFile::remove(path));
    // The device case is a link, so the check has to look at the target and not at the link.
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else
        QVERIFY(QDir().mkpath(path));

    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(0));
    QCOMPARE(loaded.err, failure(ifoFile, "Not a regular file: " + QFile::encodeName(path)));
}

void TestStardict::hugeSparseListIsRefusedAtOnce() {
    QTemporaryDir dir;
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=F"});
    // Makes the list 5 GiB long without writing that much, as the added part is a hole that reads
    // as zeros. The value is widened before the shift because 5 << 30 does not fit in an int.
    QVERIFY(QFile::resize(dir.filePath("d.idx"), qint64(5) << 30));

    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(0));
    QCOMPARE(loaded.err, failure(ifoFile, "The list is too large to be indexed: " +
                                              QFile::encodeName(dir.filePath("d.idx"))));
}

// A headword of a megabyte of one-letter words (or a long synonym) is
// indexed in bounded time and memory: the index stays small, and the
// headword is found by its first words.
void TestStardict::longHeadwordsAreIndexedCheaply() {
    QByteArray longHeadword;
    // Appends 4 bytes at a time until 1048576 are reached, which gives 262144 repetitions and
    // 524288 one-letter words.
    while (longHeadword.size() < (1 << 20))
        longHeadword += "a b ";
    longHeadword += "end";
    QTemporaryDir dir;
    QList<Entry> const entries = {{longHeadword, typed('t', "long")},
                                  {"apple", typed('t', "an apple")}};
    // replace() changes longHeadword itself, which is harmless because entries already holds its
    // own value. The synonym becomes "c b c b" and so on, and leads to apple, record 1.
    QString const ifoFile =
        writeDictionary(dir.path(), "d", entries, {"bookname=F", "synwordcount=1"},
                        synRecord(longHeadword.replace('a', 'c'), 1));
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QString const indexFile = dir.filePath(QString::fromStdString(loaded.dictionaries[0]->getId()));
    // The limit is four times the headword's length. Storing the remaining text for each of its
    // words would take hundreds of gigabytes.
    QVERIFY(QFileInfo(indexFile).size() < (4 << 20));

    // The phrase starts at the second word, so this shows that a headword can be found from inside
    // and not just from its beginning.
    QStringList const found = wordsOf(loaded.dictionaries[0]->prefixMatch(L"b a b", 40));
    QVERIFY(!found.isEmpty());
    // Even the matches handed back are cut to at most 1024 characters.
    for (QString const& word : found)
        QVERIFY(word.size() <= 1024);
    // The last word lies a megabyte into the headword, beyond the part that is indexed.
    QVERIFY(wordsOf(loaded.dictionaries[0]->prefixMatch(L"end", 40)).isEmpty());
    QVERIFY(!wordsOf(loaded.dictionaries[0]->prefixMatch(L"c b c", 40)).isEmpty());
    // The ordinary headword beside the long one, whose record the long synonym also refers to,
    // works as usual.
    QCOMPARE(articleOf(loaded.dictionaries[0], L"apple"), fragment("apple", tBlock("an apple")));
}

void TestStardict::longBookNameIsCutForDisplay() {
    QTemporaryDir dir;
    // The letter takes two bytes in UTF-8, so 300 of them make 600 bytes. This tells a limit in
    // characters from one in bytes.
    QByteArray const name = QString(QStringLiteral("Ž")).repeated(300).toUtf8();
    QString const ifoFile = writeDictionary(dir.path(), "d", fruit, {"bookname=" + name});
    Loaded const loaded = load({ifoFile}, dir.path());
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // The cut comes after 256 whole characters, or 512 bytes. A cut at 256 bytes would leave 128.
    QCOMPARE(QString::fromStdString(loaded.dictionaries[0]->getName()),
             QStringLiteral("Ž").repeated(256));
    // The name announced during the build is already the shortened one.
    QCOMPARE(loaded.announced, std::vector<std::string>{loaded.dictionaries[0]->getName()});
}

// Creates an application object without a graphical interface, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStardict)
#include "tst_stardict.moc"
