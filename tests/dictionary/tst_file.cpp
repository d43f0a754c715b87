// Binary files: the write buffer, line reading, positions, failures that a
// full disk causes, and the scoped lock.

#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "support/outputcapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// /dev/full accepts an open for writing and fails every write with ENOSPC,
// which is how a full disk looks to the program.
char const fullDevice[] = "/dev/full";

// Reads through QFile, so the check does not depend on the class under test. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string fileContents(QString const& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// By default a failed check in here returns from this helper only: the failure is recorded, but
// the calling test goes on. The QFile is closed on return, so the bytes are in the file before the
// test opens it.
void writeFile(QString const& path, std::string const& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
             static_cast<qint64>(bytes.size()));
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data. Such a
// slot fills a table first, and its namesake then runs once for each row. Tests share nothing but
// the folder member, which is new for each run, so the same short file names can be used again.
class TestFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void bufferedWritesReachTheFileInOrder_data();
    void bufferedWritesReachTheFileInOrder();
    void writesBypassTheBufferAboveItsSize_data();
    void writesBypassTheBufferAboveItsSize();
    void tellCountsPendingBytes();
    void zeroByteWriteChangesNothing();
    void writeThenReadOnOneObject();

    void readNeedsTheWholeRecord();
    void readRecordsCountsWholeRecords();
    void getsStripsLineEnds_data();
    void getsStripsLineEnds();
    void getsReturnsLongLinesInPieces();
    void getsAtEndOfFile();
    void eofOnlyAfterReadingPastTheEnd();
    void seeksFromStartCurrentAndEnd();

    void openingMissingFileNamesFileAndReason();
    void closeReportsFailedLastWrite();
    void closeReportsFailedStreamClose();
    void destructorSwallowsFailedFlush();
    void releaseHandsTheStreamOver();
    void existsForFilesAndFolders();
    void onlyRegularFilesHaveASize_data();
    void onlyRegularFilesHaveASize();
    void invalidatedFileIsRemovedOnce();

    void lockExcludesOtherThreads();

private:
    // Set by init(). Names built from an earlier folder are of no use once it is replaced.
    std::unique_ptr<QTemporaryDir> dir;
    // Only joins the name to the folder; nothing is created, so it also serves for files that must
    // be missing.
    std::string path(char const* name) const { return dir->filePath(name).toStdString(); }
};

// Qt Test calls this before each test function and each data row. The assignment destroys the
// previous QTemporaryDir, which removes its folder and what the last run left there.
void TestFile::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// The sizes are chosen around a buffer of 65536 bytes, so that records end before, at and beyond
// its end.
void TestFile::bufferedWritesReachTheFileInOrder_data() {
    QTest::addColumn<std::vector<size_t>>("sizes");
    QTest::newRow("one small record") << std::vector<size_t>{7};
    QTest::newRow("two of 40000 cross the buffer's end") << std::vector<size_t>{40000, 40000};
    // 65535 + 1 fills the buffer exactly; the 3 bytes then have to start an empty one.
    QTest::newRow("exactly filling the buffer") << std::vector<size_t>{65535, 1, 3};
    // The 70000 bytes do not fit in the buffer, so the 100 pending ones must go out before them or
    // the order is lost.
    QTest::newRow("large between small") << std::vector<size_t>{100, 70000, 100};
    // Parentheses, not braces: 5000 records of 33 bytes, 165000 in all. 65536 is no multiple of 33
    // (1985 * 33 = 65505), so a record straddles the buffer's end.
    QTest::newRow("many small records") << std::vector<size_t>(5000, 33);
}

void TestFile::bufferedWritesReachTheFileInOrder() {
    QFETCH(std::vector<size_t>, sizes);
    std::string expected;
    {
        File::Class file(path("out"), "wb");
        for (size_t size : sizes) {
            std::string record(size, '\0');
            // The byte at offset p of the whole file is p * 7 % 251. `expected` grows only after
            // the write, so its size is this record's offset. The pattern repeats every 251 bytes,
            // which does not divide 65536, so blocks of a buffer's size that changed places would
            // not compare equal.
            for (size_t i = 0; i < size; ++i)
                record[i] = static_cast<char>((expected.size() + i) * 7 % 251);
            file.write(record.data(), record.size());
            expected += record;
        }
        QCOMPARE(file.tell(), static_cast<long>(expected.size()));
        // Closed explicitly because a failed last flush throws here, while the destructor would
        // hide it.
        file.close();
    }
    QCOMPARE(fileContents(dir->filePath("out")), expected);
}

// `lastWriteFails` speaks of the last size in a row only; the writes before it must succeed.
void TestFile::writesBypassTheBufferAboveItsSize_data() {
    QTest::addColumn<std::vector<size_t>>("sizes");
    QTest::addColumn<bool>("lastWriteFails");
    QTest::newRow("65535 bytes stay in the buffer") << std::vector<size_t>{65535} << false;
    QTest::newRow("65536 bytes go straight to the stream") << std::vector<size_t>{65536} << true;
    QTest::newRow("40000 bytes stay pending") << std::vector<size_t>{40000} << false;
    // 40000 + 25536 = 65536: a buffer that has just become full is not kept until the next write.
    QTest::newRow("filling the buffer flushes it at once")
        << std::vector<size_t>{40000, 25536} << true;
    QTest::newRow("crossing the buffer's end flushes it")
        << std::vector<size_t>{40000, 40000} << true;
}

// On a device that fails every write, a write fails exactly when it reaches
// the stream, which shows what the buffer keeps and what it hands on.
void TestFile::writesBypassTheBufferAboveItsSize() {
    QFETCH(std::vector<size_t>, sizes);
    QFETCH(bool, lastWriteFails);
    if (!File::exists(fullDevice))
        QSKIP("/dev/full is not available");

    // In the rows that leave bytes pending, the destructor's flush fails when the test ends; the
    // test relies on that failure not escaping.
    File::Class file(fullDevice, "wb");
    // Must be at least as long as the largest size in the table, 65536, since each write takes its
    // bytes from the start of this block.
    std::vector<char> bytes(70000, 'x');
    // Stops before the last size, which is written below. An exception from one of these earlier
    // writes fails the test.
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
        file.write(bytes.data(), sizes[i]);
    if (lastWriteFails)
        QVERIFY_THROWS_EXCEPTION(File::exWriteError, file.write(bytes.data(), sizes.back()));
    else
        file.write(bytes.data(), sizes.back());
}

// At 40000 the bytes are still in the buffer; at 80000 the buffer's end has been crossed and some
// have reached the stream. The position must count both parts, without a gap or a byte counted
// twice.
void TestFile::tellCountsPendingBytes() {
    File::Class file(path("out"), "wb");
    std::vector<char> bytes(40000, 'y');
    file.write(bytes.data(), bytes.size());
    QCOMPARE(file.tell(), 40000L);
    file.write(bytes.data(), bytes.size());
    QCOMPARE(file.tell(), 80000L);
    file.close();
    QCOMPARE(fileContents(dir->filePath("out")).size(), size_t(80000));
}

void TestFile::zeroByteWriteChangesNothing() {
    if (!File::exists(fullDevice))
        QSKIP("/dev/full is not available");
    File::Class file(fullDevice, "wb");
    file.write("", 0);
    QCOMPARE(file.tell(), 0L);
    file.close(); // nothing pending, nothing fails
}

// The mode "w+b" empties the file and allows both directions. The C library requires a seek or
// flush between writing and reading on one stream, and the pending bytes must be out before they
// can be read back.
void TestFile::writeThenReadOnOneObject() {
    File::Class file(path("rw"), "w+b");
    file.write("hello world", 11);
    // Offset 6 is just past "hello ", so the next five bytes are "world".
    file.seek(6);
    char buf[5];
    file.read(buf, sizeof(buf));
    QCOMPARE(std::string(buf, sizeof(buf)), std::string("world"));
    file.seekEnd();
    QCOMPARE(file.tell(), 11L);
}

void TestFile::readNeedsTheWholeRecord() {
    writeFile(dir->filePath("in"), "abcdefg");
    File::Class file(path("in"), "rb");
    char buf[4];
    file.read(buf, 4);
    QCOMPARE(std::string(buf, 4), std::string("abcd"));
    // Only "efg" is left, three bytes of the four asked for: a short record is an error, not a
    // partial success.
    QVERIFY_THROWS_EXCEPTION(File::exReadError, file.read(buf, 4));
    file.read(buf, 0); // at the end, and still no failure
}

// Ten bytes hold two records of four. The two bytes left over are not counted, and the next call
// finds no whole record and returns 0 instead of throwing as read() does.
void TestFile::readRecordsCountsWholeRecords() {
    writeFile(dir->filePath("in"), "0123456789");
    File::Class file(path("in"), "rb");
    char buf[12];
    QCOMPARE(file.readRecords(buf, 4, 3), size_t(2));
    QCOMPARE(file.readRecords(buf, 4, 3), size_t(0));
}

// Only the first line is compared. The "next" after it shows that reading stops at the line end,
// and that an empty result there is an empty line, not the end of the file.
void TestFile::getsStripsLineEnds_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("stripNl");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("CR LF stripped") << QByteArray("word\r\nnext") << true << QByteArray("word");
    QTest::newRow("CR LF kept") << QByteArray("word\r\nnext") << false << QByteArray("word\r\n");
    QTest::newRow("only CR LF") << QByteArray("\r\nnext") << true << QByteArray("");
    QTest::newRow("several CRs before LF") << QByteArray("a\r\r\r\n") << true << QByteArray("a");
    QTest::newRow("last line without newline") << QByteArray("tail") << true << QByteArray("tail");
}

void TestFile::getsStripsLineEnds() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, stripNl);
    QFETCH(QByteArray, line);
    writeFile(dir->filePath("in"), contents.toStdString());
    File::Class file(path("in"), "rb");
    QCOMPARE(QByteArray::fromStdString(file.gets(stripNl)), line);
}

// One call returns at most 1023 characters, so a caller cannot take each result for a whole line.
// Here 3000 = 1023 + 1023 + 954, and only the third piece carries the newline, which is kept to
// show where the line ends.
void TestFile::getsReturnsLongLinesInPieces() {
    writeFile(dir->filePath("in"), std::string(3000, 'q') + "\nend\n");
    File::Class file(path("in"), "rb");
    QCOMPARE(file.gets(true).size(), size_t(1023));
    QCOMPARE(file.gets(true).size(), size_t(1023));
    QCOMPARE(file.gets(false), std::string(954, 'q') + "\n");
    QCOMPARE(file.gets(true), std::string("end"));
}

// The two forms differ at the end of the file: the one with a caller's buffer returns null, the
// one returning a string throws, since an empty string already means an empty line.
void TestFile::getsAtEndOfFile() {
    writeFile(dir->filePath("in"), "only\n");
    File::Class file(path("in"), "rb");
    char buf[16];
    QVERIFY(file.gets(buf, sizeof(buf), true) == buf);
    QCOMPARE(std::string(buf), std::string("only"));
    QVERIFY(file.gets(buf, sizeof(buf), true) == nullptr);
    QVERIFY_THROWS_EXCEPTION(File::exReadError, file.gets(true));
}

// Reading exactly the three bytes does not set the end mark; only the attempt at a fourth does.
// That attempt uses readRecords(), because read() would throw. A loop that tests eof() before
// reading therefore runs once more after the last byte.
void TestFile::eofOnlyAfterReadingPastTheEnd() {
    writeFile(dir->filePath("in"), "xyz");
    File::Class file(path("in"), "rb");
    char buf[3];
    file.read(buf, 3);
    QVERIFY(!file.eof());
    QCOMPARE(file.readRecords(buf, 1, 1), size_t(0));
    QVERIFY(file.eof());
}

// Each one-byte read moves on by one: after '3' the position is 4, two further is 6, and one
// before the end of ten bytes is 9.
void TestFile::seeksFromStartCurrentAndEnd() {
    writeFile(dir->filePath("in"), "0123456789");
    File::Class file(path("in"), "rb");
    char c;
    file.seek(3);
    file.read(&c, 1);
    QCOMPARE(c, '3');
    file.seekCur(2);
    file.read(&c, 1);
    QCOMPARE(c, '6');
    file.seekEnd(-1);
    file.read(&c, 1);
    QCOMPARE(c, '9');
    file.rewind();
    QCOMPARE(file.tell(), 0L);
    QVERIFY_THROWS_EXCEPTION(File::exSeekError, file.seek(-5));
}

// The message must carry both the file's name and the system's reason. An exception of another
// type is not caught here and fails the test.
void TestFile::openingMissingFileNamesFileAndReason() {
    std::string const name = path("missing.idx");
    try {
        File::Class file(name, "rb");
        QFAIL("a missing file opened");
    } catch (File::exCantOpen const& e) {
        QCOMPARE(std::string(e.what()), "Can't open " + name + ": No such file or directory");
    }
}

void TestFile::closeReportsFailedLastWrite() {
    if (!File::exists(fullDevice))
        QSKIP("/dev/full is not available");
    File::Class file(fullDevice, "wb");
    // Six bytes stay in the class's own buffer, so this write succeeds although the device takes
    // nothing; the error can only appear in close().
    file.write("header", 6);
    QVERIFY_THROWS_EXCEPTION(File::exWriteError, file.close());
}

// The last bytes may sit in the stream's own buffer, which only fclose()
// writes: its failure is a failed write too.
void TestFile::closeReportsFailedStreamClose() {
    if (!File::exists(fullDevice))
        QSKIP("/dev/full is not available");
    File::Class file(fullDevice, "wb");
    file.write("header", 6);
    QVERIFY(file.file() != nullptr); // hands the bytes to the stream's buffer
    QVERIFY_THROWS_EXCEPTION(File::exWriteError, file.close());
}

// An exception leaving a destructor would normally end the whole program, not just this test. A
// caller that must know whether its data was written has to call close() first.
void TestFile::destructorSwallowsFailedFlush() {
    if (!File::exists(fullDevice))
        QSKIP("/dev/full is not available");
    auto file = std::make_unique<File::Class>(fullDevice, "wb");
    file->write("pending", 7);
    file.reset(); // must not throw
}

// release() must pass the pending "abc" to the stream, or "def" would come first. After it the
// object's destructor leaves the stream open, and the caller has to close it.
void TestFile::releaseHandsTheStreamOver() {
    FILE* stream;
    {
        File::Class file(path("out"), "wb");
        file.write("abc", 3);
        stream = file.release();
    }
    QVERIFY(stream != nullptr);
    QVERIFY(fputs("def", stream) >= 0);
    QCOMPARE(fclose(stream), 0);
    QCOMPARE(fileContents(dir->filePath("out")), std::string("abcdef"));
}

// A folder counts as existing too, so a true answer does not mean that the name can be read as a
// file.
void TestFile::existsForFilesAndFolders() {
    writeFile(dir->filePath("in"), "x");
    QVERIFY(File::exists(path("in")));
    QVERIFY(File::exists(dir->path().toStdString()));
    QVERIFY(!File::exists(path("nothing")));
}

// `%path` stands for the name asked about, which is known only once the test has made its folder.
void TestFile::onlyRegularFilesHaveASize_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // empty: the size, 5
    QTest::newRow("regular file") << "file" << QString();
    QTest::newRow("link to a regular file") << "link" << QString();
    QTest::newRow("folder") << "folder"
                            << "Not a regular file: %path";
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file: %path";
    QTest::newRow("device") << "device"
                            << "Not a regular file: %path";
    QTest::newRow("missing") << "missing"
                             << "Can't open %path: No such file or directory";
}

// Asked before anything opens the file, so that a FIFO cannot block.
void TestFile::onlyRegularFilesHaveASize() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    std::string name = path("target");
    QFile file(QString::fromStdString(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // The size must be that of the file the link leads to, not of the link itself.
    if (kind == "link") {
        name = path("link");
        QVERIFY(QFile::link(file.fileName(), QString::fromStdString(name)));
    } else if (kind == "folder") {
        name = dir->path().toStdString();
    } else if (kind == "fifo") {
        name = path("fifo");
        QCOMPARE(mkfifo(name.c_str(), 0600), 0);
    } else if (kind == "device") {
        name = "/dev/null";
    } else if (kind == "missing") {
        name = path("missing");
    }

    QString thrown;
    // Stays 0 when the call throws, which the last comparison relies on.
    uint64_t size = 0;
    try {
        size = File::regularFileSize(name);
    } catch (File::Ex const& e) {
        thrown = e.what();
    }
    // replace() changes `error` itself, but an empty text stays empty, so the next line can still
    // tell success from failure by it.
    QCOMPARE(thrown, error.replace("%path", QString::fromStdString(name)));
    QCOMPARE(size, error.isEmpty() ? uint64_t(5) : uint64_t(0));
}

void TestFile::invalidatedFileIsRemovedOnce() {
    std::string const name = path("index");
    { File::Class(name, "wb").write("x", 1); }

    // Without a handler, one line on standard error.
    {
        File::Class file(name, "rb");
        TestSupport::OutputCapture errors(stderr);
        file.invalidate("a node is damaged");
        file.invalidate("another node is damaged");
        // Two calls, one line: the first reason is the one reported, and the second call adds
        // nothing.
        QCOMPARE(errors.text(), "The index file " + QByteArray::fromStdString(name) +
                                    " is damaged (a node is damaged); it is removed, to be built "
                                    "again.\n");
        // The name is gone while the file is still open; on POSIX systems the contents last until
        // the last descriptor is closed.
        QVERIFY(!File::exists(name));
        char byte = 0;
        file.read(&byte, 1); // what is open stays readable
        QCOMPARE(byte, 'x');
    }

    // With one, the handler reports, once.
    { File::Class(name, "wb").write("x", 1); }
    // The file was made anew under the same name, and this is a new object, so its first
    // invalidate() reports again.
    File::Class file(name, "rb");
    QStringList reports;
    file.onInvalidated([&](std::string const& what) { reports << QString::fromStdString(what); });
    TestSupport::OutputCapture errors(stderr);
    file.invalidate("first");
    file.invalidate("second");
    QCOMPARE(errors.text(), QByteArray());
    QCOMPARE(reports, QStringList{"first"});
    QVERIFY(!File::exists(name));
}

// Reading and storing the counter are separate steps, so without the lock two threads could store
// the same value and the sum would fall short of 4 * 20000 = 80000.
void TestFile::lockExcludesOtherThreads() {
    Mutex mutex;
    long counter = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&] {
            for (int i = 0; i < 20000; ++i) {
                // Held to the end of this round only, so the threads can take turns.
                Mutex::Lock lock(mutex);
                long const seen = counter;
                counter = seen + 1;
            }
        }));
        threads.back()->start();
    }
    // The threads use local variables by reference, so they must have ended before the counter is
    // read and before this function returns.
    for (auto& thread : threads)
        thread->wait();
    QCOMPARE(counter, 80000L);
}

QTEST_GUILESS_MAIN(TestFile)
#include "tst_file.moc"
