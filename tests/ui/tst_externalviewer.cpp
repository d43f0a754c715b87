// Playing sounds through the external player: the temporary file the player
// gets, its one argument, the file's removal once the player has ended, and
// the failures to start it.

#include "stubplayer.h"
#include "support/outputcapture.h"
#include "ui/externalviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

namespace {

// Runs ExternalViewer with a stub player that records its calls, and follows the temporary file
// from the viewer's construction to its removal. The file's name is known before start(). Player
// and viewer end through the event loop, so the tests poll with the QTRY macros, and hold the stub
// where the file must still be there to look at. The viewers are children of a plain QObject,
// whose destruction takes along those that are left.
std::vector<char> bytes(QByteArray const& text) {
    return std::vector<char>(text.begin(), text.end());
}

} // namespace

class tst_ExternalViewer : public QObject {
    Q_OBJECT

private slots:
    void playerGetsTheSoundAsItsOnlyArgument();
    void fileIsRemovedOnceThePlayerEnds();
    void playerThatDoesNotStart_data();
    void playerThatDoesNotStart();
    void temporaryFolderThatCannotBeWritten();
    void twoSoundsPlayAtOnce();
    void destroyingTheParentEndsThePlayerAndRemovesTheFile();
    void viewerGoneBeforeItsDeletionRuns();
};

void tst_ExternalViewer::playerGetsTheSoundAsItsOnlyArgument() {
    TestSupport::StubPlayer player;
    QObject parent;
    // Not deleted here: it goes with its parent, which is declared after the stub and so destroyed
    // before it.
    auto* viewer = new ExternalViewer(&parent, bytes("RIFF sound"), "wav", player.program());
    viewer->start();

    // The player is a separate process, so its call shows up only after a while; the macro handles
    // events until then.
    QTRY_COMPARE(player.calls().size(), 1);
    TestSupport::StubPlayer::Call const call = player.calls().first();
    QCOMPARE(call.argumentCount, 1);
    QFileInfo const file(call.argument);
    QCOMPARE(file.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QVERIFY(file.fileName().startsWith("lx-"));
    QVERIFY(file.fileName().endsWith(".wav"));
    // Compares lengths only: 3 for "lx-", 8 for the varying part and 4 for ".wav" make 15.
    QCOMPARE(file.fileName().size(), QString("lx-XXXXXXXX.wav").size());
    QCOMPARE(call.contents, QByteArray("RIFF sound"));
}

void tst_ExternalViewer::fileIsRemovedOnceThePlayerEnds() {
    TestSupport::StubPlayer player;
    // Must come before start(): a player free to end could have its file removed before the check
    // that it exists.
    player.hold();
    QObject parent;
    // Turns null when the viewer is destroyed, which is how the test sees a deletion it does not
    // make itself.
    QPointer<ExternalViewer> viewer =
        new ExternalViewer(&parent, bytes("RIFF"), "wav", player.program());
    // Copied now, since the viewer is gone when the name is needed last.
    QString const fileName = viewer->fileName();
    viewer->start();
    QTRY_COMPARE(player.calls().size(), 1);
    QVERIFY(QFile::exists(fileName));

    // Capture and spy are in place before the release, so neither the message nor the signal can
    // slip by.
    TestSupport::OutputCapture output(stdout);
    QSignalSpy finished(viewer.data(), &ExternalViewer::finished);
    player.release();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(finished.size(), 1);
    QVERIFY(!QFile::exists(fileName));
    QVERIFY(output.text().contains("Deleting external viewer\n"));
}

void tst_ExternalViewer::playerThatDoesNotStart_data() {
    QTest::addColumn<QString>("setting");
    QTest::newRow("missing program") << "/nonexistent/lexmora-player";
    // The stub's path replaces %1. The whole setting counts as the program's name, option
    // included, so nothing starts.
    QTest::newRow("program and an option") << "%1 -really-quiet";
    QTest::newRow("empty setting") << "";
}

void tst_ExternalViewer::playerThatDoesNotStart() {
    QFETCH(QString, setting);
    TestSupport::StubPlayer player;
    // The stub's path is not known when the rows are made. The other rows have no %1, and arg()
    // would warn about them.
    if (setting.contains("%1"))
        setting = setting.arg(player.program());
    QObject parent;
    std::unique_ptr<ExternalViewer> viewer(
        new ExternalViewer(&parent, bytes("RIFF"), "wav", setting));
    QString const fileName = viewer->fileName();
    try {
        viewer->start();
        QFAIL("the player started");
    } catch (ExternalViewer::Ex const& e) {
        QCOMPARE(QString(e.what()), "Couldn't run external viewer: " + setting);
    }
    // Deleting the viewer also takes it off its parent's list, so the parent does not delete it
    // again.
    viewer.reset();
    QVERIFY(!QFile::exists(fileName));
    QVERIFY(player.calls().isEmpty());
}

void tst_ExternalViewer::temporaryFolderThatCannotBeWritten() {
    // A file in place of the folder: not even root can create files in it.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    // QDir::tempPath() follows TMPDIR. The old value is put back on both ways out, as later
    // functions need the folder too.
    QByteArray const saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.fileName().toLocal8Bit());
    QObject parent;
    try {
        new ExternalViewer(&parent, bytes("RIFF"), "wav", "true");
        // Comes before QFAIL, which returns from the function.
        qputenv("TMPDIR", saved);
        QFAIL("the file was made");
    } catch (ExternalViewer::Ex const& e) {
        qputenv("TMPDIR", saved);
        QCOMPARE(QString(e.what()), "Couldn't create temporary file.");
    }
    // The constructor threw, so the half-made object must not stay behind as a child.
    QVERIFY(parent.children().isEmpty());
}

void tst_ExternalViewer::twoSoundsPlayAtOnce() {
    TestSupport::StubPlayer player;
    player.hold();
    QObject parent;
    auto* first = new ExternalViewer(&parent, bytes("first"), "wav", player.program());
    auto* second = new ExternalViewer(&parent, bytes("second"), "wav", player.program());
    first->start();
    second->start();

    QTRY_COMPARE(player.calls().size(), 2);
    QVERIFY(first->fileName() != second->fileName());
    QVERIFY(QFile::exists(first->fileName()));
    QVERIFY(QFile::exists(second->fileName()));
    // A set, because either of the two processes may report first.
    QSet<QByteArray> contents;
    for (auto const& call : player.calls())
        contents.insert(call.contents);
    QCOMPARE(contents, (QSet<QByteArray>{"first", "second"}));
    player.release();
    QTRY_VERIFY(parent.children().isEmpty());
}

void tst_ExternalViewer::destroyingTheParentEndsThePlayerAndRemovesTheFile() {
    TestSupport::StubPlayer player;
    player.hold();
    auto parent = std::make_unique<QObject>();
    auto* viewer = new ExternalViewer(parent.get(), bytes("RIFF"), "wav", player.program());
    QString const fileName = viewer->fileName();
    viewer->start();
    QTRY_COMPARE(player.calls().size(), 1);

    // The player is still held. The file is checked without handling events in between, so it must
    // be gone when the parent's destructor returns.
    parent.reset();
    QVERIFY(!QFile::exists(fileName));
}

// The player has ended and the viewer's deletion is scheduled, but its
// parent view goes first: the scheduled deletion must not run on the viewer
// that is gone.
void tst_ExternalViewer::viewerGoneBeforeItsDeletionRuns() {
    TestSupport::OutputCapture output(stdout);
    auto parent = std::make_unique<QObject>();
    auto* viewer = new ExternalViewer(parent.get(), bytes("RIFF"), "wav", "true");
    // Called directly, without start(), to fix the order: deletion scheduled first, parent
    // destroyed next, events handled last.
    ExternalViewerDeleter::instance()->deleteExternalViewer(viewer);
    parent.reset();
    // Gives the scheduled deletion time to come due while the test still runs.
    QTest::qWait(50);
    QVERIFY(output.text().contains("Deleting external viewer\n"));
}

// The event loop is needed for processes and delayed deletion, but no display is.
QTEST_GUILESS_MAIN(tst_ExternalViewer)
#include "tst_externalviewer.moc"
