#pragma once
// The lexmora program as a user meets it: started from its executable with a
// home folder of its own, on the X display of the test, driven through keys
// and the mouse, and watched through what anyone can see of it: its windows
// and their titles, screenshots, the pages it saves and the files it keeps in
// its per-user folder.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include "support/desktop.h"

namespace EndToEnd {

// How long a run waits for the program to show something: generous, for the
// sanitizer build on a busy machine. Waits end as soon as what they wait for
// is there.
constexpr int patience = 90000;
// How long one step inside such a wait may take.
constexpr int step = 30000;

// Where a run keeps its screenshots and saved pages: a folder of its own,
// so that runs of several checkouts at once never read each other's
// pictures. Set LEXMORA_TEST_SCREENSHOTS to a folder to keep a copy of
// each.
inline QString resultPath(QString const& name) {
    static QTemporaryDir const folder(QDir::temp().filePath("lexmora-e2e-XXXXXX"));
    return folder.filePath(name);
}

inline void keepResult(QString const& path) {
    QString const keep = qEnvironmentVariable("LEXMORA_TEST_SCREENSHOTS");
    if (keep.isEmpty())
        return;
    QString const copy = QDir(keep).filePath(QFileInfo(path).fileName());
    QFile::remove(copy);
    QFile::copy(path, copy);
}

inline QByteArray fileBytes(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes `text` the X selection `selection` ("primary": text selected with
// the mouse in some window; "clipboard": text copied) as another program
// owning it would, through xclip, which serves it until someone else takes
// the selection over.
inline bool setSelection(QString const& selection, QString const& text) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", selection});
    if (!xclip.waitForStarted(30000))
        return false;
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(30000) && xclip.exitStatus() == QProcess::NormalExit &&
           xclip.exitCode() == 0;
}

// Moves the pointer to a point of the screen.
inline bool movePointer(QPoint const& point) {
    return TestSupport::xdotool(
        {"mousemove", QString::number(point.x()), QString::number(point.y())});
}

// Where a window is on the screen and how big it is, as xdotool tells;
// empty when it cannot tell.
inline QRect geometryOf(quintptr window) {
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowgeometry", "--shell", QString::number(window)});
    if (!xdotool.waitForFinished(30000) || xdotool.exitCode() != 0)
        return {};
    QMap<QString, int> values;
    for (QString const& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n')) {
        qsizetype const equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

inline bool writeFile(QString const& path, QByteArray const& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// What a program prints on its standard output, trimmed; empty when it
// fails.
inline QString outputOf(QString const& program, QStringList const& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Polls `condition` until it holds or `timeout` ms have passed, keeping the
// test's own events going.
inline bool waitUntil(std::function<bool()> const& condition, int timeout = patience) {
    return QTest::qWaitFor(condition, timeout);
}

// The files of a folder with their modification times, to tell whether a run
// rewrote any of them.
using FileTimes = QMap<QString, QDateTime>;

inline FileTimes fileTimes(QString const& folder) {
    FileTimes times;
    for (QFileInfo const& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        times.insert(info.fileName(), info.lastModified());
    return times;
}

// The pixels of `image` of exactly `colour`, as their bounding box; empty
// when there is none.
inline QRect areaOf(QImage const& image, QColor const& colour) {
    QRect area;
    QRgb const wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff))
                area |= QRect(x, y, 1, 1);
    return area;
}

// The first pixel, line by line from the top of `within`, that is drawn in
// the blue of the article pages' links.
inline std::optional<QPoint> firstLinkPixel(QImage const& image, QRect const& within) {
    QRect const area = within & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor const c = image.pixelColor(x, y);
            if (c.blue() > 120 && c.red() < 60 && c.green() < 60)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// A home folder of its own with the XDG folders inside it, and the folder
// where the program runs (where its save dialog starts).
class Home {
public:
    Home() {
        for (char const* folder : {".config", ".local/share", ".cache", ".local/state", "run"})
            QDir(path()).mkpath(folder);
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isValid() const { return home.isValid() && work.isValid(); }
    QString path() const { return home.path(); }
    QString workDir() const { return work.path(); }
    QString runtimeDir() const { return home.filePath("run"); }
    QString userDir() const { return home.filePath(".lexmora"); }
    QString indexDir() const { return home.filePath(".lexmora/index"); }
    QString configFile() const { return home.filePath(".lexmora/config"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", path());
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        environment.insert("XDG_STATE_HOME", home.filePath(".local/state"));
        environment.insert("XDG_RUNTIME_DIR", runtimeDir());
        // English texts, whatever the locale of whoever runs the tests.
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_ALL", "C.UTF-8");
        environment.remove("LANGUAGE");
        return environment;
    }

    // Makes this process read and write the program's configuration here.
    void useForConfiguration() const { qputenv("HOME", QFile::encodeName(path())); }

private:
    QTemporaryDir home;
    QTemporaryDir work;
};

// One run of the program, from its start to its quit; a run that a failed
// check leaves behind is killed with the object.
class Program {
public:
    explicit Program(Home const& home_)
        : home(home_) {}
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    ~Program() {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }

    // The run's locale variables in place of the English of Home: each
    // entry set, or unset when its value is empty.
    void setLocale(QMap<QString, QString> const& variables) { locale = variables; }

    // Starts the program and waits for its main window. Until the window
    // shows, it watches for the loading dialog; `dialogShot` receives a
    // picture of it when it shows.
    bool start(QString const& dialogShot = QString()) {
        process = std::make_unique<QProcess>();
        QProcessEnvironment environment = home.environment();
        for (auto i = locale.begin(); i != locale.end(); ++i) {
            if (i.value().isEmpty())
                environment.remove(i.key());
            else
                environment.insert(i.key(), i.value());
        }
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(home.workDir());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(LEXMORA_EXECUTABLE, {});
        if (!process->waitForStarted(30000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < patience && process->state() == QProcess::Running) {
            if (quintptr const dialog = findWindow(dialogTitle)) {
                if (!sawLoadingDialog && !dialogShot.isEmpty())
                    TestSupport::screenshot(dialog, dialogShot);
                sawLoadingDialog = true;
            }
            if ((mainWindow = findWindow("Lexmora")))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Quits through the File menu's key and waits for the end; true when the
    // program ended normally with 0. A popup still showing, which would take
    // the key, is closed first with Esc.
    bool quit() {
        for (quintptr const window : otherWindows())
            keys({"Escape"}, window);
        if (!waitUntil([&] { return otherWindows().isEmpty(); }, step)) {
            qWarning("a popup still shows");
            return false;
        }
        if (!keys({"ctrl+q"}))
            return false;
        bool const ended = process->waitForFinished(patience);
        collectOutput();
        if (!ended) {
            QString const shot = resultPath("quit-failed.png");
            TestSupport::runProgram("import", {"-window", "root", shot});
            keepResult(shot);
            qWarning("the program did not end after Ctrl+Q; its main window %s",
                     findWindow("Lexmora") ? "still shows" : "is hidden");
        }
        return ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    // Waits for the program to end by itself; its exit code, or -1 when it
    // did not end normally in time.
    int waitForEnd() {
        bool const ended = process->waitForFinished(patience);
        collectOutput();
        return ended && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    bool running() const { return process && process->state() == QProcess::Running; }
    qint64 pid() const { return process ? process->processId() : 0; }
    quintptr window() const { return mainWindow; }
    bool loadingDialogShown() const { return sawLoadingDialog; }

    // Everything the program printed so far on its standard output.
    QByteArray output() {
        collectOutput();
        return printed;
    }

    // The visible window of this run with exactly that title, the largest
    // when there are several (the tray icon is named as the main window);
    // 0 when none.
    quintptr findWindow(QString const& title) const {
        QString const found = outputOf("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                   QString::number(pid()), "--name",
                                                   "^" + QRegularExpression::escape(title) + "$"});
        QStringList const windows = found.split('\n', Qt::SkipEmptyParts);
        if (windows.size() <= 1)
            return windows.isEmpty() ? 0 : windows.first().toULongLong();
        quintptr largest = 0;
        qint64 largestArea = -1;
        for (QString const& id : windows) {
            QRect const geometry = geometryOf(id.toULongLong());
            qint64 const area = qint64(geometry.width()) * geometry.height();
            if (area > largestArea) {
                largest = id.toULongLong();
                largestArea = area;
            }
        }
        return largest;
    }

    // The visible windows of this run other than its main window.
    QList<quintptr> otherWindows() const {
        QList<quintptr> windows;
        QString const found = outputOf("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                   QString::number(pid()), "--name", ".*"});
        for (QString const& id : found.split('\n', Qt::SkipEmptyParts))
            if (id.toULongLong() != mainWindow)
                windows.append(id.toULongLong());
        return windows;
    }

    // Waits for a window of this run with that title to show.
    quintptr waitForWindow(QString const& title) const {
        quintptr found = 0;
        waitUntil([&] { return (found = findWindow(title)) != 0; });
        return found;
    }

    // Waits until the run shows no window named `title`. One search can miss
    // a window that is there (xdotool gives up on the error of another
    // window that goes meanwhile, a completer's list say), so the window is
    // gone only when three searches in a row miss it.
    bool waitUntilGone(QString const& title) const {
        int misses = 0;
        return waitUntil([&] {
            misses = findWindow(title) ? 0 : misses + 1;
            return misses >= 3;
        });
    }

    // Keys pressed on the main window (or `window`) as xdotool names them,
    // the window focused first.
    bool keys(QStringList const& names, quintptr window = 0) const {
        QString const id = QString::number(window ? window : mainWindow);
        return TestSupport::xdotool({"windowfocus", "--sync", id}) &&
               TestSupport::xdotool(QStringList{"key", "--delay", "40"} + names);
    }

    bool type(QString const& text) const {
        return TestSupport::xdotool({"windowfocus", "--sync", QString::number(mainWindow)}) &&
               TestSupport::xdotool({"type", "--delay", "40", text});
    }

    // A click with the left button at a point of the main window.
    bool clickAt(QPoint const& point) const {
        return TestSupport::xdotool({"mousemove", "--window", QString::number(mainWindow),
                                     QString::number(point.x()), QString::number(point.y()),
                                     "click", "1"});
    }

    // A click with the left button at a point of a window of the run.
    bool clickAt(quintptr window, QPoint const& point) const {
        return TestSupport::xdotool({"mousemove", "--window", QString::number(window),
                                     QString::number(point.x()), QString::number(point.y()),
                                     "click", "1"});
    }

    // A picture of the main window (or `window`), kept at `path`.
    QImage shot(QString const& path, quintptr window = 0) const {
        if (!TestSupport::screenshot(window ? window : mainWindow, path))
            return {};
        return QImage(path);
    }

    // Pictures of the main window (or `window`) taken until one shows what
    // `shows` looks for; that one, or the last one taken.
    QImage shotWhen(QString const& path, std::function<bool(QImage const&)> const& shows,
                    quintptr window = 0) const {
        QImage image;
        waitUntil([&] {
            image = shot(path, window);
            return !image.isNull() && shows(image);
        });
        return image;
    }

    // A picture of the main window once it has been drawn.
    QImage shotDrawn(QString const& path) const {
        return shotWhen(path, [](QImage const& image) {
            return image.convertToFormat(QImage::Format_RGB32).pixel(0, 0) !=
                   image.convertToFormat(QImage::Format_RGB32)
                       .pixel(image.width() / 2, image.height() / 2);
        });
    }

    // The page of the current tab, saved with F2 under the name the save
    // dialog proposes (the page's title) in the program's folder. The file
    // is moved among the run's results as page-NAME for whoever reads them. Empty title on failure and for a page still
    // loading, which has no title yet (the dialog then proposes the hidden
    // name ".html"); an error box the save raises is closed.
    struct SavedPage {
        QString title;
        QString html;
    };
    SavedPage savePage() const {
        QDir const work(home.workDir());
        QDir::Filters const files = QDir::Files | QDir::Hidden;
        for (QString const& old : work.entryList({"*.html"}, files))
            QFile::remove(work.filePath(old));
        if (!keys({"F2"}))
            return {};
        quintptr dialog = 0;
        waitUntil([&] { return (dialog = findWindow("Save Article As")) != 0; }, step);
        if (!dialog || !keys({"Return"}, dialog))
            return {};
        SavedPage page;
        waitUntil(
            [&] {
                if (quintptr const error = findWindow("Error")) {
                    keys({"Return"}, error);
                    return true;
                }
                QStringList const saved = work.entryList({"*.html"}, files);
                if (saved.isEmpty())
                    return false;
                page.title = QFileInfo(saved.first()).completeBaseName();
                page.html = QString::fromUtf8(fileBytes(work.filePath(saved.first())));
                QString const kept = resultPath("page-" + saved.first());
                QFile::remove(kept);
                QFile::rename(work.filePath(saved.first()), kept);
                keepResult(kept);
                return true;
            },
            step);
        return page;
    }

    // Saves the current page again and again until `ready` holds for it: a
    // page grows while its articles arrive. The last page saved.
    SavedPage savePageWhen(std::function<bool(SavedPage const&)> const& ready) const {
        SavedPage page;
        QElapsedTimer timer;
        timer.start();
        do
            page = savePage();
        while (!ready(page) && timer.elapsed() < patience);
        return page;
    }

private:
    void collectOutput() {
        if (process)
            printed += process->readAllStandardOutput();
    }

    static constexpr char dialogTitle[] = "Lexmora - Initializing";

    Home const& home;
    QMap<QString, QString> locale;
    std::unique_ptr<QProcess> process;
    quintptr mainWindow = 0;
    bool sawLoadingDialog = false;
    QByteArray printed;
};

} // namespace EndToEnd
