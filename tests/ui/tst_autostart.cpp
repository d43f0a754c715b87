// The autostart link: made in the autostart folder when autostart is on,
// removed when it is off, and a file of the user's own, or a link elsewhere,
// left as it is.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ui/autostart.h"

namespace {

// Checks what Autostart::set() leaves in the autostart folder of a temporary home. HOME is pointed
// at that home once, before the test functions run, and the .kde folder in it is wiped before each
// function and each data row, so a row builds its starting state from nothing. The enum names
// those states: a row sets one up, calls set() once, and then looks at the path linkPath() gives.
enum class Before { nothing, ourLink, otherLink, userFile, noFolder };

} // namespace

// Lets the enum travel through a QVariant, as a column of the data table must. The macro
// specialises a global template, so it stands outside the namespace.
Q_DECLARE_METATYPE(Before)

class tst_Autostart : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString folder() const { return home.filePath(".kde/Autostart"); }
    // Lies outside .kde, so the cleaning in init() leaves it for the whole run.
    QString other() const { return home.filePath("other-program"); }

private slots:
    void initTestCase();
    void init();
    void theLinkIsNamedAfterTheExecutable();
    void theLinkFollowsTheSetting_data();
    void theLinkFollowsTheSetting();
};

void tst_Autostart::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QFile program(other());
    QVERIFY(program.open(QIODevice::WriteOnly));
}

void tst_Autostart::init() {
    // Links are removed themselves, not followed, so the test executable they point to stays.
    QDir(home.filePath(".kde")).removeRecursively();
}

void tst_Autostart::theLinkIsNamedAfterTheExecutable() {
    // The executable is "ui_autostart": the name up to its first "." is all
    // of it.
    QCOMPARE(Autostart::linkPath(), home.path() + "/.kde/Autostart/ui_autostart");
}

void tst_Autostart::theLinkFollowsTheSetting_data() {
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("after"); // "link", "other", "file" or "none"

    QTest::newRow("on makes the link") << Before::nothing << true << "link";
    QTest::newRow("on again keeps the link") << Before::ourLink << true << "link";
    QTest::newRow("on leaves a link elsewhere") << Before::otherLink << true << "other";
    QTest::newRow("on leaves the user's file") << Before::userFile << true << "file";
    QTest::newRow("on without the folder") << Before::noFolder << true << "none";
    QTest::newRow("off removes the link") << Before::ourLink << false << "none";
    QTest::newRow("off with nothing there") << Before::nothing << false << "none";
    QTest::newRow("off leaves a link elsewhere") << Before::otherLink << false << "other";
    QTest::newRow("off leaves the user's file") << Before::userFile << false << "file";
}

void tst_Autostart::theLinkFollowsTheSetting() {
    QFETCH(Before, before);
    QFETCH(bool, on);
    QFETCH(QString, after);

    QString const program = QCoreApplication::applicationFilePath();
    QString const link = Autostart::linkPath();
    // init() has already removed the folder, so the noFolder row only has to skip this step.
    if (before != Before::noFolder)
        QVERIFY(QDir().mkpath(folder()));
    if (before == Before::ourLink)
        QVERIFY(QFile::link(program, link));
    if (before == Before::otherLink)
        QVERIFY(QFile::link(other(), link));
    if (before == Before::userFile) {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 16 is the 15 characters of "[Desktop Entry]" and the newline.
        QCOMPARE(file.write("[Desktop Entry]\n"), qint64(16));
    }

    Autostart::set(on);

    QFileInfo const info(link);
    if (after == "none") {
        // exists() follows a link and is false for a dangling one, so isSymLink() is asked as
        // well.
        QVERIFY(!info.exists() && !info.isSymLink());
    } else if (after == "link") {
        QVERIFY(info.isSymLink());
        QCOMPARE(info.symLinkTarget(), QFileInfo(program).absoluteFilePath());
    } else if (after == "other") {
        QVERIFY(info.isSymLink());
        QCOMPARE(info.symLinkTarget(), other());
    } else {
        // Opening the path would follow a link, so the contents alone would not prove that the
        // user's plain file is still there.
        QVERIFY(!info.isSymLink());
        QFile file(link);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[Desktop Entry]\n"));
    }
}

QTEST_GUILESS_MAIN(tst_Autostart)
#include "tst_autostart.moc"
