// What every dictionary source shares: its id, the test whether its index
// must be rebuilt, the answers of the base interface and the exception
// texts.

#include "dictionary/dictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The least a source must provide; everything else is the base's.
class PlainDictionary : public Dictionary::Class {
public:
    using Class::Class;

    std::string getName() override { return "plain"; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const&, unsigned long) override {
        return std::make_shared<Dictionary::WordSearchRequestInstant>();
    }
    sptr<Dictionary::DataRequest> getArticle(std::wstring const&,
                                             std::vector<std::wstring> const&) override {
        return std::make_shared<Dictionary::DataRequestInstant>(false);
    }
};

// A time well inside 32 bits, so that the cut to 32 bits changes nothing,
// and later than the files' status change times (which are now, and cannot
// be set), so that the modification times decide.
time_t const baseTime = time(nullptr) + 100000;

// Sets the access and the modification time alike; the path is followed through symbolic links.
// The call itself makes the status change time the present moment. Returns false if the system
// refuses.
bool setModificationTime(QString const& path, time_t time, long nanoseconds = 0) {
    timespec const times[2] = {{time, nanoseconds}, {time, nanoseconds}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

// The two rebuild tests complement each other: one puts modification times in the future, so that
// they decide, the other puts the dictionary file's in the past, so that its status change time
// does.
class TestDictionary : public QObject {
    Q_OBJECT

private slots:
    void idDependsOnSortedNames_data();
    void idDependsOnSortedNames();
    void idIsLowerCaseHex();

    void rebuildFollowsModificationTimes_data();
    void rebuildFollowsModificationTimes();
    void rebuildFollowsReplacedFiles_data();
    void rebuildFollowsReplacedFiles();
    void namesAreCutForDisplay_data();
    void namesAreCutForDisplay();

    void baseAnswersAtOnceWithNothing();
    void baseKeepsIdAndFiles();
    void exceptionsCarryTheirTexts_data();
    void exceptionsCarryTheirTexts();
};

// The expected ids are literals, so a change in how names are ordered, ended or joined shows up
// here as a different id.
void TestDictionary::idDependsOnSortedNames_data() {
    QTest::addColumn<std::vector<std::string>>("names");
    QTest::addColumn<QString>("id");
    QTest::newRow("b and a") << std::vector<std::string>{"b", "a"}
                             << "aa3a791e273bce9cf4a2a7caa9028b36";
    // The same id as for the row above: the order in which the names are passed has no effect.
    QTest::newRow("a and b") << std::vector<std::string>{"a", "b"}
                             << "aa3a791e273bce9cf4a2a7caa9028b36";
    QTest::newRow("no names") << std::vector<std::string>{} << "d41d8cd98f00b204e9800998ecf8427e";
    // Because of the zero byte, the one name "ab" and the two names "a" and "b" don't run together
    // into the same input; their ids differ.
    QTest::newRow("ab alone, each name ends in a zero byte")
        << std::vector<std::string>{"ab"} << "5d36fe0e221c3fd97c6b87a46c9faf43";
    // Names are ordered by byte value, without regard to language: 'A' is 0x41 and 'a' is 0x61, so
    // "A" is hashed first.
    QTest::newRow("upper case before lower case")
        << std::vector<std::string>{"a", "A"} << "323b7485bd13c4b503d6421d89eaae7a";
    // As unsigned bytes 0x7f comes before 0xc3. Where char is signed, 0xc3 would be negative and
    // sort first, giving another id.
    QTest::newRow("bytes compared unsigned")
        << std::vector<std::string>{"\xc3\xa9", "\x7f"} << "88f77d786f9ec2b889004b182d418a46";
    QTest::newRow("a prefix first")
        << std::vector<std::string>{"abc", "ab"} << "dfe471771c69e2049b60b7d0c9ddea67";
    // Duplicates are kept, so naming a file twice gives a different id from naming it once.
    QTest::newRow("equal names both hashed")
        << std::vector<std::string>{"x", "x"} << "cb824d9f595e14ba63698fa5fe07002a";
}

void TestDictionary::idDependsOnSortedNames() {
    QFETCH(std::vector<std::string>, names);
    QFETCH(QString, id);
    QCOMPARE(QString::fromStdString(Dictionary::makeDictionaryId(names)), id);
}

// Checks the form alone, 32 characters from 0-9 and a-f, for a list that mixes a path with a plain
// word.
void TestDictionary::idIsLowerCaseHex() {
    std::string const id = Dictionary::makeDictionaryId({"/usr/share/dictd/x.index", "SoundDir"});
    QCOMPARE(id.size(), size_t(32));
    for (char c : id)
        QVERIFY((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

void TestDictionary::rebuildFollowsModificationTimes_data() {
    // Times are seconds after baseTime; -1 means the file does not exist. A
    // name ending in "/" is a folder.
    QTest::addColumn<QStringList>("files");
    // One time per entry of files, in the same order.
    QTest::addColumn<QList<int>>("fileTimes");
    QTest::addColumn<int>("indexTime");
    QTest::addColumn<bool>("rebuild");
    QTest::newRow("index newer") << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 20} << 30
                                 << false;
    // Equal times count as up to date; only an index older than the newest file is rebuilt.
    QTest::newRow("index exactly as old as the newest")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 20} << 20 << false;
    QTest::newRow("index one second older")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 20} << 19 << true;
    // Times of 1000 and above are milliseconds after baseTime + 100.
    QTest::newRow("index a millisecond older, the same second")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 1501} << 1500 << true;
    // 1500 and 1501 stand for 500 and 501 milliseconds within the same second, so a comparison of
    // whole seconds would see no difference.
    QTest::newRow("index a millisecond newer, the same second")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 1500} << 1501 << false;
    QTest::newRow("index exactly as old, to the nanosecond")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, 1500} << 1500 << false;
    // The newest file decides, not the last in the list: the index at 998 ms is newer than a.idx
    // at 0 ms but older than a.ifo at 999 ms.
    QTest::newRow("index older within the second, the other file older")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{1999, 1000} << 1998 << true;
    // A file that can't be found forces a rebuild, even though the index is newer than the one
    // that exists.
    QTest::newRow("a dictionary file missing")
        << QStringList{"a.ifo", "a.idx"} << QList<int>{10, -1} << 30 << true;
    QTest::newRow("index missing") << QStringList{"a.ifo"} << QList<int>{10} << -1 << true;
    // With no files to compare, the existence of the index alone decides.
    QTest::newRow("no files, index present") << QStringList{} << QList<int>{} << 0 << false;
    QTest::newRow("no files, index missing") << QStringList{} << QList<int>{} << -1 << true;
    // For a folder the modification time of the folder itself is compared.
    QTest::newRow("a folder, index newer")
        << QStringList{"sounds/"} << QList<int>{10} << 30 << false;
    QTest::newRow("a folder, index older") << QStringList{"sounds/"} << QList<int>{10} << 5 << true;
}

void TestDictionary::rebuildFollowsModificationTimes() {
    QFETCH(QStringList, files);
    QFETCH(QList<int>, fileTimes);
    QFETCH(int, indexTime);
    QFETCH(bool, rebuild);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Makes the file or folder with the given time, or nothing for -1, and returns its path either
    // way, so that a missing file is still named to needToRebuildIndex. The slash that marks a
    // folder is not part of the path returned.
    auto make = [&](QString const& name, int time) -> std::string {
        QString path = dir.filePath(name);
        if (time >= 0) {
            if (name.endsWith('/')) {
                path.chop(1);
                QDir().mkpath(path);
            } else {
                // The QFile lives only in this block: it is closed, and its byte written out,
                // before the time is set below. A later write would move the modification time to
                // the present.
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write("x");
            }
            // Below 1000 the number is whole seconds after baseTime; from 1000 on, the excess is
            // milliseconds after baseTime + 100. So 1501 becomes baseTime + 100 s + 501 ms, later
            // than a file marked 10.
            if (time >= 1000)
                setModificationTime(path, baseTime + 100, (time - 1000) * 1000000L);
            else
                setModificationTime(path, baseTime + time);
        } else if (name.endsWith('/')) {
            path.chop(1);
        }
        return QFile::encodeName(path).toStdString();
    };

    std::vector<std::string> names;
    for (int i = 0; i < files.size(); ++i)
        names.push_back(make(files[i], fileTimes[i]));
    std::string const index = make("index", indexTime);

    QCOMPARE(Dictionary::needToRebuildIndex(names, index), rebuild);
}

void TestDictionary::rebuildFollowsReplacedFiles_data() {
    // Seconds from now: the dictionary file's modification time (kept from
    // an old package, as tar and cp -p keep it) and the index's.
    QTest::addColumn<int>("fileTime");
    QTest::addColumn<int>("indexTime");
    QTest::addColumn<bool>("rebuild");
    // By modification times the index is newer, -1000 against -100000. The file's status change
    // time, which is now, is later than the index's -1000 and forces the rebuild.
    QTest::newRow("replaced after the index was built") << -100000 << -1000 << true;
    // The index's time lies 1000 seconds ahead, later than the file's status change time too.
    // Margins this wide keep the result independent of how long the test takes.
    QTest::newRow("replaced before the index was built") << -100000 << 1000 << false;
}

// Every replacement sets a file's status change time, even where its
// modification time is an old one: the index is rebuilt after it.
void TestDictionary::rebuildFollowsReplacedFiles() {
    QFETCH(int, fileTime);
    QFETCH(int, indexTime);
    QFETCH(bool, rebuild);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString const file = dir.filePath("a.dict");
    QString const index = dir.filePath("index");
    for (QString const& path : {file, index}) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    time_t const now = time(nullptr);
    QVERIFY(setModificationTime(file, now + fileTime));
    // This sets the index's own status change time to now as well, no earlier than the file's. The
    // first row can therefore pass only if the index is judged by its modification time.
    QVERIFY(setModificationTime(index, now + indexTime));

    QCOMPARE(Dictionary::needToRebuildIndex({QFile::encodeName(file).toStdString()},
                                            QFile::encodeName(index).toStdString()),
             rebuild);
}

void TestDictionary::namesAreCutForDisplay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QString const ascii = QString(300, 'n');
    // 150 pairs of a one-unit and a two-unit character: 300 code points in 450 UTF-16 units.
    QString const wide = QStringLiteral("\u00e9\U0001F600").repeated(150);
    QTest::newRow("short") << "Fruit"
                           << "Fruit";
    // Exactly at the limit nothing is cut; the next row, with 300 characters, loses its last 44.
    QTest::newRow("256 characters") << ascii.left(256) << ascii.left(256);
    QTest::newRow("longer") << ascii << ascii.left(256);
    // 256 code points; the emoji takes two UTF-16 units.
    QTest::newRow("multi-byte characters") << wide << wide.left(128 * 3);
}

// The name goes in and comes back as UTF-8. A cut in the middle of a character would come back as
// a replacement character and fail the comparison, so the limit has to count code points, not
// bytes.
void TestDictionary::namesAreCutForDisplay() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(Dictionary::nameForDisplay(name.toStdString())), shown);
}

void TestDictionary::baseAnswersAtOnceWithNothing() {
    auto dictionary = std::make_shared<PlainDictionary>("id", std::vector<std::string>{});

    sptr<Dictionary::WordSearchRequest> stemmed = dictionary->stemmedMatch(L"word", 3, 3, 30);
    // Checked straight after the call, with no event loop running: the request must be finished
    // when it is returned, not later.
    QVERIFY(stemmed->isFinished());
    QCOMPARE(stemmed->matchesCount(), size_t(0));

    sptr<Dictionary::WordSearchRequest> synonyms = dictionary->findHeadwordsForSynonym(L"word");
    QVERIFY(synonyms->isFinished());
    QCOMPARE(synonyms->matchesCount(), size_t(0));

    sptr<Dictionary::DataRequest> resource = dictionary->getResource("picture.png");
    QVERIFY(resource->isFinished());
    // -1 means that there is no resource, as opposed to 0 for one without bytes.
    QCOMPARE(resource->dataSize(), -1L);

    QVERIFY(dictionary->getAlternateWritings(L"word").empty());
    QVERIFY(dictionary->getIcon().isNull());
    QCOMPARE(dictionary->getLangFrom(), uint32_t(0));
    QCOMPARE(dictionary->getLangTo(), uint32_t(0));
    // Has no result to check; it is enough that the base version returns without throwing.
    dictionary->deferredInit();
}

void TestDictionary::baseKeepsIdAndFiles() {
    // Deliberately out of order: the id comes from the sorted names, but getDictionaryFiles must
    // return the list in the order it was given.
    std::vector<std::string> const files{"/d/b.dict.dz", "/d/a.index"};
    auto dictionary = std::make_shared<PlainDictionary>(Dictionary::makeDictionaryId(files), files);
    QCOMPARE(dictionary->getId(), Dictionary::makeDictionaryId(files));
    QVERIFY(dictionary->getDictionaryFiles() == files);
    // shared_from_this works only on an object that a shared_ptr already owns, so the dictionary
    // is made with make_shared and not on the stack.
    sptr<Dictionary::Class> shared = dictionary->shared_from_this();
    QCOMPARE(shared.get(), static_cast<Dictionary::Class*>(dictionary.get()));
}

void TestDictionary::exceptionsCarryTheirTexts_data() {
    QTest::addColumn<std::shared_ptr<Dictionary::Ex>>("exception");
    QTest::addColumn<QString>("text");
    QTest::newRow("base") << std::make_shared<Dictionary::Ex>() << "Dictionary error";
    // Converted to a pointer to the base because QTest matches the type of a value against its
    // column; a shared_ptr to the derived type would not fit.
    QTest::newRow("index") << std::shared_ptr<Dictionary::Ex>(
                                  std::make_shared<Dictionary::exIndexOutOfRange>())
                           << "The supplied index is out of range";
    QTest::newRow("slice") << std::shared_ptr<Dictionary::Ex>(
                                  std::make_shared<Dictionary::exSliceOutOfRange>())
                           << "The requested data slice is out of range";
    QTest::newRow("unfinished") << std::shared_ptr<Dictionary::Ex>(
                                       std::make_shared<Dictionary::exRequestUnfinished>())
                                << "The request hasn't yet finished";
}

void TestDictionary::exceptionsCarryTheirTexts() {
    QFETCH(std::shared_ptr<Dictionary::Ex>, exception);
    QFETCH(QString, text);
    // what() is called through the base pointer, so a derived exception that failed to override it
    // would show the base's text.
    QCOMPARE(QString::fromUtf8(exception->what()), text);
}

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
