// The two dialogs on a real X server, driven as a person would: xdotool moves
// the pointer, clicks and types, import takes a picture of every page (kept
// where LEXMORA_TEST_SCREENSHOTS names a folder).

#include "config/config.h"
#include "dialogs/preferences.h"
#include "dialogs/sources.h"

#include "modal.h"
#include "support/desktop.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using TestSupport::xdotool;

namespace {

// Searches the window's whole object tree by object name and type. A missing widget ends the run
// through qFatal, so callers use the pointer without checking it.
template <class Widget>
Widget* child(QWidget* window, char const* name) {
    Widget* widget = window->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// `rect` is in the widget's own coordinates; the result is in screen coordinates, which is what
// xdotool's mousemove takes.
QPoint centreOf(QWidget* widget, QRect const& rect) {
    return widget->mapToGlobal(rect.center());
}

void clickAt(QPoint const& point) {
    // --sync makes xdotool wait for the pointer to arrive before it clicks. A failing QVERIFY here
    // records the failure but returns from this helper alone, so the calling test runs on.
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y()),
                     "click", "1"}));
}

void clickOn(QWidget* widget) {
    clickAt(centreOf(widget, widget->rect()));
}

void clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    // tabRect() is relative to the tab bar, not to the tab widget, so the bar does the mapping.
    clickAt(centreOf(bar, bar->tabRect(index)));
    // The click comes back through the X server as an event, so the current tab changes only once
    // the event loop has run.
    QTRY_COMPARE(tabs->currentIndex(), index);
}

// The keys go to whatever holds the X input focus, so a test first waits for its field to have it.
// The 20 ms delay spaces the keystrokes.
bool typeText(QString const& text) {
    return xdotool({"type", "--delay", "20", text});
}

bool pressKey(QString const& key) {
    return xdotool({"key", key});
}

// Returns a bool instead of using QVERIFY, so that the callbacks for modal windows can chain it
// with && and hand the outcome to the test.
bool giveFocus(QWidget* window) {
    return xdotool({"windowfocus", "--sync", QString::number(window->winId())});
}

void focusWindow(QWidget* window) {
    QVERIFY(giveFocus(window));
    QTRY_VERIFY(window->isActiveWindow());
}

} // namespace

// Each test builds a dialog on the stack, shows it without blocking, gives it the focus and then
// alternates real input with QTRY_ checks that run the event loop until the input has taken
// effect. initTestCase prepares the home folder that the saved configuration and the pictures go
// to.
class tst_XvfbDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void preferencesAcceptedThroughTheWindowReturnWhatWasTyped();
    void preferencesCancelledThroughTheWindowChangeNothing();
    void sourcesPageAddsAndRemovesFoldersThroughTheWindow();

private:
    std::unique_ptr<QTemporaryDir> home;
    QString screenshots;

    void screenshot(QWidget* window, QString const& name);
    void screenshotTabs(QWidget* window, QTabWidget* tabs, QString const& prefix);
};

void tst_XvfbDialogs::initTestCase() {
    // A skip in initTestCase skips the test functions too, so nothing below runs without an X
    // server and both tools.
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run under xvfb-run)");
    for (char const* tool : {"xdotool", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("needs %1").arg(tool)));
    home = std::make_unique<QTemporaryDir>();
    // Set before a test calls Config::save, so the configuration lands in the temporary folder and
    // not in the real home.
    qputenv("HOME", QFile::encodeName(home->path()));
    screenshots = home->filePath("screenshots");
    QVERIFY(QDir().mkpath(screenshots));
}

void tst_XvfbDialogs::screenshot(QWidget* window, QString const& name) {
    // Gives the event loop time to repaint, so the picture shows the latest state.
    QTest::qWait(100);
    QString const file = screenshots + "/" + name + ".png";
    QVERIFY(TestSupport::screenshot(window->winId(), file));
    QVERIFY(QFileInfo(file).size() > 0);
}

void tst_XvfbDialogs::screenshotTabs(QWidget* window, QTabWidget* tabs, QString const& prefix) {
    // Leaves the last tab selected, so callers click the tab they need afterwards.
    for (int i = 0; i < tabs->count(); ++i) {
        clickTab(tabs, i);
        // With prefix "sources", a second tab labelled "&Sound Dirs" would give
        // "sources-2-sound-dirs".
        QString name = tabs->tabText(i).remove('&').replace(' ', '-').toLower();
        screenshot(window, QString("%1-%2-%3").arg(prefix).arg(i + 1).arg(name));
    }
}

// The user opens the dialog, types an audio program, presses a new hotkey,
// picks the caching proxy type with the keyboard and presses OK. The record
// comes back with all three, and once saved the file holds them but not the
// proxy password.
void tst_XvfbDialogs::preferencesAcceptedThroughTheWindowReturnWhatWasTyped() {
    Config::Preferences stored;
    stored.proxyServer.enabled = true;
    // Host and password are not touched in the window; the checks at the end show that they pass
    // through the dialog unchanged.
    stored.proxyServer.host = "proxy.test";
    stored.proxyServer.password = "hunter2";
    Preferences dialog(nullptr, stored);
    // open() returns at once, unlike exec(), so the test can drive the dialog from here and read
    // result() later.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    focusWindow(&dialog);
    auto* tabs = child<QTabWidget>(&dialog, "tabWidget");
    screenshotTabs(&dialog, tabs, "preferences");

    // The field has to be on the visible page before it can be clicked.
    clickTab(tabs, 3);
    auto* program = child<QLineEdit>(&dialog, "audioPlaybackProgram");
    clickOn(program);
    QTRY_VERIFY(program->hasFocus());
    QVERIFY(typeText("mpv --quiet"));
    QTRY_COMPARE(program->text(), QString("mpv --quiet"));

    clickTab(tabs, 2);
    auto* hotKey = child<QLineEdit>(&dialog, "mainWindowHotkey");
    clickOn(hotKey);
    QTRY_VERIFY(hotKey->hasFocus());
    QVERIFY(pressKey("ctrl+F9"));
    QTRY_COMPARE(hotKey->text(), QString("Ctrl+F9"));

    clickTab(tabs, 4);
    auto* type = child<QWidget>(&dialog, "proxyType");
    clickOn(type);
    // Nothing here signals that the list is open, hence a fixed wait. An Escape that came too
    // early would reach the dialog and reject it.
    QTest::qWait(200);
    QVERIFY(pressKey("Escape")); // closes the list that the click opened
    QTRY_VERIFY(type->hasFocus());
    // End moves to the last entry, which the record reports below as type 2.
    QVERIFY(pressKey("End"));
    screenshot(&dialog, "preferences-network-changed");

    clickOn(child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    Config::Preferences const chosen = dialog.getPreferences();
    QCOMPARE(chosen.audioPlaybackProgram, QString("mpv --quiet"));
    QCOMPARE(chosen.proxyServer.type, 2);
    // Built from the same key sequence, so the expected modifiers and key need no literal codes. A
    // key2 of 0 means that no second key follows.
    Config::HotKey const ctrlF9(QKeySequence("Ctrl+F9"));
    QCOMPARE(chosen.mainWindowHotkey.modifiers, ctrlF9.modifiers);
    QCOMPARE(chosen.mainWindowHotkey.key1, ctrlF9.key1);
    QCOMPARE(chosen.mainWindowHotkey.key2, 0);
    QCOMPARE(chosen.proxyServer.password, QString("hunter2"));
    QCOMPARE(chosen.proxyServer.host, QString("proxy.test"));

    Config::Class configuration;
    configuration.preferences = chosen;
    Config::save(configuration);
    // Lies under the temporary folder because initTestCase pointed HOME there.
    QFile file(home->filePath(".lexmora/config"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray const saved = file.readAll();
    QVERIFY(saved.contains("mpv --quiet"));
    QVERIFY(saved.contains("proxy.test"));
    // The password is still in `chosen`, as compared above; it is the saving that leaves it out.
    QVERIFY(!saved.contains("hunter2"));
}

// Typing and then pressing Escape rejects the dialog: its caller reads
// nothing back and saves nothing.
void tst_XvfbDialogs::preferencesCancelledThroughTheWindowChangeNothing() {
    Preferences dialog(nullptr, Config::Preferences());
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    focusWindow(&dialog);
    clickTab(child<QTabWidget>(&dialog, "tabWidget"), 3);
    auto* program = child<QLineEdit>(&dialog, "audioPlaybackProgram");
    clickOn(program);
    QTRY_VERIFY(program->hasFocus());
    QVERIFY(typeText("vlc"));
    QTRY_COMPARE(program->text(), QString("vlc"));
    // The line edit has the focus but does not use Escape, so the key goes on to the dialog, which
    // rejects.
    QVERIFY(pressKey("Escape"));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// "&Add..." opens the folder chooser, where the user types a folder and
// presses Return; "&Remove" asks, and Return on the question removes it.
void tst_XvfbDialogs::sourcesPageAddsAndRemovesFoldersThroughTheWindow() {
    QTemporaryDir folder;
    QString const dictionaries = folder.filePath("dicts");
    // Created beforehand, so that the path typed into the chooser names an existing folder.
    QVERIFY(QDir().mkpath(dictionaries));
    Config::Transliteration transliteration;
    transliteration.romaji.enable = true;
    // Starts with one dictionary path, so the list goes from 1 to 2 entries on adding and back to
    // 1 on removing.
    Sources page(
        nullptr, {{"/usr/share/dictd", true}}, {{"/usr/share/sounds", "sounds"}},
        {"/usr/share/hunspell", {"en_US"}}, transliteration,
        {{"0123456789abcdef0123456789abcdef", "Wikipedia", "https://en.wikipedia.org/w", true}},
        {{"fedcba9876543210fedcba9876543210", "Example", "http://example/%LXWORD%", false}});
    page.resize(640, 360);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    focusWindow(&page);
    auto* tabs = child<QTabWidget>(&page, "tabWidget");
    screenshotTabs(&page, tabs, "sources");
    clickTab(tabs, 0);

    bool typed = false;
    // Set up before the click that opens the chooser, so the callback is ready when the window
    // appears. `typed` is declared first and so outlives `chooser`, whose callback writes to it.
    DialogTests::Pending const chooser =
        DialogTests::whenModal<QFileDialog>([&typed, dictionaries](QFileDialog* window) {
            typed = giveFocus(window) && typeText(dictionaries) && pressKey("Return");
        });
    clickOn(child<QPushButton>(&page, "addPath"));
    QTRY_COMPARE_WITH_TIMEOUT(page.getPaths().size(), size_t(2), 10000);
    QVERIFY(typed);
    // The new folder goes to the end of the list with its second field false, unlike the preset
    // entry, which has true.
    QCOMPARE(page.getPaths().back(), (Config::Path{dictionaries, false}));
    QTest::qWait(200);
    screenshot(&page, "sources-files-added");

    auto* paths = child<QTreeView>(&page, "paths");
    // Row 1 is the folder just added. visualRect() is relative to the viewport, so the viewport
    // does the mapping.
    clickAt(centreOf(paths->viewport(), paths->visualRect(paths->model()->index(1, 0))));
    QTRY_COMPARE(paths->currentIndex().row(), 1);
    bool answered = false;
    DialogTests::Pending const question =
        DialogTests::whenModal<QMessageBox>([this, &answered](QMessageBox* box) {
            QString const file = screenshots + "/sources-remove-question.png";
            // Return is pressed only after the picture is taken, since it closes the question. The
            // member screenshot() returns nothing, so the support function is called directly for
            // its result.
            answered =
                giveFocus(box) && TestSupport::screenshot(box->winId(), file) && pressKey("Return");
        });
    clickOn(child<QPushButton>(&page, "removePath"));
    QTRY_COMPARE_WITH_TIMEOUT(page.getPaths().size(), size_t(1), 10000);
    QVERIFY(answered);
    // The preset path is left, which shows that the selected row was removed and not the first.
    QCOMPARE(page.getPaths().front().path, QString("/usr/share/dictd"));
}

// Creates a QApplication, which widgets need.
QTEST_MAIN(tst_XvfbDialogs)
#include "xvfb_dialogs.moc"
