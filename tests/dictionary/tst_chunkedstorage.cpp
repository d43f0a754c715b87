// The compressed record store: its exact layout, block addresses, reading
// blocks back, and damaged stores refused with an error.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "dictionary/chunkedstorage.h"
#include "dictionary/file.h"

#include "support/outputcapture.h"
#include "support/store.h"

namespace {

// Assembles the value from its low byte up, so the result doesn't depend on the host's byte order:
// the bytes 00 10 00 00 give 4096. Going through unsigned char keeps bytes of 0x80 and above from
// being sign-extended. The offset is not checked, so four bytes must exist there.
uint32_t u32At(QByteArray const& bytes, qsizetype offset) {
    unsigned char b[4];
    std::memcpy(b, bytes.constData() + offset, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The inverse of u32At: overwrites four bytes in place, low byte first. The array doesn't grow
// here, so offset + 3 must lie inside it.
void putU32(QByteArray& bytes, qsizetype offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readAll(QString const& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QVERIFY and QCOMPARE return from the function they stand in, so this helper has to return void,
// and a failure here ends the helper but not the test that called it.
void writeAll(QString const& path, QByteArray const& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray deflated(QByteArray const& raw) {
    // compressBound gives the worst-case size; compress() takes it as the capacity of the buffer
    // and replaces it with the length really written, to which the array is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<Bytef const*>(raw.constData()), uLong(raw.size()));
    out.resize(qsizetype(size));
    return out;
}

// Distinct, poorly compressible bytes.
std::vector<char> pattern(size_t size, unsigned seed) {
    std::vector<char> bytes(size);
    // Unsigned arithmetic wraps, so a seed yields the same bytes on every run; seed 0 starts from
    // state 1.
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of a generator that wraps at a power of two repeat after short periods, so
        // the byte is taken from bits 16 to 23.
        byte = char(state >> 16);
    }
    return bytes;
}

using TestSupport::writeStore;

} // namespace

// Test functions and data rows share one temporary folder, and those using path() write the same
// file in turn. Each therefore has to build the store it needs before reading it, and can't rely
// on what an earlier one left.
class TestChunkedStorage : public QObject {
    Q_OBJECT

private slots:
    void emptyStoreKeepsTableInPad();
    void singleBlockLayout();
    void blockAddresses_data();
    void blockAddresses();
    void tablePlacement_data();
    void tablePlacement();
    void blocksReadBackWithTheirRoom();
    void storeIsTheSameCompressedInTheBackground_data();
    void storeIsTheSameCompressedInTheBackground();
    void threadsReadBlocksWithoutALock();
    void emptyLastBlockStillGetsItsChunk();
    void addressesOutsideTheStore_data();
    void addressesOutsideTheStore();
    void damagedStoreIsRefused_data();
    void damagedStoreIsRefused();
    void storeBeyondFourGibIsRefused();

private:
    QTemporaryDir dir;
    std::string path() const { return dir.filePath("store").toStdString(); }
};

void TestChunkedStorage::emptyStoreKeepsTableInPad() {
    std::vector<uint32_t> addresses;
    // The last argument is the file offset where the pad begins. With no chunks the table stays at
    // that offset, so the file is 10 leading bytes plus the 4096-byte pad.
    uint32_t const table = writeStore(path(), {}, addresses, 10);

    QCOMPARE(table, 10u);
    QByteArray const bytes = readAll(QString::fromStdString(path()));
    QCOMPARE(bytes.size(), 10 + 4096);
    // A chunk count of zero and an unused rest of the pad are both zero bytes, so one comparison
    // covers the two.
    QCOMPARE(bytes.mid(10), QByteArray(4096, '\0'));
}

// Pins the layout byte by byte for a pad at 0: the chunk count at 0, the chunk's offset at 4, then
// from 4096 the chunk record, made of raw size, packed size and the zlib stream.
void TestChunkedStorage::singleBlockLayout() {
    std::vector<char> const block = pattern(100, 1);
    std::vector<uint32_t> addresses;
    uint32_t const table = writeStore(path(), {block}, addresses);

    QCOMPARE(addresses, std::vector<uint32_t>{0});
    QCOMPARE(table, 0u);
    QByteArray const bytes = readAll(QString::fromStdString(path()));
    QByteArray const raw(block.data(), qsizetype(block.size()));
    QByteArray const packed = deflated(raw);
    QCOMPARE(u32At(bytes, 0), 1u);    // one chunk
    QCOMPARE(u32At(bytes, 4), 4096u); // right after the pad
    // What the count and the single offset leave of the pad must stay zero.
    QCOMPARE(bytes.mid(8, 4096 - 8), QByteArray(4096 - 8, '\0'));
    QCOMPARE(u32At(bytes, 4096), 100u);
    QCOMPARE(u32At(bytes, 4100), uint32_t(packed.size()));
    // Compares up to the end of the file, so it also shows that nothing follows the last stream.
    // The bytes match only if the store packs as compress() does, at zlib's default level.
    QCOMPARE(bytes.mid(4104), packed);
}

// An address holds the chunk number in its upper 16 bits and the block's offset within the
// inflated chunk in the lower 16. Whether to open a new chunk is decided when a block starts, not
// while it grows, so an offset never exceeds 65535.
void TestChunkedStorage::blockAddresses_data() {
    QTest::addColumn<QList<uint>>("sizes");
    QTest::addColumn<QList<uint>>("expected");
    QTest::newRow("blocks share a chunk") << QList<uint>{10, 20, 30} << QList<uint>{0, 10, 30};
    // The second block starts at offset 65535 of chunk 0 and takes it to 65540 bytes; only the
    // third finds the chunk full and gets chunk 1, offset 0, which is 65536.
    QTest::newRow("65535 bytes keep the chunk open")
        << QList<uint>{65535, 5, 1} << QList<uint>{0, 65535, 65536};
    QTest::newRow("65536 bytes start a new chunk")
        << QList<uint>{65536, 5} << QList<uint>{0, 65536};
    // The 70000-byte block is not split: chunk 0 grows to 70100 bytes, and the next block still
    // gets 1 << 16 = 65536, not 70100.
    QTest::newRow("a block runs past 64 KiB")
        << QList<uint>{100, 70000, 3} << QList<uint>{0, 100, 65536};
    QTest::newRow("third chunk") << QList<uint>{65536, 65536, 7} << QList<uint>{0, 65536, 131072};
}

void TestChunkedStorage::blockAddresses() {
    QFETCH(QList<uint>, sizes);
    QFETCH(QList<uint>, expected);
    std::vector<std::vector<char>> blocks;
    for (uint size : sizes)
        blocks.push_back(pattern(size, size));
    std::vector<uint32_t> addresses;
    writeStore(path(), blocks, addresses);

    QCOMPARE(QList<uint>(addresses.begin(), addresses.end()), expected);
}

// The 4096-byte pad has room for 1024 numbers of four bytes: the count and 1023 offsets. With 1024
// chunks the table needs 4100 bytes and no longer fits.
void TestChunkedStorage::tablePlacement_data() {
    QTest::addColumn<int>("chunks");
    QTest::addColumn<bool>("inPad");
    QTest::newRow("1023 chunks fill the pad") << 1023 << true;
    QTest::newRow("1024 chunks go after the last chunk") << 1024 << false;
}

void TestChunkedStorage::tablePlacement() {
    QFETCH(int, chunks);
    QFETCH(bool, inPad);
    // Zeros pack very tightly, so a thousand chunks of 64 KiB still make a small file.
    std::vector<char> const zeros(65536, '\0');
    uint32_t table;
    {
        File::Class file(path(), "wb");
        ChunkedStorage::Writer writer(file);
        for (int i = 0; i < chunks; ++i) {
            // Each block fills its chunk exactly, so the next call has to open a new one, and
            // block i gets the address i << 16.
            QCOMPARE(writer.startNewBlock(), uint32_t(i) << 16);
            writer.addToBlock(zeros.data(), zeros.size());
        }
        table = writer.finish();
        // Closed before readAll opens the same path, so that the comparison sees the finished
        // store.
        file.close();
    }
    QByteArray const bytes = readAll(QString::fromStdString(path()));
    QCOMPARE(u32At(bytes, table), uint32_t(chunks));
    if (inPad) {
        QCOMPARE(table, 0u);
    } else {
        // The table, one count and then one offset per chunk, is the last thing in the file. The
        // pad is left unused, and its first number stays 0.
        QCOMPARE(qsizetype(table) + 4 + 4 * chunks, bytes.size());
        QCOMPARE(u32At(bytes, 0), 0u);
    }
    // The last offset names the last chunk record: 65536 zeros.
    uint32_t const last = u32At(bytes, table + 4 * chunks);
    // Offset i lies at table + 4 + 4 * i; for i = chunks - 1 that comes to table + 4 * chunks.
    QCOMPARE(u32At(bytes, last), 65536u);

    File::Class file(path(), "rb");
    ChunkedStorage::Reader reader(file, table);
    std::vector<char> chunk;
    size_t left = 0;
    char* block = reader.getBlock(uint32_t(chunks - 1) << 16, chunk, left);
    QCOMPARE(left, size_t(65536));
    QCOMPARE(std::vector<char>(block, block + left), zeros);
}

// Chunks compressed on the writer's own threads are written in chunk order,
// where the writer's thread would have written them.
void TestChunkedStorage::storeIsTheSameCompressedInTheBackground_data() {
    QTest::addColumn<QList<uint>>("sizes"); // of the blocks; 0 starts one left empty
    QTest::newRow("no blocks") << QList<uint>{};
    QTest::newRow("one block") << QList<uint>{100};
    // The second block finds chunk 0 full and opens chunk 1, which then never receives a byte.
    QTest::newRow("an empty last block") << QList<uint>{65536, 0};
    // Chunk 0 ends with 65540 bytes. The block of 1 opens chunk 1, the block of 65536 follows it
    // at offset 1, and the block of 3 goes to chunk 2.
    QTest::newRow("65535 bytes keep the chunk open") << QList<uint>{65535, 5, 1, 65536, 3};
    // Sizes run from 50 to 749 and add up to 1148500 bytes, well over a dozen chunks.
    QList<uint> many;
    for (uint i = 0; i < 3000; ++i)
        many << 50 + i % 700;
    QTest::newRow("many chunks of small blocks") << many;
    // More chunks than the pad's table holds, and than the threads work on
    // at once.
    QTest::newRow("1100 chunks") << QList<uint>(1100, 65536);
}

void TestChunkedStorage::storeIsTheSameCompressedInTheBackground() {
    QFETCH(QList<uint>, sizes);
    std::vector<std::vector<char>> blocks;
    // The row of 1100 full chunks uses one repeated byte per block, which is quick to make and to
    // pack. The byte changes from block to block, so two neighbouring chunks written in the wrong
    // order would show. Other rows use pattern().
    for (qsizetype i = 0; i < sizes.size(); ++i)
        blocks.push_back(sizes.size() > 1000 && sizes[i] == 65536
                             ? std::vector<char>(65536, char(i))
                             : pattern(sizes[i], unsigned(i)));
    using Compression = ChunkedStorage::Writer::Compression;
    std::string const inlinePath = dir.filePath("inline").toStdString();
    std::string const backgroundPath = dir.filePath("background").toStdString();
    std::vector<uint32_t> inlineAddresses, backgroundAddresses;
    uint32_t const inlineTable =
        writeStore(inlinePath, blocks, inlineAddresses, 7, Compression::Inline);
    uint32_t const backgroundTable =
        writeStore(backgroundPath, blocks, backgroundAddresses, 7, Compression::Background);

    // The table offset, the addresses and the whole file must agree; matching addresses alone
    // would not show that the chunks were written in the same order.
    QCOMPARE(backgroundTable, inlineTable);
    QVERIFY(backgroundAddresses == inlineAddresses);
    QVERIFY(readAll(QString::fromStdString(backgroundPath)) ==
            readAll(QString::fromStdString(inlinePath)));
}

// A reader reads with positional reads and takes no lock: threads read
// blocks at once, each getting its own.
void TestChunkedStorage::threadsReadBlocksWithoutALock() {
    std::vector<std::vector<char>> blocks;
    for (unsigned i = 0; i < 300; ++i)
        blocks.push_back(pattern(2000 + 37 * i, i));
    std::vector<uint32_t> addresses;
    uint32_t const table = writeStore(path(), blocks, addresses);

    File::Class file(path(), "rb");
    ChunkedStorage::Reader reader(file, table);
    // The threads only count mismatches; the verdict is left to the main thread, because a
    // QCOMPARE inside the lambda would return from the lambda alone.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < 600; ++i) {
                // 7 and 300 have no common factor, so 600 steps take a thread through all 300
                // blocks twice. Starting points 31 apart have the threads asking for different
                // blocks at the same time.
                size_t const block = (i * 7 + t * 31) % blocks.size();
                InflatedCache::Data chunk;
                size_t left = 0;
                char const* const at = reader.getBlock(addresses[block], chunk, left);
                // The room is checked first, so the comparison can't run past the end of the
                // inflated chunk.
                if (left < blocks[block].size() ||
                    !std::equal(blocks[block].begin(), blocks[block].end(), at))
                    ++wrong;
            }
        });
    // All threads must have ended before the count is read and before the reader and the file go
    // out of scope.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestChunkedStorage::blocksReadBackWithTheirRoom() {
    std::vector<std::vector<char>> blocks;
    for (unsigned i = 0; i < 40; ++i)
        blocks.push_back(pattern(1000 + 997 * i, i));
    // An empty last block still has an address, and reading it must succeed even though it has no
    // bytes of its own.
    blocks.push_back({});
    std::vector<uint32_t> addresses;
    uint32_t const table = writeStore(path(), blocks, addresses, 123);

    File::Class file(path(), "rb");
    ChunkedStorage::Reader reader(file, table);
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::vector<char> chunk;
        size_t left = 0;
        char const* block = reader.getBlock(addresses[i], chunk, left);
        QVERIFY(left >= blocks[i].size());
        // The store doesn't report a block's length: left counts the bytes from the block to the
        // end of its inflated chunk, later blocks included. Callers have to know the block's own
        // size.
        QCOMPARE(size_t(chunk.data() + chunk.size() - block), left);
        QCOMPARE(std::vector<char>(block, block + blocks[i].size()), blocks[i]);
        // The overload without a size must lead to the same place when the vector already holds
        // the chunk.
        QVERIFY(reader.getBlock(addresses[i], chunk) == block);
    }
}

void TestChunkedStorage::emptyLastBlockStillGetsItsChunk() {
    std::vector<uint32_t> addresses;
    uint32_t const table = writeStore(path(), {pattern(65536, 3), {}}, addresses);
    QCOMPARE(addresses[1], 65536u);

    File::Class file(path(), "rb");
    ChunkedStorage::Reader reader(file, table);
    std::vector<char> chunk;
    // Starts at a value that can't be right, so the 0 below must come from getBlock.
    size_t left = 99;
    reader.getBlock(addresses[1], chunk, left);
    QCOMPARE(left, size_t(0));
    QVERIFY(chunk.empty());
}

void TestChunkedStorage::addressesOutsideTheStore_data() {
    QTest::addColumn<uint>("address");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<uint>("left");
    // One chunk of 300 bytes: blocks of 100 and 200.
    QTest::newRow("offset at the chunk's end") << 300u << true << 0u;
    QTest::newRow("offset past the chunk's end") << 301u << false << 0u;
    QTest::newRow("second block") << 100u << true << 200u;
    // Chunk numbers count from 0: 65536 asks for chunk 1 of a store whose only chunk is 0.
    QTest::newRow("chunk number equal to the count") << 65536u << false << 0u;
    QTest::newRow("largest chunk number") << 0xFFFF0000u << false << 0u;
}

void TestChunkedStorage::addressesOutsideTheStore() {
    QFETCH(uint, address);
    QFETCH(bool, inRange);
    QFETCH(uint, left);
    std::vector<uint32_t> addresses;
    uint32_t const table = writeStore(path(), {pattern(100, 1), pattern(200, 2)}, addresses);

    File::Class file(path(), "rb");
    ChunkedStorage::Reader reader(file, table);
    std::vector<char> chunk;
    size_t bytesLeft = 0;
    if (!inRange) {
        QVERIFY_THROWS_EXCEPTION(ChunkedStorage::exAddressOutOfRange,
                                 reader.getBlock(address, chunk, bytesLeft));
        return;
    }
    char const* block = reader.getBlock(address, chunk, bytesLeft);
    QCOMPARE(bytesLeft, size_t(left));
    // The low 16 bits are the offset into the chunk: address 100 points 100 bytes in, with 200 of
    // the 300 bytes left.
    QCOMPARE(block - chunk.data(), std::ptrdiff_t(address & 0xFFFF));
}

void TestChunkedStorage::damagedStoreIsRefused_data() {
    // A store of one chunk of 100 bytes after a pad at 0: the table holds
    // one offset (4096), the chunk record sits at 4096.
    QTest::addColumn<int>("patchAt");
    // A patchAt or truncateTo of -1 leaves that kind of damage out. failsOnOpen tells whether the
    // Reader's constructor already throws or only getBlock does.
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("truncateTo");
    QTest::addColumn<uint>("tableOffset");
    QTest::addColumn<bool>("failsOnOpen");
    QTest::addColumn<QString>("error");
    QString const table = "The chunk table of the index file is corrupted";
    QString const chunk = "Failed to decompress a chunk";
    QTest::newRow("huge chunk count") << 0 << 0xFFFFFFFFu << -1 << 0u << true << table;
    // 40000 offsets would take 160000 bytes, far more than this small file has.
    QTest::newRow("count past the file") << 0 << 40000u << -1 << 0u << true << table;
    QTest::newRow("table offset past the file") << -1 << 0u << -1 << 0x7FFFFFF0u << true << table;
    // Patches the chunk's offset within the table. The table itself still fits the file, so
    // opening succeeds and the damage shows when the chunk is read.
    QTest::newRow("chunk offset past the file") << 4 << 0x10000000u << -1 << 0u << false << chunk;
    QTest::newRow("packed size past the file") << 4100 << 0xFFFFFFF0u << -1 << 0u << false << chunk;
    QTest::newRow("raw size no stream can inflate to")
        << 4096 << 0xFFFFFFF0u << -1 << 0u << false << chunk;
    // The stored raw size must match the inflated length exactly: 99 and 101 are both refused for
    // a chunk of 100 bytes.
    QTest::newRow("raw size too small") << 4096 << 99u << -1 << 0u << false << chunk;
    QTest::newRow("raw size too large") << 4096 << 101u << -1 << 0u << false << chunk;
    // The stream starts at 4104, so this hits its seventh to tenth bytes and leaves the two-byte
    // zlib header whole.
    QTest::newRow("garbled stream") << 4110 << 0x5A5A5A5Au << -1 << 0u << false << chunk;
    // Keeps the record's two sizes and only the first 16 bytes of the stream.
    QTest::newRow("truncated chunk") << -1 << 0u << 4120 << 0u << false << chunk;
}

void TestChunkedStorage::damagedStoreIsRefused() {
    QFETCH(int, patchAt);
    QFETCH(uint, value);
    QFETCH(int, truncateTo);
    QFETCH(uint, tableOffset);
    QFETCH(bool, failsOnOpen);
    QFETCH(QString, error);
    std::vector<uint32_t> addresses;
    QCOMPARE(writeStore(path(), {pattern(100, 1)}, addresses), 0u);
    QString const name = QString::fromStdString(path());
    QByteArray bytes = readAll(name);
    if (patchAt >= 0)
        putU32(bytes, patchAt, value);
    if (truncateTo >= 0)
        bytes.truncate(truncateTo);
    writeAll(name, bytes);

    File::Class file(path(), "rb");
    QString text;
    // Capturing starts before the reader is made, because some rows are reported from its
    // constructor.
    TestSupport::OutputCapture errors(stderr);
    try {
        ChunkedStorage::Reader reader(file, tableOffset);
        // Reached only if the constructor accepted the store.
        QVERIFY(!failsOnOpen);
        std::vector<char> chunk;
        size_t left;
        // The first failure is swallowed so that the second call is the one judged: a damaged
        // chunk must be refused again, while the exact text compared below leaves room for one
        // report only. If nothing throws, text stays empty and the comparison fails.
        try {
            reader.getBlock(0, chunk, left);
        } catch (ChunkedStorage::Ex const&) {
        }
        reader.getBlock(0, chunk, left);
    } catch (ChunkedStorage::Ex const& e) {
        text = e.what();
    }
    QCOMPARE(text, error);

    // The damaged index file is reported once and removed, to be rebuilt.
    QCOMPARE(QString::fromLocal8Bit(errors.text()), "The index file " + name + " is damaged (" +
                                                        error +
                                                        "); it is removed, to be built again.\n");
    QVERIFY(!QFile::exists(name));
}

void TestChunkedStorage::storeBeyondFourGibIsRefused() {
    File::Class file(path(), "wb");
    try {
        // 0x100000000 is one more than a 32-bit offset can hold. Seeking there writes no data, so
        // the test needs no 4 GiB of disk space.
        file.seek(0x100000000L);
    } catch (File::Ex const&) {
        QSKIP("this file system cannot hold a sparse file past 4 GiB");
    }
    // The constructor itself must throw, before any block is started.
    QVERIFY_THROWS_EXCEPTION(ChunkedStorage::exStorageTooLarge, ChunkedStorage::Writer{file});
}

QTEST_GUILESS_MAIN(TestChunkedStorage)
#include "tst_chunkedstorage.moc"
