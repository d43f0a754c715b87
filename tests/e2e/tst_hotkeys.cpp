// The two global hotkeys with their default keys, as the Hotkeys tab of
// the preferences shows them, on a desktop with a system tray: holding Ctrl
// and pressing F11 twice brings the main window to the front over another
// program, hides the active main window into the tray and, pressed again,
// brings it back; holding Ctrl and pressing C twice in another program
// shows the word copied there in the scan popup, with scanning of
// selections off.

#include "fixtures.h"

#include "config/config.h"
#include "ui/faketray.h"

#include <QKeySequence>
#include <QRasterWindow>

using namespace EndToEnd;

namespace {

QColor const helloColour(250, 17, 199);

// Presses a two-stroke hotkey: `modifier` held down while `key` is pressed
// twice. Before it, a person's pause: the program waits half a second for
// the second stroke of a hotkey begun earlier.
bool pressHotkey(QString const& modifier, QString const& key) {
    QTest::qWait(600);
    return TestSupport::xdotool({"keydown", "--delay", "60", modifier, "key", "--delay", "60", key,
                                 key, "keyup", modifier});
}

// The window that has the keyboard focus, as xdotool tells.
quintptr focusedWindow() {
    return outputOf("xdotool", {"getwindowfocus", "-f"}).toULongLong();
}

} // namespace

class tst_Hotkeys : public QObject {
    Q_OBJECT

    Home home;
    QTemporaryDir files;
    std::unique_ptr<Program> program;
    // Some other program's window, where the user works and copies.
    QRasterWindow otherProgram;
    std::optional<WindowTest::FakeSystemTray> systemTray;

    bool focusOtherProgram();

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mainWindowHotkeyBringsTheWindowToTheFront();
    void mainWindowHotkeyHidesAndShowsTheWindow();
    void clipboardHotkeyShowsTheCopiedWord();
};

bool tst_Hotkeys::focusOtherProgram() {
    if (!otherProgram.isVisible()) {
        otherProgram.setTitle("Another program");
        otherProgram.setGeometry(700, 100, 400, 300);
        otherProgram.show();
        if (!QTest::qWaitForWindowExposed(&otherProgram))
            return false;
    }
    return TestSupport::xdotool({"windowfocus", "--sync", QString::number(otherProgram.winId())}) &&
           waitUntil([&] { return focusedWindow() == otherProgram.winId(); });
}

void tst_Hotkeys::initTestCase() {
    for (char const* tool : {"xdotool", "xclip", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    QVERIFY(home.isValid() && files.isValid());
    QVERIFY(writePictureDictionary(files.filePath("words"), "Lexmora Greetings",
                                   {{"hello", helloColour, "A greeting."}}));

    // The default preferences, hotkeys and tray icon included, with the
    // scan popup enabled but not started; no release checks.
    home.useForConfiguration();
    Config::Class cfg;
    cfg.paths = {{files.filePath("words"), true}};
    cfg.preferences.checkForNewReleases = false;
    QVERIFY(cfg.preferences.enableMainWindowHotkey && cfg.preferences.enableClipboardHotkey);
    QVERIFY(cfg.preferences.enableScanPopup && !cfg.preferences.startWithScanPopupOn);
    // The keys this test presses.
    QCOMPARE(cfg.preferences.mainWindowHotkey.toKeySequence(), QKeySequence("Ctrl+F11, Ctrl+F11"));
    QCOMPARE(cfg.preferences.clipboardHotkey.toKeySequence(), QKeySequence("Ctrl+C, Ctrl+C"));
    Config::save(cfg);

    systemTray.emplace();
    QVERIFY2(systemTray->holds(), "no system tray on the display");

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
    program->shotDrawn(resultPath("hotkeys-main.png"));
}

void tst_Hotkeys::cleanupTestCase() {
    // Quit ends the program even while it closes to the tray.
    QVERIFY(program->quit());
    program.reset();
}

void tst_Hotkeys::mainWindowHotkeyBringsTheWindowToTheFront() {
    QVERIFY(focusOtherProgram());
    QVERIFY(pressHotkey("Control_L", "F11"));
    QVERIFY2(waitUntil([&] { return focusedWindow() == program->window(); }),
             "the main window was not made active");
}

void tst_Hotkeys::mainWindowHotkeyHidesAndShowsTheWindow() {
    quintptr const window = program->window();
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(window)}));
    QVERIFY(waitUntil([&] { return focusedWindow() == window; }));

    QVERIFY(pressHotkey("Control_L", "F11"));
    QVERIFY2(program->waitUntilGone("Lexmora"),
             "the active main window did not hide");
    QVERIFY(program->running());

    QVERIFY(pressHotkey("Control_L", "F11"));
    QVERIFY2(waitUntil([&] { return program->findWindow("Lexmora") == window; }),
             "the hidden main window did not show");
    QVERIFY2(waitUntil([&] { return focusedWindow() == window; }),
             "the main window shown again is not active");
    program->shotDrawn(resultPath("hotkeys-again.png"));
}

void tst_Hotkeys::clipboardHotkeyShowsTheCopiedWord() {
    QVERIFY(focusOtherProgram());

    QVERIFY(movePointer(QPoint(300, 200)));
    QVERIFY(setSelection("clipboard", " hello. "));
    QVERIFY(pressHotkey("Control_L", "c"));
    quintptr popup = 0;
    QVERIFY2(waitUntil([&] {
                 for (quintptr window : program->otherWindows())
                     if (areaOf(program->shot(resultPath("hotkeys-popup.png"),
                                              window),
                                helloColour)
                             .size() == pictureSize) {
                         popup = window;
                         return true;
                     }
                 return false;
             }),
             "no popup with the copied word");
    QVERIFY(program->keys({"Escape"}, popup));
    QVERIFY(waitUntil([&] { return !program->otherWindows().contains(popup); }));
}

QTEST_MAIN(tst_Hotkeys)
#include "tst_hotkeys.moc"
