// Data files read by byte ranges: plain files, dictzip files built here
// (raw deflate with a full flush after each chunk and a hand-written
// random-access field), files made by Debian's dictzip tool, and broken or
// hostile headers and chunks.

#include "dictionary/dictzip.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/outputcapture.h"

namespace {

// Appends the low 16 bits, least significant byte first, the byte order gzip uses for its header
// fields. 1000 (0x03E8) becomes E8 03; higher bits are dropped without notice.
void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Writes the low half before the high half, so the four bytes also come out least significant
// first.
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Each chunk compressed on its own: a run of raw deflate blocks ending in a
// full flush, so that it refers to nothing before it. The stream's closing
// block comes after the last chunk, outside every chunk, as dictzip writes it.
std::vector<std::string> deflateChunks(std::string const& text, size_t chunkLength,
                                       std::string& closing) {
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header or checksum, which is what a
    // gzip member carries between its own header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::vector<std::string> chunks;
    // run calls deflate once per chunk and does not loop for more output, so the buffer has to
    // hold a whole compressed chunk even when the data does not shrink. For 1000-byte chunks it is
    // 3024 bytes.
    std::vector<unsigned char> out(2 * chunkLength + 1024);
    // Feeds one piece of input through the shared stream and returns just the bytes this call
    // produced. The stream's state carries over from call to call, so the pieces joined in order
    // form one valid deflate stream.
    auto run = [&](char const* in, size_t size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        return std::string(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
    };
    // The last chunk takes whatever is left: 10500 bytes in chunks of 1000 give ten full chunks
    // and one of 500. Empty text gives no chunks.
    for (size_t at = 0; at < text.size(); at += chunkLength)
        chunks.push_back(
            run(text.data() + at, std::min(chunkLength, text.size() - at), Z_FULL_FLUSH));
    // Finishing with no input emits just the end of the stream. It goes back through the reference
    // so that the chunk size table does not count it.
    closing = run(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return chunks;
}

// What a test may change in the file it builds.
struct Layout {
    // The size the text is really split by. Tests that use the default layout compute offsets as
    // chunk * 1000, so changing this value breaks their arithmetic.
    unsigned chunkLength = 1000;
    // Changes just the number written in the header, while the text is still split by chunkLength.
    // That is how a test builds a header that lies about its chunks.
    int chunkLengthField = -1; // -1: the real chunk length
    int chunkCount = -1;       // -1: the real count
    unsigned version = 1;
    // Identifier of the gzip extra subfield. With R and A the reader finds the chunk table; with
    // another pair the file opens as plain gzip.
    char subfield[2] = {'R', 'A'};
    // As many zero bytes are also written after the table, so the extra field keeps the length it
    // states but is no longer filled exactly by the subfield.
    unsigned extraPadding = 0; // bytes added to XLEN beyond the subfield
    std::string name;
    std::string comment;
    bool headerCrc = false;
    // Runs after compression and before the size table is written, so the table lists the sizes of
    // the altered chunks.
    std::function<void(std::vector<std::string>&)> spoilChunks;
};

// Builds a complete gzip member in memory: fixed header, extra field with the chunk table,
// optional name, comment and header checksum, the chunks, the closing block and the trailer.
// Overrides in the layout affect the header, while the chunks are written in full whatever count
// the header states.
std::string makeDictzip(std::string const& text, Layout const& layout) {
    std::string closing;
    std::vector<std::string> chunks = deflateChunks(text, layout.chunkLength, closing);
    if (layout.spoilChunks)
        layout.spoilChunks(chunks);
    // Only a negative count means the real one; 0 is a valid override and produces a header with
    // an empty table.
    unsigned const count =
        layout.chunkCount < 0 ? static_cast<unsigned>(chunks.size()) : layout.chunkCount;

    // Flag bits of the gzip header: 0x04 announces the extra field, 0x08 a name, 0x10 a comment
    // and 0x02 a header checksum. The optional parts must follow in the fixed order extra field,
    // name, comment, checksum, which the code below keeps.
    int flags = 0x04;
    if (!layout.name.empty())
        flags |= 0x08;
    if (!layout.comment.empty())
        flags |= 0x10;
    if (layout.headerCrc)
        flags |= 0x02;

    std::string out = "\x1f\x8b\x08";
    out += static_cast<char>(flags);
    // The modification time is a constant, so the same text and layout give the same bytes on each
    // run.
    put32(out, 0x5F5E1000);
    out += '\x02';
    out += '\x03';
    // Length of the whole extra field: 4 bytes for the subfield's identifier and length, 6 for
    // version, chunk length and count, then 2 per chunk. Three chunks give 16, and the subfield's
    // own length below is 12. Since 12 bytes come before the extra field, the header then ends at
    // byte 28.
    put16(out, 10 + 2 * count + layout.extraPadding);
    out += layout.subfield[0];
    out += layout.subfield[1];
    put16(out, 6 + 2 * count);
    put16(out, layout.version);
    put16(out, layout.chunkLengthField < 0 ? layout.chunkLength : layout.chunkLengthField);
    put16(out, count);
    // Entries beyond the real chunks are listed with size 0, so a count that is too high leaves
    // the sum of the sizes unchanged. A compressed chunk has to stay below 65536 bytes to fit its
    // entry.
    for (unsigned i = 0; i < count; ++i)
        put16(out, i < chunks.size() ? static_cast<unsigned>(chunks[i].size()) : 0);
    out += std::string(layout.extraPadding, '\0');
    if (!layout.name.empty())
        out += layout.name + '\0';
    if (!layout.comment.empty())
        out += layout.comment + '\0';
    // The two checksum bytes are zero rather than computed; the row that sets headerCrc expects
    // the file to open all the same.
    if (layout.headerCrc)
        put16(out, 0);
    for (std::string const& chunk : chunks)
        out += chunk;
    out += closing;
    // The trailer's checksum and length describe the original text, even when spoilChunks has
    // altered the compressed data.
    put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<Bytef const*>(text.data()), uInt(text.size()))));
    put32(out, static_cast<uint32_t>(text.size()));
    return out;
}

// Text that compresses, with zero bytes in it.
std::string sampleText(size_t size, quint32 seed = 1) {
    static char const* const words[] = {"apple ", "pear ", "quince\n",
                                        "plum\t", "fig",   "\xd0\xb4\xd0\xbe\xd0\xbc "};
    // A fixed seed makes the text repeatable. With equal seeds a shorter text is a prefix of a
    // longer one, because the same words are drawn in the same order.
    QRandomGenerator random(seed);
    std::string text;
    while (text.size() < size) {
        // Draws 0 to 6: the first six values index the words and 6 stands for a single zero byte,
        // so code that treats the text as a C string would stop early.
        auto const pick = random.bounded(7);
        text += pick == 6 ? std::string(1, '\0') : std::string(words[pick]);
    }
    // The loop can overshoot by up to 6 bytes, the longest words having 7. Cutting to the exact
    // size may split a two-byte UTF-8 character, which does not matter to readers that work on
    // bytes.
    text.resize(size);
    return text;
}

// Lets unique_ptr close a record when a test leaves early through a failed QVERIFY. unique_ptr
// does not call it for a null pointer.
struct Closer {
    void operator()(dict_data* data) const { dict_data_close(data); }
};
using Record = std::unique_ptr<dict_data, Closer>;

// The bytes of a read, or a null optional-like empty pointer.
struct Read {
    // Separates a failed read from a successful read of zero bytes, which both leave bytes empty.
    bool ok = false;
    std::string bytes;
    bool zeroTerminated = false;
};

Read readRange(dict_data* data, unsigned long start, unsigned long size) {
    Read result;
    // The returned buffer belongs to the caller and comes from malloc, hence the free below. A
    // null pointer means that the read failed.
    char* buffer = dict_data_read_(data, start, size, nullptr, nullptr);
    if (!buffer)
        return result;
    result.ok = true;
    // Copied by length, because the sample text has zero bytes in it.
    result.bytes.assign(buffer, size);
    // Looks one byte past the requested range: the reader has to allocate size + 1 bytes and put a
    // zero in the last one.
    result.zeroTerminated = buffer[size] == 0;
    free(buffer);
    return result;
}

// Everything written to the error output while it lives.
struct ErrorOutput {
    // Capturing starts with construction, so a test has to create this object before the call
    // whose messages it wants to see.
    TestSupport::OutputCapture capture{stderr};
    QString text() { return QString::fromUtf8(capture.text()); }
};

// The chunk indices the shared cache holds for the record, ascending.
std::vector<int> cachedChunks(dict_data const* data) {
    // Asks the cache for each chunk index of the record instead of listing the cache, which other
    // records share.
    std::vector<int> chunks;
    for (int chunk = 0; chunk < data->chunkCount; ++chunk)
        if (data->chunkCache.find(static_cast<uint64_t>(chunk)))
            chunks.push_back(chunk);
    return chunks;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row, with init called before each run.
class TestDictzip : public QObject {
    Q_OBJECT

private slots:
    void init();

    void plainFileReadsExactSlices_data();
    void plainFileReadsExactSlices();
    void plainFileComputesCrcOnRequest();
    void plainFileCutShortAfterOpeningFailsCleanly();
    void dictzipReadsWhatThePlainFileHolds_data();
    void dictzipReadsWhatThePlainFileHolds();
    void readsByDictzipToolMatchThePlainFile_data();
    void readsByDictzipToolMatchThePlainFile();

    void headersOpenOrFailWithTheirMessage_data();
    void headersOpenOrFailWithTheirMessage();
    void gzipWithoutChunkTableRefusesReads();
    void hostileRangesFailCleanly_data();
    void hostileRangesFailCleanly();
    void chunksOutsideTheFileFailCleanly();
    void specialFilesAreRefused();
    void brokenChunkLeavesLaterReadsIntact_data();
    void brokenChunkLeavesLaterReadsIntact();

    void zeroByteReadDecodesNothing();
    void readEndingAtChunkBoundaryStopsThere();
    void cacheKeepsRecentChunks();
    void readEarlyInAChunkInflatesOnlyThatFar();
    void closingUnreadRecordLeavesInflateAlone();

private:
    std::string writeFile(char const* name, std::string const& bytes);
    // Replaced by init before each run, which removes the previous directory with its files. Tests
    // can therefore reuse names such as d.dz without meeting old contents.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestDictzip::init() {
    // A failure in init makes Qt Test skip the test function, so writeFile can rely on a valid
    // directory.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

std::string TestDictzip::writeFile(char const* name, std::string const& bytes) {
    QString const path = dir->filePath(name);
    QFile file(path);
    // A short write counts as failure too. qFatal ends the whole run, since a test on an
    // incomplete file would report misleading results.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        qFatal("cannot write %s", qPrintable(path));
    // The QFile is destroyed on return, which flushes and closes it, so the caller opens a file
    // that is completely written.
    return path.toStdString();
}

void TestDictzip::plainFileReadsExactSlices_data() {
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<bool>("ok");
    QTest::newRow("whole file") << 0ULL << 5000ULL << true;
    QTest::newRow("middle, with zero bytes") << 1234ULL << 777ULL << true;
    QTest::newRow("last byte") << 4999ULL << 1ULL << true;
    // Start equal to the length is allowed as long as nothing is read.
    QTest::newRow("empty at the end") << 5000ULL << 0ULL << true;
    // 4999 + 2 is 5001, one more than the file holds; the whole read has to fail instead of
    // returning the one byte that exists.
    QTest::newRow("one past the end") << 4999ULL << 2ULL << false;
    QTest::newRow("start past the end") << 6000ULL << 1ULL << false;
}

void TestDictzip::plainFileReadsExactSlices() {
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, size);
    QFETCH(bool, ok);
    std::string const text = sampleText(5000);
    Record data(dict_data_open(writeFile("plain.dict", text).c_str(), 0));
    QVERIFY(data);
    QCOMPARE(data->type, int(DICT_TEXT));
    Read const read = readRange(data.get(), start, size);
    QCOMPARE(read.ok, ok);
    if (ok) {
        QCOMPARE(read.bytes, text.substr(start, size));
        QVERIFY(read.zeroTerminated);
    }
}

// A plain file truncated while its dictionary is open (an update being
// unpacked) is read past its new end: the read fails with a diagnostic,
// where reading the pages of a mapping beyond a file's end raises SIGBUS.
void TestDictzip::plainFileCutShortAfterOpeningFailsCleanly() {
    std::string const text = sampleText(40000);
    std::string const path = writeFile("plain.dict", text);
    Record data(dict_data_open(path.c_str(), 0));
    QVERIFY(data);
    QVERIFY(QFile::resize(QString::fromStdString(path), 100));

    ErrorOutput errors;
    // The range 30000 to 30200 lies inside the length the file had at opening, so only the actual
    // read can notice that the bytes are gone.
    QVERIFY(!readRange(data.get(), 30000, 200).ok);
    QVERIFY(errors.text().contains("Cannot read"));
    // Bytes 10 to 59 are among the 100 that remain, so the failed read must not have made the
    // record unusable.
    Read const stillThere = readRange(data.get(), 10, 50);
    QVERIFY(stillThere.ok);
    QCOMPARE(stillThere.bytes, text.substr(10, 50));
}

void TestDictzip::plainFileComputesCrcOnRequest() {
    std::string const text = sampleText(25000);
    // The second argument 1 asks for the checksum; the other tests pass 0.
    Record data(dict_data_open(writeFile("plain.dict", text).c_str(), 1));
    QVERIFY(data);
    QCOMPARE(data->crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<Bytef const*>(text.data()),
                                                    uInt(text.size()))));
    QCOMPARE(data->length, uint32_t(25000));
}

void TestDictzip::dictzipReadsWhatThePlainFileHolds_data() {
    QTest::addColumn<unsigned>("chunkLength");
    QTest::addColumn<int>("textSize");
    QTest::newRow("small chunks") << 1000u << 10500;
    // 200000 bytes make three full chunks of 58315 and a last one of 25055.
    QTest::newRow("chunks of the dictzip tool") << 58315u << 200000;
    // 65535 is the largest chunk length the 16-bit header field can hold.
    QTest::newRow("chunks larger than the tool's") << 65535u << 200000;
    QTest::newRow("one short chunk") << 4096u << 100;
}

void TestDictzip::dictzipReadsWhatThePlainFileHolds() {
    QFETCH(unsigned, chunkLength);
    QFETCH(int, textSize);
    std::string const text = sampleText(size_t(textSize));
    Layout layout;
    layout.chunkLength = chunkLength;
    Record data(dict_data_open(writeFile("data.dict.dz", makeDictzip(text, layout)).c_str(), 0));
    QVERIFY(data);
    QCOMPARE(data->type, int(DICT_DZIP));

    QRandomGenerator random(42);
    for (int i = 0; i < 200; ++i) {
        unsigned long const start = random.bounded(textSize);
        // Half of the sizes on average come from a range reaching 3 * chunkLength, which can touch
        // up to four chunks, and the others stay below 64. The upper bound is exclusive, so the +
        // 1 lets a read end exactly at the end of the text without passing it.
        unsigned long const size = random.bounded(int(std::min<unsigned long>(
            textSize - start + 1, random.bounded(2) ? 3 * chunkLength : 64)));
        Read const read = readRange(data.get(), start, size);
        QVERIFY2(read.ok, qPrintable(QString("%1+%2").arg(start).arg(size)));
        QCOMPARE(read.bytes, text.substr(start, size));
        QVERIFY(read.zeroTerminated);
    }
    QCOMPARE(readRange(data.get(), 0, textSize).bytes, text);
    QVERIFY(readRange(data.get(), textSize - 1, 1).ok);
    QVERIFY(!readRange(data.get(), textSize - 1, 2).ok);
}

void TestDictzip::readsByDictzipToolMatchThePlainFile_data() {
    QTest::addColumn<bool>("compressible");
    QTest::newRow("text") << true;
    QTest::newRow("incompressible bytes") << false;
}

// Debian's dictzip tool is an independent writer of the format.
void TestDictzip::readsByDictzipToolMatchThePlainFile() {
    QFETCH(bool, compressible);
    // The test needs the external program and is skipped, not failed, where it is not on the path.
    QString const tool = QStandardPaths::findExecutable("dictzip");
    if (tool.isEmpty())
        QSKIP("the dictzip package is not installed");

    std::string text;
    if (compressible) {
        text = sampleText(400000, 7);
    } else {
        // Random bytes hardly compress, so this row covers chunks whose compressed size is about
        // as large as their content.
        QRandomGenerator random(9);
        for (int i = 0; i < 300000; ++i)
            text += char(random.bounded(256));
    }
    std::string const plain = writeFile("tool.dict", text);
    QProcess process;
    // The option -k keeps the input file; the compressed copy appears beside it with .dz appended.
    process.start(tool, {"-k", QString::fromStdString(plain)});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);

    Record data(dict_data_open((plain + ".dz").c_str(), 0));
    QVERIFY(data);
    QCOMPARE(data->type, int(DICT_DZIP));
    // Reads below 150000 bytes can only cross chunk boundaries if the tool made several chunks.
    QVERIFY(data->chunkCount > 3);

    QRandomGenerator random(compressible ? 3 : 4);
    for (int i = 0; i < 300; ++i) {
        unsigned long const start = random.bounded(int(text.size()));
        unsigned long const size =
            random.bounded(int(std::min<size_t>(text.size() - start, 150000)));
        Read const read = readRange(data.get(), start, size);
        QVERIFY2(read.ok, qPrintable(QString("%1+%2").arg(start).arg(size)));
        QVERIFY(read.bytes == text.substr(start, size));
    }
    QVERIFY(readRange(data.get(), 0, text.size()).bytes == text);
}

void TestDictzip::headersOpenOrFailWithTheirMessage_data() {
    QTest::addColumn<std::string>("file");
    QTest::addColumn<QString>("message"); // empty: opens

    std::string const text = sampleText(3000);
    // Starts from a fresh default layout for each row, so changes do not leak between rows. The
    // 3000 bytes of text make three chunks of 1000.
    auto build = [&](std::function<void(Layout&)> change) {
        Layout layout;
        change(layout);
        return makeDictzip(text, layout);
    };

    QTest::newRow("name, comment and header checksum") << build([](Layout& l) {
        l.name = "data.dict";
        l.comment = "a comment";
        l.headerCrc = true;
    }) << QString();
    // The longest name accepted: 10239 characters and the terminating zero make 10240 bytes. The
    // next row is one character longer and has to be refused.
    QTest::newRow("name of 10239 bytes")
        << build([](Layout& l) { l.name = std::string(10239, 'n'); }) << QString();
    QTest::newRow("name of 10240 bytes")
        << build([](Layout& l) { l.name = std::string(10240, 'n'); })
        << "Lexmora (dictzip): too long FNAME field in dzip file";
    QTest::newRow("comment of 10240 bytes")
        << build([](Layout& l) { l.comment = std::string(10240, 'c'); })
        << "Lexmora (dictzip): too long COMMENT field in dzip file";
    QTest::newRow("version 2") << build([](Layout& l) {
        l.version = 2;
    }) << "Lexmora (dictzip): Internal error\n     dzip header version 2 not supported\n";
    QTest::newRow("no chunks") << build([](Layout& l) { l.chunkCount = 0; })
                               << "not in text or dzip format\n";
    QTest::newRow("chunk length 0")
        << build([](Layout& l) { l.chunkLengthField = 0; }) << "not in text or dzip format\n";
    // The four extra bytes keep the gzip header consistent, but the chunk table then ends before
    // the extra field does.
    QTest::newRow("extra field longer than the table")
        << build([](Layout& l) { l.extraPadding = 4; }) << "Internal error\n     File position (";
    // The first 20 bytes end right after the chunk length field, so the chunk count and the sizes
    // are missing.
    QTest::newRow("header cut in the chunk table")
        << build([](Layout&) {}).substr(0, 20) << "Internal error\n     File position (";
    // With three chunks the name starts at byte 28, so 29 bytes keep the x and drop its
    // terminating zero.
    QTest::newRow("name without its end") << build([](Layout& l) { l.name = "x"; }).substr(0, 29)
                                          << "Internal error\n     File position (";
    QTest::newRow("empty file") << std::string() << "Cannot mmap data file";
    QTest::newRow("one byte") << std::string("\x1f") << QString();

    // Headers that lie about the chunks: refused at open, rather than giving
    // wrong text later.
    std::string const sound = build([](Layout&) {});
    // The last 8 bytes are the checksum and the uncompressed length, 4 bytes each. The rows below
    // alter the part before them or the length alone.
    std::string const trailer = sound.substr(sound.size() - 8);
    std::string const body = sound.substr(0, sound.size() - 8);
    // The inserted 100 zero bytes make the file longer than header, listed chunks, closing block
    // and trailer together.
    QTest::newRow("chunks end before the closing block and trailer")
        << body + std::string(100, '\0') + trailer
        << "Lexmora (dictzip): \"%path\" is damaged: its chunk sizes do not add up to its size\n";
    QTest::newRow("chunks run past the trailer")
        << body.substr(0, body.size() - 100) + trailer
        << "Lexmora (dictzip): \"%path\" is damaged: its chunk sizes do not add up to its size\n";
    // 3000 bytes in chunks of 1500 would need two chunks, while the table lists three.
    QTest::newRow("chunk length larger than the chunks")
        << build([](Layout& l) { l.chunkLengthField = 1500; })
        << "Lexmora (dictzip): \"%path\" is damaged: its chunk length does not fit its "
           "uncompressed length\n";
    // Three chunks of 700 hold at most 2100 bytes, fewer than the 3000 in the trailer.
    QTest::newRow("chunk length smaller than the chunks")
        << build([](Layout& l) { l.chunkLengthField = 700; })
        << "its chunk length does not fit its uncompressed length\n";
    // The fourth entry has size 0, so the sizes still add up; what gives it away is that 3000
    // bytes fill just three chunks of 1000.
    QTest::newRow("a chunk more than there are")
        << build([](Layout& l) { l.chunkCount = 4; })
        << "its chunk length does not fit its uncompressed length\n";
    // The bytes 10 27 00 00 read as 10000, more than three chunks of 1000 can hold. The explicit
    // length 4 is needed because the literal contains zero bytes.
    QTest::newRow("uncompressed length in the trailer wrong")
        << body + trailer.substr(0, 4) + std::string("\x10\x27\0\0", 4)
        << "its chunk length does not fit its uncompressed length\n";
}

void TestDictzip::headersOpenOrFailWithTheirMessage() {
    QFETCH(std::string, file);
    QFETCH(QString, message);
    std::string const path = writeFile("header.dz", file);
    // The rows are built before the temporary path is known, so they carry a placeholder that is
    // filled in here.
    message.replace("%path", QString::fromStdString(path));
    ErrorOutput errors;
    Record data(dict_data_open(path.c_str(), 0));
    QString const output = errors.text();
    if (message.isEmpty()) {
        QVERIFY2(data, qPrintable(output));
        // A file that opens must do so silently, not just successfully.
        QVERIFY(output.isEmpty());
    } else {
        QVERIFY(!data);
        // Some rows give only part of the message, for example where a file position follows, so
        // the common prefix is checked separately.
        QVERIFY2(output.contains(message), qPrintable(output));
        QVERIFY2(output.startsWith("Lexmora (dictzip): "), qPrintable(output));
    }
}

void TestDictzip::gzipWithoutChunkTableRefusesReads() {
    Layout layout;
    layout.subfield[0] = 'X';
    layout.subfield[1] = 'Y';
    // Opening succeeds although the file has no usable chunk table; the refusal comes only with
    // the first read.
    Record data(dict_data_open(writeFile("other.gz", makeDictzip("text", layout)).c_str(), 0));
    QVERIFY(data);
    QCOMPARE(data->type, int(DICT_GZIP));
    ErrorOutput errors;
    QVERIFY(!readRange(data.get(), 0, 1).ok);
    QCOMPARE(errors.text(),
             QString("Lexmora (dictzip): Cannot seek on pure gzip format files.\n"
                     "Use plain text (for performance) or dzip format (for space savings).\n"));
}

void TestDictzip::hostileRangesFailCleanly_data() {
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("size");
    for (bool compressed : {false, true}) {
        char const* const kind = compressed ? "dictzip" : "plain";
        // Adding one byte for the terminating zero to this size would wrap to 0.
        QTest::addRow("%s, size of the whole address space", kind)
            << compressed << 0ULL << qulonglong(ULONG_MAX);
        // On a 64-bit system start + size wraps to 89, which lies inside the 5000 bytes, so a
        // bounds check on the plain sum would let it through.
        QTest::addRow("%s, end wraps around", kind)
            << compressed << qulonglong(ULONG_MAX - 10) << 100ULL;
        // The low 32 bits of 1 << 40 are zero, so narrowing this size, or the start in the next
        // row, to 32 bits would turn it into a harmless-looking 0.
        QTest::addRow("%s, huge size", kind) << compressed << 10ULL << (1ULL << 40);
        QTest::addRow("%s, huge start", kind) << compressed << (1ULL << 40) << 1ULL;
    }
}

void TestDictzip::hostileRangesFailCleanly() {
    QFETCH(bool, compressed);
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, size);
    std::string const text = sampleText(5000);
    std::string const file = compressed ? makeDictzip(text, Layout()) : text;
    Record data(dict_data_open(writeFile("data", file).c_str(), 0));
    QVERIFY(data);
    QVERIFY(!readRange(data.get(), start, size).ok);
    // A refused range must leave the record usable for the next read.
    QCOMPARE(readRange(data.get(), 10, 20).bytes, text.substr(10, 20));
}

// Chunks listed past the end of a file cut short: the file is refused at
// open, before any read could reach outside it.
void TestDictzip::chunksOutsideTheFileFailCleanly() {
    Layout layout;
    layout.spoilChunks = [](std::vector<std::string>& chunks) {
        chunks.back() += std::string(40000, '\0'); // listed, but then cut off below
    };
    std::string file = makeDictzip(sampleText(5000), layout);
    // Removes the trailer, the closing block and most of the added zeros, while the table still
    // lists the last chunk at its full enlarged size.
    file.resize(file.size() - 30000);
    ErrorOutput errors;
    QVERIFY(!dict_data_open(writeFile("cut.dz", file).c_str(), 0));
    QVERIFY(errors.text().contains("its chunk sizes do not add up to its size"));
}

// A FIFO would block the open for ever, a device be read without end.
void TestDictzip::specialFilesAreRefused() {
    std::string const fifo = QFile::encodeName(dir->filePath("fifo")).toStdString();
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    // Covers a pipe, a character device and a directory; all three have to give the same message.
    for (std::string const& path : {fifo, std::string("/dev/zero"), std::string("/")}) {
        ErrorOutput errors;
        QVERIFY(!dict_data_open(path.c_str(), 0));
        QCOMPARE(errors.text(), QString::fromStdString("Lexmora (dictzip): \"" + path +
                                                       "\" is not a regular file\n"));
    }
}

void TestDictzip::brokenChunkLeavesLaterReadsIntact_data() {
    QTest::addColumn<int>("breakage");
    QTest::addColumn<QString>("diagnostic");
    // The bytes are all 0xff, and the three lowest bits of the first one select the reserved
    // deflate block type 3.
    QTest::newRow("invalid block type") << 0 << "Lexmora (dictzip): inflate: invalid block type\n";
    // No text is expected here, so this row checks just the results of the reads.
    QTest::newRow("chunk cut short in mid-block") << 1 << QString();
}

// Once one chunk fails to inflate, reads of the good chunks, before and
// after it in the file, still give the right bytes.
void TestDictzip::brokenChunkLeavesLaterReadsIntact() {
    QFETCH(int, breakage);
    QFETCH(QString, diagnostic);
    std::string const text = sampleText(5000);
    Layout layout;
    // The first kind of damage keeps the chunk's size and the second halves it. Since the table is
    // written afterwards, its sizes match either way and the file still opens.
    layout.spoilChunks = [breakage](std::vector<std::string>& chunks) {
        std::string& chunk = chunks[2];
        if (breakage == 0)
            chunk.assign(chunk.size(), '\xff');
        else
            chunk.resize(chunk.size() / 2);
    };
    Record data(dict_data_open(writeFile("broken.dz", makeDictzip(text, layout)).c_str(), 0));
    QVERIFY(data);

    ErrorOutput errors;
    // The bad chunk is read first, between good ones and again later, so an inflate state left
    // over from a failure would show in the reads that follow.
    for (unsigned long chunk : {2, 3, 2, 0, 4, 1, 2, 3}) {
        // Runs from offset 100 to the exact end of the chunk, for chunk 3 from 3100 to 4000, so
        // each read depends on a single chunk.
        Read const read = readRange(data.get(), chunk * 1000 + 100, 900);
        QCOMPARE(read.ok, chunk != 2);
        if (read.ok)
            QCOMPARE(read.bytes, text.substr(chunk * 1000 + 100, 900));
    }
    QString const output = errors.text();
    QVERIFY2(diagnostic.isEmpty() || output.startsWith(diagnostic), qPrintable(output));
    // A chunk that failed to inflate is not kept.
    if (breakage == 0)
        QCOMPARE(cachedChunks(data.get()), (std::vector<int>{0, 1, 3, 4}));
}

void TestDictzip::zeroByteReadDecodesNothing() {
    Record data(
        dict_data_open(writeFile("d.dz", makeDictzip(sampleText(5000), Layout())).c_str(), 0));
    QVERIFY(data);
    // Offset 2500 lies in the middle of chunk 2, so a reader that located and decoded its chunk
    // first would be noticed by the two checks below.
    Read const read = readRange(data.get(), 2500, 0);
    QVERIFY(read.ok);
    QVERIFY(read.zeroTerminated);
    QCOMPARE(cachedChunks(data.get()), std::vector<int>());
    QCOMPARE(data->chunksDecoded, uint64_t(0));
}

void TestDictzip::readEndingAtChunkBoundaryStopsThere() {
    std::string const text = sampleText(5000);
    Record data(dict_data_open(writeFile("d.dz", makeDictzip(text, Layout())).c_str(), 0));
    QVERIFY(data);
    // The read ends at 2000, where chunk 2 begins. Taking the end as inclusive would decode that
    // chunk as well.
    QCOMPARE(readRange(data.get(), 1500, 500).bytes, text.substr(1500, 500));
    QCOMPARE(cachedChunks(data.get()), (std::vector<int>{1}));
    // Ends with the last chunk at 5000; here the same mistake would reach for a chunk 5 that does
    // not exist.
    QCOMPARE(readRange(data.get(), 4000, 1000).bytes, text.substr(4000));
}

// Decoded chunks stay in the cache that all dictionaries share: a read over
// three chunks decodes each once, and reading them again decodes nothing.
// The number of chunks is bounded only by the cache's budget of memory.
void TestDictzip::cacheKeepsRecentChunks() {
    std::string const text = sampleText(8000);
    Record data(dict_data_open(writeFile("d.dz", makeDictzip(text, Layout())).c_str(), 0));
    QVERIFY(data);

    // Bytes 900 to 2899 touch chunks 0, 1 and 2.
    QCOMPARE(readRange(data.get(), 900, 2000).bytes, text.substr(900, 2000));
    QCOMPARE(cachedChunks(data.get()), (std::vector<int>{0, 1, 2}));
    QCOMPARE(data->chunksDecoded, uint64_t(3));
    QCOMPARE(readRange(data.get(), 900, 2000).bytes, text.substr(900, 2000));
    QCOMPARE(data->chunksDecoded, uint64_t(3));

    // Chunks 0 to 2 come from the cache and the five others are decoded, which brings the counter
    // from 3 to 8. Each read lies near the end of its chunk, so the chunk is decoded whole and
    // kept.
    for (unsigned long chunk = 0; chunk < 8; ++chunk)
        QVERIFY(readRange(data.get(), chunk * 1000 + 900, 10).ok);
    QCOMPARE(data->chunksDecoded, uint64_t(8));
    QCOMPARE(cachedChunks(data.get()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(readRange(data.get(), 5, 10).bytes, text.substr(5, 10));
    QCOMPARE(data->chunksDecoded, uint64_t(8));

    // Another record of the same file has chunks of its own.
    Record other(dict_data_open(writeFile("e.dz", makeDictzip(text, Layout())).c_str(), 0));
    // The counter of 1 shows that the new record did not pick up chunk 0 of the first one,
    // although the index and the text are the same.
    QCOMPARE(readRange(other.get(), 905, 10).bytes, text.substr(905, 10));
    QCOMPARE(other->chunksDecoded, uint64_t(1));
}

// A read that ends early in a chunk not decoded yet inflates it only that
// far and keeps nothing; once the chunk is decoded whole, such reads use it.
void TestDictzip::readEarlyInAChunkInflatesOnlyThatFar() {
    std::string const text = sampleText(5000);
    Record data(dict_data_open(writeFile("d.dz", makeDictzip(text, Layout())).c_str(), 0));
    QVERIFY(data);
    QCOMPARE(readRange(data.get(), 2010, 100).bytes, text.substr(2010, 100));
    // The counter includes partial decoding, although nothing was put in the cache.
    QCOMPARE(data->chunksDecoded, uint64_t(1));
    QCOMPARE(cachedChunks(data.get()), std::vector<int>());

    // This read ends at offset 900 of chunk 2, far enough for the chunk to be decoded whole and
    // kept. The counter rises to 2 and stays there, because the repeated early read is served from
    // the cache.
    QCOMPARE(readRange(data.get(), 2800, 100).bytes, text.substr(2800, 100));
    QCOMPARE(cachedChunks(data.get()), (std::vector<int>{2}));
    QCOMPARE(readRange(data.get(), 2010, 100).bytes, text.substr(2010, 100));
    QCOMPARE(data->chunksDecoded, uint64_t(2));

    // The last chunk is short: a read past the data's end still fails.
    QVERIFY(!readRange(data.get(), 4990, 20).ok);
    QCOMPARE(readRange(data.get(), 4000, 100).bytes, text.substr(4000, 100));
}

void TestDictzip::closingUnreadRecordLeavesInflateAlone() {
    std::string const path = writeFile("d.dz", makeDictzip(sampleText(3000), Layout()));
    ErrorOutput errors;
    // Held as a raw pointer because the test itself closes the record; a Record would close it a
    // second time.
    dict_data* data = dict_data_open(path.c_str(), 0);
    QVERIFY(data);
    // Opening alone does not set up the inflate state, so closing has nothing to tear down and
    // must not report an error.
    QCOMPARE(data->initialized, 0);
    dict_data_close(data);
    // Closing null does nothing, and opening a null name returns null; the empty output below
    // shows that both are silent.
    dict_data_close(nullptr);
    QVERIFY(dict_data_open(nullptr, 0) == nullptr);
    QCOMPARE(errors.text(), QString());
}

// Supplies main with a QCoreApplication, so the tests run without a display. The moc file has to
// be included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDictzip)
#include "tst_dictzip.moc"
