/*
 * Checks how a stored process id is read and written, and how that id is judged to belong to
 * another running copy of the program. The judgement is tested on real processes: initTestCase
 * starts `sleep` under the test's own name, `sleep` under its usual name, and a process that ends
 * at once. Qt Test calls the data functions after initTestCase, so their rows can use these ids.
 * The file tests share one path in a temporary directory and write it anew for each case.
 */
#include "pidfile.h"
#include "ui/processwrapper.h"
#include "ui/singleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Truncating leaves no tail of a longer file from an earlier case. The file is closed on return,
// so its bytes are on disk for the next reader.
void putFile(QString const& path, QByteArray const& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray fileBytes(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    QTemporaryDir dir;
    // A process that runs under this test's own name, and one that does not.
    QProcess copy;
    QProcess stranger;
    // The id of a process known to have finished; 0 until initTestCase sets it.
    qint64 endedPid = 0;

    QString pidPath() const { return dir.filePath("pid"); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storedIdIsReadFromTheFirstEightBytes_data();
    void storedIdIsReadFromTheFirstEightBytes();
    void ownIdIsWrittenAsEightBigEndianBytes();
    void onlyALiveProcessOfThisProgramIsAnotherCopy_data();
    void onlyALiveProcessOfThisProgramIsAnotherCopy();
    void processesAreFoundByName();
    void processNameIsReadFromStat();
};

void tst_SingleInstance::initTestCase() {
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home->path()));
    QVERIFY(dir.isValid());

    // The kernel names a process after the file it was started from, so
    // `sleep` started through a link named like this test runs as a copy.
    QString const ownName = ProcessWrapper::processName(ProcessWrapper::currentProcessId());
    // With an empty name the link path below would be the directory itself.
    QVERIFY(!ownName.isEmpty());
    QString const link = dir.filePath(ownName);
    QVERIFY(QFile::link("/bin/sleep", link));
    // Both processes have to outlast the tests that look them up; cleanupTestCase ends them
    // sooner.
    copy.start(link, {"60"});
    stranger.start("/bin/sleep", {"60"});
    QVERIFY(copy.waitForStarted());
    QVERIFY(stranger.waitForStarted());

    QProcess ended;
    ended.start("/bin/true", {});
    QVERIFY(ended.waitForStarted());
    // Read before waiting for the end, because QProcess reports 0 once the process has finished.
    // The wait then also collects the child, so its id no longer names a process.
    endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
}

void tst_SingleInstance::cleanupTestCase() {
    copy.kill();
    stranger.kill();
    copy.waitForFinished();
    stranger.waitForFinished();
}

void tst_SingleInstance::storedIdIsReadFromTheFirstEightBytes_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("no file") << false << QByteArray() << qint64(0);
    QTest::newRow("empty") << true << QByteArray() << qint64(0);
    // A file that is too short gives 0, not a number made of the bytes it has.
    QTest::newRow("seven bytes") << true << TestPid::pidFileBytes(4242).left(7) << qint64(0);
    QTest::newRow("eight bytes") << true << TestPid::pidFileBytes(4242) << qint64(4242);
    // Reading only the low 32 bits would give 0x1234, or 4660.
    QTest::newRow("above 32 bits")
        << true << TestPid::pidFileBytes(0x100001234LL) << qint64(0x100001234LL);
    QTest::newRow("negative") << true << TestPid::pidFileBytes(-2) << qint64(-2);
    QTest::newRow("longer file") << true << TestPid::pidFileBytes(77) + "garbage" << qint64(77);
}

void tst_SingleInstance::storedIdIsReadFromTheFirstEightBytes() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, expected);

    // Removes the file of the previous row, so that "no file" really has none.
    QFile::remove(pidPath());
    if (exists)
        putFile(pidPath(), bytes);
    QFile pidFile(pidPath());
    QCOMPARE(SingleInstance::readPid(pidFile), expected);
    // Reading must neither create the file nor change it.
    QCOMPARE(fileBytes(pidPath()), exists ? bytes : QByteArray("(unreadable)"));
}

void tst_SingleInstance::ownIdIsWrittenAsEightBigEndianBytes() {
    // Longer than an id: if the old content were not cut off, twelve of the twenty bytes would
    // remain after the eight new ones.
    putFile(pidPath(), QByteArray(20, 'x'));
    QFile pidFile(pidPath());
    qint64 const own = QCoreApplication::applicationPid();
    SingleInstance::writePid(pidFile, own);
    QCOMPARE(fileBytes(pidPath()), TestPid::pidFileBytes(own));
    QCOMPARE(SingleInstance::readPid(pidFile), own);
}

void tst_SingleInstance::onlyALiveProcessOfThisProgramIsAnotherCopy_data() {
    QTest::addColumn<qint64>("storedPid");
    QTest::addColumn<bool>("anotherCopy");

    // Adding multiples of 2^32 leaves the low 32 bits alone, and the rows below expect the same
    // answer as for the plain id. For id 1000, 1000 + 5 * 4294967296 = 21474837480, whose low 32
    // bits are 1000 again.
    qint64 const high = qint64(1) << 32;
    QTest::newRow("a live copy") << copy.processId() << true;
    QTest::newRow("a live copy, id above 32 bits") << copy.processId() + 5 * high << true;
    // A file that holds the program's own id does not count as another copy.
    QTest::newRow("this process") << qint64(QCoreApplication::applicationPid()) << false;
    QTest::newRow("another program") << stranger.processId() << false;
    QTest::newRow("another program, id above 32 bits") << stranger.processId() + high << false;
    QTest::newRow("an ended process") << endedPid << false;
    QTest::newRow("id 0") << qint64(0) << false;
}

void tst_SingleInstance::onlyALiveProcessOfThisProgramIsAnotherCopy() {
    QFETCH(qint64, storedPid);
    QFETCH(bool, anotherCopy);
    QCOMPARE(SingleInstance::isAnotherCopy(storedPid), anotherCopy);
}

void tst_SingleInstance::processesAreFoundByName() {
    auto const self = ProcessWrapper::currentProcessId();
    QByteArray const ownName = ProcessWrapper::processName(self).toLocal8Bit();
    // The copy, or another copy of this test that runs meanwhile.
    unsigned int const found = ProcessWrapper::findProcess(ownName.constData(), self);
    QVERIFY(found != 0 && found != self);
    QCOMPARE(ProcessWrapper::processName(found).toLocal8Bit(), ownName);
    // 0 stands for no match.
    QCOMPARE(ProcessWrapper::findProcess("no such program here", 0), 0u);

    QVERIFY(ProcessWrapper::processExists(self));
    QVERIFY(ProcessWrapper::processExists(static_cast<unsigned int>(stranger.processId())));
    QVERIFY(!ProcessWrapper::processExists(0));
}

void tst_SingleInstance::processNameIsReadFromStat() {
    QCOMPARE(ProcessWrapper::processName(static_cast<unsigned int>(stranger.processId())),
             QString("sleep"));
    QCOMPARE(ProcessWrapper::processName(0), QString());
}

// QProcess needs an application object but no display, so the one without a GUI will do.
QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
