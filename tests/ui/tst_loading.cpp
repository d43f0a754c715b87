// The main window while its dictionaries load at start-up, before its first
// tab exists, shown through the tray icon on a desktop with a system tray:
// what a person presses there waits until the window is made, and Quit
// chosen then ends the program before its event loop runs, saving what a
// quit saves.

#include "faketray.h"
#include "support/outputcapture.h"
#include "windowfixture.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

#include <functional>

using namespace WindowTest;

namespace {

QString configFile() {
    return QDir::home().filePath(".lexmora/config");
}

// The window whose constructor runs: the main window without a tab.
MainWindow* windowBeingMade() {
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (auto* const window = qobject_cast<MainWindow*>(widget))
            if (auto* const tabs = window->findChild<QTabWidget*>("tabWidget");
                tabs && tabs->count() == 0)
                return window;
    return nullptr;
}

// The tray icon's own little window, which a person clicks, once the tray
// has docked it and it shows.
QWidget* trayIconWindow() {
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (QByteArray(widget->metaObject()->className()) == "QSystemTrayIconSys" &&
            widget->windowHandle() && widget->windowHandle()->isExposed())
            return widget;
    return nullptr;
}

bool clickTrayIcon(int button) {
    // The icon's widget is made anew when a tray comes: it is looked for
    // again each time.
    if (!QTest::qWaitFor([] { return trayIconWindow(); }, patience))
        return false;
    QWidget* const icon = trayIconWindow();
    QPoint const centre = icon->mapToGlobal(icon->rect().center());
    return TestSupport::xdotool({"mousemove", QString::number(centre.x()),
                                 QString::number(centre.y()), "click", QString::number(button)});
}

// Calls `act` with the window being made, from inside the load of its
// dictionaries: the load runs a local event loop, which delivers this call
// before anything the load itself posts, since it is posted first, and the
// constructor cannot go on before `act` returns. `ran` tells whether it
// found the window there, its tray icon made and no tab yet.
void duringTheLoad(std::function<void(MainWindow*)> act, bool& ran) {
    QMetaObject::invokeMethod(
        qApp,
        [act, &ran] {
            MainWindow* const window = windowBeingMade();
            ran = window && window->findChild<QSystemTrayIcon*>();
            if (ran)
                act(window);
        },
        Qt::QueuedConnection);
}

// Closes every dialog and menu that opens while it lives, noting each.
struct Opened {
    QTimer timer;
    QStringList seen;
    Opened() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* const modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                seen << modal->metaObject()->className();
                if (auto* const dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(0);
                else
                    modal->close();
            }
        });
        timer.start(20);
    }
};

// Shows the window being made through a click on the tray icon.
bool shownThroughTheTray(MainWindow* window) {
    return clickTrayIcon(1) &&
           QTest::qWaitFor([window] { return window->isVisible(); }, patience) &&
           QTest::qWaitForWindowExposed(window, patience);
}

} // namespace

class tst_Loading : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;
    std::optional<FakeSystemTray> systemTray;

    // The window with its tray icon over the indexed test dictionary: its
    // load builds no index, so no progress dialog stands in the way.
    Config::Class trayWindow() const {
        Config::Class cfg = configFor({dictionaries.path()});
        cfg.preferences.enableTrayIcon = true;
        cfg.preferences.closeToTray = false;
        return cfg;
    }

private slots:
    void initTestCase();
    void init();
    void keysWaitUntilTheWindowIsMade();
    void quitWhileLoadingEndsTheProgramAfterTheLoad_data();
    void quitWhileLoadingEndsTheProgramAfterTheLoad();
};

void tst_Loading::initTestCase() {
    QString const missing = TestSupport::desktopMissing({"xdotool"});
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(makeDictd(dictionaries.path(), "english", englishArticles()));
    {
        // Builds the index.
        Window w(configFor({dictionaries.path()}));
    }
    systemTray.emplace(FakeSystemTray::Icons::Docked);
    QVERIFY2(systemTray->holds(), "no system tray on the display");
    QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, patience));
}

void tst_Loading::init() {
    QFile::remove(configFile());
}

// Return in the input line, F2, Ctrl+P, Ctrl+F5, F3, F4 and Ctrl+T pressed
// while the dictionaries load do nothing; what was typed is searched once
// they are there, and the first tab shows the welcome page.
void tst_Loading::keysWaitUntilTheWindowIsMade() {
    bool ran = false;
    bool typed = false;
    Opened opened;
    TestSupport::OutputCapture output(stdout);
    duringTheLoad(
        [&typed](MainWindow* window) {
            if (!shownThroughTheTray(window))
                return;
            auto* const line = window->findChild<QLineEdit*>("translateLine");
            quintptr const id = window->winId();
            // Into the input line, clicked first; the last letter comes after
            // every key before it.
            typed = TestSupport::clickAt(line->mapToGlobal(line->rect().center())) &&
                    QTest::qWaitFor([line] { return line->hasFocus(); }, patience) &&
                    typeText(id, "hou") &&
                    keys(id, {"Return", "F2", "ctrl+p", "ctrl+F5", "F3", "F4", "ctrl+t",
                              "ctrl+Return"}) &&
                    typeText(id, "s") &&
                    QTest::qWaitFor([line] { return line->text() == "hous"; }, patience);
            QTest::qWait(300); // painted
            typed =
                typed && TestSupport::screenshot(id, QDir::temp().filePath("lexmora-loading.png"));
        },
        ran);
    Window w(trayWindow());
    QByteArray const printed = output.text();

    QVERIFY(ran);
    QVERIFY(typed);
    QCOMPARE(opened.seen, QStringList());
    QCOMPARE(printed.count("Load done\n"), 1);
    QCOMPARE(w.tabs()->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.view()->getTitle(), QString("Welcome!"), patience);
    QTRY_COMPARE_WITH_TIMEOUT(
        w.words(), (QStringList{"house", "housing", "houseboat", "household"}), patience);
    QVERIFY(w.window->isVisible());
    QVERIFY(TestSupport::screenshot(w.id(), QDir::temp().filePath("lexmora-after-load.png")));

    // Made, the window takes the same keys.
    QVERIFY(keys(w.id(), {"ctrl+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 2, patience);
}

void tst_Loading::quitWhileLoadingEndsTheProgramAfterTheLoad_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the tray menu's Quit") << "tray menu";
    QTest::newRow("Ctrl+Q in the window") << "ctrl+q";
    QTest::newRow("the window closed") << "close";
}

void tst_Loading::quitWhileLoadingEndsTheProgramAfterTheLoad() {
    QFETCH(QString, how);
    bool ran = false;
    bool chosen = false;
    duringTheLoad(
        [how, &chosen](MainWindow* window) {
            if (how == "tray menu") {
                if (!clickTrayIcon(3))
                    return;
                QMenu* menu = nullptr;
                if (!QTest::qWaitFor(
                        [&menu] {
                            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                            return menu && menu->windowHandle() &&
                                   menu->windowHandle()->isExposed();
                        },
                        patience))
                    return;
                QAction* const quit = menu->actions().last();
                if (quit->text() != "&Quit")
                    return;
                chosen =
                    TestSupport::clickAt(menu->mapToGlobal(menu->actionGeometry(quit).center()));
            } else if (!shownThroughTheTray(window)) {
                return;
            } else if (how == "ctrl+q") {
                chosen = keys(window->winId(), {"ctrl+q"});
            } else {
                chosen = window->close();
            }
            // A menu entry acts as the menu closes.
            QPointer<MainWindow> const alive(window);
            chosen = chosen && QTest::qWaitFor(
                                   [alive] {
                                       return alive && !alive->isVisible() &&
                                              !QApplication::activePopupWidget();
                                   },
                                   patience);
        },
        ran);
    auto w = std::make_unique<Window>(trayWindow());
    QVERIFY(ran);
    QVERIFY(chosen);
    QVERIFY(!w->window->isVisible());

    // No event loop runs: one would end only when this one quits.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(patience);
    QCOMPARE(w->window->runUntilQuit(), 0);
    QVERIFY(watchdog.isActive());
    watchdog.stop();

    // What a quit saves: the window's layout, in the configuration file.
    QFile::remove(configFile());
    w.reset();
    QVERIFY(QFile::exists(configFile()));
    QVERIFY(!Config::load().mainWindowGeometry.isEmpty());
}

int main(int argc, char** argv) {
    return runWindowTest<tst_Loading>(argc, argv);
}

#include "tst_loading.moc"
