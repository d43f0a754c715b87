// The lexmora program itself, started as a person starts it, on the X
// display of the test: the pid file of the running copy, a second copy that
// stops, the first window, a word typed and saved through F2, and the quit;
// in Russian, from the build and from an installed copy; the web engine's
// processes and what the program loads for its pages.

#include "pidfile.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QMultiMap>
#include <QRegularExpression>

#include <memory>

using namespace WindowTest;

namespace {

QByteArray fileBytes(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What xdotool prints, trimmed; empty when it fails.
QString xdotoolOutput(QStringList const& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The id of the visible window titled exactly `title`; 0 after the timeout.
quintptr findWindow(QString const& title, int timeout = patience) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout) {
        QString const found =
            xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"});
        if (!found.isEmpty())
            return found.split('\n').first().toULongLong();
        QTest::qWait(100);
    }
    return 0;
}

QSize windowSize(quintptr window) {
    QRegularExpressionMatch const match =
        QRegularExpression("Geometry: (\\d+)x(\\d+)")
            .match(xdotoolOutput({"getwindowgeometry", QString::number(window)}));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

QPoint windowPosition(quintptr window) {
    QRegularExpressionMatch const match =
        QRegularExpression("Position: (-?\\d+),(-?\\d+)")
            .match(xdotoolOutput({"getwindowgeometry", QString::number(window)}));
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-1, -1);
}

// The program's visible windows other than its main window: the menus it
// has open.
QList<quintptr> openMenus(quintptr window) {
    QList<quintptr> found;
    QString const ids = xdotoolOutput({"search", "--onlyvisible", "--classname", "^lexmora$"});
    for (QString const& id : ids.split('\n', Qt::SkipEmptyParts))
        if (id.toULongLong() != window)
            found.append(id.toULongLong());
    return found;
}

// Presses Alt and `letter` until a menu opens, as a person presses again
// when the program was still busy starting; 0 when none opens in time.
quintptr openMenuAt(quintptr window, QString const& letter) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < patience) {
        if (!keys(window, {"alt+" + letter}))
            return 0;
        for (int tries = 0; tries < 20; ++tries) {
            QList<quintptr> const menus = openMenus(window);
            if (!menus.isEmpty())
                return menus.first();
            QTest::qWait(100);
        }
    }
    return 0;
}

// The processes below `root`: their command lines, and the names of their
// threads.
struct Process {
    QByteArray command;
    QStringList threads;
};

QList<Process> processesBelow(qint64 root) {
    QMultiMap<qint64, qint64> children;
    for (QString const& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        qint64 const pid = entry.toLongLong(&number);
        QByteArray const stat = fileBytes("/proc/" + entry + "/stat");
        qsizetype const close = stat.lastIndexOf(')');
        if (!number || close < 0)
            continue;
        QList<QByteArray> const fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    QList<Process> found;
    QList<qint64> pending = children.values(root);
    while (!pending.isEmpty()) {
        qint64 const pid = pending.takeFirst();
        pending += children.values(pid);
        QString const folder = QStringLiteral("/proc/%1/").arg(pid);
        Process process{fileBytes(folder + "cmdline").replace('\0', ' '), {}};
        for (QString const& task :
             QDir(folder + "task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            process.threads
                << QString::fromUtf8(fileBytes(folder + "task/" + task + "/comm")).trimmed();
        found << process;
    }
    return found;
}

// The web engine's renderer processes below `root`: the ones that composite
// pages.
int renderersBelow(qint64 root) {
    int count = 0;
    for (Process const& process : processesBelow(root))
        count += process.threads.contains("Compositor");
    return count;
}

} // namespace

class tst_Program : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QTemporaryDir work; // the program's working folder, where F2 saves
    QTemporaryDir dictionaries;
    std::unique_ptr<QProcess> program;
    quintptr window = 0;

    QString pidPath() const { return home.filePath(".lexmora/pid"); }
    QProcessEnvironment environment() const;
    void start(QString const& executable = LEXMORA_EXECUTABLE,
               QProcessEnvironment const& environment = {});
    void quit();

private slots:
    void initTestCase();
    void cleanup();

    void runningCopyHoldsItsIdInThePidFile();
    void secondCopyStopsAndLeavesThePidFile();
    void firstWindowIsTitledAndSizedByTheForm();
    void typedWordIsShownAndSavedUnderItsName();
    void quitRemovesThePidFileAndKeepsTheLayout();
    void staleIdsDoNotStopTheStart_data();
    void staleIdsDoNotStopTheStart();
    void interfaceLanguageComesFromTheBuiltCatalogue();
    void russianMenuTitlesOpenAtTheirRussianLetters();
    void installedProgramFindsItsCatalogue();
    void pagesOfEveryTabComeFromOneRendererWithoutOpenGL_data();
    void pagesOfEveryTabComeFromOneRendererWithoutOpenGL();
};

QProcessEnvironment tst_Program::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    // English and UTF-8, whatever the locale of whoever runs the tests: the
    // toolkit writes a window's WM_NAME, which xdotool matches, in the
    // locale's encoding (raw bytes in the C locale).
    environment.insert("LANG", "C.UTF-8");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    return environment;
}

void tst_Program::start(QString const& executable, QProcessEnvironment const& environment) {
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
    program->setWorkingDirectory(work.path());
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program->start(executable, {});
    QVERIFY(program->waitForStarted());
    window = findWindow("Lexmora");
    QVERIFY2(window, "no Lexmora window");
}

void tst_Program::quit() {
    QVERIFY(keys(window, {"ctrl+q"}));
    QVERIFY(program->waitForFinished(patience));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    program.reset();
}

void tst_Program::initTestCase() {
    QVERIFY(home.isValid() && work.isValid() && dictionaries.isValid());
    QVERIFY(makeDictd(dictionaries.filePath("english"), "english", englishArticles()));
    // The configuration of the program's HOME, written as the program
    // writes it.
    qputenv("HOME", QFile::encodeName(home.path()));
    Config::save(configFor({dictionaries.path()}));
}

void tst_Program::cleanup() {
    if (program) {
        program->kill();
        program->waitForFinished();
        program.reset();
    }
}

void tst_Program::runningCopyHoldsItsIdInThePidFile() {
    start();
    QCOMPARE(fileBytes(pidPath()), TestPid::pidFileBytes(program->processId()));
    quit();
}

void tst_Program::secondCopyStopsAndLeavesThePidFile() {
    start();
    QByteArray const pid = fileBytes(pidPath());

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(LEXMORA_EXECUTABLE, {});
    QVERIFY(second.waitForFinished(patience));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.readAllStandardOutput(), QByteArray("Another Lexmora copy started already.\n"));
    QCOMPARE(fileBytes(pidPath()), pid);
    quit();
}

void tst_Program::firstWindowIsTitledAndSizedByTheForm() {
    // A configuration that holds no window layout yet.
    Config::save(configFor({dictionaries.path()}));
    start();
    QCOMPARE(windowSize(window), QSize(653, 538));
    QVERIFY(TestSupport::screenshot(window, QDir::temp().filePath("lexmora-first-window.png")));
    quit();
}

void tst_Program::typedWordIsShownAndSavedUnderItsName() {
    start();
    // The first ranked word shows at Down; F2 proposes the page's title as
    // the file name, and Return takes it.
    // Nothing outside the program shows when the list and the page are
    // ready: time enough for both, also in the sanitizer build.
    QVERIFY(typeText(window, "hous"));
    QTest::qWait(2000);
    QVERIFY(keys(window, {"Down"}));
    QTest::qWait(2000);
    QVERIFY(keys(window, {"F2"}));
    quintptr const dialog = findWindow("Save Article As");
    QVERIFY(dialog);
    QVERIFY(TestSupport::screenshot(dialog, QDir::temp().filePath("lexmora-save-dialog.png")));
    QVERIFY(keys(dialog, {"Return"}));

    QString const saved = QDir(work.path()).filePath("house.html");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), patience);
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(saved).contains("A building for people to live in."),
                             patience);
    QVERIFY(TestSupport::screenshot(window, QDir::temp().filePath("lexmora-typed.png")));
    quit();
}

void tst_Program::quitRemovesThePidFileAndKeepsTheLayout() {
    start();
    QVERIFY(QFile::exists(pidPath()));
    QVERIFY(TestSupport::xdotool({"windowsize", "--sync", QString::number(window), "800", "600"}));
    QTRY_COMPARE_WITH_TIMEOUT(windowSize(window), QSize(800, 600), patience);
    quit();
    QVERIFY(!QFile::exists(pidPath()));
    QVERIFY(!Config::load().mainWindowGeometry.isEmpty());

    start();
    QCOMPARE(windowSize(window), QSize(800, 600));
    quit();
}

void tst_Program::staleIdsDoNotStopTheStart_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("an ended process") << "ended";
    QTest::newRow("another program") << "other";
}

void tst_Program::staleIdsDoNotStopTheStart() {
    QFETCH(QString, kind);

    QProcess other;
    QByteArray stale;
    if (kind == "ended") {
        other.start("/bin/true", {});
        QVERIFY(other.waitForStarted());
        stale = TestPid::pidFileBytes(other.processId());
        QVERIFY(other.waitForFinished());
    } else if (kind == "other") {
        // A copy that did not end normally left its id, which the system
        // has since given to some other program.
        other.start("/bin/sleep", {"60"});
        QVERIFY(other.waitForStarted());
        stale = TestPid::pidFileBytes(other.processId());
    }
    QFile file(pidPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(stale);
    file.close();

    start();
    QCOMPARE(fileBytes(pidPath()), TestPid::pidFileBytes(program->processId()));
    quit();
    if (kind == "other") {
        other.kill();
        other.waitForFinished();
    }
}

void tst_Program::interfaceLanguageComesFromTheBuiltCatalogue() {
    // The catalogue lies in the locale folder beside the built program.
    Config::Class cfg = configFor({dictionaries.path()});
    cfg.preferences.interfaceLanguage = "ru_RU";
    Config::save(cfg);
    start();
    QVERIFY(keys(window, {"F2"}));
    quintptr const dialog = findWindow("Сохранить статью как");
    QVERIFY2(dialog, "no translated save dialog");
    QVERIFY(keys(dialog, {"Escape"}));
    QVERIFY(TestSupport::screenshot(window, QDir::temp().filePath("lexmora-russian.png")));
    quit();
    Config::save(configFor({dictionaries.path()}));
}

void tst_Program::russianMenuTitlesOpenAtTheirRussianLetters() {
    Config::Class cfg = configFor({dictionaries.path()});
    cfg.preferences.interfaceLanguage = "ru_RU";
    Config::save(cfg);
    start();

    // The menu bar's titles in Russian, "&Файл", "&Правка" and "&Справка",
    // each opening its menu at Alt and its own first letter, from left to
    // right.
    int left = -1;
    for (char const* letter : {"Cyrillic_ef", "Cyrillic_pe", "Cyrillic_es"}) {
        quintptr const menu = openMenuAt(window, letter);
        QVERIFY2(menu, letter);
        QCOMPARE(openMenus(window).size(), 1);
        QVERIFY(TestSupport::screenshot(
            menu,
            QDir::temp().filePath(QStringLiteral("lexmora-russian-menu-%1.png").arg(letter))));
        int const x = windowPosition(menu).x();
        QVERIFY2(x > left, letter);
        left = x;
        QVERIFY(keys(window, {"Escape"}));
        QTRY_VERIFY_WITH_TIMEOUT(openMenus(window).isEmpty(), patience);
    }
    QVERIFY(TestSupport::screenshot(window, QDir::temp().filePath("lexmora-russian-menus.png")));

    // The English title's letter opens nothing; it is typed into the search
    // line instead.
    QVERIFY(keys(window, {"Escape", "alt+f"}));
    QTest::qWait(1000);
    QVERIFY(openMenus(window).isEmpty());
    quit();
    Config::save(configFor({dictionaries.path()}));
}

void tst_Program::installedProgramFindsItsCatalogue() {
    // The build installed into a prefix of its own: the program in bin/, its
    // catalogues in share/lexmora/locale, none beside the program.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(LEXMORA_CMAKE, {"--install", LEXMORA_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(patience));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
    QString const executable = prefix.filePath("bin/lexmora");
    QVERIFY(QFile::exists(executable));
    QVERIFY(QFile::exists(prefix.filePath("share/lexmora/locale/ru_RU.qm")));
    QVERIFY(!QFile::exists(prefix.filePath("bin/locale")));

    Config::Class cfg = configFor({dictionaries.path()});
    cfg.preferences.interfaceLanguage = "ru_RU";
    Config::save(cfg);
    start(executable);
    quintptr const menu = openMenuAt(window, "Cyrillic_ef");
    QVERIFY2(menu, "no menu at Alt+Ф");
    QVERIFY(TestSupport::screenshot(menu, QDir::temp().filePath("lexmora-installed-menu.png")));
    QVERIFY(keys(window, {"Escape"}));
    QTRY_VERIFY_WITH_TIMEOUT(openMenus(window).isEmpty(), patience);
    quit();
    Config::save(configFor({dictionaries.path()}));
}

void tst_Program::pagesOfEveryTabComeFromOneRendererWithoutOpenGL_data() {
    QTest::addColumn<bool>("engineVariable");
    // The tests set QTWEBENGINE_CHROMIUM_FLAGS; the program's flags reach
    // the engine with it and without it.
    QTest::newRow("with the engine's variable") << true;
    QTest::newRow("without it") << false;
}

void tst_Program::pagesOfEveryTabComeFromOneRendererWithoutOpenGL() {
    QFETCH(bool, engineVariable);
    QProcessEnvironment environment = this->environment();
    if (!engineVariable)
        environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    start(LEXMORA_EXECUTABLE, environment);

    // Two tabs, each with a page of its own.
    QVERIFY(typeText(window, "house"));
    QVERIFY(keys(window, {"Return"}));
    QTest::qWait(2000);
    QVERIFY(keys(window, {"ctrl+t"}));
    QTest::qWait(1000);
    QVERIFY(typeText(window, "tree"));
    QVERIFY(keys(window, {"Return"}));
    QTest::qWait(2000);
    QVERIFY(TestSupport::screenshot(window, QDir::temp().filePath("lexmora-two-tabs.png")));

    qint64 const pid = program->processId();
    QCOMPARE(renderersBelow(pid), 1);
    // No zygote waits for helpers without the sandbox: this engine has none.
    for (Process const& process : processesBelow(pid))
        QVERIFY2(!process.command.contains("--no-zygote-sandbox"), process.command.constData());
    // Pages are drawn in software: no OpenGL driver is loaded for them.
    QByteArray const maps = fileBytes(QStringLiteral("/proc/%1/maps").arg(pid));
    QVERIFY(!maps.contains("libGLX_mesa"));
    QVERIFY(!maps.contains("_dri.so"));
    quit();
}

QTEST_MAIN(tst_Program)
#include "tst_program.moc"
