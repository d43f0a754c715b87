/*
 * Checks the paths that Config hands out and the folders it creates on the way. Before each test
 * HOME is pointed at a new temporary folder, so the tests leave nothing to each other. A test
 * calls a path function, compares the returned string with one built from HOME, and then looks at
 * the disk for what the call made. Failures are provoked by putting a plain file where a folder
 * has to go, which must come out as an exception.
 */
#include "config/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

struct Location {
    char const* fileName;
    std::function<QString()> function;
};

Location const fileLocations[] = {
    {"pid", Config::getPidFileName},
    {"article-style.css", Config::getUserCssFileName},
    {"article-style-print.css", Config::getUserCssPrintFileName},
    {"qt-style.css", Config::getUserQtCssFileName},
};

unsigned unixMode(QString const& path) {
    struct stat st {};
    // The mask drops the file type bits, so a folder with mode 040700 gives 0700. A path that
    // cannot be examined gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void putFile(QString const& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("in the way");
}

} // namespace

class tst_Locations : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    QString perUser() const { return home->path() + "/.lexmora"; }

private slots:
    void init();
    void perUserFolderIsMadeForOwnerOnly();
    void fileNamesLieInThePerUserFolder_data();
    void fileNamesLieInThePerUserFolder();
    void indexFolderIsMadeAndEndsWithSeparator();
    void missingHomeFolderIsMadeWithItsParents();
    void deletedFoldersAreMadeAgain();
    void fileInPlaceOfPerUserFolderStopsEveryLocation_data();
    void fileInPlaceOfPerUserFolderStopsEveryLocation();
    void fileInPlaceOfIndexFolderStopsOnlyTheIndex();
    void programDataDirIsTheExecutablesFolder();
};

void tst_Locations::init() {
    // The new folder is made before this assignment deletes the old one, so two tests in a row do
    // not get the same path.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // This has an effect only while Config looks up HOME on every call instead of remembering it.
    qputenv("HOME", QFile::encodeName(home->path()));
}

void tst_Locations::perUserFolderIsMadeForOwnerOnly() {
    QCOMPARE(Config::getPidFileName(), perUser() + "/pid");
    QFileInfo const folder(perUser());
    QVERIFY(folder.isDir());
    QCOMPARE(unixMode(perUser()), 0700u);
}

void tst_Locations::fileNamesLieInThePerUserFolder_data() {
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(std::size(fileLocations)); ++i)
        QTest::newRow(fileLocations[i].fileName) << i;
}

void tst_Locations::fileNamesLieInThePerUserFolder() {
    QFETCH(int, which);
    Location const& location = fileLocations[which];
    QString const path = location.function();
    QCOMPARE(path, perUser() + "/" + location.fileName);
    QVERIFY(QFileInfo(perUser()).isDir());
    // Asking for a file's name makes the folder but not the file.
    QVERIFY(!QFileInfo::exists(path));
}

void tst_Locations::indexFolderIsMadeAndEndsWithSeparator() {
    QString const index = Config::getIndexDir();
    QCOMPARE(index, perUser() + "/index/");
    QVERIFY(QFileInfo(index).isDir());
}

void tst_Locations::missingHomeFolderIsMadeWithItsParents() {
    QString const deeper = home->path() + "/not/yet";
    qputenv("HOME", QFile::encodeName(deeper));
    QCOMPARE(Config::getUserQtCssFileName(), deeper + "/.lexmora/qt-style.css");
    QVERIFY(QFileInfo(deeper + "/.lexmora").isDir());
}

void tst_Locations::deletedFoldersAreMadeAgain() {
    QString const first = Config::getIndexDir();
    QVERIFY(QDir(perUser()).removeRecursively());
    // Fails if Config remembers that the folder was made and skips the check on later calls.
    QCOMPARE(Config::getIndexDir(), first);
    QVERIFY(QFileInfo(first).isDir());
}

void tst_Locations::fileInPlaceOfPerUserFolderStopsEveryLocation_data() {
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(std::size(fileLocations)); ++i)
        QTest::newRow(fileLocations[i].fileName) << i;
    // -1 picks getIndexDir, which cannot join the table: its trailing separator would break the
    // comparison in fileNamesLieInThePerUserFolder.
    QTest::newRow("index") << -1;
}

void tst_Locations::fileInPlaceOfPerUserFolderStopsEveryLocation() {
    QFETCH(int, which);
    putFile(perUser());
    auto call =
        which < 0 ? std::function<QString()>(Config::getIndexDir) : fileLocations[which].function;
    QVERIFY_THROWS_EXCEPTION(Config::exCantUseHomeDir, call());
    QVERIFY_THROWS_EXCEPTION(Config::exCantUseHomeDir, Config::save(Config::Class()));
    QVERIFY_THROWS_EXCEPTION(Config::exCantUseHomeDir, Config::load());
}

void tst_Locations::fileInPlaceOfIndexFolderStopsOnlyTheIndex() {
    // Opening a file for writing does not create its parent folder, so the folder has to come
    // first.
    QVERIFY(QDir().mkpath(perUser()));
    putFile(perUser() + "/index");
    QVERIFY_THROWS_EXCEPTION(Config::exCantUseIndexDir, Config::getIndexDir());
    QCOMPARE(Config::getPidFileName(), perUser() + "/pid");
    Config::save(Config::Class());
    QVERIFY(QFileInfo(perUser() + "/config").isFile());
}

void tst_Locations::programDataDirIsTheExecutablesFolder() {
    putFile(perUser()); // needs no per-user folder
    QString const dir = Config::getProgramDataDir();
    QCOMPARE(dir, QCoreApplication::applicationDirPath());
    QVERIFY(!dir.endsWith('/'));
}

// applicationDirPath() needs the QCoreApplication that this macro creates; no display is needed.
QTEST_GUILESS_MAIN(tst_Locations)
#include "tst_locations.moc"
