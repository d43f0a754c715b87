// Babylon dictionaries: which files the factory takes, the index it builds
// and when it rebuilds it, the headwords that enter the B-tree, and the
// article, synonym and resource requests, on the generated glossaries.

#include "formats/bgl.h"
#include "support/outputcapture.h"

#include "text/langcoder.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Passed to the factory in every load, so a test can tell a rebuilt index from a reused one by how
// much `names` has grown. The names pile up across tests, so a test clears the list first or
// compares with an earlier count.
class Recorder : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& name) override {
        names << QString::fromStdString(name);
    }
    QStringList names;
};

QString fixture(QString const& name) {
    return QStringLiteral(LEXMORA_TEST_DATA "/bgl/") + name;
}

// Reads a little-endian number, so the bytes 12 00 00 00 (hexadecimal) give 18. Past the end it
// returns 0xFFFFFFFF, which makes a comparison with an expected field fail rather than read out of
// bounds; an index that could not be opened ends up here too.
uint32_t u32At(QByteArray const& bytes, qsizetype offset) {
    if (offset + 4 > bytes.size())
        return 0xFFFFFFFF;
    // Unsigned bytes matter: a signed char 0xF0 would widen to 0xFFFFFFF0 and spoil the higher
    // bytes.
    unsigned char b[4];
    std::memcpy(b, bytes.constData() + offset, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// A file that cannot be opened looks like an empty one.
QByteArray readFile(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ReadWrite does not truncate, so the bytes around the patch stay. An offset equal to the file
// size appends, which the resource bound test relies on.
bool patchFile(QString const& path, qsizetype offset, QByteArray const& bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) &&
           file.write(bytes) == bytes.size();
}

// The inverse of u32At: 17 becomes the bytes 11 00 00 00 in hexadecimal.
QByteArray le32(uint32_t value) {
    char b[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                 char(value >> 24)};
    return QByteArray(b, 4);
}

// Pool jobs end before this returns, so their requests have finished.
void waitForJobs() {
    QThreadPool::globalInstance()->waitForDone();
}

// Gives a null string both for a request without data (size -1) and for an unfinished one. Tests
// that must tell these apart look at the request itself.
QString dataOf(sptr<Dictionary::DataRequest> const& request) {
    waitForJobs();
    if (!request->isFinished() || request->dataSize() < 0)
        return {};
    auto const& data = request->getFullData();
    return QString::fromUtf8(data.data(), qsizetype(data.size()));
}

// An unfinished request gives a marker word, so it cannot pass for a search without matches. The
// words keep the order of the matches, and a test that does not care about it sorts them.
QStringList wordsOf(sptr<Dictionary::WordSearchRequest> const& request) {
    waitForJobs();
    QStringList words;
    if (!request->isFinished())
        return {QStringLiteral("(unfinished)")};
    for (auto const& match : request->getAllMatches())
        words << QString::fromStdWString(match.word);
    return words;
}

// The closing tags expected after the text of each article, in exactly these counts and this
// order. The comparisons of whole articles add it once per article.
QString const suffix = QStringLiteral("</font>").repeated(12) + QStringLiteral("</b>").repeated(8) +
                       QStringLiteral("</i>").repeated(8);

} // namespace

class TestBgl : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Ends with a slash, because the file name of an index is appended to it directly.
    QString indices;
    Recorder recorder;

    // A copy of fixture `name` in a folder of its own, as `as`.
    QString copyOf(QString const& name, QString const& as = {}) {
        // The counter gives each copy a new folder. QFile::copy does not overwrite, so a second
        // copy of the same fixture in one folder would fail, and a test may patch its own copy's
        // index without touching another's.
        static int folders = 0;
        QString folder = dir.filePath(QString::number(++folders));
        QDir().mkpath(folder);
        QString path = folder + '/' + (as.isEmpty() ? name : as);
        // An empty path reports that the copy failed.
        return QFile::copy(fixture(name), path) ? path : QString();
    }

    // Every load shares one index folder and one recorder, so loading the same path twice can
    // reuse the index of the first load.
    std::vector<sptr<Dictionary::Class>> load(QStringList const& files) {
        std::vector<std::string> names;
        for (QString const& file : files)
            names.push_back(file.toStdString());
        return Bgl::makeDictionaries(names, indices.toStdString(), recorder);
    }

    // Null unless exactly one dictionary came back, so a skipped glossary shows up in the caller's
    // check of the pointer.
    sptr<Dictionary::Class> loadOne(QString const& path) {
        auto dictionaries = load({path});
        return dictionaries.size() == 1 ? dictionaries[0] : nullptr;
    }

    // The index is a single file in the index folder, named by the id of the dictionary.
    QString indexOf(sptr<Dictionary::Class> const& dictionary) {
        return indices + QString::fromStdString(dictionary->getId());
    }

    // Loaded once and shared by the tests. A test that patches an index must work on a copy of its
    // own, or the later tests would read the damage.
    sptr<Dictionary::Class> glossary;
    QString glossaryPath;

private slots:
    // Qt Test calls this slot before the others and runs none of them if it fails, so they may
    // rely on `glossary` being set. A slot ending in _data supplies the rows for the slot of the
    // same name.
    void initTestCase();
    void takesOnlyBglNames_data();
    void takesOnlyBglNames();
    void indexHoldsTheGlossary();
    void resourceListKeepsGlossaryOrder();
    void indexIsRebuiltOnlyWhenNeeded();
    void headwordsEnterTheIndex_data();
    void headwordsEnterTheIndex();
    void articlesOfTheWordComeFirst();
    void storedHeadwordKeepsItsSpelling();
    void glossaryWithoutEntries();
    void droppedRequestsAreSafe();
    void articleReachedTwiceIsShownOnce();
    void displayedHeadwordHeadsTheArticle();
    void unknownWordHasNoArticle();
    void synonymsAreOtherHeadwords();
    void resourcesIgnoreLetterCase_data();
    void resourcesIgnoreLetterCase();
    void resourcesAreBoundInSize();
    void nonAsciiPictureIsFound();
    void iconIsCentredInASquare();
    void glossaryWithoutIcon();
    void zeroChecksumGlossaryIndexesEveryEntry();
    void failingGlossaryLeavesTheOthers();
    void damagedIndexIsReported();
    void specialFilesAreRefused();
    void hostileGlossaryStaysQuiet();
    void cancelledRequestFinishesEmpty();
    void removePostfix_data();
    void removePostfix();
    void trimWs_data();
    void trimWs();
    void postfixToSuperscript_data();
    void postfixToSuperscript();
    void replaceCharsetEntities_data();
    void replaceCharsetEntities();
};

void TestBgl::initTestCase() {
    QVERIFY(dir.isValid());
    // The folder must exist before the first load, which writes its index there.
    indices = dir.filePath("index") + '/';
    QVERIFY(QDir().mkpath(indices));
    glossaryPath = copyOf("glossary.bgl");
    glossary = loadOne(glossaryPath);
    QVERIFY(glossary);
}

// Every row copies the same sound glossary, so the name alone decides. The last two rows are
// shorter than the extension with its dot, where a comparison of the last four characters has too
// little to look at.
void TestBgl::takesOnlyBglNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("DICT.BGL") << "DICT.BGL" << true;
    QTest::newRow("x.Bgl") << "x.Bgl" << true;
    QTest::newRow(".bgl") << ".bgl" << true;
    QTest::newRow("a.bgl.txt") << "a.bgl.txt" << false;
    QTest::newRow("bgl") << "bgl" << false;
    QTest::newRow(".bg") << ".bg" << false;
}

void TestBgl::takesOnlyBglNames() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QString path = copyOf("glossary.bgl", name);
    QVERIFY(!path.isEmpty());
    // The folder that holds the copy goes in as a second name and must not be taken, so the count
    // is 1 or 0.
    QCOMPARE(load({path, QFileInfo(path).path()}).size(), size_t(taken ? 1 : 0));
}

// Checks the raw header at its byte offsets, then the same facts through the dictionary interface.
// A change of the layout has to be followed here and in the tests that patch these offsets.
void TestBgl::indexHoldsTheGlossary() {
    QByteArray index = readFile(indexOf(glossary));
    QCOMPARE(index.left(4), QByteArray("BGLX"));
    // The rebuild test writes 17 here and expects the index to be built anew with 18.
    QCOMPARE(u32At(index, 4), 18u);
    QCOMPARE(u32At(index, 8), 5u);
    QCOMPARE(u32At(index, 12), 2u);
    QCOMPARE(u32At(index, 16), 11u);      // entries
    // 11 entries and 6 alternates make the 17 that getWordCount reports below.
    QCOMPARE(u32At(index, 20), 11u + 6u); // and their alternates
    QCOMPARE(u32At(index, 44), code2toInt("en"));
    QCOMPARE(u32At(index, 48), code2toInt("de"));
    QCOMPARE(u32At(index, 52), 0u); // the icon is the first block
    // The size of the icon. Address 0 is a valid place for it, so a zero size, not a zero address,
    // says that there is none.
    QVERIFY(u32At(index, 56) > 0);
    // The title follows its own length: four bytes at 60, then 13 bytes from 64 to 76.
    QCOMPARE(u32At(index, 60), 13u);
    QCOMPARE(index.mid(64, 13), QByteArray("Test Glossary"));

    QCOMPARE(QString::fromStdString(glossary->getName()), QStringLiteral("Test Glossary"));
    QCOMPARE(glossary->getArticleCount(), 11u);
    QCOMPARE(glossary->getWordCount(), 17u);
    QCOMPARE(glossary->getLangFrom(), code2toInt("en"));
    QCOMPARE(glossary->getLangTo(), code2toInt("de"));
    QVERIFY(glossary->getProperties().empty());
    QVERIFY(glossary->getDictionaryFiles() == std::vector<std::string>{glossaryPath.toStdString()});

    auto baltic = loadOne(copyOf("zerocrc.bgl"));
    QVERIFY(baltic);
    // A glossary can load without a known source language; the code is then 0.
    QCOMPARE(baltic->getLangFrom(), 0u);
}

// Walks the list by hand. Offset 36 holds its address and offset 40 its count. An entry is a name
// length, the name and the address of the record, each number taking four bytes.
void TestBgl::resourceListKeepsGlossaryOrder() {
    QByteArray index = readFile(indexOf(glossary));
    uint32_t offset = u32At(index, 36);
    QCOMPARE(u32At(index, 40), 3u);
    QStringList names;
    QList<uint32_t> sizes;
    for (int i = 0; i < 3; ++i) {
        uint32_t length = u32At(index, offset);
        names << QString::fromUtf8(index.mid(offset + 4, length));
        // Two steps: the number after the name is an address, and the number at that address is
        // the size.
        sizes << u32At(index, u32At(index, offset + 4 + length));
        // Four bytes of length and four of address surround the name, so "pic.png" with its 7
        // bytes takes 15.
        offset += 8 + length;
    }
    // Neither sorted nor merged by letter case. The order matters, because a lookup that ignores
    // case takes the first match.
    QCOMPARE(names, (QStringList{"pic.png", "b.png", "Pic.PNG"}));
    // Each record starts with the size of the file it holds.
    for (int i = 0; i < 2; ++i) {
        auto request = glossary->getResource(names[i].toStdString());
        waitForJobs();
        QCOMPARE(request->dataSize(), long(sizes[i]));
    }
}

// Goes through the reasons for a rebuild one at a time. Each step leaves a valid index behind for
// the next, and the growth of `recorder.names` by one shows that a rebuild took place.
void TestBgl::indexIsRebuiltOnlyWhenNeeded() {
    QString path = copyOf("nocharset.bgl");
    // Earlier tests have left names here, and the counts below start from none.
    recorder.names.clear();
    auto first = loadOne(path);
    QVERIFY(first);
    QCOMPARE(recorder.names, QStringList{"No Charset \u00c9dition"});
    // Taken while the dictionary is still there, since its id names the file patched below.
    QString index = indexOf(first);
    first.reset();

    // Nothing has changed, so the index is reused and the count stays at 1.
    QVERIFY(loadOne(path));
    QCOMPARE(recorder.names.size(), 1);

    // A number other than 18 at this offset marks an index of another format.
    QVERIFY(patchFile(index, 4, le32(17)));
    QVERIFY(loadOne(path));
    QCOMPARE(recorder.names.size(), 2);
    QCOMPARE(u32At(readFile(index), 4), 18u);

    // An index left with its zero header by an interrupted build.
    QVERIFY(patchFile(index, 0, QByteArray(60, '\0')));
    // The 60 zero bytes end just before the title length, so the rest of the index is intact and
    // the header alone must cause the rebuild.
    QVERIFY(loadOne(path));
    QCOMPARE(recorder.names.size(), 3);

    // setFileTime needs an open file. One hour ahead puts the glossary well after the index
    // written a moment ago, whatever the resolution of the file system's times.
    QFile glossaryFile(path);
    QVERIFY(glossaryFile.open(QIODevice::ReadWrite));
    QVERIFY(glossaryFile.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                     QFileDevice::FileModificationTime));
    glossaryFile.close();
    QVERIFY(loadOne(path));
    QCOMPARE(recorder.names.size(), 4);
}

// The words are listed in sorted order, because the test sorts what it finds before comparing.
void TestBgl::headwordsEnterTheIndex_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("found");
    // The glossary stores "  word$2$ ": the blanks are trimmed first, which brings the marker to
    // the end, and then the marker goes.
    QTest::newRow("trimmed, without its number") << "wor" << QStringList{"word"};
    // Two entries have this headword and the third match is an alternate of "shore". Equal words
    // are not merged.
    QTest::newRow("homonyms") << "ban" << QStringList{"bank", "bank", "bank"};
    QTest::newRow("alternate") << "appl" << QStringList{"apple", "apples"};
    QTest::newRow("slashed alternate left out") << "note" << QStringList{};
    QTest::newRow("marker without digits kept") << "abc" << QStringList{"abc$x$"};
    // A headword is also found from a word inside it, but the match shows the whole headword.
    QTest::newRow("inner word") << "city" << QStringList{"New York-City"};
    QTest::newRow("Latin-1 headword") << "caf" << QStringList{"cafe", "caf\u00e9"};
}

void TestBgl::headwordsEnterTheIndex() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, found);
    // The limit of 40 lies far above the matches expected, so it cuts nothing off.
    QStringList words = wordsOf(glossary->prefixMatch(prefix.toStdWString(), 40));
    words.sort();
    QCOMPARE(words, found);
}

// "Bank" reaches three articles, letter case ignored. The two with that headword come before
// "shore", which has it as an alternate. Comparing the whole string also shows that nothing stands
// between or after them.
void TestBgl::articlesOfTheWordComeFirst() {
    QString html = dataOf(glossary->getArticle(L"Bank", {}));
    QString bank1 = "<h3>bank<sup>1</sup></h3><span class=\"bglpos\">n.</span> "
                    "a financial institution" +
                    suffix;
    // The transcription goes in front of the text, after the heading, and here no space follows
    // it.
    QString bank2 = "<h3>bank<sup>2</sup></h3><span class=\"bgltrn\">b\u00e6nk</span>"
                    "the side of a river" +
                    suffix;
    QString shore = "<h3>shore</h3>land along the edge of water" + suffix;
    QCOMPARE(html, bank1 + bank2 + shore);
}

// The index key is cleaned but the heading is not. "  word$2$ " is found as "word", yet its
// heading keeps blanks and marker: the last character is a blank, so there is no marker at the end
// to turn into a superscript.
void TestBgl::storedHeadwordKeepsItsSpelling() {
    QString html = dataOf(glossary->getArticle(L"word", {}));
    QCOMPARE(html, "<h3>  word$2$ </h3>a unit of language" + suffix);
    QCOMPARE(dataOf(glossary->getArticle(L"abc$x$", {})),
             "<h3>abc$x$</h3>a marker that is no homonym number" + suffix);
}

// A glossary without entries still loads under its own title, and searching its empty tree
// finishes without a match instead of failing.
void TestBgl::glossaryWithoutEntries() {
    auto empty = loadOne(copyOf("empty.bgl"));
    QVERIFY(empty);
    QByteArray index = readFile(indexOf(empty));
    QCOMPARE(u32At(index, 16), 0u);
    QCOMPARE(u32At(index, 20), 0u);
    QCOMPARE(u32At(index, 40), 0u);
    QCOMPARE(QString::fromStdString(empty->getName()), QStringLiteral("Nothing Inside"));
    QCOMPARE(wordsOf(empty->prefixMatch(L"a", 40)), QStringList{});
    QCOMPARE(dataOf(empty->getArticle(L"a", {})), QString());
}

// The caller's pointer may go away before the job has run, so a job must not depend on it. Fifty
// rounds give the different timings a chance to occur.
void TestBgl::droppedRequestsAreSafe() {
    // Each request is released at once, most while their jobs still run.
    for (int i = 0; i < 50; ++i) {
        glossary->getArticle(L"bank", {L"apple"}).reset();
        glossary->findHeadwordsForSynonym(L"bank").reset();
        glossary->getResource("pic.png").reset();
    }
    // Lets the jobs left over run to their end. The search after it shows that the dictionary
    // still answers.
    waitForJobs();
    QCOMPARE(wordsOf(glossary->findHeadwordsForSynonym(L"bank")), QStringList{"shore"});
}

// "bank" alone leads to all three articles, "shore" among them, so the same articles are reached
// several times over. Each is shown once, and the one asked for by the main word comes first.
void TestBgl::articleReachedTwiceIsShownOnce() {
    QString html = dataOf(glossary->getArticle(L"shore", {L"bank", L"shore", L"bank"}));
    QCOMPARE(html.count("<h3>"), 3);
    QVERIFY(html.startsWith("<h3>shore</h3>"));
}

// The search goes through an alternate, "apples", to the entry "apple", whose definition carries
// the displayed headword "Apple (fruit)". That one replaces the stored headword in the heading.
void TestBgl::displayedHeadwordHeadsTheArticle() {
    QString html = dataOf(glossary->getArticle(L"apples", {}));
    QVERIFY2(html.startsWith("<h3>Apple (fruit)</h3><span class=\"bglpos\">adj.</span> "
                             "a round fruit<br>red or green"),
             qPrintable(html));

    // The name of a picture in a definition becomes an address with the dictionary's id as host,
    // so the request for it can be led back to this dictionary.
    QString picture = dataOf(glossary->getArticle(L"picture", {}));
    QString address = QStringLiteral("bres://%1/pic.png").arg(glossary->getId().c_str());
    QVERIFY2(picture.contains("<img src=\"" + address + "\">"), qPrintable(picture));
}

// A miss is no failure: the request finishes with size -1 and without an error text. A damaged
// index, by contrast, sets the error text.
void TestBgl::unknownWordHasNoArticle() {
    auto request = glossary->getArticle(L"zzz", {});
    waitForJobs();
    QVERIFY(request->isFinished());
    QCOMPARE(request->dataSize(), -1L);
    QVERIFY(request->getErrorString().isEmpty());
}

void TestBgl::synonymsAreOtherHeadwords() {
    // "bank" also matches two entries of its own name, which are left out because they would only
    // repeat the word searched.
    QCOMPARE(wordsOf(glossary->findHeadwordsForSynonym(L"bank")), QStringList{"shore"});
    QCOMPARE(wordsOf(glossary->findHeadwordsForSynonym(L"apples")), QStringList{"apple"});
    QCOMPARE(wordsOf(glossary->findHeadwordsForSynonym(L"zzz")), QStringList{});
    // Two alternates of one article that fold alike: listed twice, shown once.
    QCOMPARE(wordsOf(glossary->findHeadwordsForSynonym(L"beach")), (QStringList{"coast", "coast"}));
    // The two matches lead to the same article, which the article request merges and the synonym
    // search does not.
    QCOMPARE(dataOf(glossary->getArticle(L"beach", {})).count("<h3>"), 1);
}

// The size of the picture tells which resource was delivered. An invalid QSize marks the names
// that must find nothing.
void TestBgl::resourcesIgnoreLetterCase_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("as stored") << QByteArray("pic.png") << QSize(2, 2);
    // The list has a "Pic.PNG" of its own in third place, but "pic.png" comes earlier and matches
    // as well, so the 2 by 2 picture is served.
    QTest::newRow("other case, first listed wins") << QByteArray("Pic.PNG") << QSize(2, 2);
    QTest::newRow("second resource") << QByteArray("B.png") << QSize(3, 1);
    QTest::newRow("not listed") << QByteArray("missing.png") << QSize();
    QTest::newRow("empty name") << QByteArray() << QSize();
}

void TestBgl::resourcesIgnoreLetterCase() {
    QFETCH(QByteArray, name);
    QFETCH(QSize, size);
    auto request = glossary->getResource(name.toStdString());
    waitForJobs();
    QVERIFY(request->isFinished());
    QVERIFY(request->getErrorString().isEmpty());
    if (!size.isValid()) {
        QCOMPARE(request->dataSize(), -1L);
        return;
    }
    auto const& data = request->getFullData();
    QImage image = QImage::fromData(reinterpret_cast<uchar const*>(data.data()), int(data.size()));
    QCOMPARE(image.size(), size);
}

// A resource record past the size bound of every resource is refused before
// it is read: the index holds one of zero bytes, inflating to one byte more
// than the bound.
void TestBgl::resourcesAreBoundInSize() {
    QString const path = copyOf("glossary.bgl", "bounded.bgl");
    auto const bounded = loadOne(path);
    QVERIFY(bounded);
    QString const index = indexOf(bounded);

    // One byte over the bound, the smallest size that must be refused.
    uint64_t const size = Dictionary::maxResourceSize + 1;
    z_stream stream{};
    QCOMPARE(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
    // One block of zeros is fed in again and again, so the full size is never held in memory.
    std::vector<unsigned char> const zeros(1 << 16);
    std::vector<unsigned char> out(1 << 16);
    QByteArray packed;
    // Leaves by the break after the last piece, once deflate has confirmed the end of the stream.
    for (uint64_t left = size;;) {
        uInt const piece = uInt(std::min<uint64_t>(left, zeros.size()));
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = piece;
        left -= piece;
        // Z_FINISH may come only with the last piece, when `left` has dropped to 0; given earlier
        // it would close the stream too soon.
        int const flush = left ? Z_NO_FLUSH : Z_FINISH;
        int result;
        // A full output buffer means that more may be waiting, so deflate is called again until it
        // leaves room. By then the piece is used up and next_in may be set anew.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            packed.append(reinterpret_cast<char const*>(out.data()),
                          qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        if (!left) {
            QCOMPARE(result, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&stream);

    // The record goes at the index's end; the first listed resource points
    // to it.
    QByteArray const bytes = readFile(index);
    // The same list layout as in the order test: the address at 36, then the name length, the name
    // and the address of the record.
    uint32_t const listOffset = u32At(bytes, 36);
    uint32_t const nameLength = u32At(bytes, listOffset);
    QCOMPARE(bytes.mid(listOffset + 4, nameLength), QByteArray("pic.png"));
    // The old file size serves twice: as the place where the record is appended and, below, as the
    // address put into the list. A record holds the full size, the packed size and the packed
    // bytes.
    QVERIFY(patchFile(index, bytes.size(),
                      le32(uint32_t(size)) + le32(uint32_t(packed.size())) + packed));
    // Overwrites the address after the first name, at 4 + 7 = 11 bytes into the list. The
    // dictionary is already loaded, so the request has to take the address from the file.
    QVERIFY(patchFile(index, listOffset + 4 + nameLength, le32(uint32_t(bytes.size()))));

    // Must begin before the request, since the message is printed while its job runs. The
    // comparison covers the whole output, so an extra line would fail it.
    TestSupport::OutputCapture output(stdout);
    auto request = bounded->getResource("pic.png");
    waitForJobs();
    QVERIFY(request->isFinished());
    // An oversized resource looks to the caller like one that is not there; the printed line alone
    // tells them apart.
    QCOMPARE(request->dataSize(), -1L);
    QVERIFY(request->getErrorString().isEmpty());
    QCOMPARE(output.text(),
             QByteArray("Resource pic.png is larger than any served, ignoring it.\n"));
    // The others are served as before.
    auto other = bounded->getResource("b.png");
    waitForJobs();
    QVERIFY(other->dataSize() > 0);
}

// The glossary is in a Cyrillic code page while addresses in articles are UTF-8. The test takes
// the name out of the article and asks for it, as a viewer following the address would.
void TestBgl::nonAsciiPictureIsFound() {
    auto cyrillic = loadOne(copyOf("cp1251.bgl"));
    QVERIFY(cyrillic);
    QString html = dataOf(cyrillic->getArticle(L"картинка", {}));
    // The host is an id of 32 hexadecimal digits, and the capture is what follows it up to the
    // closing quote.
    static QRegularExpression const source(QStringLiteral("src=\"bres://[0-9a-f]{32}/([^\"]+)\""));
    QRegularExpressionMatch match = source.match(html);
    QVERIFY2(match.hasMatch(), qPrintable(html));
    QCOMPARE(match.captured(1), QStringLiteral("рисунок.png"));
    auto request = cyrillic->getResource(match.captured(1).toStdString());
    waitForJobs();
    auto const& data = request->getFullData();
    QImage image = QImage::fromData(reinterpret_cast<uchar const*>(data.data()), int(data.size()));
    QCOMPARE(image.size(), QSize(2, 1));

    // The raw name of the glossary still finds it too.
    QByteArray raw("\xf0\xe8\xf1\xf3\xed\xee\xea.png");
    QVERIFY(dataOf(cyrillic->getResource(raw.toStdString())).size() > 0);
    QCOMPARE(u32At(readFile(indexOf(cyrillic)), 40), 2u);
}

void TestBgl::iconIsCentredInASquare() {
    QIcon icon = glossary->getIcon();
    QVERIFY(!icon.isNull());
    // Format_ARGB32 is not premultiplied, so the pixels can be compared with plain qRgba values.
    QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    // The probes fit a picture half as wide as it is high. Scaled to 32 rows it covers 16 columns,
    // 8 to 23, so columns 3 and 28 fall into the clear margins.
    QCOMPARE(qAlpha(image.pixel(3, 16)), 0);
    QCOMPARE(qAlpha(image.pixel(28, 16)), 0);
    QCOMPARE(image.pixel(16, 0), qRgba(200, 30, 30, 255));
    QCOMPARE(image.pixel(8, 31), qRgba(200, 30, 30, 255));
    QCOMPARE(image.pixel(23, 16), qRgba(200, 30, 30, 255));
}

// With an icon size of 0 in the index, the built-in icon is shown. The same glossary checks that
// title and text in a Chinese code page arrive as Unicode.
void TestBgl::glossaryWithoutIcon() {
    auto plain = loadOne(copyOf("big5.bgl"));
    QVERIFY(plain);
    QCOMPARE(u32At(readFile(indexOf(plain)), 56), 0u);
    QCOMPARE(plain->getIcon().pixmap(32, 32).toImage(),
             QIcon(QStringLiteral(":/icons/icon32_bgl.png")).pixmap(32, 32).toImage());
    QCOMPARE(QString::fromStdString(plain->getName()), QStringLiteral("中文詞典"));
    // "Traditional Chinese" names no language of the language table.
    QCOMPARE(plain->getLangFrom(), 0u);
    QCOMPARE(plain->getLangTo(), code2toInt("en"));
    QVERIFY(dataOf(plain->getArticle(L"電子計算機", {})).contains("計算機"));
}

void TestBgl::zeroChecksumGlossaryIndexesEveryEntry() {
    auto zero = loadOne(copyOf("zerocrc.bgl"));
    QVERIFY(zero);
    QCOMPARE(zero->getArticleCount(), 3000u);
    // The last entry is the one to ask for: a reader that gave up early would lose it first.
    QVERIFY(dataOf(zero->getArticle(L"word2999", {})).contains("definition number 2999"));
}

void TestBgl::failingGlossaryLeavesTheOthers() {
    // Not a glossary at all: skipped. An index that cannot be written: that
    // glossary is skipped. The sound ones load, damaged blocks and all.
    QString notGlossary = dir.filePath("not.bgl");
    QFile file(notGlossary);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plain text") > 0);
    file.close();
    QString blocked = copyOf("cp1251.bgl", "blocked.bgl");
    // The id can be computed from the path without loading, which tells where the index is going
    // to be written.
    QString id = QString::fromStdString(Dictionary::makeDictionaryId({blocked.toStdString()}));
    // A folder takes the place of the index file, and the folder inside keeps it from being empty,
    // so it cannot be opened for writing or simply replaced.
    QVERIFY(QDir().mkpath(indices + id + "/inside"));
    QString damaged = copyOf("damaged_blocks.bgl");
    QString truncated = copyOf("truncated.bgl");

    auto dictionaries = load({notGlossary, blocked, damaged, truncated, glossaryPath});
    // Five names go in and three dictionaries come out, in the order of the names, so the indices
    // below stand for `damaged`, `truncated` and the shared glossary.
    QCOMPARE(dictionaries.size(), size_t(3));
    QCOMPARE(dictionaries[0]->getArticleCount(), 4u);
    // How many entries survive depends on where the stream breaks off, hence a lower bound instead
    // of a number.
    QVERIFY(dictionaries[1]->getArticleCount() > 10);
    QCOMPARE(dictionaries[2]->getId(), glossary->getId());
}

void TestBgl::damagedIndexIsReported() {
    QString path = copyOf("big5.bgl");
    auto sound = loadOne(path);
    QVERIFY(sound);
    QString index = indexOf(sound);
    sound.reset();

    // A title longer than the file: the dictionary is left out, and its
    // index removed so that the next load builds it again.
    QVERIFY(patchFile(index, 60, le32(0xFFFFFFF0)));
    QVERIFY(load({path}).empty());
    QVERIFY(!QFile::exists(index));
    // Counted after the failed load, so the next load accounts for the one name added.
    qsizetype const built = recorder.names.size();
    QVERIFY(loadOne(path));
    QCOMPARE(recorder.names.size(), built + 1);

    // A resource list past the end: the request reports it.
    QVERIFY(patchFile(index, 36, le32(0x7FFFFFF0)));
    QVERIFY(patchFile(index, 40, le32(1)));
    auto dictionary = loadOne(path);
    QVERIFY(dictionary);
    auto request = dictionary->getResource("x");
    waitForJobs();
    QVERIFY(request->isFinished());
    QCOMPARE(request->dataSize(), -1L);
    QVERIFY(!request->getErrorString().isEmpty());
}

void TestBgl::specialFilesAreRefused() {
    // A FIFO would block the reader for ever, a folder is no glossary.
    QString const fifo = dir.filePath("fifo.bgl");
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // The file type has to be checked before the open, or this test would hang.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString const folder = dir.filePath("folder.bgl");
    QVERIFY(QDir().mkpath(folder));

    // The reasons for skipping a glossary go to stderr, while the warnings captured elsewhere in
    // these tests go to stdout.
    TestSupport::OutputCapture errors(stderr);
    QVERIFY(load({fifo, folder}).empty());
    QByteArray const text = errors.text();
    for (QString const& name : {fifo, folder})
        QVERIFY2(text.contains("Babylon glossary " + QFile::encodeName(name) +
                               " failed to load and is skipped: Not a regular file: " +
                               QFile::encodeName(name) + "\n"),
                 text.constData());
}

void TestBgl::hostileGlossaryStaysQuiet() {
    // Definitions whose bytes do not fit their code page: a few warnings and
    // one count, not one warning per byte. The title is cut for display.
    QString const path = copyOf("hostile.bgl");
    TestSupport::OutputCapture out(stdout);
    auto const dictionary = loadOne(path);
    QByteArray const printed = out.text();
    QVERIFY(dictionary);
    // Five warnings are printed in full and the other 595 are counted in one line, which makes 600
    // for this glossary.
    QCOMPARE(printed.count("Error in iconv conversion\n"), 5);
    // Each shows the whole unconverted rest (up to a cap far above these).
    QVERIFY(printed.contains("\n" + QByteArray(200, '\xff') + "\nError in iconv conversion\n"));
    // The message about the tree must follow on the same line, so no warning may break in between
    // the two.
    QVERIFY(printed.contains("Writing index...Building a tree of 64 elements\n"));
    QVERIFY2(
        printed.contains("... and 595 more such warnings about " + QFile::encodeName(path) + "\n"),
        printed.constData());

    QString const title = QString::fromStdString(dictionary->getName());
    QCOMPARE(title.size(), 256);
    // "Long Title " has 11 characters and 60 of them make 660, enough to cover the 256 that are
    // kept.
    QVERIFY(QStringLiteral("Long Title ").repeated(60).startsWith(title));
    // The progress callback gets the shortened title too.
    QCOMPARE(recorder.names.last(), title);

    // The part of a definition before its first bad byte survives, and the entry stays in the
    // index.
    QVERIFY(dataOf(dictionary->getArticle(L"bad1", {})).startsWith("<h3>bad1</h3>text "));
    QVERIFY(dataOf(dictionary->getArticle(L"good", {})).contains("plain text"));
}

void TestBgl::cancelledRequestFinishesEmpty() {
    // Keep every pool thread busy so that the job cannot start before the
    // request is cancelled.
    QThreadPool* pool = QThreadPool::globalInstance();
    // The blocked jobs hold a reference to this local, so they have to end before the function
    // returns; waitForJobs below sees to it.
    QSemaphore release;
    int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&release] { release.acquire(); });
    auto request = glossary->getArticle(L"bank", {});
    // The job is still queued behind the blocked threads, so it meets the cancellation when it
    // starts.
    request->cancel();
    release.release(threads);
    waitForJobs();
    QVERIFY(request->isFinished());
    QCOMPARE(request->dataSize(), -1L);
}

// A marker is a `$`, any number of digits, possibly none, and a closing `$` at the very end.
// Anything else leaves the headword as it is.
void TestBgl::removePostfix_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits") << "abc$12$"
                            << "abc";
    QTest::newRow("no digits") << "abc$$"
                               << "abc";
    // Removing the marker can leave nothing, so a caller has to cope with an empty result.
    QTest::newRow("only a marker") << "$7$"
                                   << "";
    QTest::newRow("letter in the marker") << "abc$x$"
                                          << "abc$x$";
    QTest::newRow("digits without an opening $") << "abc12$"
                                                 << "abc12$";
    // The search for the opening `$` runs back to the first character without finding one and must
    // stop there.
    QTest::newRow("digits from the start") << "12$"
                                           << "12$";
    // One `$` cannot both open and close a marker.
    QTest::newRow("lone $") << "$"
                            << "$";
    QTest::newRow("no marker") << "abc"
                               << "abc";
    QTest::newRow("empty") << ""
                           << "";
    // The digits are not read as a number, so there is no limit on how many there are.
    QTest::newRow("many digits") << "a$1234567890$"
                                 << "a";
}

void TestBgl::removePostfix() {
    QFETCH(QString, headword);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(Bgl::removePostfix(headword.toStdString())), result);
}

void TestBgl::trimWs_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("both ends") << QByteArray("  word$2$ ") << QByteArray("word$2$");
    QTest::newRow("control white space") << QByteArray("\t\r\n\v\fa b\f") << QByteArray("a b");
    QTest::newRow("all white") << QByteArray(" \t ") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 0xA0 is a no-break space in Latin-1 but also the second byte of letters such as "à" (C3 A0)
    // in UTF-8; trimming it would cut such a letter in half.
    QTest::newRow("high bytes are no space") << QByteArray("\xa0x\xa0") << QByteArray("\xa0x\xa0");
}

void TestBgl::trimWs() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, result);
    std::string s = text.toStdString();
    Bgl::trimWs(s);
    QCOMPARE(QByteArray::fromStdString(s), result);
}

// Differs from removePostfix in what happens to the digits: up to two become a superscript, three
// are dropped with their marker, and none at all still leaves an empty superscript.
void TestBgl::postfixToSuperscript_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("result");
    QTest::newRow("one digit") << "word$3$"
                               << "word<sup>3</sup>";
    QTest::newRow("two digits") << "word$12$"
                                << "word<sup>12</sup>";
    QTest::newRow("three digits") << "word$123$"
                                  << "word";
    QTest::newRow("no digits") << "word$$"
                               << "word<sup></sup>";
    QTest::newRow("letter") << "word$x$"
                            << "word$x$";
    QTest::newRow("no marker") << "word"
                               << "word";
    QTest::newRow("digits without an opening $") << "word1$"
                                                 << "word1$";
    QTest::newRow("lone $") << "$"
                            << "$";
}

void TestBgl::postfixToSuperscript() {
    QFETCH(QString, heading);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(Bgl::postfixToSuperscript(heading.toStdString())), result);
}

// Inside such a tag, each hexadecimal code closed by a semicolon becomes a numeric entity: "041F;"
// gives "&#x041F;". The digits are copied, leading zeros and letter case included, and the tag
// itself disappears.
void TestBgl::replaceCharsetEntities_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("unquoted") << "a<charset c=t>041F;0440;</charset>b"
                              << "a&#x041F;&#x0440;b";
    QTest::newRow("capitals, quoted, blanks") << "<CHARSET C=\"T\"> 41 ;</CHARSET>"
                                              << "&#x41;";
    QTest::newRow("single quotes and spaces") << "< charset c = 't' >e9;</ charset >!"
                                              << "&#xe9;!";
    QTest::newRow("other attribute value") << "<charset c=k>041F;</charset>"
                                           << "<charset c=k>041F;</charset>";
    // Each tag ends at its own closing tag. A match from the first opening to the last closing tag
    // would swallow the dash.
    QTest::newRow("two tags") << "<charset c=t>41;</charset>-<charset c=t>42;</charset>"
                              << "&#x41;-&#x42;";
    // Content that is no list of codes leaves the tag in the text untouched.
    QTest::newRow("not hexadecimal") << "<charset c=t>zz;</charset>"
                                     << "<charset c=t>zz;</charset>";
    QTest::newRow("empty tag") << "x<charset c=t></charset>y"
                               << "xy";
    QTest::newRow("non-ASCII kept") << "приве́т"
                                    << "приве́т";
}

void TestBgl::replaceCharsetEntities() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    std::string s = text.toStdString();
    Bgl::replaceCharsetEntities(s);
    QCOMPARE(QString::fromStdString(s), result);
}

// The icon tests draw pixmaps, which need a GUI application object. The moc output is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestBgl)
#include "tst_bgl.moc"
