// StarDict dictionaries written by others: Debian's stardict-czech and
// stardict-xmlittre, indexed once per run and checked against their own
// headword lists and data files, read here independently.

#include "formats/stardict.h"
#include "support/outputcapture.h"
#include "support/requests.h"

#include "text/folding.h"
#include "text/utf8.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include <zlib.h>

namespace {

using TestSupport::OutputCapture;
using TestSupport::waitFor;

QString const folder = "/usr/share/stardict/dic/";

// Closing tags that follow the article's div: 12 font, 8 b and 8 i. The comparison is byte for
// byte, so their number and order matter as much as the article text.
char const suffix[] = "</font></font></font></font></font></font></font></font></font></font>"
                      "</font></font></b></b></b></b></b></b></b></b></i></i></i></i></i></i>"
                      "</i></i>";

// One entry of the headword list. The offset and size count bytes in the uncompressed data, as
// gunzip() returns it, not in the .dict.dz file.
struct Record {
    QByteArray word;
    quint32 offset;
    quint32 size;
};

// The caller must supply four readable bytes. The cast to unsigned keeps bytes from 0x80 up from
// being sign-extended before the shifts. Bytes 00 00 01 02 give 258.
quint32 bigEndian(char const* bytes) {
    auto const b = reinterpret_cast<unsigned char const*>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// The records of a plain headword list.
QList<Record> readIdx(QString const& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray const bytes = file.readAll();
    QList<Record> records;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype const zero = bytes.indexOf('\0', pos);
        // The terminator and two four-byte numbers take 9 bytes. For "ab" at position 0, zero is
        // 2, the offset is at 3 to 6, the size at 7 to 10, and the next record starts at 11. A
        // cut-off record discards the whole list, so callers see an empty list, not a shorter one.
        if (zero < 0 || zero + 9 > bytes.size())
            return {};
        records.append({bytes.mid(pos, zero - pos), bigEndian(bytes.constData() + zero + 1),
                        bigEndian(bytes.constData() + zero + 5)});
        pos = zero + 9;
    }
    return records;
}

// The whole uncompressed content of a gzip file.
QByteArray gunzip(QString const& path) {
    gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!in)
        return {};
    QByteArray content;
    char buffer[65536];
    // Signed, because gzread() returns a negative value on error; that ends the loop just as 0
    // does at the end of the file.
    int got;
    while ((got = gzread(in, buffer, sizeof(buffer))) > 0)
        content.append(buffer, got);
    gzclose(in);
    return content;
}

// A headword of punctuation alone (the Littré has "-") has no key to be
// found under.
bool indexesNothing(std::string const& headword) {
    return Folding::apply(Utf8::decode(headword)).empty();
}

} // namespace

// QtTest runs initTestCase() first, and a skip there skips the other tests too. Those only look up
// the loaded dictionaries and don't depend on one another's results.
class TestStardictPackaged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictionariesDescribeThemselves_data();
    void dictionariesDescribeThemselves();
    void everyCzechHeadwordIsFoundExactly();
    void articlesAreTheDataFileBytes_data();
    void articlesAreTheDataFileBytes();
    void prefixSearchFindsLittreHeadwords();

private:
    // Kept out of the slots, or QtTest would run it as a test of its own.
    void addRows();

    // Declared before the dictionaries so that it is destroyed after them: the directory with
    // their indexes is removed only once the map has let go of them.
    QTemporaryDir indexDir;
    std::map<QString, sptr<Dictionary::Class>> dictionaries; // by base name
};

void TestStardictPackaged::initTestCase() {
    for (char const* base : {"czech-cizi", "XMLittre"})
        if (!QFile::exists(folder + base + ".ifo"))
            QSKIP("needs the Debian packages stardict-czech and stardict-xmlittre");

    std::vector<std::string> files;
    for (char const* base : {"czech-cizi", "XMLittre"})
        files.push_back(QFile::encodeName(folder + base + ".ifo").toStdString());
    TestSupport::RecordingInitializing initializing;
    OutputCapture out(stdout);
    OutputCapture err(stderr);
    std::vector<sptr<Dictionary::Class>> const loaded = Stardict::makeDictionaries(
        files, QFile::encodeName(indexDir.path()).toStdString() + '/', initializing);
    QCOMPARE(err.text(), QByteArray());
    // QCOMPARE returns on a mismatch, so the two elements below are read only when both exist.
    // They are assigned by the order of the files list; the bookname comparison in
    // dictionariesDescribeThemselves() would reveal a swap.
    QCOMPARE(loaded.size(), size_t(2));
    dictionaries["czech-cizi"] = loaded[0];
    dictionaries["XMLittre"] = loaded[1];
}

void TestStardictPackaged::addRows() {
    // The column name and type must match the QFETCH in both data-driven tests, and the values
    // must be keys of the dictionaries map, where operator[] would add a null entry for an unknown
    // name.
    QTest::addColumn<QString>("base");
    QTest::newRow("czech-cizi") << "czech-cizi";
    QTest::newRow("XMLittre") << "XMLittre";
}

void TestStardictPackaged::dictionariesDescribeThemselves_data() {
    addRows();
}

// Name and counts as the descriptions declare them.
void TestStardictPackaged::dictionariesDescribeThemselves() {
    QFETCH(QString, base);

    QFile ifo(folder + base + ".ifo");
    QVERIFY(ifo.open(QIODevice::ReadOnly));
    QByteArray bookname;
    uint wordcount = 0;
    for (QByteArray const& line : ifo.readAll().split('\n')) {
        if (line.startsWith("bookname="))
            bookname = line.mid(9).trimmed();
        else if (line.startsWith("wordcount="))
            wordcount = line.mid(10).trimmed().toUInt();
    }

    sptr<Dictionary::Class> const dict = dictionaries[base];
    QCOMPARE(QByteArray::fromStdString(dict->getName()), bookname);
    QCOMPARE(dict->getArticleCount(), wordcount);
    QCOMPARE(dict->getWordCount(), wordcount);
    // Also guards readIdx(): a list it rejects comes back empty and fails against a nonzero word
    // count.
    QCOMPARE(readIdx(folder + base + ".idx").size(), qsizetype(wordcount));
}

void TestStardictPackaged::everyCzechHeadwordIsFoundExactly() {
    // findArticles() is called through the B-tree base class, so the cast must succeed before any
    // lookup.
    auto const dict =
        std::dynamic_pointer_cast<BtreeIndexing::BtreeDictionary>(dictionaries["czech-cizi"]);
    QVERIFY(dict);
    QList<Record> const records = readIdx(folder + "czech-cizi.idx");
    QVERIFY(!records.isEmpty());

    for (Record const& record : records) {
        std::string const word = record.word.toStdString();
        if (indexesNothing(word))
            continue;
        bool found = false;
        // A lookup can return several links, including ones spelled differently, so one of them
        // must equal the headword byte for byte.
        for (BtreeIndexing::WordArticleLink const& link : dict->findArticles(Utf8::decode(word)))
            found = found || link.word == word;
        if (!found)
            QFAIL(qPrintable("not found: " + QString::fromUtf8(record.word)));
    }
}

void TestStardictPackaged::articlesAreTheDataFileBytes_data() {
    addRows();
}

// Each article of a spread (a quarter of the Czech ones, one in 61 of the
// Littré) shows its headword and the data file's bytes at the headword
// list's offset, in a g block.
void TestStardictPackaged::articlesAreTheDataFileBytes() {
    QFETCH(QString, base);

    QList<Record> const records = readIdx(folder + base + ".idx");
    QByteArray const data = gunzip(folder + base + ".dict.dz");
    QVERIFY(!records.isEmpty());
    QVERIFY(!data.isEmpty());
    qsizetype const step = base == "XMLittre" ? 61 : 4;

    sptr<Dictionary::Class> const dict = dictionaries[base];
    for (qsizetype i = 0; i < records.size(); i += step) {
        Record const& record = records[i];
        if (indexesNothing(record.word.toStdString()))
            continue;
        // mid() silently shortens a range that runs past the end, which would make the expected
        // text too short. Widening the offset first keeps the sum from wrapping at 32 bits where
        // qsizetype has 64.
        QVERIFY(qsizetype(record.offset) + record.size <= data.size());
        QByteArray const expected = "<h3>" + record.word + "</h3><div class=\"sdct_g\">" +
                                    data.mid(record.offset, record.size) + "</div>" + suffix;

        sptr<Dictionary::DataRequest> const request =
            dict->getArticle(Utf8::decode(record.word.toStdString()), {});
        // The request may still be running when it is returned, so the page is read only after the
        // wait.
        waitFor(request);
        std::vector<char> const& page = request->getFullData();
        // Looks for the article anywhere in the page, since other markup or further articles may
        // surround it.
        if (!QByteArray(page.data(), qsizetype(page.size())).contains(expected))
            QFAIL(qPrintable("article differs: " + QString::fromUtf8(record.word)));
    }
}

void TestStardictPackaged::prefixSearchFindsLittreHeadwords() {
    // The lower-case prefix has to reach upper-case headwords, and S'ABSENTER doesn't begin with
    // it, so that match must come from a word inside the headword. Both must be among the results
    // for a limit of 40.
    sptr<Dictionary::WordSearchRequest> const request =
        dictionaries["XMLittre"]->prefixMatch(L"absen", 40);
    waitFor(request);
    QStringList words;
    for (Dictionary::WordMatch const& match : request->getAllMatches())
        words << QString::fromStdWString(match.word);
    QVERIFY2(words.contains("ABSENCE"), qPrintable(words.join(", ")));
    QVERIFY2(words.contains("S'ABSENTER"), qPrintable(words.join(", ")));
}

QTEST_GUILESS_MAIN(TestStardictPackaged)
#include "tst_stardict_packaged.moc"
