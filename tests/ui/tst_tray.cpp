// The tray icon and its scanning picture, closing the window and its clicks
// with and without a system tray, the main-window hotkey and the hotkeys that
// cannot work, the About box, and what the window drops, reloads, saves and
// makes again around the two settings dialogs.

#include "windowfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QWebEngineView>

#include <functional>
#include <optional>

#include "dialogs/editdictionaries.h"
#include "faketray.h"
#include "popup/hotkeywrapper.h"

using namespace WindowTest;

namespace {

QString configFile() {
    return QDir::home().filePath(".lexmora/config");
}

// An empty result can mean a missing or unreadable file as well as an empty one, so two equal
// results say something only when the first is known to have content.
QByteArray configBytes() {
    QFile file(configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two QIcon objects cannot be compared directly. Rendering both at one size and in one pixel
// format lets QImage's comparison decide by the pixels.
QImage pictureOf(QIcon const& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Calls `act` once for every modal dialog of type T that shows while it
// lives; a dialog `act` could not handle is closed and the watcher fails.
template <class T>
struct ModalWatcher {
    // A modal dialog runs its own event loop, and the code that opened it does not go on until it
    // closes. This timer still fires inside that loop, which is how a test gets its hands on the
    // dialog.
    QTimer timer;
    // The dialog handled last. The pointer turns null when that dialog is destroyed, so a later
    // one created at the same address still counts as new.
    QPointer<T> current;
    bool failed = false;
    int seen = 0;

    // The connection captures `this`, so a watcher must stay where it was made and outlive the
    // dialogs it is to handle.
    explicit ModalWatcher(std::function<bool(T*)> act) {
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            auto* const dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // Keys reach a window only once the server shows it.
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed() ||
                current == dialog)
                return;
            // Remembered because a dialog may still be showing at the next tick, for example while
            // the Escape sent by `act` is on its way; without this it would be handled twice.
            current = dialog;
            ++seen;
            if (!act(dialog)) {
                failed = true;
                // Closing the dialog ends its event loop. Otherwise the test would hang in it
                // instead of reporting `failed`.
                dialog->done(0);
            }
        });
        timer.start(50);
    }
};

// A window of the display that holds the keyboard focus, standing for
// another program's: a hotkey is pressed while the user works elsewhere.
struct OtherWindow {
    QWidget widget;
    // The order matters: X refuses the focus to a window that is not yet viewable, so the window
    // is exposed first. With --sync, xdotool returns only once the focus has moved.
    bool focused() {
        widget.setWindowTitle("Other");
        widget.resize(200, 100);
        widget.show();
        return QTest::qWaitForWindowExposed(&widget) &&
               TestSupport::xdotool({"windowfocus", "--sync", QString::number(widget.winId())});
    }
};

// The value of the script in the view's page, as a string.
QString script(ArticleView* view, QString const& code) {
    // Returns a null string when the view has no page or no answer comes within `patience`, so a
    // failed call does not match an expected text such as "kept".
    auto* const page = view->findChild<QWebEngineView*>("definition");
    if (!page)
        return QString();
    QString result;
    bool done = false;
    // The script runs asynchronously and its result arrives through the callback, so the function
    // spins the event loop below until `done` is set.
    page->page()->runJavaScript(code, [&](QVariant const& value) {
        result = value.toString();
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, patience) ? result : QString();
}

// Clicks at the button's place on the screen rather than calling `click()`, so the button has to
// be visible and uncovered. A null box or a box without that button gives false.
bool clickButton(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
    QAbstractButton* const button = box ? box->button(which) : nullptr;
    return button && TestSupport::clickAt(button->mapToGlobal(button->rect().center()));
}

} // namespace

// Each test builds its own `Window` from a configuration and drives it mostly with real key
// presses and clicks sent through the X server. Their effects arrive later through the event loop,
// hence the many waits bounded by `patience`. Where a system tray matters, the fake tray is
// declared before the window, so the tray outlives it. Dialogs are handled by a `ModalWatcher`
// that must exist before the key that opens them is sent.
class tst_Tray : public QObject {
    Q_OBJECT

    QTemporaryDir shots;
    // Filled once in `initTestCase` and shared, so a test that adds dictionaries has to use a
    // folder of its own.
    QTemporaryDir dictionaries;

    // A window whose main-window hotkey is Ctrl+Shift+F12 (the server takes
    // Ctrl+Alt with a function key for itself).
    static Config::Class withHotkey(bool trayIcon) {
        // Starts from a configuration without dictionary folders; the callers need only the window
        // and its hotkey.
        Config::Class cfg = configFor({});
        cfg.preferences.enableTrayIcon = trayIcon;
        cfg.preferences.enableMainWindowHotkey = true;
        cfg.preferences.mainWindowHotkey = Config::HotKey(QKeySequence("Ctrl+Shift+F12"));
        return cfg;
    }
    // Makes the display have a system tray or not, and waits until the
    // program sees it so.
    static bool traySeen(std::optional<FakeSystemTray>& tray, bool wanted) {
        // The tray lives in the caller's optional and so lasts as long as the test wants it. With
        // `wanted` false nothing is taken down here: the caller passes an empty optional and this
        // only waits for Qt to agree.
        if (wanted && !tray.emplace().holds())
            return false;
        return QTest::qWaitFor(
            [wanted] { return QSystemTrayIcon::isSystemTrayAvailable() == wanted; }, patience);
    }
    // Whether the hotkey monitor can be built at all on this X server. Its constructor throws when
    // it cannot, and the hotkey tests then skip instead of failing.
    static bool haveRecord() {
        try {
            HotkeyWrapper probe(nullptr);
            return true;
        } catch (HotkeyWrapper::exInit const&) {
            return false;
        }
    }

private slots:
    void initTestCase();
    void init();
    void aboutBoxShowsTheVersionAfterTheProductLine();
    void trayIconShowsWhetherScanning_data();
    void trayIconShowsWhetherScanning();
    void closingFollowsTheTray_data();
    void closingFollowsTheTray();
    void closeToTrayFollowsATrayThatComesAndGoes();
    void trayIconClicksToggleTheWindow_data();
    void trayIconClicksToggleTheWindow();
    void mainWindowHotkeyTogglesTheWindow_data();
    void mainWindowHotkeyTogglesTheWindow();
    void hotkeysThatCannotWorkAreToldOnce_data();
    void hotkeysThatCannotWorkAreToldOnce();
    void cancellingThePreferencesLeavesTheConfigurationAlone();
    void acceptedPreferencesAreAppliedAndSaved();
    void aNewDisplayStyleReloadsEveryTab_data();
    void aNewDisplayStyleReloadsEveryTab();
    void closingTheEditorUnchangedSavesNothing();
    void aRescanInTheCancelledEditorStands();
};

void tst_Tray::initTestCase() {
    // A skip in `initTestCase` skips the test functions of the whole class.
    if (!TestSupport::haveProgram("xdotool") || !TestSupport::haveProgram("import"))
        QSKIP("xdotool and ImageMagick's import drive these tests");
    QVERIFY(makeDictd(dictionaries.path(), "english", englishArticles()));
}

// No saved configuration leaks from one test into the next, and a test may take the existence of
// the file as proof that the program wrote it.
void tst_Tray::init() {
    QFile::remove(configFile());
}

void tst_Tray::aboutBoxShowsTheVersionAfterTheProductLine() {
    Window w(configFor({}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);

    // The findings are collected here and compared after the dialog has closed. QVERIFY and
    // QCOMPARE leave their function with a plain `return`, which a lambda returning bool does not
    // allow.
    QStringList texts;
    QString const screenshot = shots.filePath("about.png");
    ModalWatcher<QDialog> watcher([&](QDialog* about) {
        auto const text = [about](char const* name) {
            // A missing label yields "(none)", which keeps it apart from a label whose text is
            // empty.
            auto* const label = about->findChild<QLabel*>(name);
            return label ? label->text() : QString("(none)");
        };
        texts << about->objectName() << about->windowTitle() << text("label") << text("version")
              << QString::number(about->isModal());
        texts << QString::number(!text("label_2").isEmpty() && !text("label_3").isEmpty());
        auto* const picture = about->findChild<QLabel*>("label_4");
        texts << QString::number(picture && !picture->pixmap().isNull());
        return TestSupport::screenshot(about->winId(), screenshot) &&
               keys(about->winId(), {"Return"});
    });
    QVERIFY(keys(w.id(), {"F1"}));
    // Both halves are needed. No modal dialog is active before the box opens either, and `seen`
    // already goes up while the box is still on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen == 1 && !QApplication::activeModalWidget(), patience);

    QVERIFY(!watcher.failed);
    // In order: object name, title, product line and version, then three flags for a modal box,
    // two further labels with text, and a picture that is not null.
    QCOMPARE(texts, (QStringList{"About", "About", "Lexmora dictionary lookup program, version ",
                                 "0.9.0", "1", "1", "1"}));
    QVERIFY(QFile::exists(screenshot));
}

void tst_Tray::trayIconShowsWhetherScanning_data() {
    QTest::addColumn<bool>("scanPopup");
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("scanningPicture"); // before the toggle
    QTest::addColumn<bool>("afterToggle");

    QTest::newRow("started on, unchecked") << true << true << true << false;
    QTest::newRow("started off, checked") << true << false << false << true;
    // Starting with the scan popup on has no effect when the popup itself is disabled, so the
    // plain picture is expected both before and after the toggle.
    QTest::newRow("no scan popup") << false << true << false << false;
}

void tst_Tray::trayIconShowsWhetherScanning() {
    QFETCH(bool, scanPopup);
    QFETCH(bool, startOn);
    QFETCH(bool, scanningPicture);
    QFETCH(bool, afterToggle);

    std::optional<FakeSystemTray> systemTray;
    // The display has its tray before the window is made, so the window finds one at start-up.
    QVERIFY(traySeen(systemTray, true));
    Config::Class cfg = configFor({});
    cfg.preferences.enableTrayIcon = true;
    cfg.preferences.enableScanPopup = scanPopup;
    cfg.preferences.startWithScanPopupOn = startOn;
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);

    auto* const tray = w.window->findChild<QSystemTrayIcon*>();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QString("Lexmora"));
    QCOMPARE(tray->contextMenu()->actions().size(), 4);
    QVERIFY(w.action("actionCloseToTray")->isVisible());
    QImage const plain = pictureOf(QIcon(":/icons/programicon.png"));
    QImage const scanning = pictureOf(QIcon(":/icons/programicon_scan.png"));
    // If both resources gave the same picture, or both failed to load, the comparisons below would
    // pass without proving anything.
    QVERIFY(plain != scanning);
    QCOMPARE(pictureOf(tray->icon()), scanningPicture ? scanning : plain);

    // The toolbar's button, as a person clicks it; without the scan popup
    // the action is hidden and only the tray menu's entry could toggle it.
    QAction* const scan = w.action("scanEnableAction");
    QWidget* const button = w.window->findChild<QToolBar*>("navToolbar")->widgetForAction(scan);
    if (scan->isVisible())
        QVERIFY(TestSupport::clickAt(button->mapToGlobal(button->rect().center())));
    else
        scan->trigger();
    // The picture is polled because the click travels through the X server and is handled later.
    QTRY_COMPARE_WITH_TIMEOUT(pictureOf(tray->icon()), afterToggle ? scanning : plain, patience);
}

void tst_Tray::closingFollowsTheTray_data() {
    QTest::addColumn<bool>("trayIcon");
    QTest::addColumn<bool>("closeToTray");
    QTest::addColumn<bool>("systemTray");
    QTest::addColumn<bool>("hides");
    QTest::newRow("no tray icon") << false << true << true << false;
    QTest::newRow("tray icon, not closing to it") << true << false << true << false;
    QTest::newRow("tray icon, closing to it") << true << true << true << true;
    // A window hidden without a system tray could not be brought back.
    QTest::newRow("tray icon without a system tray") << true << true << false << false;
}

void tst_Tray::closingFollowsTheTray() {
    QFETCH(bool, trayIcon);
    QFETCH(bool, closeToTray);
    QFETCH(bool, systemTray);
    QFETCH(bool, hides);

    std::optional<FakeSystemTray> tray;
    QVERIFY(traySeen(tray, systemTray));
    Config::Class cfg = configFor({});
    cfg.preferences.enableTrayIcon = trayIcon;
    cfg.preferences.closeToTray = closeToTray;
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    // The action needs the preference and a real system tray, while the icon object on the next
    // line follows the preference alone. In the last row the icon therefore exists, yet the action
    // is hidden.
    QCOMPARE(w.action("actionCloseToTray")->isVisible(), trayIcon && systemTray);
    QCOMPARE(w.window->findChild<QSystemTrayIcon*>() != nullptr, trayIcon);

    // A hidden window has refused to close: the program goes on.
    QCOMPARE(w.window->close(), !hides);
    // The window disappears in either case; only the result of `close()` above tells hiding from
    // closing. For "tray icon, closing to it" it is false, for the other rows true.
    QVERIFY(!w.window->isVisible());
}

// A panel's tray that starts after the program, and one that ends.
void tst_Tray::closeToTrayFollowsATrayThatComesAndGoes() {
    std::optional<FakeSystemTray> tray;
    QVERIFY(traySeen(tray, false));
    Config::Class cfg = configFor({});
    cfg.preferences.enableTrayIcon = true;
    Window w(cfg);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QAction* const closeToTray = w.action("actionCloseToTray");
    // The preference is on, so the missing system tray alone hides the action.
    QVERIFY(!closeToTray->isVisible());

    tray.emplace(FakeSystemTray::Icons::Docked);
    QVERIFY(tray->holds());
    QTRY_VERIFY_WITH_TIMEOUT(closeToTray->isVisible(), patience);
    // The shortcut sent next belongs to the window and works only while that window is active.
    // Focus is set explicitly because no window manager hands it out here.
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(w.id())}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    QVERIFY(keys(w.id(), {"ctrl+F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), patience);

    // The window is brought back before the tray ends, so the last part looks at a visible window
    // losing its tray.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Destroys the fake tray, as when a panel quits while the program runs.
    tray.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!closeToTray->isVisible(), patience);
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
}

void tst_Tray::trayIconClicksToggleTheWindow_data() {
    // The reason travels through the data table as a plain int and is cast back when the signal is
    // emitted.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
}

void tst_Tray::trayIconClicksToggleTheWindow() {
    QFETCH(int, reason);
    QFETCH(bool, toggles);

    std::optional<FakeSystemTray> systemTray;
    QVERIFY(traySeen(systemTray, true));
    Config::Class cfg = configFor({});
    cfg.preferences.enableTrayIcon = true;
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    auto* const tray = w.window->findChild<QSystemTrayIcon*>();
    QVERIFY(tray);
    // Emits the icon's own signal in place of a click on the panel, which lets each activation
    // reason be tried directly.
    auto const clicked = [&] {
        emit tray->activated(QSystemTrayIcon::ActivationReason(reason));
    };

    // Close To Tray hides the active window.
    QVERIFY(keys(w.id(), {"ctrl+F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), patience);

    // The tray icon shows it and, once it is active, hides it again. The
    // click is on the panel, another program's window.
    OtherWindow other;
    QVERIFY(other.focused());
    clicked();
    // The window was hidden before, so it is visible now exactly when this reason toggles. The
    // other reasons leave it hidden and their rows end here.
    QCOMPARE(w.window->isVisible(), toggles);
    if (!toggles)
        return;
    // A second click hides only an active window, so the steps run in this order: shown on the
    // server, given the focus, reported active by Qt.
    QTRY_VERIFY_WITH_TIMEOUT(w.window->windowHandle()->isExposed(), patience);
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(w.id())}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    clicked();
    QVERIFY(!w.window->isVisible());

    // The tray menu's first entry only shows.
    QAction* const showEntry = tray->contextMenu()->actions().front();
    QCOMPARE(showEntry->text(), QString("Show &Main Window"));
    QVERIFY(other.focused());
    showEntry->trigger();
    QVERIFY(w.window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.window->windowHandle()->isExposed(), patience);
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(w.id())}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    // Triggered again while the window is active, the very state in which a toggle would hide it.
    showEntry->trigger();
    QVERIFY(w.window->isVisible());
}

void tst_Tray::mainWindowHotkeyTogglesTheWindow_data() {
    QTest::addColumn<bool>("trayIcon");
    QTest::addColumn<bool>("systemTray");
    QTest::newRow("tray icon: hides the active window") << true << true;
    // A window hidden here would have no tray to come back from, so the hotkey must leave it
    // visible, just as it does without a tray icon.
    QTest::newRow("tray icon without a system tray: only shows") << true << false;
    QTest::newRow("no tray icon: only shows") << false << true;
}

void tst_Tray::mainWindowHotkeyTogglesTheWindow() {
    QFETCH(bool, trayIcon);
    QFETCH(bool, systemTray);
    if (!haveRecord())
        QSKIP("the X server offers no RECORD extension");

    std::optional<FakeSystemTray> tray;
    QVERIFY(traySeen(tray, systemTray));
    Window w(withHotkey(trayIcon));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    auto* const monitor = w.window->findChild<HotkeyWrapper*>();
    QVERIFY(monitor);
    // The window takes each hotkey before the spy hears of it.
    QSignalSpy hotkeys(monitor, &HotkeyWrapper::hotkeyActivated);
    // Used only in the failure message: zero recorded keys means that no key press reached the
    // monitor, a higher number that keys came in without matching the hotkey.
    QSignalSpy recorded(monitor, &HotkeyWrapper::keyRecorded);

    // Hidden, with another program's window in front: the hotkey shows it
    // (and asks for the focus, which only a window manager would give here).
    OtherWindow other;
    QVERIFY(other.focused());
    w.window->hide();
    QVERIFY(TestSupport::pressKey("ctrl+shift+F12"));
    QVERIFY2(QTest::qWaitFor([&] { return hotkeys.size() == 1; }, patience),
             qPrintable(QString("%1 keys recorded").arg(recorded.size())));
    // The signal's argument for the main-window hotkey is 0.
    QCOMPARE(hotkeys.front().front().toInt(), 0);
    QVERIFY(w.window->isVisible());

    // Active: in the tray the hotkey hides it, otherwise it stays.
    QTRY_VERIFY_WITH_TIMEOUT(w.window->windowHandle()->isExposed(), patience);
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(w.id())}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    QVERIFY(TestSupport::pressKey("ctrl+shift+F12"));
    QTRY_COMPARE_WITH_TIMEOUT(hotkeys.size(), 2, patience);
    // Only the first row gives !(true && true), which is false, so there the window must be
    // hidden. The other two rows expect it to stay visible.
    QCOMPARE(w.window->isVisible(), !(trayIcon && systemTray));
}

void tst_Tray::hotkeysThatCannotWorkAreToldOnce_data() {
    QTest::addColumn<QString>("mainWindowHotkey");
    QTest::addColumn<QString>("clipboardHotkey"); // empty: not enabled
    QTest::addColumn<QString>("told"); // the hotkeys named, as rich text; empty: no message

    QTest::newRow("taken by another program")
        << QString("Ctrl+Shift+F10") << QString() << QString("Ctrl+Shift+F10");
    QTest::newRow("a key this keyboard lacks")
        << QString("Ctrl+F35") << QString() << QString("Ctrl+F35");
    // Both failures share one message, main-window hotkey first. The two keys of the clipboard
    // sequence are joined with a plus sign, so "Ctrl+Shift+F10,F10" is told as
    // "Ctrl+Shift+F10+F10".
    QTest::newRow("both in one message") << QString("Ctrl+F35") << QString("Ctrl+Shift+F10,F10")
                                         << QString("Ctrl+F35, Ctrl+Shift+F10+F10");
    // The message is rich text, so the "<" of the key has to appear as "&lt;" or it would be read
    // as the start of a tag.
    QTest::newRow("markup in a name is text")
        << QString("Ctrl+Shift+<") << QString() << QString("Ctrl+Shift+&lt;");
    QTest::newRow("keys that work")
        << QString("Ctrl+Shift+Space") << QString("Ctrl+Shift+F9") << QString();
}

// Told at start-up, and not again when the preferences (cancelled here)
// install the same hotkeys once more.
void tst_Tray::hotkeysThatCannotWorkAreToldOnce() {
    QFETCH(QString, mainWindowHotkey);
    QFETCH(QString, clipboardHotkey);
    QFETCH(QString, told);
    if (!haveRecord())
        QSKIP("the X server offers no RECORD extension");

    // These stand for another program that already has the keys. They are made before the window,
    // which must find them taken, and stay until the test ends. Rows that use other keys are not
    // affected by them.
    DesktopShortcut const f10("F10", true, true);
    DesktopShortcut const less("comma", true, true); // Ctrl+Shift+<
    // Without both shortcuts in place the keys would be free and the rows that expect a message
    // would fail for the wrong reason.
    QVERIFY(f10.holds() && less.holds());

    Config::Class cfg = configFor({});
    cfg.preferences.enableMainWindowHotkey = true;
    cfg.preferences.mainWindowHotkey = Config::HotKey(QKeySequence(mainWindowHotkey));
    // An empty column leaves the clipboard hotkey disabled, so that it cannot add a name to the
    // message.
    cfg.preferences.enableClipboardHotkey = !clipboardHotkey.isEmpty();
    cfg.preferences.clipboardHotkey = Config::HotKey(QKeySequence(clipboardHotkey));

    QStringList seen;
    int preferencesSeen = 0;
    QString const screenshot = shots.filePath("hotkeys-told.png");
    // Made before the window because the message can appear during start-up and would block there
    // with nobody to dismiss it. A QMessageBox is a QDialog too, so one watcher handles both the
    // message and the preferences.
    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        if (auto* const box = qobject_cast<QMessageBox*>(dialog)) {
            // Title, text and the critical-icon flag are joined into one string, so a single
            // comparison covers them all and the list length counts the messages.
            seen << box->windowTitle() + "|" + box->text() + "|" +
                        QString::number(box->icon() == QMessageBox::Critical);
            return TestSupport::screenshot(box->winId(), screenshot) &&
                   keys(box->winId(), {"Return"});
        }
        ++preferencesSeen;
        return dialog->objectName() == "Preferences" && keys(dialog->winId(), {"Escape"});
    });
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible() && !QApplication::activeModalWidget(), patience);
    // The monitor exists even when a hotkey could not be registered: one failure does not switch
    // monitoring off.
    QVERIFY(w.window->findChild<HotkeyWrapper*>());
    QStringList const expected =
        told.isEmpty() ? QStringList()
                       : QStringList{"Lexmora|Failed to register hotkeys: " + told +
                                     ".<br>Make sure that no other program uses them and that "
                                     "the keyboard has their keys.|1"};
    QCOMPARE(seen, expected);

    QVERIFY(keys(w.id(), {"F4"}));
    // Waits on `preferencesSeen` and not on `watcher.seen`, which counts the message box as well:
    // it would reach 2 in the rows with a message and 1 in the last row.
    QTRY_VERIFY_WITH_TIMEOUT(preferencesSeen == 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);
    QVERIFY(w.window->findChild<HotkeyWrapper*>());
    // A repeated message would have been appended to `seen`, so the unchanged list shows that it
    // was told once.
    QCOMPARE(seen, expected);
}

void tst_Tray::cancellingThePreferencesLeavesTheConfigurationAlone() {
    if (!haveRecord())
        QSKIP("the X server offers no RECORD extension");
    Config::Class cfg = withHotkey(false);
    cfg.preferences.checkForNewReleases = true;
    // With the next check a day away, the update timer should still be waiting when the test looks
    // at it after the cancel.
    cfg.timeForNewReleaseCheck = QDateTime::currentDateTime().addDays(1);
    Config::save(cfg);
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    // Read after the window is up, so anything written during start-up belongs to the state
    // compared against.
    QByteArray const before = configBytes();
    // The time of writing shows a save that happened to write the same bytes again.
    QDateTime const written = QFileInfo(configFile()).lastModified();
    QVERIFY(!before.isEmpty());

    // Starts as true so that the check below also fails if the dialog was never handled.
    bool monitorWhileOpen = true;
    QString const screenshot = shots.filePath("preferences.png");
    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        monitorWhileOpen = w.window->findChild<HotkeyWrapper*>() != nullptr;
        // The user changes a box and then thinks better of it.
        auto* const box = dialog->findChild<QCheckBox*>("checkForNewReleases");
        if (box)
            box->setChecked(false);
        return box && dialog->objectName() == "Preferences" &&
               TestSupport::screenshot(dialog->winId(), screenshot) &&
               keys(dialog->winId(), {"Escape"});
    });
    QVERIFY(keys(w.id(), {"F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen == 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);

    // The window drops its hotkey monitor while the dialog is open and makes a new one afterwards.
    // A pointer taken before the dialog would dangle, so the monitor is looked up again below.
    QVERIFY(!monitorWhileOpen);
    QVERIFY(w.window->findChild<HotkeyWrapper*>());
    QVERIFY(w.cfg.preferences.checkForNewReleases);
    QVERIFY(w.part<QTimer>("updateCheckTimer")->isActive());
    QCOMPARE(QString::fromUtf8(configBytes()), QString::fromUtf8(before));
    QCOMPARE(QFileInfo(configFile()).lastModified(), written);

    // The hotkey works again.
    auto* const monitor = w.window->findChild<HotkeyWrapper*>();
    QSignalSpy hotkeys(monitor, &HotkeyWrapper::hotkeyActivated);
    OtherWindow other;
    QVERIFY(other.focused());
    w.window->hide();
    QVERIFY(TestSupport::pressKey("ctrl+shift+F12"));
    QTRY_COMPARE_WITH_TIMEOUT(hotkeys.size(), 1, patience);
    QVERIFY(w.window->isVisible());
}

void tst_Tray::acceptedPreferencesAreAppliedAndSaved() {
    QVERIFY(QDir().mkpath(QDir::home().filePath(".kde/Autostart")));
    QString const link = QDir::home().filePath(".kde/Autostart/ui_tray");
    // A link left by an earlier run would make the later check pass by itself. Removing a symbolic
    // link leaves its target alone.
    QFile::remove(link);

    Config::Class cfg = configFor({});
    cfg.preferences.enableScanPopup = true;
    cfg.preferences.startWithScanPopupOn = true;
    cfg.preferences.checkForNewReleases = true;
    cfg.timeForNewReleaseCheck = QDateTime::currentDateTime().addDays(1);
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QAction* const scan = w.action("scanEnableAction");
    // The scan must be on at first, or finding it unchecked at the end would prove nothing.
    QVERIFY(scan->isVisible() && scan->isChecked());

    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        auto* const scanPopup = dialog->findChild<QGroupBox*>("enableScanPopup");
        auto* const autostart = dialog->findChild<QCheckBox*>("cbAutostart");
        auto* const releases = dialog->findChild<QCheckBox*>("checkForNewReleases");
        // Returning false makes the watcher close the dialog, so a renamed widget fails the test
        // instead of hanging it.
        if (!scanPopup || !autostart || !releases)
            return false;
        scanPopup->setChecked(false);
        autostart->setChecked(true);
        releases->setChecked(false);
        return clickButton(dialog->findChild<QDialogButtonBox*>("buttonBox"), QDialogButtonBox::Ok);
    });
    QVERIFY(keys(w.id(), {"F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen == 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);

    QVERIFY(!w.cfg.preferences.enableScanPopup);
    // Disabling the popup has to do both, hide the action and uncheck it, or scanning would stay
    // switched on with no visible button to stop it.
    QVERIFY(!scan->isVisible() && !scan->isChecked());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(!w.part<QTimer>("updateCheckTimer")->isActive());
    // Read back from disk, which shows that the accepted values were saved and not just kept in
    // memory.
    Config::Class const saved = Config::load();
    QVERIFY(!saved.preferences.enableScanPopup);
    QVERIFY(saved.preferences.autoStart);
    QVERIFY(!saved.preferences.checkForNewReleases);
}

void tst_Tray::aNewDisplayStyleReloadsEveryTab_data() {
    QTest::addColumn<bool>("lingvo");
    QTest::newRow("the same style") << false;
    QTest::newRow("another style") << true;
}

void tst_Tray::aNewDisplayStyleReloadsEveryTab() {
    QFETCH(bool, lingvo);

    Window w(configFor({dictionaries.path()}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QStringList const words{"house", "tree"};
    for (QString const& word : words) {
        // The first word uses the tab that is already there and the next one opens a second, so
        // "house" is in tab 0 and "tree" in tab 1. The final loop relies on `words[i]` belonging
        // to tab `i`.
        if (word != words.front()) {
            QVERIFY(keys(w.id(), {"ctrl+t"}));
            QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 2, patience);
        }
        w.line()->setText(word);
        w.line()->setFocus();
        QVERIFY(keys(w.id(), {"Return"}));
        // The title tells that the article has loaded; a mark set earlier could be wiped by that
        // first load.
        QTRY_COMPARE_WITH_TIMEOUT(w.view()->getTitle(), word, patience);
    }
    // Kept for the row that accepts the dialog without a change, where the style sheet has to
    // remain identical.
    QString const sheet = w.window->styleSheet();
    // A mark in each shown page, which a reload would wipe.
    for (int i = 0; i < w.tabs()->count(); ++i)
        QCOMPARE(script(w.view(i), "document.body.dataset.mark = 'kept'"), QString("kept"));

    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        auto* const style = dialog->findChild<QComboBox*>("displayStyle");
        // A box on a page of the dialog that is not in front is not visible and could not take the
        // key below.
        if (!style || !style->isVisible())
            return false;
        if (lingvo) {
            style->setFocus();
            // Down moves the selection from entry 0 to entry 1. The key arrives later through the
            // server, so OK is clicked only after the index has changed.
            if (!keys(dialog->winId(), {"Down"}) ||
                !QTest::qWaitFor([style] { return style->currentIndex() == 1; }, patience))
                return false;
        }
        return clickButton(dialog->findChild<QDialogButtonBox*>("buttonBox"), QDialogButtonBox::Ok);
    });
    QVERIFY(keys(w.id(), {"F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen == 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);
    QCOMPARE(w.cfg.preferences.displayStyle, lingvo ? QString("lingvo") : QString());

    QCOMPARE(w.window->styleSheet().contains("display style \"lingvo\""), lingvo);
    if (!lingvo)
        QCOMPARE(w.window->styleSheet(), sheet);
    for (int i = 0; i < w.tabs()->count(); ++i) {
        // The mark is read through `script` at each poll. A page loaded anew has no mark and
        // answers 'none', while an untouched page still answers 'kept'.
        QWebEngineView* const page = w.view(i)->findChild<QWebEngineView*>("definition");
        QVERIFY(page);
        // A reloaded page has lost the mark once it has its title again.
        QTRY_COMPARE_WITH_TIMEOUT(script(w.view(i), "document.body.dataset.mark || 'none'"),
                                  lingvo ? QString("none") : QString("kept"), patience);
        // Each tab must come back with its own word, not with the article of the current tab.
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), words[i], patience);
        QCOMPARE(pageHtml(w.view(i)).contains("The \"lingvo\" display style"), lingvo);
    }
}

void tst_Tray::closingTheEditorUnchangedSavesNothing() {
    if (!haveRecord())
        QSKIP("the X server offers no RECORD extension");
    Config::Class cfg = withHotkey(false);
    // Writes a file first, so there is something whose bytes and time must stay unchanged.
    Config::save(cfg);
    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QByteArray const before = configBytes();
    QDateTime const written = QFileInfo(configFile()).lastModified();

    // True until the dialog is handled, so a watcher that never ran cannot pass the check below.
    bool monitorWhileOpen = true;
    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        monitorWhileOpen = w.window->findChild<HotkeyWrapper*>() != nullptr;
        return dialog->objectName() == "EditDictionaries" && keys(dialog->winId(), {"Escape"});
    });
    QVERIFY(keys(w.id(), {"F3"}));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen == 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);

    QVERIFY(!monitorWhileOpen);
    QVERIFY(w.window->findChild<HotkeyWrapper*>());
    QCOMPARE(configBytes(), before);
    // Equal bytes alone would not reveal a needless save; the unchanged time does.
    QCOMPARE(QFileInfo(configFile()).lastModified(), written);
}

void tst_Tray::aRescanInTheCancelledEditorStands() {
    // A folder of its own, since the test adds a dictionary that the tests sharing `dictionaries`
    // should not see.
    QTemporaryDir folder;
    QVERIFY(makeDictd(folder.path(), "english", englishArticles()));
    Window w(configFor({folder.path()}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QVERIFY(w.status().startsWith("1 dictionaries"));
    // Start-up alone writes no configuration, so the file found at the end comes from the rescan.
    QVERIFY(!QFile::exists(configFile()));

    // A dictionary arrives while the program runs; the user rescans in the
    // editor, then cancels it.
    QVERIFY(makeDictd(folder.path(), "trees", {{"oak", "A tree."}, {"elm", "A tree."}}));
    ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
        auto* const editor = qobject_cast<EditDictionaries*>(dialog);
        auto* const rescan = dialog->findChild<QPushButton*>("rescan");
        if (!editor || !rescan || !rescan->isVisible() ||
            !TestSupport::clickAt(rescan->mapToGlobal(rescan->rect().center())))
            return false;
        // Escape may be sent only when the rescan has set the flag and the editor is the active
        // modal window again; before that the key could go to another dialog on top of it.
        return QTest::qWaitFor(
                   [editor] {
                       return editor->sourcesChanged && QApplication::activeModalWidget() == editor;
                   },
                   patience) &&
               keys(dialog->winId(), {"Escape"});
    });
    QVERIFY(keys(w.id(), {"F3"}));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen >= 1 && !QApplication::activeModalWidget(), patience);
    QVERIFY(!watcher.failed);

    // Two dictionaries although the editor was cancelled: Escape discards the edits but not the
    // result of the rescan.
    QVERIFY2(w.status().startsWith("2 dictionaries"), qPrintable(w.status()));
    QCOMPARE(w.groups()->count(), 1);
    QVERIFY(QFile::exists(configFile()));
    // The rescan adds a dictionary, not a folder, so the saved configuration still lists the one
    // path.
    QCOMPARE(Config::load().paths.size(), size_t(1));

    // The search uses the new dictionary.
    w.line()->setText("oak");
    // The word list fills in after the text is set, so it is polled until it holds just this word.
    QTRY_COMPARE_WITH_TIMEOUT(w.words(), QStringList{"oak"}, patience);
}

int main(int argc, char** argv) {
    return runWindowTest<tst_Tray>(argc, argv);
}

#include "tst_tray.moc"
