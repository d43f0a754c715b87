// LSA sound archives: finding and indexing them, the play-link articles, and
// sounds served as WAV files, compared with what espeak-ng spoke and oggdec
// decodes from the same stream.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "dictionary/dictionary.h"
#include "dictionary/file.h"
#include "formats/lsa.h"

#include "formats/lsa_fixture.h"
#include "support/outputcapture.h"
#include "support/requests.h"

namespace {

using LsaFixture::Entry;
using TestSupport::dataOf;
using TestSupport::OutputCapture;
using TestSupport::RecordingInitializing;

// The dictionary code takes byte strings for file names, so paths are converted to the encoding of
// the local file system.
std::string local(QString const& name) {
    return QFile::encodeName(name).toStdString();
}

// A folder for archives and an index folder of its own.
class Folder {
public:
    // The loader writes its index files into this subfolder, so it has to exist before the first
    // load. The temporary folder, a member, is already there when the body runs.
    Folder() { QDir(dir.path()).mkdir("indices"); }

    QString path(QString const& name) const { return dir.path() + "/" + name; }
    // Ends with a slash because the index path is made by appending the dictionary's id directly,
    // as indexOf does.
    std::string indices() const { return local(dir.path() + "/indices/"); }

    QString write(QString const& name, QByteArray const& bytes) const {
        QString const file = path(name);
        LsaFixture::writeFile(file, bytes);
        return file;
    }

    // Turns the names into full paths and hands them over in the given order. The caller's
    // `initializing` records which archives were indexed, which tells a rebuilt index from a
    // reused one.
    std::vector<sptr<Dictionary::Class>> load(QStringList const& names,
                                              Dictionary::Initializing& initializing) const {
        std::vector<std::string> files;
        for (QString const& name : names)
            files.push_back(local(path(name)));
        return Lsa::makeDictionaries(files, indices(), initializing);
    }

    std::vector<sptr<Dictionary::Class>> load(QStringList const& names) const {
        RecordingInitializing initializing;
        return load(names, initializing);
    }

    // Gives null unless exactly one dictionary was loaded. Callers check that before they use the
    // pointer.
    sptr<Dictionary::Class> loadOne(QString const& name) const {
        std::vector<sptr<Dictionary::Class>> const dictionaries = load({name});
        return dictionaries.size() == 1 ? dictionaries[0] : nullptr;
    }

    // An index file is named by the id computed from the archive's path. A second load of the same
    // path therefore finds the first one's index.
    QString indexOf(QString const& name) const {
        return QString::fromStdString(indices()) +
               QString::fromStdString(Dictionary::makeDictionaryId({local(path(name))}));
    }

private:
    QTemporaryDir dir;
};

QByteArray archiveOf(QList<Entry> const& entries) {
    return LsaFixture::archive(entries, LsaFixture::fakeStream);
}

// The rows are joined with nothing between them, so the comparison is exact to the byte, and also
// covers their order and number.
QByteArray playTable(QList<QByteArray> const& rows) {
    return "<table class=\"lsa_play\">" + rows.join() + "</table>";
}

// The largest magnitude of the 16-bit samples.
int peakOf(QByteArray const& pcm) {
    int peak = 0;
    // Builds each sample from its low and high byte and narrows it to 16 bits for the sign: 00 80
    // gives 0x8000, that is -32768. It is widened to int before abs, since 32768 does not fit in
    // 16 bits.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8))));
    return peak;
}

// Waits until the request has finished before reading it. A sound that was not found comes back as
// a null array, which callers test with isNull.
QByteArray resourceOf(sptr<Dictionary::Class> const& dictionary, std::string const& name) {
    sptr<Dictionary::DataRequest> const request = dictionary->getResource(name);
    TestSupport::waitFor(request);
    return dataOf(*request);
}

// The header our WAV files must start with, field by field.
QByteArray wavHeader(uint16_t channels, uint32_t rate, uint32_t samples) {
    // The header has 44 bytes. The RIFF size leaves out its first 8, hence 36 plus the data: for
    // 100 samples it is 236 and the data size 200. Callers pass one channel, for which a sample
    // takes two bytes.
    return "RIFF" + LsaFixture::littleEndian32(36 + 2 * samples) + "WAVEfmt " +
           LsaFixture::littleEndian32(16) + LsaFixture::littleEndian16(1) +
           LsaFixture::littleEndian16(channels) + LsaFixture::littleEndian32(rate) +
           LsaFixture::littleEndian32(channels * rate * 2) +
           LsaFixture::littleEndian16(uint16_t(channels * 2)) + LsaFixture::littleEndian16(16) +
           "data" + LsaFixture::littleEndian32(2 * samples);
}

} // namespace

class TestLsa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void findsArchivesByNameAndSignature_data();
    void findsArchivesByNameAndSignature();
    void indexesEntryNames();
    void namesAreCutAtZeroCharacters();
    void skipsMalformedArchives_data();
    void skipsMalformedArchives();
    void rebuildsOnlyStaleOrForeignIndexes_data();
    void rebuildsOnlyStaleOrForeignIndexes();

    void articleListsWordThenAlternates();
    void articleEncodesNames_data();
    void articleEncodesNames();
    void articleOfUnknownWordHasNoData();

    void servesSoundsAsWav_data();
    void servesSoundsAsWav();
    void padsLengthsBeyondStreamWithinBounds_data();
    void padsLengthsBeyondStreamWithinBounds();
    void boundsLengthsOfStreamsClaimingMore_data();
    void boundsLengthsOfStreamsClaimingMore();
    void padsSoundCutShortWithSilence();
    void decoderAndEntryFailuresRaise();
    void specialFilesAreRefused();

private:
    QTemporaryDir speechDir;
    // Has no value when speech could not be made, and the tests that need it then skip.
    std::optional<LsaFixture::Speech> speech;
    QByteArray decoded; // the whole stream, decoded by oggdec
    // The speech entries with markers and names changed, and one repeated, so that lookups meet
    // awkward cases. The unchanged ones stay in `speech`, and expected offsets are taken from
    // there.
    QList<Entry> speechEntries;
};

void TestLsa::initTestCase() {
    speech = LsaFixture::speak({"hello", "world", "pear", "seven"}, speechDir.path());
    // Returning early lets the remaining tests run. `decoded` stays empty as well, but tests look
    // at `speech` first.
    if (!speech)
        return;
    decoded = LsaFixture::decodeWithOggdec(speech->ogg, speechDir.path());
    // hello, world (marked 00 FF), pear.WAV, Seven, and a second hello that
    // says world.
    speechEntries = speech->entries;
    speechEntries[1].twoByteMarker = true;
    speechEntries[2].name = "pear.WAV";
    speechEntries[3].name = "Seven";
    // Copied after the marker was set, so it keeps world's position and two-byte marker. It gives
    // the index two sounds named hello, of which the one stored first must be served.
    Entry again = speechEntries[1];
    again.name = "hello";
    speechEntries.append(again);
}

// An archive needs both a fitting extension, in any mix of case, and the right first bytes. A file
// failing either test is passed over silently and not reported as damaged.
void TestLsa::findsArchivesByNameAndSignature_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name"); // empty when the file is passed over

    QByteArray const valid = archiveOf({{"hello", 0, 10}});
    QTest::newRow("lsa") << "words.lsa" << valid << "words";
    QTest::newRow("DAT") << "WORDS.DAT" << valid << "WORDS";
    QTest::newRow("Lsa") << "Mixed.Lsa" << valid << "Mixed";
    // Just the last extension is removed to make the name, so "archive.v2" keeps its dot.
    QTest::newRow("two dots") << "archive.v2.lsa" << valid << "archive.v2";
    QTest::newRow("other extension") << "words.ogg" << valid << "";
    QTest::newRow("no extension") << "lsa" << valid << "";
    // Replaces the first nine bytes and keeps the rest of a valid archive, so the signature alone
    // decides. A .dat file may belong to any program, hence no message.
    QTest::newRow("foreign dat") << "data.dat"
                                 << QByteArray("L\0"
                                               "9\0S\0A\0\xFE",
                                               9) +
                                        valid.mid(9)
                                 << "";
    // Eight bytes are one fewer than the signature has. Such a file must be passed over too,
    // without a read error.
    QTest::newRow("short dat") << "short.dat" << valid.left(8) << "";
}

void TestLsa::findsArchivesByNameAndSignature() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);

    Folder folder;
    folder.write(fileName, bytes);
    // Set up before loading, because the check is that loading prints nothing.
    OutputCapture errors(stderr);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({fileName});
    QCOMPARE(errors.text(), QByteArray()); // passed over without a word
    QCOMPARE(dictionaries.size(), name.isEmpty() ? 0u : 1u);
    if (name.isEmpty())
        return;
    sptr<Dictionary::Class> const& dictionary = dictionaries[0];
    QCOMPARE(QString::fromStdString(dictionary->getName()), name);
    QCOMPARE(dictionary->getDictionaryFiles(),
             std::vector<std::string>{local(folder.path(fileName))});
    // The id depends on the file list alone, so it can be computed without the dictionary, as
    // Folder::indexOf does.
    QCOMPARE(dictionary->getId(), Dictionary::makeDictionaryId(dictionary->getDictionaryFiles()));
    QVERIFY(dictionary->getProperties().empty());
}

void TestLsa::indexesEntryNames() {
    Folder folder;
    // Fields are the name, the offset and length in samples, and whether the two-byte marker 00 FF
    // is used. The names cover an extension in capitals, a letter outside ASCII and a blank.
    QList<Entry> const entries = {{"Hello.WAV", 99, 100},
                                  {"world", 100, 200, true},
                                  {QString::fromUtf8("Zürich.wav"), 300, 50},
                                  {"New York", 350, 7}};
    QByteArray const bytes = archiveOf(entries);
    QString const path = folder.write("sounds.lsa", bytes);

    RecordingInitializing initializing;
    // The loader lists the entries on stdout while it builds the index, so the capture has to
    // start first.
    OutputCapture output(stdout);
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"sounds.lsa"}, initializing);
    QByteArray const printed = output.text();
    QCOMPARE(dictionaries.size(), 1u);
    QCOMPARE(initializing.names, std::vector<std::string>{"sounds.lsa"});

    // The first entry states no offset: its 99 is never read.
    QByteArray const expected = QFile::encodeName(path) +
                                ": 4 entries\n"
                                "Read filename Hello (100 at 0)<\n"
                                "Read filename world (200 at 100)<\n" +
                                QString::fromUtf8("Read filename Zürich (50 at 300)<\n").toUtf8() +
                                "Read filename New York (7 at 350)<\n";
    // Compares just the beginning, so other output may follow the list of entries.
    QVERIFY2(printed.startsWith(expected), printed.constData());

    sptr<Dictionary::Class> const& dictionary = dictionaries[0];
    QCOMPARE(dictionary->getArticleCount(), 4u);
    // Still 4, although "New York" can also be found by its second word, as the search for "york"
    // below shows.
    QCOMPARE(dictionary->getWordCount(), 4u);
    QCOMPARE(TestSupport::wordsOf(dictionary->prefixMatch(L"h", 10)), QStringList{"Hello"});
    // Searching folds case and accents, but the word comes back in its stored spelling.
    QCOMPARE(TestSupport::wordsOf(dictionary->prefixMatch(L"zur", 10)),
             QStringList{QString::fromUtf8("Zürich")});
    QCOMPARE(TestSupport::wordsOf(dictionary->prefixMatch(L"york", 10)), QStringList{"New York"});

    // The header has 24 bytes of little-endian fields: the signature, the version, the number of
    // entries and where the sound stream starts, then two values that are merely bounded here.
    QByteArray const index = LsaFixture::readFile(folder.indexOf("sounds.lsa"));
    QVERIFY(index.size() > 24);
    QCOMPARE(index.left(4), QByteArray("LSAX"));
    QCOMPARE(index.mid(4, 4), LsaFixture::littleEndian32(5));
    QCOMPARE(index.mid(8, 4), LsaFixture::littleEndian32(4));
    // The stream is the last part of the archive, so its start is the archive's size less the
    // stream's.
    QCOMPARE(index.mid(12, 4),
             LsaFixture::littleEndian32(uint32_t(bytes.size() - LsaFixture::fakeStream.size())));
    QVERIFY(LsaFixture::readLittleEndian(index, 16, 4) > 0);
    QVERIFY(LsaFixture::readLittleEndian(index, 20, 4) >= 24);
}

// The index keeps zero-terminated keys: a name with a zero character is cut
// there (and left out when nothing is left), with one warning per archive.
void TestLsa::namesAreCutAtZeroCharacters() {
    QChar const zero(0);
    // Four of the six names hold a zero character. They become "hello", "a", nothing and "Sound",
    // and the entry left with nothing is not indexed. The extension in the fifth lies behind the
    // cut and goes with it.
    QList<Entry> const entries = {{"hello" + QString(zero) + "world", 0, 10},
                                  {"fine", 10, 10},
                                  {"a" + QString(zero) + "b" + QString(zero) + "c", 20, 10},
                                  {QString(zero) + "lost", 30, 10},
                                  {"Sound" + QString(zero) + ".wav", 40, 10},
                                  {"zebra", 50, 10}};
    Folder folder;
    QString const path = folder.write("zeros.lsa", archiveOf(entries));
    OutputCapture errors(stderr);
    sptr<Dictionary::Class> const dictionary = folder.loadOne("zeros.lsa");
    QVERIFY(dictionary);
    // Four names are affected: the first is reported in full and the other three are summed up in
    // one line, so a damaged archive cannot flood the output.
    QCOMPARE(errors.text(), "Warning: the name of a sound in " + QFile::encodeName(path) +
                                " holds a zero character, cut there\n"
                                "... and 3 more such warnings about " +
                                QFile::encodeName(path) + "\n");

    // An empty prefix matches every headword, and the limit of 100 is well above the five
    // expected.
    sptr<Dictionary::WordSearchRequest> const all = dictionary->prefixMatch(L"", 100);
    QStringList words = TestSupport::wordsOf(all);
    // Sorting by code puts capitals first, so "Sound" leads the expected list whatever order the
    // search gives.
    words.sort();
    QCOMPARE(words, (QStringList{"Sound", "a", "fine", "hello", "zebra"}));
    QCOMPARE(all->getErrorString(), QString());
    // Finding a word is not enough: its article data must be reachable through the index too,
    // which a key cut at the wrong place would break.
    for (std::wstring const word : {L"a", L"fine", L"hello", L"Sound", L"zebra"}) {
        sptr<Dictionary::DataRequest> const article = dictionary->getArticle(word, {});
        QVERIFY(article->isFinished());
        QCOMPARE(article->getErrorString(), QString());
        QVERIFY(article->dataSize() > 0);
    }
    // The index is whole: the next load takes it as it is.
    RecordingInitializing again;
    QCOMPARE(folder.load({"zeros.lsa"}, again).size(), 1u);
    // No name was recorded, so the index was accepted and not rebuilt.
    QVERIFY(again.names.empty());
}

// Each row damages one thing in an archive of two entries. The first entry stays valid, so the
// reader gets past it and fails at the second or at the stream.
void TestLsa::skipsMalformedArchives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("error");

    QByteArray const invalid = "Invalid data encountered";
    // The flag marks the first entry of an archive, which is stored without an offset. The second
    // entry is built with false and has one.
    QByteArray const first = LsaFixture::entryBytes({"one", 0, 5}, true);
    QByteArray const head = LsaFixture::signature + LsaFixture::littleEndian32(2) + first;
    QByteArray const second = LsaFixture::entryBytes({"two", 5, 5}, false);
    auto withSecond = [&](QByteArray const& entry) {
        return head + entry + LsaFixture::fakeStream;
    };
    QByteArray name = LsaFixture::utf16le("two");

    // After the name come CR and LF in UTF-16 and then the marker FF, five bytes in all. They are
    // replaced as a block, here with 0B in place of the line feed's 0A.
    QTest::newRow("no line feed") << withSecond(name + QByteArray("\x0D\0\x0B\0\xFF", 5) +
                                                second.mid(name.size() + 5))
                                  << invalid;
    QTest::newRow("marker 01") << withSecond(name + QByteArray("\x0D\0\x0A\0\x01", 5) +
                                             second.mid(name.size() + 5))
                               << invalid;
    // A marker starting with 00 must go on with FF. The replacement is six bytes for five, as the
    // two-byte form is one longer.
    QTest::newRow("marker 00 FE") << withSecond(name + QByteArray("\x0D\0\x0A\0\0\xFE", 6) +
                                                second.mid(name.size() + 5))
                                  << invalid;
    QByteArray noFf = second;
    // Past the name lie 4 bytes of line end, 1 of marker and 4 of offset, so the byte at
    // name.size() + 9 is the FF that must follow the offset.
    noFf[name.size() + 9] = '\x00';
    QTest::newRow("no FF after the offset") << withSecond(noFf) << invalid;
    QTest::newRow("no OggS") << head + second + "OggX junk" << invalid;
    QTest::newRow("stream missing") << head + second << QByteArray("Error reading from the file");
    // The count promises a third entry, but the bytes end after the second, so the reader hits the
    // end of the file.
    QTest::newRow("fewer entries than counted")
        << LsaFixture::signature + LsaFixture::littleEndian32(3) + first + second
        << QByteArray("Error reading from the file");
    // 00 DC is the low surrogate U+DC00 with no high one before it, so the name cannot be
    // converted. The explicit length keeps the zero bytes of the literal.
    QTest::newRow("lone surrogate")
        << withSecond(QByteArray("\x00\xDC"
                                 "a\0",
                                 4) +
                      second.mid(name.size()))
        << QByteArray("Invalid character sequence encountered during character convesion");
}

void TestLsa::skipsMalformedArchives() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, error);

    Folder folder;
    QString const bad = folder.write("bad.lsa", bytes);
    // Loaded after the bad archive, to show that one failure does not stop the rest of the list.
    folder.write("good.lsa", archiveOf({{"fine", 0, 1}}));
    OutputCapture errors(stderr);
    std::vector<sptr<Dictionary::Class>> const dictionaries = folder.load({"bad.lsa", "good.lsa"});
    // The whole output is compared, so the good archive must not add anything to it.
    QCOMPARE(errors.text(),
             "Lingo's LSA reading failed: " + QFile::encodeName(bad) + ", error: " + error + "\n");
    QCOMPARE(dictionaries.size(), 1u);
    QCOMPARE(dictionaries[0]->getName(), std::string("good"));
}

// Each damage overwrites bytes at a given place in a finished index. Signature and version are
// both checked, and either being wrong forces a rebuild.
void TestLsa::rebuildsOnlyStaleOrForeignIndexes_data() {
    QTest::addColumn<int>("damageAt"); // -1 for none
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("current") << -1 << QByteArray() << false;
    // Zeroes the whole 24-byte header, so neither the signature nor the version can match.
    QTest::newRow("placeholder header") << 0 << QByteArray(24, '\0') << true;
    QTest::newRow("foreign signature") << 0 << QByteArray("SDRX") << true;
    // The version field starts at byte 4 and is 5 in a current index.
    QTest::newRow("older version") << 4 << LsaFixture::littleEndian32(4) << true;
}

void TestLsa::rebuildsOnlyStaleOrForeignIndexes() {
    QFETCH(int, damageAt);
    QFETCH(QByteArray, damage);
    QFETCH(bool, rebuilt);

    Folder folder;
    folder.write("words.lsa", archiveOf({{"hello", 0, 10}, {"world", 10, 20}}));
    // Builds the index. The dictionary is a temporary and is gone at the end of the statement,
    // before the index file is changed.
    QVERIFY(folder.loadOne("words.lsa"));
    if (damageAt >= 0) {
        // The file closes at the end of this block, so the damage is written out before the next
        // load reads the index.
        QFile index(folder.indexOf("words.lsa"));
        QVERIFY(index.open(QIODevice::ReadWrite));
        index.seek(damageAt);
        index.write(damage);
    }

    RecordingInitializing initializing;
    std::vector<sptr<Dictionary::Class>> const dictionaries =
        folder.load({"words.lsa"}, initializing);
    // An archive's name is recorded when its index is built, so the count tells a rebuild from
    // reuse. The search below shows that the index works in either case.
    QCOMPARE(initializing.names.size(), rebuilt ? 1u : 0u);
    QCOMPARE(dictionaries.size(), 1u);
    QCOMPARE(TestSupport::wordsOf(dictionaries[0]->prefixMatch(L"w", 10)), QStringList{"world"});
}

void TestLsa::articleListsWordThenAlternates() {
    Folder folder;
    folder.write("words.lsa", archiveOf({{"colour", 0, 1},
                                         {"Bank", 1, 1},
                                         {"color", 2, 1},
                                         {"bank.wav", 3, 1},
                                         {"Colour", 4, 1},
                                         {"shore", 5, 1}}));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("words.lsa");
    QVERIFY(dictionary);
    std::string const id = dictionary->getId();

    // The word's own sounds come first, in the order of their folded names
    // and equal ones as stored; then those of the alternates.
    QCOMPARE(TestSupport::articleOf(dictionary, L"colour", {L"color"}),
             playTable({LsaFixture::playRow(id, "colour", "colour"),
                        LsaFixture::playRow(id, "Colour", "Colour"),
                        LsaFixture::playRow(id, "color", "color")}));
    // "bank" is both a match of the asked word and an alternate, yet its two sounds are listed
    // once. They come before "shore", although "shore" is the first alternate.
    QCOMPARE(
        TestSupport::articleOf(dictionary, L"BANK", {L"shore", L"bank"}),
        playTable({LsaFixture::playRow(id, "Bank", "Bank"), LsaFixture::playRow(id, "bank", "bank"),
                   LsaFixture::playRow(id, "shore", "shore")}));
    // A word without sounds of its own still gives an article when an alternate has some.
    QCOMPARE(TestSupport::articleOf(dictionary, L"nothing", {L"shore"}),
             playTable({LsaFixture::playRow(id, "shore", "shore")}));
}

// One name is written in two ways: percent-encoded in the link's path, and HTML-escaped in the
// visible headword. Mixing them up would break the link or let a name act as markup.
void TestLsa::articleEncodesNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encodedPath");
    QTest::addColumn<QByteArray>("escapedHeadword");

    QTest::newRow("blank") << "New York" << QByteArray("New%20York") << QByteArray("New York");
    // Double quotes are escaped in both forms. The single quote is encoded in the path but left as
    // it is in the visible text.
    QTest::newRow("quotes") << "say \"hi\" 'now'" << QByteArray("say%20%22hi%22%20%27now%27")
                            << QByteArray("say &quot;hi&quot; 'now'");
    QTest::newRow("markup") << "<b>&" << QByteArray("%3Cb%3E%26") << QByteArray("&lt;b&gt;&amp;");
    // The percent sign must itself be encoded. Left alone, "50%41" would be decoded to "50A" when
    // the link is followed, and the sound would not be found.
    QTest::newRow("percent") << "50%41" << QByteArray("50%2541") << QByteArray("50%41");
    // The quote that could end a quoted string becomes %27 in the path. Slashes stay as they are,
    // as they are allowed in a path.
    QTest::newRow("script") << "x\\');alert(1)//" << QByteArray("x%5C%27%29%3Balert%281%29//")
                            << QByteArray("x\\');alert(1)//");
    QTest::newRow("non-Latin") << QString::fromUtf8("Straße") << QByteArray("Stra%C3%9Fe")
                               << QString::fromUtf8("Straße").toUtf8();
}

void TestLsa::articleEncodesNames() {
    QFETCH(QString, name);
    QFETCH(QByteArray, encodedPath);
    QFETCH(QByteArray, escapedHeadword);

    Folder folder;
    folder.write("words.lsa", archiveOf({{name, 0, 1}}));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("words.lsa");
    QVERIFY(dictionary);
    // The stored name is also the word asked for, so the lookup must cope with the same special
    // characters as the link.
    QCOMPARE(TestSupport::articleOf(dictionary, name.toStdWString()),
             playTable({LsaFixture::playRow(dictionary->getId(), encodedPath, escapedHeadword)}));
}

void TestLsa::articleOfUnknownWordHasNoData() {
    Folder folder;
    folder.write("words.lsa", archiveOf({{"hello", 0, 1}}));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("words.lsa");
    QVERIFY(dictionary);
    // Both words are close to "hello" and one is a prefix of it, but articles need a full match
    // after folding.
    sptr<Dictionary::DataRequest> const request = dictionary->getArticle(L"help", {L"hel"});
    QVERIFY(request->isFinished());
    // A size of -1 stands for no data, which differs from an empty article. It is not an error
    // either, so the error string stays empty.
    QCOMPARE(request->dataSize(), -1L);
    QCOMPARE(request->getErrorString(), QString());
}

// The word column indexes the unchanged speech entries, so the expected samples come from the
// original positions whatever name is asked for.
void TestLsa::servesSoundsAsWav_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("word"); // index into the spoken words, -1 for no data

    // Two entries are named hello, and the second one says world. Expecting word 0 proves that the
    // first one stored is taken.
    QTest::newRow("first entry") << QByteArray("hello") << 0;
    QTest::newRow("first entry.wav") << QByteArray("hello.wav") << 0;
    QTest::newRow("00 FF entry") << QByteArray("world") << 1;
    QTest::newRow("stored .WAV, asked .wav") << QByteArray("pear.wav") << 2;
    QTest::newRow("stored .WAV, asked bare") << QByteArray("pear") << 2;
    // A request loses just a lower-case ".wav". With ".WAV" the extension stays part of the name,
    // which then matches no headword.
    QTest::newRow("asked .WAV") << QByteArray("pear.WAV") << -1;
    QTest::newRow("other case") << QByteArray("SEVEN") << 3;
    QTest::newRow("unknown") << QByteArray("eight") << -1;
    // A name that cannot be decoded gives no data, like an unknown one, and raises no exception.
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFE") << -1;
}

void TestLsa::servesSoundsAsWav() {
    QFETCH(QByteArray, name);
    QFETCH(int, word);
    if (!speech)
        QSKIP("needs espeak-ng and oggenc (Debian espeak-ng, vorbis-tools)");
    if (decoded.isEmpty())
        QSKIP("needs oggdec (Debian vorbis-tools)");

    Folder folder;
    folder.write("speech.lsa", LsaFixture::archive(speechEntries, speech->ogg));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("speech.lsa");
    QVERIFY(dictionary);

    sptr<Dictionary::DataRequest> const request = dictionary->getResource(name.toStdString());
    QVERIFY(request->isFinished());
    QByteArray const wav = dataOf(*request);
    if (word < 0) {
        // Null, not merely empty: the request had no data at all.
        QVERIFY(wav.isNull());
        return;
    }
    Entry const& spoken = speech->entries[word];
    // The header states the length from the entry and not that of the whole stream.
    QCOMPARE(wav.left(44), wavHeader(1, speech->rate, spoken.samplesLength));
    QByteArray const pcm = wav.mid(44);
    // Offsets and lengths count samples of two bytes each, so both are doubled to cut the expected
    // bytes out of the decoded stream. They are widened first, to keep the product from wrapping
    // at 32 bits.
    QByteArray const expected =
        decoded.mid(2 * qsizetype(spoken.samplesOffset), 2 * qsizetype(spoken.samplesLength));
    QCOMPARE(pcm.size(), expected.size());
    QVERIFY2(pcm == expected, "the served PCM differs from oggdec's");
    // And the sound is the word espeak-ng spoke, not just silence.
    QVERIFY(peakOf(pcm) > 4000);
}

// A row states its length either as samples past the end of the stream or, with a length other
// than 0, directly. The last column is how much silence must follow the real sound.
void TestLsa::padsLengthsBeyondStreamWithinBounds_data() {
    QTest::addColumn<int>("offsetShift"); // from the last word's start
    QTest::addColumn<qint64>("beyond");   // stated samples past the end of the stream
    QTest::addColumn<qint64>("length");   // when not 0, the stated length itself
    QTest::addColumn<qint64>("silence");  // samples of silence served; -1: no data

    qint64 const padding = Lsa::maxPaddingSamples;
    // The longest sound whose WAV fits the size bound of a resource: the bound less the 44 bytes
    // of header, at two bytes a sample.
    qint64 const longest = (qint64(Dictionary::maxResourceSize) - 44) / 2;
    QTest::newRow("the rest exactly") << 0 << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("from the last sample") << 1 << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("one sample past the end") << 0 << qint64(1) << qint64(0) << qint64(1);
    QTest::newRow("a second past the end") << 0 << qint64(22050) << qint64(0) << qint64(22050);
    QTest::newRow("all the padding") << 0 << padding << qint64(0) << padding;
    // One sample beyond the permitted padding is not refused. The sound is cut, so the silence
    // stays the same as in the row above.
    QTest::newRow("past the padding") << 0 << padding + 1 << qint64(0) << padding;
    // The stated length just passes the size bound, but what is served is the real sound and the
    // permitted padding, far from the stated length. One sample more is refused outright.
    QTest::newRow("the longest served") << 0 << qint64(0) << longest << padding;
    QTest::newRow("past the longest served") << 0 << qint64(0) << longest + 1 << qint64(-1);
    // 36 + 2 * 0x7FFFFFEE is 0x100000000, so a 32-bit size in the header would wrap to 0. The
    // request must be refused before such a sum matters.
    QTest::newRow("past any WAV") << 0 << qint64(0) << qint64(0x7FFFFFEE) << qint64(-1);
    QTest::newRow("all ones") << 0 << qint64(0) << qint64(0xFFFFFFFF) << qint64(-1);
}

// A stream that ends before the stated length leaves the rest silent, up to
// a few seconds of it, and no stated length asks for more than the size
// bound of a resource.
void TestLsa::padsLengthsBeyondStreamWithinBounds() {
    QFETCH(int, offsetShift);
    QFETCH(qint64, beyond);
    QFETCH(qint64, length);
    QFETCH(qint64, silence);
    if (!speech)
        QSKIP("needs espeak-ng and oggenc (Debian espeak-ng, vorbis-tools)");
    if (decoded.isEmpty())
        QSKIP("needs oggdec (Debian vorbis-tools)");

    Entry last = speech->entries.last();
    uint32_t const end = last.samplesOffset + last.samplesLength;
    // Moves the start to the last sample, which leaves a rest of 1: the smallest piece that still
    // holds real sound.
    if (offsetShift)
        last.samplesOffset = end - 1;
    uint32_t const rest = end - last.samplesOffset;
    // A length other than 0 replaces the computed one. Otherwise the entry reaches from its start
    // to the end of the stream and `beyond` samples further.
    last.samplesLength = length ? uint32_t(length) : uint32_t(rest + beyond);
    QList<Entry> entries = speech->entries;
    entries.last() = last;

    Folder folder;
    folder.write("speech.lsa", LsaFixture::archive(entries, speech->ogg));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("speech.lsa");
    QVERIFY(dictionary);
    // The decoder runs during the request, so the capture begins after loading and sees just the
    // decoder's warnings.
    OutputCapture errors(stderr);
    QByteArray const wav = resourceOf(dictionary, last.name.toStdString());
    QCOMPARE(wav.isNull(), silence < 0);
    if (silence < 0)
        return;
    // The header must state what is really served, the rest and its silence, and not the length
    // from the entry.
    uint32_t const samples = uint32_t(rest + silence);
    QCOMPARE(wav.size(), 44 + 2 * qsizetype(samples));
    QCOMPARE(wav.left(44), wavHeader(1, speech->rate, samples));
    QByteArray const pcm = wav.mid(44);
    QVERIFY2(pcm.left(2 * rest) == decoded.mid(2 * qsizetype(last.samplesOffset), 2 * rest),
             "the served PCM differs from oggdec's");
    QByteArray const tail = pcm.mid(2 * rest);
    // As many zero bytes as bytes means that the tail is silent throughout. With no padding both
    // are 0.
    QCOMPARE(tail.count('\0'), tail.size());
    if (silence)
        QVERIFY2(errors.text().startsWith("Warning: failed to read Vorbis data (code = "),
                 errors.text().constData());
}

// A stream whose last page claims a huge length (and junk after it, so that
// its bytes could carry it) passes the stream's own bound: a stated length
// past the size bound of a resource is still refused before decoding.
void TestLsa::boundsLengthsOfStreamsClaimingMore_data() {
    // The same size bound as above, on a stream that claims to be long enough for each of these
    // lengths.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("served");

    qint64 const longest = (qint64(Dictionary::maxResourceSize) - 44) / 2;
    QTest::newRow("a second") << qint64(22050) << true;
    QTest::newRow("past the longest served") << longest + 1 << false;
    QTest::newRow("twice that") << 2 * longest << false;
}

void TestLsa::boundsLengthsOfStreamsClaimingMore() {
    QFETCH(qint64, length);
    QFETCH(bool, served);
    if (!speech)
        QSKIP("needs espeak-ng and oggenc (Debian espeak-ng, vorbis-tools)");

    // The last page claims 2^40 samples, more than any 32-bit length can state, so a check against
    // the stream's own length cannot refuse anything here.
    QByteArray const claiming =
        LsaFixture::withLastGranule(speech->ogg, qint64(1) << 40) + QByteArray(400 * 1024, '\0');
    Folder folder;
    folder.write("speech.lsa", LsaFixture::archive({{"all", 0, uint32_t(length)}}, claiming));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("speech.lsa");
    QVERIFY(dictionary);
    OutputCapture errors(stderr);
    QByteArray const wav = resourceOf(dictionary, "all");
    QCOMPARE(!wav.isNull(), served);
    // Served in full length, 44 + 2 * 22050 = 44144 bytes.
    if (served)
        QCOMPARE(wav.size(), 44 + 2 * length);
}

void TestLsa::padsSoundCutShortWithSilence() {
    if (!speech)
        QSKIP("needs espeak-ng and oggenc (Debian espeak-ng, vorbis-tools)");
    if (decoded.isEmpty())
        QSKIP("needs oggdec (Debian vorbis-tools)");

    // One sound over the whole stream, whose last page but one is damaged:
    // the page fails its checksum, the decoder meets a hole there.
    QList<qsizetype> const pages = LsaFixture::pageOffsets(speech->ogg);
    // The damaged page is the last but one, so several pages are needed for the sound to have a
    // good beginning to compare.
    QVERIFY2(pages.size() >= 5, "the spoken stream has too few pages");
    QByteArray damaged = speech->ogg;
    qsizetype const at = pages[pages.size() - 2] + 100;
    // The exclusive or with a value other than 0 changes the byte for certain, whatever it was, so
    // the page's checksum no longer fits.
    damaged[at] = char(damaged[at] ^ 0x55);
    uint32_t const total = uint32_t(decoded.size() / 2);

    Folder folder;
    folder.write("speech.lsa", LsaFixture::archive({{"all", 0, total}}, damaged));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("speech.lsa");
    QVERIFY(dictionary);
    OutputCapture errors(stderr);
    QByteArray const wav = resourceOf(dictionary, "all");
    QByteArray const warnings = errors.text();

    // The length is the one promised by the entry, although decoding stopped early: what was not
    // decoded is filled up and not cut off.
    QCOMPARE(wav.size(), 44 + decoded.size());
    QCOMPARE(wav.left(44), wavHeader(1, speech->rate, total));
    QVERIFY2(warnings.startsWith("Warning: failed to read Vorbis data (code = "),
             warnings.constData());
    QByteArray const pcm = wav.mid(44);
    // Where exactly the hole falls depends on the encoder, so just the first eighth is compared
    // with oggdec and the last quarter is expected to be silent. Nothing is claimed about the part
    // between.
    qsizetype const good = pcm.size() / 8;
    QCOMPARE(pcm.left(good), decoded.left(good));
    QByteArray const tail = pcm.right(pcm.size() / 4);
    QCOMPARE(tail.count('\0'), tail.size());
}

void TestLsa::decoderAndEntryFailuresRaise() {
    Folder folder;
    QList<Entry> const entries = {{"hello", 0, 10}, {"world", 10, 10}};
    QString const path = folder.write("words.lsa", archiveOf(entries));
    sptr<Dictionary::Class> const dictionary = folder.loadOne("words.lsa");
    QVERIFY(dictionary);
    QVERIFY_THROWS_EXCEPTION(Lsa::exFailedToOpenVorbisData, dictionary->getResource("world"));

    // The archive changed under the loaded dictionary: its second entry
    // now has a bad marker.
    QByteArray bytes = archiveOf(entries);
    // Skips the nine-byte signature, the four-byte count and the first entry, so that the search
    // below cannot hit the first entry's marker.
    qsizetype const second = 13 + LsaFixture::entryBytes(entries[0], true).size();
    // Finds the line feed and the FF after it, then steps over the line feed's two bytes to the
    // marker itself.
    qsizetype const marker = bytes.indexOf(QByteArray("\x0A\0\xFF", 3), second) + 2;
    bytes[marker] = '\x01';
    LsaFixture::writeFile(path, bytes);
    // The entry is read again from the archive for each request, so a change on disk is noticed
    // although the dictionary was loaded before.
    QVERIFY_THROWS_EXCEPTION(Lsa::exInvalidData, dictionary->getResource("world"));

    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(File::exCantOpen, dictionary->getResource("world"));
    // An unknown name is settled by the index and gives no data, even though the archive is gone
    // and could not be opened.
    QVERIFY(resourceOf(dictionary, "nothing").isNull());

    // Replaced by a FIFO, which opening would block on for ever.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The kind of file is checked before it is opened for reading. Otherwise this line would hang,
    // as nothing writes to the FIFO.
    QVERIFY_THROWS_EXCEPTION(File::exNotRegularFile, dictionary->getResource("world"));
}

void TestLsa::specialFilesAreRefused() {
    // A FIFO would block the loader for ever, a folder is no archive.
    Folder folder;
    QString const fifo = folder.path("fifo.lsa");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString const subfolder = folder.path("folder.dat");
    // Has a fitting extension, so the name alone does not rule the folder out.
    QVERIFY(QDir().mkpath(subfolder));

    OutputCapture errors(stderr);
    QVERIFY(folder.load({"fifo.lsa", "folder.dat"}).empty());
    QByteArray const text = errors.text();
    // Looks for each message by itself, so their order does not matter. The path appears twice:
    // once from the loader and once in the text of the exception.
    for (QString const& name : {fifo, subfolder})
        QVERIFY2(text.contains("Lingo's LSA reading failed: " + QFile::encodeName(name) +
                               ", error: Not a regular file: " + QFile::encodeName(name) + "\n"),
                 text.constData());
}

// Runs the tests with a core application object but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestLsa)
#include "tst_lsa.moc"
