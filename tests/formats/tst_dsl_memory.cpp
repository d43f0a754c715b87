// What indexing and reading DSL dictionaries cost in memory: hostile files
// (lines of many megabytes) take a small multiple of their longest line.
// Peaks are read from the kernel (VmHWM, reset through clear_refs) around
// one step each; the sizes are well above the allocator's mmap threshold,
// so that freed memory leaves the process and does not hide a peak. The
// sanitizers keep freed memory in quarantine: there these tests skip.

#include <QtTest>

#include <string>
#include <vector>

#include "formats/dsl.h"

#include "dsl_fixture.h"
#include "support/requests.h"

using DslFixture::Folder;
using DslFixture::Loaded;

namespace {

constexpr qsizetype mebibyte = 1 << 20;

// The resident size or its peak, in bytes, from /proc/self/status; -1 when
// it cannot be read.
qint64 statusBytes(char const* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray const& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toLongLong() *
                   1024;
    return -1;
}

// Measures how far the resident size rises above where it stands while
// `step` runs.
class PeakMeter {
public:
    // False when the kernel does not let the peak be reset.
    bool start() {
        QFile clearRefs("/proc/self/clear_refs");
        if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
            return false;
        clearRefs.close();
        base = statusBytes("VmRSS:");
        return base >= 0;
    }

    qint64 rise() const { return statusBytes("VmHWM:") - base; }

private:
    qint64 base = -1;
};

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

} // namespace

class TestDslMemory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void indexingLongLinesTakesLittleMemory_data();
    void indexingLongLinesTakesLittleMemory();
    void readingALongArticleTakesASmallMultipleOfIt();
    void archiveEntriesCostWhatTheyHold();
};

void TestDslMemory::init() {
    if (sanitized())
        QSKIP("the sanitizers' allocator keeps freed memory");
    if (!PeakMeter().start())
        QSKIP("needs /proc/self/clear_refs");
}

void TestDslMemory::indexingLongLinesTakesLittleMemory_data() {
    QTest::addColumn<QByteArray>("before"); // the long line is 16 MiB of x between them
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("a body line") << QByteArray("#NAME \"n\"\n\nword\n  ") << QByteArray("\n");
    QTest::newRow("a headword line") << QByteArray("#NAME \"n\"\n\n") << QByteArray("\n  body\n");
    QTest::newRow("the name's line") << QByteArray("#NAME \"") << QByteArray("\"\n\nw\n  body\n");
}

void TestDslMemory::indexingLongLinesTakesLittleMemory() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Folder folder;
    folder.write("d.dsl", before + QByteArray(16 * mebibyte, 'x') + after);
    PeakMeter meter;
    QVERIFY(meter.start());
    Loaded const loaded = folder.load({"d.dsl"});
    qint64 const rise = meter.rise();
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // The line was once held whole, several times over, as wide characters.
    QVERIFY2(rise < 4 * mebibyte, QByteArray::number(rise).constData());
}

void TestDslMemory::readingALongArticleTakesASmallMultipleOfIt() {
    qsizetype const length = 16 * mebibyte;
    Folder folder;
    folder.write("d.dsl", "#NAME \"n\"\n\nword\n " + QByteArray(length, 'x') + "\n");
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    QCOMPARE(loaded.dsl().ensureInitDone(), std::string());

    PeakMeter meter;
    QVERIFY(meter.start());
    qint64 size = 0;
    {
        TestSupport::OutputCapture quiet(stdout);
        sptr<Dictionary::DataRequest> const request =
            loaded.dictionaries[0]->getArticle(L"word", {});
        TestSupport::waitFor(request);
        size = request->dataSize();
        quiet.text();
    }
    qint64 const rise = meter.rise();
    QVERIFY(size > length);
    // About nine times the line: the data file's bytes, then the text and
    // its tree at four bytes a character, one after the other freed. It was
    // once eighteen times.
    QVERIFY2(rise < 12 * length, QByteArray::number(rise).constData());
}

void TestDslMemory::archiveEntriesCostWhatTheyHold() {
    // An entry of one byte that states 250 MiB.
    Folder folder;
    folder.writeDsl("d.dsl", DslFixture::mini("word\n  body\n"));
    QString const archive = folder.path("d.dsl.files.zip");
    QVERIFY(DslFixture::writeZip(archive, {{"pic.png", "x"}}));
    QVERIFY(DslFixture::overstateFirstEntry(archive, 250u << 20));
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dsl().ensureInitDone(), std::string());

    PeakMeter meter;
    QVERIFY(meter.start());
    long size = 0;
    {
        TestSupport::OutputCapture quiet(stdout);
        sptr<Dictionary::DataRequest> const request =
            loaded.dictionaries[0]->getResource("pic.png");
        TestSupport::waitFor(request);
        size = request->dataSize();
        quiet.text();
    }
    qint64 const rise = meter.rise();
    QCOMPARE(size, -1L);
    QVERIFY2(rise < 16 * mebibyte, QByteArray::number(rise).constData());
}

QTEST_GUILESS_MAIN(TestDslMemory)
#include "tst_dsl_memory.moc"
