// Sound folders: which files become headwords (links followed wherever they
// lead), what the index stores, the play-link articles, and which files
// getResource hands out.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <set>

#include "config/config.h"
#include "dictionary/btreeidx.h"
#include "dictionary/chunkedstorage.h"
#include "dictionary/dictionary.h"
#include "dictionary/file.h"
#include "formats/sounddir.h"

#include "formats/lsa_fixture.h"
#include "support/outputcapture.h"
#include "support/requests.h"

namespace {

using LsaFixture::littleEndian32;
using LsaFixture::playRow;
using LsaFixture::readFile;
using TestSupport::dataOf;
using TestSupport::RecordingInitializing;

// Paths cross from Qt to POSIX calls and std::string interfaces here. encodeName gives the bytes
// the file system uses for the name, so non-ASCII temporary paths still match.
std::string local(QString const& name) {
    return QFile::encodeName(name).toStdString();
}

// Sets access and modification time alike, to the whole second, so a test can decide which of two
// files is newer without sleeping. A link would be stamped itself, not its target. A failing
// QCOMPARE returns only from this helper: the test is marked failed, but the caller runs on.
void setModificationTime(QString const& name, time_t seconds) {
    timespec const times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(utimensat(AT_FDCWD, local(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A sound folder (files written into `sounds/`), a folder beside it and an
// index folder.
class Folder {
public:
    // The index folder has to exist before the first load or writeIndex, since opening a file for
    // writing does not create its parent folder.
    Folder() {
        QDir(dir.path()).mkpath("sounds");
        QDir(dir.path()).mkpath("outside");
        QDir(dir.path()).mkpath("indices");
    }

    QString sounds() const { return dir.path() + "/sounds"; }
    QString outside() const { return dir.path() + "/outside"; }
    // The closing slash is part of the value: indexFile() appends the dictionary's id directly to
    // it.
    std::string indices() const { return local(dir.path() + "/indices/"); }

    // Writes `relative` inside the sound folder; its content is its name
    // unless given.
    QString write(QString const& relative, QByteArray const& content = {}) const {
        // `relative` may name subfolders that do not exist yet, as in "x/word.wav"; mkpath creates
        // them first, because QFile::open would fail without them.
        QString const path = sounds() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Only a null `content` falls back to the name, so a file's data tells which file was
        // served: "sub/c.ogg" holds the text sub/c.ogg.
        if (file.open(QIODevice::WriteOnly))
            file.write(content.isNull() ? relative.toUtf8() : content);
        return path;
    }

    // Every call uses the same index folder, so a later load finds the index an earlier one left
    // there, or one a test wrote by hand or damaged in between.
    std::vector<sptr<Dictionary::Class>> load(Config::SoundDirs const& soundDirs,
                                              Dictionary::Initializing& initializing) const {
        return SoundDir::makeDictionaries(soundDirs, indices(), initializing);
    }

    // Returns null unless exactly one dictionary came back, so callers check the result with
    // QVERIFY before using it.
    sptr<Dictionary::Class> loadSounds(Dictionary::Initializing& initializing) const {
        std::vector<sptr<Dictionary::Class>> const dictionaries =
            load({{sounds(), "Sounds"}}, initializing);
        return dictionaries.size() == 1 ? dictionaries[0] : nullptr;
    }

    sptr<Dictionary::Class> loadSounds() const {
        RecordingInitializing initializing;
        return loadSounds(initializing);
    }

    // Resolves links in the temporary path itself. The dictionary's id is made from this form, so
    // sounds() could give another id where the temporary folder is reached through a link.
    // canonicalPath is empty for a folder that does not exist, but the constructor has made this
    // one.
    std::string canonicalSounds() const { return local(QDir(sounds()).canonicalPath()); }
    // The index's file name is the dictionary's id, made from the canonical folder and the tag
    // "SoundDir". indexesSoundFilesByName checks getId against the same formula; if the two
    // drifted apart, hand-written indexes would go unnoticed by the loader.
    QString indexFile() const {
        return QString::fromStdString(
            indices() + Dictionary::makeDictionaryId({canonicalSounds(), "SoundDir"}));
    }

private:
    // Deletes the whole tree when the Folder is destroyed, so a Folder must live as long as the
    // test reads sounds or the index from it.
    QTemporaryDir dir;
};

// One play link cut out of an article: the whole table row, the decimal address its link asks
// getResource for, and the link's text.
struct Row {
    QByteArray html;
    QByteArray address;
    QByteArray headword; // as shown, escaped
};

// The rows of a play table, in order; empty when the page is not one.
QList<Row> rowsOf(QByteArray const& page) {
    QList<Row> rows;
    if (!page.startsWith("<table class=\"lsa_play\">") || !page.endsWith("</table>"))
        return rows;
    // The link holds 32 hexadecimal digits, then the address in decimal. The lazy .*? ends a row
    // at its first sound link; a row of another form would be swallowed into the html of the next
    // one, which the comparison with playRow then exposes.
    static QRegularExpression const row(
        R"re(<tr>.*?<td><a href="lxau://[0-9a-f]{32}/(\d+)">([^<]*)</a></td></tr>)re");
    for (QRegularExpressionMatch const& match : row.globalMatch(QString::fromUtf8(page)))
        rows.append(
            {match.captured(0).toUtf8(), match.captured(1).toUtf8(), match.captured(2).toUtf8()});
    return rows;
}

// Waits for the request before taking its data, as it need not be finished when getResource
// returns. Tests that expect an immediate answer call getResource themselves and check isFinished.
QByteArray resourceOf(sptr<Dictionary::Class> const& dictionary, QByteArray const& name) {
    sptr<Dictionary::DataRequest> const request = dictionary->getResource(name.toStdString());
    TestSupport::waitFor(request);
    return dataOf(*request);
}

// The sound addresses of the article of `word`, in its order.
QList<QByteArray> addressesOf(sptr<Dictionary::Class> const& dictionary, std::wstring const& word) {
    // Stays empty when the word has no play table. Callers therefore use value(0), which yields an
    // empty address where indexing with [0] would be out of bounds.
    QList<QByteArray> addresses;
    for (Row const& row : rowsOf(TestSupport::articleOf(dictionary, word)))
        addresses.append(row.address);
    return addresses;
}

// The stored path at `address`, read straight from the index's store.
QByteArray storedPath(QString const& indexFile, uint32_t address) {
    // Bypasses the dictionary, so what was stored is checked apart from what is served. The
    // store's offset is the four-byte little-endian number at byte 12 of the 24-byte header, where
    // writeIndex puts it too.
    File::Class file(local(indexFile), "rb");
    char header[24];
    file.read(header, sizeof header);
    ChunkedStorage::Reader reader(file,
                                  LsaFixture::readLittleEndian(QByteArray(header, 24), 12, 4));
    // The path is read up to its terminating zero and copied into the result while `chunk` is
    // still alive.
    std::vector<char> chunk;
    return QByteArray(reader.getBlock(address, chunk));
}

// Writes an index of our layout whose store holds `paths`, the headword of
// each being "word" and its number.
void writeIndex(QString const& indexFile, QList<QByteArray> const& paths) {
    File::Class file(local(indexFile), "wb");
    // Reserves the header's 24 bytes. The offsets that belong in it are known only after the store
    // and the tree are written, so the real header is put over these zeros at the end.
    file.write(QByteArray(24, '\0').constData(), 24);
    ChunkedStorage::Writer chunks(file);
    BtreeIndexing::IndexedWords words;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        uint32_t const address = chunks.startNewBlock();
        // The extra byte is the terminating zero, which readers need to find the path's end:
        // "inside.wav" is stored as 11 bytes.
        chunks.addToBlock(paths[i].constData(), size_t(paths[i].size()) + 1);
        // The tree maps the headword to its block's address, the same number that the play links
        // carry.
        words.addWord(L"word" + std::to_wstring(i), address);
    }
    // The store must be finished before buildIndex writes, since both append to the same file.
    uint32_t const chunksOffset = chunks.finish();
    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(words, file);
    // Six fields of four bytes: the tag at 0, the number 6 at 4, the word count at 8, the store's
    // offset at 12, the tree's element limit at 16 and its root at 20. storedPath and
    // damagedIndexReportsErrors read from these positions, so a change of layout has to reach them
    // too.
    QByteArray const header = "SDRX" + littleEndian32(6) + littleEndian32(uint32_t(paths.size())) +
                              littleEndian32(chunksOffset) + littleEndian32(info.btreeMaxElements) +
                              littleEndian32(info.rootOffset);
    file.rewind();
    file.write(header.constData(), 24);
    file.close();
}

} // namespace

// Each test function builds its own Folder, so no files or indexes carry over between tests or
// between the rows of a _data table.
class TestSoundDir : public QObject {
    Q_OBJECT

private slots:
    void indexesSoundFilesByName();
    void skipsMissingFoldersSilently();
    void articleListsEachFileOfTheWord();
    void servesOnlyStoredAddresses_data();
    void servesOnlyStoredAddresses();
    void servesOnlyFilesInsideTheFolder_data();
    void servesOnlyFilesInsideTheFolder();
    void walkEndsOnLinksBackIntoTheTree();
    void linksOutOfTheFolderAreFollowed();
    void relativeFolderIsServedFromItsCanonicalPath();
    void resourcesAreBoundInSize_data();
    void resourcesAreBoundInSize();
    void subfolderChangesWaitForTheFolder();
    void damagedIndexReportsErrors();
};

void TestSoundDir::indexesSoundFilesByName() {
    Folder folder;
    // Four of the six become headwords. The text file and the hidden sound are left out, the
    // extension counts in either case, and only the last suffix is cut, so hello.world.wav gives
    // hello.world.
    for (QString const name :
         {"a.wav", "b.MP3", "notes.txt", "sub/c.ogg", "hello.world.wav", ".hidden.wav"})
        folder.write(name);

    RecordingInitializing initializing;
    sptr<Dictionary::Class> const dictionary = folder.loadSounds(initializing);
    QVERIFY(dictionary);
    QCOMPARE(initializing.names, std::vector<std::string>{"Sounds"});
    QCOMPARE(dictionary->getName(), std::string("Sounds"));
    QCOMPARE(dictionary->getDictionaryFiles(), std::vector<std::string>{folder.canonicalSounds()});
    QCOMPARE(dictionary->getId(),
             Dictionary::makeDictionaryId({folder.canonicalSounds(), "SoundDir"}));
    QCOMPARE(dictionary->getArticleCount(), 4u);
    QCOMPARE(dictionary->getWordCount(), 4u);
    QVERIFY(dictionary->getProperties().empty());

    QByteArray const index = readFile(folder.indexFile());
    QCOMPARE(index.left(4), QByteArray("SDRX"));
    QCOMPARE(index.mid(4, 8), littleEndian32(6) + littleEndian32(4));

    // Collects the words under the empty prefix and under each first letter, then drops repeats
    // and sorts, so neither overlap between the searches nor their order matters.
    QStringList headwords = TestSupport::wordsOf(dictionary->prefixMatch(L"", 100));
    for (wchar_t const* start : {L"a", L"b", L"c", L"h"})
        headwords += TestSupport::wordsOf(dictionary->prefixMatch(start, 100));
    headwords.removeDuplicates();
    headwords.sort();
    QCOMPARE(headwords, (QStringList{"a", "b", "c", "hello.world"}));

    struct Expected {
        std::wstring word;
        QByteArray path;
    };
    for (Expected const& expected :
         {Expected{L"a", "a.wav"}, Expected{L"b", "b.MP3"}, Expected{L"c", "sub/c.ogg"},
          Expected{L"hello.world", "hello.world.wav"}}) {
        // Follows the full path for each word: article, address, stored path, file. One expected
        // value serves both checks because write() filled each file with its own relative path.
        QList<QByteArray> const addresses = addressesOf(dictionary, expected.word);
        QCOMPARE(addresses.size(), 1);
        QCOMPARE(storedPath(folder.indexFile(), addresses[0].toUInt()), expected.path);
        QCOMPARE(resourceOf(dictionary, addresses[0]), expected.path);
    }
}

void TestSoundDir::skipsMissingFoldersSilently() {
    Folder folder;
    folder.write("a.wav");
    QDir(folder.outside()).mkdir("other");
    // The unnamed QFile creates an empty file and closes it at the end of the statement.
    QFile(folder.outside() + "/other/b.wav").open(QIODevice::WriteOnly);

    RecordingInitializing initializing;
    TestSupport::OutputCapture errors(stderr);
    // A missing folder and a path that is a file are both passed over without a message, and the
    // two that remain keep the order of the configuration.
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({{folder.sounds() + "/missing", "Missing"},
                     {folder.outside() + "/other", "Other"},
                     {folder.sounds() + "/a.wav", "A file"},
                     {folder.sounds(), "Sounds"}},
                    initializing);
    QCOMPARE(errors.text(), QByteArray());
    QCOMPARE(dictionaries.size(), 2u);
    QCOMPARE(dictionaries[0]->getName(), std::string("Other"));
    QCOMPARE(dictionaries[1]->getName(), std::string("Sounds"));
    QCOMPARE(initializing.names, (std::vector<std::string>{"Other", "Sounds"}));
}

void TestSoundDir::articleListsEachFileOfTheWord() {
    Folder folder;
    folder.write("x/word.wav", "first");
    folder.write("y/word.ogg", "second");
    folder.write("Word.mp3", "third");
    folder.write("zebra.wav", "fourth");
    folder.write("a <b> & \"c\".wav", "fifth");
    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    std::string const id = dictionary->getId();

    // Three sounds of the word, each playing its own file (the walk's order
    // decides among equal names), then the alternate's.
    QList<Row> const rows = rowsOf(TestSupport::articleOf(dictionary, L"WORD", {L"zebra"}));
    QCOMPARE(rows.size(), 4);
    // Four rows and four different entries together prove that each file is played exactly once; a
    // file listed twice would leave the set one short.
    std::set<QByteArray> played;
    for (Row const& row : rows) {
        QCOMPARE(row.html, playRow(id, row.address, row.headword));
        played.insert(row.headword + "=" + resourceOf(dictionary, row.address));
    }
    QCOMPARE(played,
             (std::set<QByteArray>{"word=first", "word=second", "Word=third", "zebra=fourth"}));
    QCOMPARE(rows[3].headword, QByteArray("zebra"));

    QList<Row> const escaped = rowsOf(TestSupport::articleOf(dictionary, L"a <b> & \"c\""));
    QCOMPARE(escaped.size(), 1);
    QCOMPARE(escaped[0].headword, QByteArray("a &lt;b&gt; &amp; &quot;c&quot;"));
    QCOMPARE(resourceOf(dictionary, escaped[0].address), QByteArray("fifth"));

    // An unknown word is answered at once, with a data size of -1 for no data, not with an empty
    // table.
    sptr<Dictionary::DataRequest> const none = dictionary->getArticle(L"nothing", {});
    QVERIFY(none->isFinished());
    QCOMPARE(none->dataSize(), -1L);
}

void TestSoundDir::servesOnlyStoredAddresses_data() {
    QTest::addColumn<QByteArray>("name"); // empty: the address of b.wav plus `shift`
    QTest::addColumn<int>("shift");
    QTest::addColumn<QByteArray>("served");

    QTest::newRow("stored address") << QByteArray() << 0 << QByteArray("sub/b.wav");
    QTest::newRow("inside a stored path") << QByteArray() << 4 << QByteArray();
    QTest::newRow("sound name") << QByteArray("b.wav") << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray("") << 0 << QByteArray();
    // This row and the other disguised zeros ("+0", " 0") would pass as 0 in a lenient parser such
    // as strtoul, which skips blanks, takes a sign and stops at letters. Only plain digits are to
    // be accepted.
    QTest::newRow("trailing letters") << QByteArray("0abc") << 0 << QByteArray();
    QTest::newRow("sign") << QByteArray("+0") << 0 << QByteArray();
    QTest::newRow("negative") << QByteArray("-1") << 0 << QByteArray();
    QTest::newRow("blank") << QByteArray(" 0") << 0 << QByteArray();
    // This is 2 to the power of 32, which cut to 32 bits becomes 0, so the range has to be checked
    // before the number is narrowed.
    QTest::newRow("past 32 bits") << QByteArray("4294967296") << 0 << QByteArray();
    QTest::newRow("long number") << QByteArray("000000000000") << 0 << QByteArray();
    QTest::newRow("chunk out of range") << QByteArray("65536") << 0 << QByteArray();
    QTest::newRow("past the chunk's end") << QByteArray("65535") << 0 << QByteArray();
    QTest::newRow("far past the store") << QByteArray("9999999") << 0 << QByteArray();
    QTest::newRow("last address") << QByteArray("4294967295") << 0 << QByteArray();
}

void TestSoundDir::servesOnlyStoredAddresses() {
    QFETCH(QByteArray, name);
    QFETCH(int, shift);
    QFETCH(QByteArray, served);

    Folder folder;
    folder.write("a.wav");
    folder.write("sub/b.wav");
    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    // isNull, unlike isEmpty, leaves an explicitly empty name as it is. The real address is known
    // only after indexing, so the table can give no more than a shift from it.
    if (name.isNull())
        name = QByteArray::number(addressesOf(dictionary, L"b").value(0).toUInt() + shift);

    // Capturing starts after the load, so only what the request itself prints is counted.
    TestSupport::OutputCapture errors(stderr);
    sptr<Dictionary::DataRequest> const request = dictionary->getResource(name.toStdString());
    QVERIFY(request->isFinished());
    QCOMPARE(dataOf(*request), served);
    // Any page may ask for any address: one the index does not hold is no
    // sign of damage, and the index stays.
    QCOMPARE(errors.text(), QByteArray());
    QVERIFY(QFile::exists(folder.indexFile()));
}

void TestSoundDir::servesOnlyFilesInsideTheFolder_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("served");

    QTest::newRow("inside") << QByteArray("inside.wav") << QByteArray("inside");
    QTest::newRow("inside, through ..") << QByteArray("sub/../inside.wav") << QByteArray("inside");
    // A null `served` means that the request yields no data. The rows with .. and absolute paths
    // are judged by where the path ends up: leaving the folder and coming back is served.
    QTest::newRow("climbing out") << QByteArray("../outside/secret.wav") << QByteArray();
    QTest::newRow("climbing out and back")
        << QByteArray("../sounds/inside.wav") << QByteArray("inside");
    QTest::newRow("climbing out through a subfolder")
        << QByteArray("sub/../../outside/secret.wav") << QByteArray();
    // The @ stands for the temporary root, which is unknown when the table is built; the test
    // replaces it before writing the index.
    QTest::newRow("absolute, outside") << QByteArray("@/outside/secret.wav") << QByteArray();
    QTest::newRow("absolute, inside") << QByteArray("@/sounds/inside.wav") << QByteArray("inside");
    // Links in the folder are the user's own, and the walk follows them.
    QTest::newRow("link out") << QByteArray("link.wav") << QByteArray("secret");
    QTest::newRow("link in") << QByteArray("alias.wav") << QByteArray("inside");
    QTest::newRow("folder") << QByteArray("sub") << QByteArray();
    QTest::newRow("the folder itself") << QByteArray("") << QByteArray();
    QTest::newRow("the folder, through .") << QByteArray(".") << QByteArray();
    QTest::newRow("deleted") << QByteArray("gone.wav") << QByteArray();
    // Opening a FIFO for reading normally blocks until a writer appears, so code that opened it
    // before checking the file's type would hang here.
    QTest::newRow("a FIFO") << QByteArray("fifo.wav") << QByteArray();
}

void TestSoundDir::servesOnlyFilesInsideTheFolder() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, served);

    Folder folder;
    folder.write("inside.wav", "inside");
    folder.write("sub/x.wav", "x");
    QFile secret(folder.outside() + "/secret.wav");
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // QFile::link takes the target first and the name of the new link second.
    QVERIFY(QFile::link(secret.fileName(), folder.sounds() + "/link.wav"));
    QVERIFY(QFile::link(folder.sounds() + "/inside.wav", folder.sounds() + "/alias.wav"));
    QCOMPARE(mkfifo(local(folder.sounds() + "/fifo.wav").c_str(), 0600), 0);
    stored.replace("@", QFile::encodeName(QFileInfo(folder.sounds()).path()));

    // An index written by hand, as a damaged or foreign one could be.
    writeIndex(folder.indexFile(), {stored});
    // The folder's contents were completed before the index was written, because a folder newer
    // than its index is indexed again, which would replace the path under test.
    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    QCOMPARE(dictionary->getWordCount(), 1u); // our index, not a rebuilt one
    QList<QByteArray> const addresses = addressesOf(dictionary, L"word0");
    QCOMPARE(addresses.size(), 1);
    QByteArray const data = resourceOf(dictionary, addresses[0]);
    QCOMPARE(data, served);
    // QByteArray's comparison treats null and empty as equal, so whether data came at all has to
    // be checked separately.
    QCOMPARE(data.isNull(), served.isNull());
}

void TestSoundDir::walkEndsOnLinksBackIntoTheTree() {
    Folder folder;
    folder.write("a.wav");
    folder.write("sub/b.wav");
    // Three kinds of cycle and alias: a link to the root, a folder linking to itself, and a second
    // name for sub. A walk that did not remember visited folders would go round them or count
    // b.wav several times.
    QVERIFY(QFile::link(folder.sounds(), folder.sounds() + "/sub/loop"));
    QVERIFY(QFile::link(folder.sounds() + "/sub", folder.sounds() + "/sub/self"));
    QVERIFY(QFile::link(folder.sounds() + "/sub", folder.sounds() + "/alias"));
    // A folder outside, linked in twice, with a link back into the tree.
    QDir(folder.outside()).mkdir("more");
    QVERIFY(QFile::link(folder.sounds(), folder.outside() + "/more/back"));
    QVERIFY(QFile::link(folder.outside() + "/more", folder.sounds() + "/more"));
    QVERIFY(QFile::link(folder.outside() + "/more", folder.sounds() + "/sub/again"));

    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    // Each folder once, whichever way it was reached.
    QCOMPARE(dictionary->getWordCount(), 2u);
    QCOMPARE(addressesOf(dictionary, L"a").size(), 1);
    QList<QByteArray> const b = addressesOf(dictionary, L"b");
    QCOMPARE(b.size(), 1);
    // Compares the content, which is the same whether the walk reached the file through sub or
    // through alias, so the test does not depend on which came first.
    QCOMPARE(resourceOf(dictionary, b[0]), QByteArray("sub/b.wav"));
}

void TestSoundDir::linksOutOfTheFolderAreFollowed() {
    Folder folder;
    folder.write("a.wav");
    QDir(folder.outside()).mkpath("more/deeper");
    LsaFixture::writeFile(folder.outside() + "/more/c.wav", "c, outside");
    LsaFixture::writeFile(folder.outside() + "/more/deeper/e.wav", "e, deeper outside");
    LsaFixture::writeFile(folder.outside() + "/single.wav", "d, outside");
    QVERIFY(QFile::link(folder.outside() + "/more", folder.sounds() + "/more"));
    QVERIFY(QFile::link(folder.outside() + "/single.wav", folder.sounds() + "/d.wav"));
    // A link can be made to a target that does not exist. It must give no headword, which leaves
    // a, c, d and e for the count of four.
    QVERIFY(QFile::link(folder.outside() + "/nothing.wav", folder.sounds() + "/dangling.wav"));

    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    QCOMPARE(dictionary->getWordCount(), 4u);
    struct Expected {
        std::wstring word;
        QByteArray path;
        QByteArray content;
    };
    // The stored path is the one seen from inside the folder, with the link's name and not the
    // target's: single.wav is found as d, stored as d.wav.
    for (Expected const& expected :
         {Expected{L"c", "more/c.wav", "c, outside"}, Expected{L"d", "d.wav", "d, outside"},
          Expected{L"e", "more/deeper/e.wav", "e, deeper outside"}}) {
        QList<QByteArray> const addresses = addressesOf(dictionary, expected.word);
        QCOMPARE(addresses.size(), 1);
        QCOMPARE(storedPath(folder.indexFile(), addresses[0].toUInt()), expected.path);
        QCOMPARE(resourceOf(dictionary, addresses[0]), expected.content);
    }
    QVERIFY(addressesOf(dictionary, L"dangling").isEmpty());
}

void TestSoundDir::relativeFolderIsServedFromItsCanonicalPath() {
    Folder folder;
    folder.write("a.wav", "a sound");
    folder.write("sub/b.wav", "b sound");
    QString const before = QDir::currentPath();
    // Relative folders resolve against the process's current folder, so it is moved for the load
    // only. It is restored before any sound is requested; a dictionary that had kept "sounds" as
    // given would then no longer find its files.
    QVERIFY(QDir::setCurrent(QFileInfo(folder.sounds()).path()));
    RecordingInitializing initializing;
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({{"sounds", "Sounds"}, {"./sounds/../sounds/", "Again"}}, initializing);
    QVERIFY(QDir::setCurrent(before));

    // Both spellings lead to one canonical folder, yet each configured entry still gets its own
    // dictionary.
    QCOMPARE(dictionaries.size(), 2u);
    for (sptr<Dictionary::Class> const& dictionary : dictionaries) {
        QCOMPARE(dictionary->getDictionaryFiles(),
                 std::vector<std::string>{folder.canonicalSounds()});
        QCOMPARE(resourceOf(dictionary, addressesOf(dictionary, L"a").value(0)),
                 QByteArray("a sound"));
        QCOMPARE(resourceOf(dictionary, addressesOf(dictionary, L"b").value(0)),
                 QByteArray("b sound"));
    }
}

void TestSoundDir::resourcesAreBoundInSize_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("served");

    QTest::newRow("small") << qint64(1000) << true;
    QTest::newRow("one byte past the bound") << qint64(Dictionary::maxResourceSize + 1) << false;
    // 2 GiB is one more than a signed 32-bit number holds, and 5 GiB cut to 32 bits would look
    // like 1 GiB. These rows catch a size that is narrowed before it is compared with the bound.
    QTest::newRow("2 GiB") << (qint64(2) << 30) << false;
    QTest::newRow("past 4 GiB") << (qint64(5) << 30) << false;
}

// Sparse files, so that a large one costs nothing to make: a resource past
// the bound is refused before anything is read.
void TestSoundDir::resourcesAreBoundInSize() {
    QFETCH(qint64, size);
    QFETCH(bool, served);

    Folder folder;
    QFile sound(folder.write("big.wav"));
    // resize extends the few bytes that write() left with a hole that reads as zeros.
    QVERIFY(sound.resize(size));
    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    QByteArray const data = resourceOf(dictionary, addressesOf(dictionary, L"big").value(0));
    QCOMPARE(!data.isNull(), served);
    if (served)
        QCOMPARE(data.size(), size);
}

void TestSoundDir::subfolderChangesWaitForTheFolder() {
    Folder folder;
    folder.write("a.wav");
    folder.write("sub/b.wav");
    QVERIFY(folder.loadSounds());
    // The index looks newer than anything the test does next.
    time_t const now = std::time(nullptr);
    // Without this, files written within the same second as the index could leave it unclear which
    // is newer.
    setModificationTime(folder.indexFile(), now + 100);

    // Changes the modification time of sub but not of the sound folder. The second load therefore
    // reports no indexing and does not know the new word.
    folder.write("sub/new.wav");
    RecordingInitializing unchanged;
    sptr<Dictionary::Class> dictionary = folder.loadSounds(unchanged);
    QVERIFY(unchanged.names.empty());
    QVERIFY(addressesOf(dictionary, L"new").isEmpty());

    folder.write("c.wav");
    // Has to follow the writing of c.wav, which would set the folder's time back to the present.
    // At now + 200 the folder is newer than the index at now + 100, so everything is walked again,
    // and new.wav is picked up along with c.wav: a, b, c and new.
    setModificationTime(folder.sounds(), now + 200);
    RecordingInitializing changed;
    dictionary = folder.loadSounds(changed);
    QCOMPARE(changed.names.size(), 1u);
    QCOMPARE(addressesOf(dictionary, L"new").size(), 1);
    QCOMPARE(dictionary->getWordCount(), 4u);

    // A sound deleted after indexing is no error, only no data.
    QFile::remove(folder.sounds() + "/sub/new.wav");
    QCOMPARE(resourceOf(dictionary, addressesOf(dictionary, L"new").value(0)), QByteArray());
}

void TestSoundDir::damagedIndexReportsErrors() {
    Folder folder;
    folder.write("a.wav");
    // Builds the intact index and notes a valid address before the damage, since the article can
    // no longer supply one afterwards.
    QByteArray const address = addressesOf(folder.loadSounds(), L"a").value(0);
    QVERIFY(!address.isEmpty());

    // The index is damaged in its one chunk (after the header and the
    // store's 4096-byte pad) and in the tree's root, leaving the header.
    QFile index(folder.indexFile());
    QVERIFY(index.open(QIODevice::ReadWrite));
    // The root's offset is at byte 20 of the header. readAll leaves the position at the end of the
    // file, so each write below needs its own seek; both overwrite four bytes in place and keep
    // the file's length.
    uint32_t const root = LsaFixture::readLittleEndian(index.readAll(), 20, 4);
    index.seek(24 + 4096 + 8);
    index.write(QByteArray(4, '\x55'));
    index.seek(root + 8);
    index.write(QByteArray(4, '\x55'));
    index.close();

    sptr<Dictionary::Class> const dictionary = folder.loadSounds();
    QVERIFY(dictionary);
    // A broken chunk makes getResource itself throw, whereas a broken tree node is caught and
    // reported through the finished article request.
    QVERIFY_THROWS_EXCEPTION(ChunkedStorage::exFailedToDecompressChunk,
                             dictionary->getResource(address.toStdString()));
    sptr<Dictionary::DataRequest> const article = dictionary->getArticle(L"a", {});
    QVERIFY(article->isFinished());
    // The size is the same -1 as for an unknown word; only the error string tells damage from
    // absence.
    QCOMPARE(article->dataSize(), -1L);
    QCOMPARE(article->getErrorString(), QString("Failed to decompress a btree's node"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSoundDir)
#include "tst_sounddir.moc"
