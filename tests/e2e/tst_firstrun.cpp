// A first run of the program on a system with Debian's dictionaries: it
// finds them in their system folders, indexes every one behind its loading
// dialog and keeps the folders, and the folder of Debian's Hunspell
// dictionaries, in its new configuration; started again, it takes every
// index as it is and shows no loading dialog.

#include "session.h"

#include "config/config.h"

#include <QDirIterator>

using namespace EndToEnd;

namespace {

char const stardictFolder[] = "/usr/share/stardict/dic";
char const dictdFolder[] = "/usr/share/dictd";

// The dictionaries the system folders hold, by the files that name them.
int systemDictionaryCount() {
    int count = 0;
    for (auto const& [folder, pattern] :
         {std::pair{stardictFolder, "*.ifo"}, std::pair{dictdFolder, "*.index"}}) {
        QDirIterator files(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            ++count;
        }
    }
    return count;
}

} // namespace

class tst_FirstRun : public QObject {
    Q_OBJECT

    Home home;
    FileTimes indexesOfTheFirstRun;

private slots:
    void initTestCase();
    void firstRunIndexesTheSystemDictionaries();
    void secondStartReusesEveryIndex();
};

void tst_FirstRun::initTestCase() {
    for (char const* tool : {"xdotool", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    if (systemDictionaryCount() == 0)
        QSKIP("none of Debian's StarDict or dictd dictionaries is installed");
    QVERIFY(home.isValid());
    home.useForConfiguration();
}

void tst_FirstRun::firstRunIndexesTheSystemDictionaries() {
    QVERIFY(!QFile::exists(home.configFile()));

    Program program(home);
    QString const dialogShot = resultPath("indexing.png");
    QVERIFY2(program.start(dialogShot), "no main window");
    QVERIFY2(program.loadingDialogShown(), "no loading dialog while the indexes were built");
    QVERIFY(QFile::exists(dialogShot));

    // One index for every dictionary found, named by the dictionary's id.
    QStringList const indexes = QDir(home.indexDir()).entryList(QDir::Files);
    QCOMPARE(indexes.size(), systemDictionaryCount());
    for (QString const& name : indexes)
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(name).hasMatch(), qPrintable(name));

    // The folders found are the first run's dictionary folders, searched
    // with their subfolders.
    Config::Class const cfg = Config::load();
    for (QString const folder : {stardictFolder, dictdFolder})
        if (QFileInfo(folder).isDir())
            QVERIFY2(std::find(cfg.paths.begin(), cfg.paths.end(), Config::Path{folder, true}) !=
                         cfg.paths.end(),
                     qPrintable(folder));

    // The Hunspell folder is the first of the two that exists; a morphology
    // folder beside the program would take its place.
    if (!QFileInfo::exists(QFileInfo(LEXMORA_EXECUTABLE).dir().filePath("content/morphology")))
        for (QString const folder : {"/usr/share/myspell/dicts", "/usr/share/hunspell"})
            if (QFileInfo(folder).isDir()) {
                QCOMPARE(cfg.hunspell.dictionariesPath, folder);
                break;
            }

    // The window opens on the welcome page.
    QCOMPARE(program
                 .savePageWhen([](Program::SavedPage const& page) {
                     return page.title == "Welcome!";
                 })
                 .title,
             QString("Welcome!"));
    program.shotDrawn(resultPath("first-window.png"));
    QVERIFY(program.quit());
    QVERIFY(program.output().contains("Load done\n"));
    indexesOfTheFirstRun = fileTimes(home.indexDir());
}

void tst_FirstRun::secondStartReusesEveryIndex() {
    QVERIFY(!indexesOfTheFirstRun.isEmpty());

    Program program(home);
    QVERIFY2(program.start(resultPath("unexpected-indexing.png")),
             "no main window");
    QVERIFY2(!program.loadingDialogShown(), "the loading dialog showed with every index fresh");
    QVERIFY(program.quit());
    QCOMPARE(fileTimes(home.indexDir()), indexesOfTheFirstRun);
}

QTEST_MAIN(tst_FirstRun)
#include "tst_firstrun.moc"
