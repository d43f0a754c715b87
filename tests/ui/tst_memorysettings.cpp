// The allocator's mmap threshold: the program fixes it before any thread
// starts, so that large blocks freed go back to the system however large
// the blocks freed before them, unless the user chose glibc's thresholds,
// in either of glibc's two ways.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "ui/memorysettings.h"

#include <cstddef>
#include <optional>

using Threshold = std::optional<std::size_t>;

// Lets the test tables store the optional as a column value and QFETCH read it back. It has to
// stand at global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(Threshold)

class tst_MemorySettings : public QObject {
    Q_OBJECT

private slots:
    void theUsersThresholdWins_data();
    void theUsersThresholdWins();
    void largeBlocksGetMappingsOfTheirOwn_data();
    void largeBlocksGetMappingsOfTheirOwn();
};

void tst_MemorySettings::theUsersThresholdWins_data() {
    QTest::addColumn<QByteArray>("tunables");
    QTest::addColumn<QByteArray>("mmapVariable");
    QTest::addColumn<QByteArray>("trimVariable");
    QTest::addColumn<Threshold>("threshold");
    // A null QByteArray stands for a variable that is unset.
    QByteArray const unset;
    // 1 MiB, 1048576 bytes: the threshold the program sets when the user chose none.
    Threshold const ours = 1024 * 1024;
    // An empty optional: the program sets nothing and leaves the choice to glibc.
    Threshold const users;
    QTest::newRow("nothing set") << unset << unset << unset << ours;
    // A variable that is set but empty chooses nothing, the same as one that is unset.
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << ours;
    QTest::newRow("mmap tunable") << QByteArray("glibc.malloc.mmap_threshold=4194304") << unset
                                  << unset << users;
    QTest::newRow("trim tunable") << QByteArray("glibc.malloc.trim_threshold=0") << unset << unset
                                  << users;
    // Entries are separated by colons, and the one that counts may stand between others.
    QTest::newRow("among others")
        << QByteArray("glibc.malloc.check=0:glibc.malloc.mmap_threshold=65536:glibc.malloc."
                      "tcache_count=0")
        << unset << unset << users;
    QTest::newRow("last of others")
        << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=1") << unset << unset
        << users;
    QTest::newRow("other tunables only")
        << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.top_pad=0") << unset << unset << ours;
    // The whole name has to match: this one merely begins with mmap_threshold, so it is no choice
    // of the user's.
    QTest::newRow("a longer name")
        << QByteArray("glibc.malloc.mmap_threshold_x=3") << unset << unset << ours;
    // Without "=" and a value the entry sets no threshold.
    QTest::newRow("a name without a value")
        << QByteArray("glibc.malloc.mmap_threshold") << unset << unset << ours;
    QTest::newRow("mmap variable") << unset << QByteArray("65536") << unset << users;
    QTest::newRow("trim variable") << unset << unset << QByteArray("0") << users;
    // Tunables that name no threshold do not hide a threshold given in the older variable.
    QTest::newRow("variable beside other tunables")
        << QByteArray("glibc.malloc.check=0") << QByteArray("65536") << unset << users;
}

void tst_MemorySettings::theUsersThresholdWins() {
    QFETCH(QByteArray, tunables);
    QFETCH(QByteArray, mmapVariable);
    QFETCH(QByteArray, trimVariable);
    QFETCH(Threshold, threshold);
    // Turns a null array into a null pointer, as getenv reports an unset variable. constData()
    // alone would not do: for a null array it points to an empty string, and unset and empty would
    // look the same.
    auto const value = [](QByteArray const& variable) {
        return variable.isNull() ? nullptr : variable.constData();
    };
    QCOMPARE(
        MemorySettings::mmapThreshold(value(tunables), value(mmapVariable), value(trimVariable)),
        threshold);
}

void tst_MemorySettings::largeBlocksGetMappingsOfTheirOwn_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    // Blocks of 256 KiB, 512 KiB, 2 MiB and 3 MiB, allocated after a block
    // of 4 MiB was freed.
    QTest::addColumn<QString>("blocks");
    // At 1 MiB the blocks of 256 and 512 KiB come from the heap, those of 2 and 3 MiB are mapped.
    // Left to itself, glibc would raise its threshold to about 4 MiB when the mapped 4 MiB block
    // is freed, and the later blocks would come from the heap.
    QTest::newRow("the program's threshold") << QString() << QString() << "heap heap mapped mapped";
    QTest::newRow("other tunables") << "GLIBC_TUNABLES"
                                    << "glibc.malloc.check=0"
                                    << "heap heap mapped mapped";
    // 4194304 is 4 MiB, more than the largest of the four blocks, so none is mapped.
    QTest::newRow("the user's mmap tunable") << "GLIBC_TUNABLES"
                                             << "glibc.malloc.mmap_threshold=4194304"
                                             << "heap heap heap heap";
    // glibc's threshold stays where it starts, at 128 KiB.
    QTest::newRow("the user's trim tunable") << "GLIBC_TUNABLES"
                                             << "glibc.malloc.trim_threshold=1048576"
                                             << "mapped mapped mapped mapped";
    // 262144 is exactly 256 KiB, and glibc maps a request that reaches the threshold, so the
    // smallest block is mapped too.
    QTest::newRow("the user's mmap variable") << "MALLOC_MMAP_THRESHOLD_"
                                              << "262144"
                                              << "mapped mapped mapped mapped";
    // Setting the trim threshold stops glibc from adjusting the mmap threshold, whatever the
    // value. It stays at 128 KiB, below all four blocks.
    QTest::newRow("the user's trim variable") << "MALLOC_TRIM_THRESHOLD_"
                                              << "1048576"
                                              << "mapped mapped mapped mapped";
}

// The blocks are allocated in a helper process, since glibc reads these variables as a process
// starts: setting them in the running test would come too late.
void tst_MemorySettings::largeBlocksGetMappingsOfTheirOwn() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator replaces glibc's");
#endif
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, blocks);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Drops what the person running the tests may have set, so that only the row's own variable
    // counts. This comes before the insertion below, which it would otherwise undo; a row without
    // a variable leaves all three unset.
    for (char const* name : {"GLIBC_TUNABLES", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_"})
        environment.remove(QString::fromLatin1(name));
    if (!variable.isEmpty())
        environment.insert(variable, value);
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(LEXMORA_MALLOC_THRESHOLD_HELPER), {});
    // Also false when the helper could not be started. The exit code below means something only
    // after a normal exit, so the status is checked first.
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(helper.readAllStandardOutput().trimmed()), blocks);
}

// The test opens no window, so it needs no display.
QTEST_GUILESS_MAIN(tst_MemorySettings)
#include "tst_memorysettings.moc"
