// The hotkey monitor on a real X server: keys are pressed through XTEST
// (xdotool), recorded by the monitor and matched, while a window of another
// client holds the focus and shows which keys the grabs keep away from it.

#include "config/config.h"
#include "popup/hotkeyedit.h"
#include "popup/hotkeywrapper.h"
#include "support/desktop.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "focusedwindow.h"

namespace {

using Report = QPair<quint32, quint32>; // key code, modifier mask

// Each chord pressed here holds exactly one non-modifier key, so the monitor
// reports it exactly once.
constexpr int waitMs = 5000;

} // namespace

// A row runs in one pattern: makeMonitor() registers hotkeys and routes the monitor's reports into
// `reports`, press() sends a chord and waits for that list to grow, and the result is read from
// two sides: the signals of the monitor and the presses `focused` took. The test functions make
// their own monitors, which die with the function, so their grabs do not reach into the next row;
// the windows are kept between rows.
class tst_HotkeyWrapper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordedKeysReachTheMonitor_data();
    void recordedKeysReachTheMonitor();
    void hotkeysAsPressed_data();
    void hotkeysAsPressed();
    void keysWithoutXKeyCodeAreRefused_data();
    void keysWithoutXKeyCodeAreRefused();
    void everyKeyTheEditorTakesIsGrabbedAndFires_data();
    void everyKeyTheEditorTakesIsGrabbedAndFires();
    void destroyingWhileAwaitingSecondStrokeReleasesEveryGrab();
    void keyGrabbedByAnotherClientIsReportedAndStillFires();
    void monitorsRegisterWithTheApplication();

private:
    // A monitor with the hotkeys registered in order, handles 0, 1, ...
    std::unique_ptr<HotkeyWrapper> makeMonitor(QStringList const& hotkeys);
    // Presses the chord and waits until the monitor's report of it has been
    // handled on this thread.
    bool press(QString const& chord);
    // Turns X key symbol names into key codes through `focused`, so that expected lists are in the
    // same unit as its takePresses().
    QList<quint32> keyCodes(QStringList const& names) const;

    // Made once in initTestCase() and shared by the rows; it stays null when that function skips
    // first, hence the check in cleanup().
    std::unique_ptr<FocusedWindow> focused;
    // Built by the first row of the editor test and reused by the later ones, so the editor's
    // state carries over from row to row.
    std::unique_ptr<QWidget> editorWindow; // holds a hotkey editor
    // In the order pressed. press() relies on it only growing within a row; cleanup() empties it
    // between rows.
    QList<Report> reports;
};

void tst_HotkeyWrapper::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 display (the test runs under xvfb-run)");
    if (!TestSupport::haveProgram("xdotool"))
        QSKIP("needs xdotool (Debian package xdotool)");
    focused = std::make_unique<FocusedWindow>();
    QVERIFY(focused->isOpen());
}

// A failed row must not leave a lock on for the next.
void tst_HotkeyWrapper::cleanup() {
    // Pressing a lock key toggles it, so it is pressed only when the lock is on; an unconditional
    // press would switch on a lock that was off.
    for (QString const lock : {"Caps_Lock", "Num_Lock"})
        if (focused && focused->isLocked(lock))
            TestSupport::xdotool({"key", lock});
    reports.clear();
}

// The position in the list becomes the handle that hotkeyActivated later carries. The first
// registration that returns false ends the loop and gives a null pointer, so callers verify the
// result, and tests that expect a false call setGlobalKey() themselves on a monitor made from an
// empty list.
std::unique_ptr<HotkeyWrapper> tst_HotkeyWrapper::makeMonitor(QStringList const& hotkeys) {
    auto monitor = std::make_unique<HotkeyWrapper>(nullptr);
    // Queued, the lambda runs from the event loop of this object's thread and not inside the
    // emission. `reports` is therefore touched by one thread only, and it grows only while
    // something such as qWaitFor() processes events.
    connect(
        monitor.get(), &HotkeyWrapper::keyRecorded, this,
        [this](quint32 vk, quint32 mod) {
            reports.append({vk, mod});
        },
        Qt::QueuedConnection);
    for (int handle = 0; handle < hotkeys.size(); ++handle) {
        // "Ctrl+F11,F12" is split into key1 F11 and key2 F12 with a single set of modifiers, which
        // counts for both strokes: the second one has to be pressed as Ctrl+F12.
        Config::HotKey const hotkey(QKeySequence::fromString(hotkeys[handle]));
        if (!monitor->setGlobalKey(hotkey.key1, hotkey.key2, hotkey.modifiers, handle))
            return nullptr;
    }
    return monitor;
}

bool tst_HotkeyWrapper::press(QString const& chord) {
    // The count is taken before the key is sent, so the report is noticed even if it is handled
    // before the wait begins. One more entry is enough, as a chord yields one report; after waitMs
    // without one the result is false.
    qsizetype const before = reports.size();
    if (!TestSupport::xdotool({"key", chord}))
        return false;
    return QTest::qWaitFor([&] { return reports.size() > before; }, waitMs);
}

// Keeps order and duplicates: {"c", "c", "x"} gives three codes, so a comparison also notices a
// key that came twice or out of turn.
QList<quint32> tst_HotkeyWrapper::keyCodes(QStringList const& names) const {
    QList<quint32> codes;
    for (QString const& name : names)
        codes.append(focused->keyCode(name));
    return codes;
}

// The masks are sums of the X modifier bits Shift 1, Control 4, Mod1 (Alt) 8 and Mod4 (Super) 64.
// Alt with Super is 8 + 64 = 72, and all four are 1 + 4 + 8 + 64 = 77.
void tst_HotkeyWrapper::recordedKeysReachTheMonitor_data() {
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("keys");     // X key symbol names
    QTest::addColumn<QList<quint32>>("masks"); // one for each key

    QTest::newRow("plain key") << QStringList{"x"} << QStringList{"x"} << QList<quint32>{0};
    QTest::newRow("Control") << QStringList{"ctrl+x"} << QStringList{"x"} << QList<quint32>{4};
    QTest::newRow("right-hand Shift and Control")
        << QStringList{"Shift_R+Control_R+x"} << QStringList{"x"} << QList<quint32>{5};
    QTest::newRow("Alt, and Super as Meta (Mod4)")
        << QStringList{"alt+super+F12"} << QStringList{"F12"} << QList<quint32>{72};
    QTest::newRow("all four") << QStringList{"shift+ctrl+alt+super+c"} << QStringList{"c"}
                              << QList<quint32>{77};
    // Control and Alt give 4 + 8 = 12 for the first x; the 0 for the second shows that no modifier
    // is remembered from the chord before.
    QTest::newRow("modifiers are released")
        << QStringList{"ctrl+alt+x", "x"} << QStringList{"x", "x"} << QList<quint32>{12, 0};
    QTest::newRow("keypad Insert is reported as Insert")
        << QStringList{"ctrl+KP_Insert", "KP_Insert"} << QStringList{"Insert", "Insert"}
        << QList<quint32>{4, 0};
    // With Caps Lock on, ctrl+x must still give plain 4, and x under Num Lock 0. Each lock is
    // pressed twice, so the row leaves both as it found them.
    QTest::newRow("locks are keys, never modifiers")
        << QStringList{"Caps_Lock", "ctrl+x", "Caps_Lock", "Num_Lock", "x", "Num_Lock"}
        << QStringList{"Caps_Lock", "x", "Caps_Lock", "Num_Lock", "x", "Num_Lock"}
        << QList<quint32>{0, 4, 0, 0, 0, 0};
}

void tst_HotkeyWrapper::recordedKeysReachTheMonitor() {
    QFETCH(QStringList, presses);
    QFETCH(QStringList, keys);
    QFETCH(QList<quint32>, masks);

    std::unique_ptr<HotkeyWrapper> const monitor = makeMonitor({});
    QVERIFY(monitor);
    for (QString const& chord : presses)
        QVERIFY2(press(chord), qPrintable(chord));

    QList<Report> expected;
    // `keys` and `masks` run in parallel, so a row needs a mask for each key. The lists are
    // compared whole, which also catches an extra report or a wrong order.
    for (qsizetype i = 0; i < keys.size(); ++i)
        expected.append({focused->keyCode(keys[i]), masks[i]});
    QCOMPARE(reports, expected);
}

// `fired` lists the handles in the order they were activated. Together with `reachedWindow` it
// separates a key that was grabbed from one that was merely recorded: a hotkey can fire although
// the window got its key as well.
void tst_HotkeyWrapper::hotkeysAsPressed_data() {
    QTest::addColumn<QStringList>("hotkeys"); // handles 0, 1, ... in this order
    // Chords pressed one after the other, as soon as the monitor has handled
    // the one before; a number waits that many milliseconds instead.
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QList<int>>("fired");
    // The non-modifier keys that reached the focused window.
    QTest::addColumn<QStringList>("reachedWindow");

    QStringList const ctrlF11 = {"Ctrl+F11,F11"};
    QStringList const ctrlC = {"Ctrl+C,C"};

    // The first two chords match and are kept from the window, firing handle 0 twice. Bare x and
    // ctrl+x lack modifiers of the hotkey, so they fire nothing and are the two x the window gets.
    QTest::newRow("one stroke, grabbed")
        << QStringList{"Ctrl+Alt+X"} << QStringList{"ctrl+alt+x", "ctrl+alt+x", "x", "ctrl+x"}
        << QList<int>{0, 0} << QStringList{"x", "x"};
    // An X key grab matches the exact modifier state, locks included, so a grab for Control and
    // Alt alone would let this chord through to the window once Caps Lock is on. The empty last
    // column shows that the lock states are covered too; the next two rows do the same for Num
    // Lock and for both.
    QTest::newRow("one stroke with Caps Lock on")
        << QStringList{"Ctrl+Alt+X"} << QStringList{"Caps_Lock", "ctrl+alt+x", "Caps_Lock"}
        << QList<int>{0} << QStringList{};
    QTest::newRow("one stroke with Num Lock on")
        << QStringList{"Ctrl+Alt+X"} << QStringList{"Num_Lock", "ctrl+alt+x", "Num_Lock"}
        << QList<int>{0} << QStringList{};
    QTest::newRow("one stroke with both locks on")
        << QStringList{"Ctrl+Alt+X"}
        << QStringList{"Num_Lock", "Caps_Lock", "ctrl+alt+x", "Caps_Lock", "Num_Lock"}
        << QList<int>{0} << QStringList{};
    QTest::newRow("Meta is held with Super, and bare F12 stays free")
        << QStringList{"Meta+F12"} << QStringList{"super+F12", "super+F12", "F12", "alt+F12"}
        << QList<int>{0, 0} << QStringList{"F12", "F12"};

    QTest::newRow("first of two strokes fires nothing")
        << ctrlF11 << QStringList{"ctrl+F11"} << QList<int>{} << QStringList{};
    QTest::newRow("two strokes at once fire once")
        << ctrlF11 << QStringList{"ctrl+F11", "ctrl+F11"} << QList<int>{0} << QStringList{};
    // This row and the next bracket the time allowed for the second stroke: 100 ms is inside it,
    // 1000 ms is past it. Neither depends on the exact limit.
    QTest::newRow("two strokes 100 ms apart fire once")
        << ctrlF11 << QStringList{"ctrl+F11", "100", "ctrl+F11"} << QList<int>{0} << QStringList{};
    QTest::newRow("two strokes 1 s apart fire nothing")
        << ctrlF11 << QStringList{"ctrl+F11", "1000", "ctrl+F11"} << QList<int>{} << QStringList{};
    // Strokes one and two fire and end the wait, so the third counts as a first stroke again and
    // stays without a partner. With a fourth, as in the next row, there are two full pairs and two
    // activations.
    QTest::newRow("a third stroke starts a new wait")
        << ctrlF11 << QStringList{"ctrl+F11", "ctrl+F11", "ctrl+F11"} << QList<int>{0}
        << QStringList{};
    QTest::newRow("four strokes fire twice")
        << ctrlF11 << QStringList{"ctrl+F11", "ctrl+F11", "ctrl+F11", "ctrl+F11"}
        << QList<int>{0, 0} << QStringList{};
    // Bare F11 is not the second stroke, which needs Ctrl as well, and the grab for Ctrl+F11 does
    // not cover it, so the window gets it.
    QTest::newRow("second stroke without the modifiers")
        << ctrlF11 << QStringList{"ctrl+F11", "F11"} << QList<int>{} << QStringList{"F11"};
    // Ctrl+F12 is not the first stroke of any hotkey here, so its grab can only come from the wait
    // that Ctrl+F11 began. The next row lets the wait run out and finds the key free again.
    QTest::newRow("another second key is grabbed during the wait")
        << QStringList{"Ctrl+F11,F12"} << QStringList{"ctrl+F11", "ctrl+F12"} << QList<int>{0}
        << QStringList{};
    QTest::newRow("and released when the wait is over")
        << QStringList{"Ctrl+F11,F12"} << QStringList{"ctrl+F11", "1000", "ctrl+F12"}
        << QList<int>{} << QStringList{"F12"};
    // Ctrl+F11 starts the wait of handle 0 alone, so Ctrl+F12 completes nothing and reaches the
    // window. The third chord starts another wait and the fourth fires handle 0; handle 1 is never
    // reached.
    QTest::newRow("the first of two hotkeys with the same first stroke wins")
        << QStringList{"Ctrl+F11,F11", "Ctrl+F11,F12"}
        << QStringList{"ctrl+F11", "ctrl+F12", "ctrl+F11", "ctrl+F11"} << QList<int>{0}
        << QStringList{"F12"};

    QTest::newRow("Ctrl+C once copies and fires nothing")
        << ctrlC << QStringList{"ctrl+c"} << QList<int>{} << QStringList{"c"};
    QTest::newRow("Ctrl+C twice fires once, the second kept from the window")
        << ctrlC << QStringList{"ctrl+c", "ctrl+c"} << QList<int>{0} << QStringList{"c"};
    // Ctrl+V ends the wait, and with it the grab on Ctrl+C. The last Ctrl+C is thus a first stroke
    // again and copies, so the window gets all three keys.
    QTest::newRow("Ctrl+C, Ctrl+V, Ctrl+C fires nothing")
        << ctrlC << QStringList{"ctrl+c", "ctrl+v", "ctrl+c"} << QList<int>{}
        << QStringList{"c", "v", "c"};
    QTest::newRow("Ctrl+C twice 1 s apart copies twice")
        << ctrlC << QStringList{"ctrl+c", "1000", "ctrl+c"} << QList<int>{}
        << QStringList{"c", "c"};
    // The first c reaches the window, the second is grabbed and fires, and after the pause the
    // third passes again: two c for the window out of three presses.
    QTest::newRow("Ctrl+C copies again after a hotkey")
        << ctrlC << QStringList{"ctrl+c", "ctrl+c", "1000", "ctrl+c"} << QList<int>{0}
        << QStringList{"c", "c"};
    QTest::newRow("Ctrl+C twice with Caps Lock on")
        << ctrlC << QStringList{"Caps_Lock", "ctrl+c", "ctrl+c", "Caps_Lock"} << QList<int>{0}
        << QStringList{"c"};
    QTest::newRow("Ctrl+Insert is a copy key too")
        << QStringList{"Ctrl+Ins,Ins"} << QStringList{"ctrl+Insert", "ctrl+Insert"} << QList<int>{0}
        << QStringList{"Insert"};
    // Both presses are matched as Insert and fire the hotkey, but the keypad key has a key code of
    // its own, which the grab on Insert does not hold back, so the window sees both.
    QTest::newRow("so is Ctrl with keypad Insert")
        << QStringList{"Ctrl+Ins,Ins"} << QStringList{"ctrl+KP_Insert", "ctrl+KP_Insert"}
        << QList<int>{0} << QStringList{"KP_Insert", "KP_Insert"};
    // KP_End names the keypad key that types 1 while Num Lock is on. Both strokes have to come
    // from that key; the 1 of the main row has another key code, so in the next row it fires
    // nothing and reaches the window.
    QTest::newRow("a keypad key's second stroke is on the keypad too")
        << QStringList{"Ctrl+Num+1,1"}
        << QStringList{"Num_Lock", "ctrl+KP_End", "ctrl+KP_End", "Num_Lock"} << QList<int>{0}
        << QStringList{};
    QTest::newRow("not on the main keys")
        << QStringList{"Ctrl+Num+1,1"}
        << QStringList{"Num_Lock", "ctrl+KP_End", "ctrl+1", "Num_Lock"} << QList<int>{}
        << QStringList{"1"};
    // Fires although the window gets the key too: matching works from the recorded keys and does
    // not need a grab.
    QTest::newRow("a second stroke that copies is never grabbed")
        << QStringList{"Ctrl+F11,C"} << QStringList{"ctrl+F11", "ctrl+c"} << QList<int>{0}
        << QStringList{"c"};
}

void tst_HotkeyWrapper::hotkeysAsPressed() {
    QFETCH(QStringList, hotkeys);
    QFETCH(QStringList, presses);
    QFETCH(QList<int>, fired);
    QFETCH(QStringList, reachedWindow);

    std::unique_ptr<HotkeyWrapper> const monitor = makeMonitor(hotkeys);
    QVERIFY(monitor);
    QSignalSpy activated(monitor.get(), &HotkeyWrapper::hotkeyActivated);
    // Focus may still be on another window, and earlier rows may have left presses behind. Both
    // are settled before the first chord, so that what is taken at the end belongs to this row.
    focused->focus();
    focused->takePresses();

    for (QString const& step : presses) {
        // A step that parses as a number is a pause, so a bare digit key cannot be pressed from a
        // row: "1" would wait 1 ms, while "ctrl+1" is a chord.
        bool isWait = false;
        int const ms = step.toInt(&isWait);
        if (isWait)
            QTest::qWait(ms);
        else
            QVERIFY2(press(step), qPrintable(step));
    }

    QList<int> handles;
    for (QList<QVariant> const& arguments : activated)
        handles.append(arguments.at(0).toInt());
    QCOMPARE(handles, fired);
    QCOMPARE(focused->takePresses(), keyCodes(reachedWindow));
}

void tst_HotkeyWrapper::keysWithoutXKeyCodeAreRefused_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("key2");
    QTest::addColumn<bool>("registered");
    // What Ctrl+A, Ctrl+F11 and Ctrl+F12 then do.
    QTest::addColumn<int>("fired");
    QTest::addColumn<QStringList>("reachedWindow");

    // The outcome when nothing is grabbed. Ctrl+A belongs to no row's hotkey, so losing the a
    // would reveal a grab that is too wide.
    QStringList const all = {"a", "F11", "F12"};
    QTest::newRow("no key") << 0 << 0 << false << 0 << all;
    QTest::newRow("second key only") << 0 << int(Qt::Key_F11) << false << 0 << all;
    QTest::newRow("one stroke") << int(Qt::Key_F11) << 0 << true << 1 << QStringList{"a", "F12"};
    QTest::newRow("two strokes") << int(Qt::Key_F11) << int(Qt::Key_F12) << true << 1
                                 << QStringList{"a"};
    QTest::newRow("Insert, named for X") << int(Qt::Key_Insert) << 0 << true << 0 << all;
    QTest::newRow("first key not on this keyboard") << int(Qt::Key_F35) << 0 << false << 0 << all;
    // F11 alone could be grabbed, but the registration is refused as a whole: F11 still reaches
    // the window, so no grab is left from the half that was possible.
    QTest::newRow("second key not on this keyboard")
        << int(Qt::Key_F11) << int(Qt::Key_F35) << false << 0 << all;
    QTest::newRow("a letter not on this keyboard")
        << int(Qt::Key_ydiaeresis) << 0 << false << 0 << all;
    QTest::newRow("a key the monitor counts as a modifier")
        << int(Qt::Key_Super_L) << 0 << false << 0 << all;
}

// Grabbing key code 0 would grab every key with the modifiers, and a lost
// second stroke would make a one-stroke hotkey out of a two-stroke one.
void tst_HotkeyWrapper::keysWithoutXKeyCodeAreRefused() {
    QFETCH(int, key);
    QFETCH(int, key2);
    QFETCH(bool, registered);
    QFETCH(int, fired);
    QFETCH(QStringList, reachedWindow);

    std::unique_ptr<HotkeyWrapper> const monitor = makeMonitor({});
    QVERIFY(monitor);
    QSignalSpy activated(monitor.get(), &HotkeyWrapper::hotkeyActivated);
    // Registered here and not through makeMonitor(), which returns null on a refusal, while a
    // refusal is what most of these rows expect.
    QCOMPARE(monitor->setGlobalKey(key, key2, Qt::ControlModifier, 3), registered);

    focused->focus();
    focused->takePresses();
    for (QString const chord : {"ctrl+a", "ctrl+F11", "ctrl+F12"})
        QVERIFY2(press(chord), qPrintable(chord));
    QCOMPARE(activated.size(), fired);
    QCOMPARE(focused->takePresses(), keyCodes(reachedWindow));
}

void tst_HotkeyWrapper::everyKeyTheEditorTakesIsGrabbedAndFires_data() {
    QTest::addColumn<QString>("chord");  // as xdotool presses it
    QTest::addColumn<QString>("hotkey"); // as the editor then shows it
    QTest::addColumn<bool>("numLock");   // on while the chord is pressed
    // Whether the grab keeps the key from the focused window: keypad Insert
    // is Insert to the monitor, which grabs the Insert key.
    QTest::addColumn<bool>("grabbed");

    // The lock goes into the row's name because the keypad chords are listed twice: "ctrl+KP_Home"
    // and "ctrl+KP_Home with Num Lock" would otherwise share one name.
    auto const row = [](QString const& chord, QString const& hotkey, bool numLock = false,
                        bool grabbed = true) {
        QTest::addRow("%s%s", qPrintable(chord), numLock ? " with Num Lock" : "")
            << chord << hotkey << numLock << grabbed;
    };

    // Ctrl+C and Ctrl+Insert copy: they are never grabbed as first strokes.
    for (char letter = 'a'; letter <= 'z'; ++letter)
        row(QString("ctrl+%1").arg(letter), QString("Ctrl+%1").arg(QChar(letter).toUpper()), false,
            letter != 'c');
    row("ctrl+shift+a", "Ctrl+Shift+A");
    row("alt+shift+z", "Alt+Shift+Z");

    // Indexed by the digit, so it starts with the character above 0: digit 2 gives '@', and
    // ctrl+shift+2 must be shown as "Ctrl+Shift+@".
    QString const shiftedDigits = ")!@#$%^&*(";
    for (int digit = 0; digit <= 9; ++digit) {
        row(QString("ctrl+%1").arg(digit), QString("Ctrl+%1").arg(digit));
        row(QString("ctrl+shift+%1").arg(digit),
            QString("Ctrl+Shift+%1").arg(shiftedDigits[digit]));
    }

    // The punctuation keys of a US keyboard, plain and with Shift.
    QStringList const punctuation = {"minus",     "equal",      "bracketleft", "bracketright",
                                     "semicolon", "apostrophe", "grave",       "backslash",
                                     "comma",     "period",     "slash"};
    // Both strings follow the order of `punctuation`, one character for each name: index 4 is
    // semicolon, ';' here and ':' with Shift. A key added to one of the three must be added to all
    // at the same place.
    QString const plain = "-=[];'`\\,./";
    QString const shifted = "_+{}:\"~|<>?";
    for (qsizetype i = 0; i < punctuation.size(); ++i) {
        row("ctrl+" + punctuation[i], QString("Ctrl+") + plain[i]);
        row("ctrl+shift+" + punctuation[i], QString("Ctrl+Shift+") + shifted[i]);
    }
    row("ctrl+space", "Ctrl+Space");
    row("ctrl+shift+space", "Ctrl+Shift+Space");

    // The keys whose names differ between the toolkit and X.
    row("ctrl+Escape", "Ctrl+Esc");
    row("ctrl+Tab", "Ctrl+Tab");
    row("ctrl+shift+Tab", "Ctrl+Shift+Backtab");
    row("ctrl+BackSpace", "Ctrl+Backspace");
    row("ctrl+Return", "Ctrl+Return");
    row("ctrl+Insert", "Ctrl+Ins", false, false);
    row("alt+Insert", "Alt+Ins");
    row("ctrl+Delete", "Ctrl+Del");
    row("ctrl+Home", "Ctrl+Home");
    row("ctrl+End", "Ctrl+End");
    row("ctrl+Prior", "Ctrl+PgUp");
    row("ctrl+Next", "Ctrl+PgDown");
    row("ctrl+Left", "Ctrl+Left");
    row("ctrl+Up", "Ctrl+Up");
    row("ctrl+Right", "Ctrl+Right");
    row("ctrl+Down", "Ctrl+Down");
    row("ctrl+Print", "Ctrl+Print");
    row("ctrl+Scroll_Lock", "Ctrl+ScrollLock");
    row("ctrl+Menu", "Ctrl+Menu");
    row("Pause", "Pause"); // Ctrl+Pause is Break, which the toolkit cannot name
    row("Prior", "PgUp");
    row("shift+Next", "Shift+PgDown");
    for (int f = 1; f <= 12; ++f)
        row(QString("ctrl+F%1").arg(f), QString("Ctrl+F%1").arg(f));
    row("F9", "F9");

    // The keypad: without Num Lock its keys move, with it they are digits.
    QStringList const moving = {"KP_Home",  "KP_Up",  "KP_Prior", "KP_Left", "KP_Begin",
                                "KP_Right", "KP_End", "KP_Down",  "KP_Next", "KP_Delete"};
    QStringList const movingShown = {"Home",  "Up",  "PgUp", "Left",   "Clear",
                                     "Right", "End", "Down", "PgDown", "Del"};
    // In the order of `moving`: KP_Home is the 7 key, KP_Begin the 5, KP_Delete the decimal point.
    // xdotool is given the same key name both times; Num Lock alone decides whether the editor
    // shows "Home" or "7".
    QString const digitsShown = "789456123.";
    for (qsizetype i = 0; i < moving.size(); ++i) {
        row("ctrl+" + moving[i], "Ctrl+Num+" + movingShown[i]);
        row("ctrl+" + moving[i], QString("Ctrl+Num+") + digitsShown[i], true);
    }
    for (qsizetype i = 0; i < moving.size(); ++i)
        row("alt+shift+" + moving[i], "Alt+Shift+Num+" + movingShown[i]);
    row("alt+KP_Insert", "Alt+Num+Ins", false, false);
    row("alt+KP_Insert", "Alt+Num+0", true, false);
    row("ctrl+KP_Add", "Ctrl+Num++");
    row("ctrl+KP_Subtract", "Ctrl+Num+-");
    row("ctrl+KP_Multiply", "Ctrl+Num+*");
    row("ctrl+KP_Divide", "Ctrl+Num+/");
    row("ctrl+KP_Enter", "Ctrl+Num+Enter");

    // The keys of players, browsers and laptops.
    row("XF86AudioRaiseVolume", "Volume Up");
    row("XF86AudioLowerVolume", "Volume Down");
    row("XF86AudioMute", "Volume Mute");
    row("XF86AudioPlay", "Media Play");
    row("XF86AudioStop", "Media Stop");
    row("XF86AudioPrev", "Media Previous");
    row("XF86AudioNext", "Media Next");
    row("ctrl+XF86Back", "Ctrl+Back");
    row("ctrl+XF86Forward", "Ctrl+Forward");
    row("ctrl+XF86HomePage", "Ctrl+Home Page");
    row("ctrl+XF86Search", "Ctrl+Search");
    row("ctrl+XF86Mail", "Ctrl+Launch Mail");
    row("ctrl+XF86Favorites", "Ctrl+Favorites");
    row("ctrl+XF86Reload", "Ctrl+Reload");
}

// Each key as a person gives it to the hotkey editor, then registered and
// pressed: the monitor grabs it, so the focused window never sees it, and
// fires once.
void tst_HotkeyWrapper::everyKeyTheEditorTakesIsGrabbedAndFires() {
    QFETCH(QString, chord);
    QFETCH(QString, hotkey);
    QFETCH(bool, numLock);
    QFETCH(bool, grabbed);

    // Switched on before the editor gets the chord and left on while the monitor is tested, so
    // both see the same key. cleanup() turns it off, also after a failure.
    if (numLock)
        QVERIFY(TestSupport::xdotool({"key", "Num_Lock"}));

    if (!editorWindow) {
        editorWindow = std::make_unique<QWidget>();
        (new QVBoxLayout(editorWindow.get()))->addWidget(new HotKeyEdit(editorWindow.get()));
        editorWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(editorWindow.get()));
    }
    auto* const edit = editorWindow->findChild<HotKeyEdit*>();
    // A modifier pressed alone ends the wait for a second key that the row
    // before may have left.
    edit->setHotKey({});
    // XTEST keys go to whichever window has the focus, so --sync makes xdotool wait for the focus
    // change before it presses anything.
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(editorWindow->winId()),
                                  "key", "shift", "key", chord}));
    // The key arrives through the event loop, so the text is polled. The hotkey is read from the
    // editor only after it matches; earlier it could still be the empty one set above.
    QTRY_COMPARE(edit->text(), hotkey);
    Config::HotKey const typed = edit->getHotKey();

    std::unique_ptr<HotkeyWrapper> const monitor = makeMonitor({});
    QVERIFY(monitor);
    QVERIFY(monitor->setGlobalKey(typed.key1, typed.key2, typed.modifiers, 5));
    QSignalSpy activated(monitor.get(), &HotkeyWrapper::hotkeyActivated);
    focused->focus();
    focused->takePresses();
    QVERIFY(press(chord));
    QTRY_COMPARE(activated.size(), 1);

    QCOMPARE(activated.front().front().toInt(), 5);
    QCOMPARE(focused->takePresses().isEmpty(), grabbed);
}

// Two kinds of grab are live when the monitor dies: the lasting one on Ctrl+Alt+X and the one on
// Ctrl+C that exists only during the wait.
void tst_HotkeyWrapper::destroyingWhileAwaitingSecondStrokeReleasesEveryGrab() {
    std::unique_ptr<HotkeyWrapper> monitor = makeMonitor({"Ctrl+C,C", "Ctrl+Alt+X"});
    QVERIFY(monitor);
    focused->focus();
    focused->takePresses();
    QVERIFY(press("ctrl+c")); // starts the wait and grabs Ctrl+C for it
    monitor.reset();

    // Sent without press(), which would wait for a report that no monitor is left to give. Of the
    // expected keys, the first c is the stroke from before the destruction, which copies; the
    // second c and the x get through only if both grabs are gone.
    QVERIFY(TestSupport::xdotool({"key", "ctrl+c", "ctrl+alt+x"}));
    QCOMPARE(focused->takePresses(), keyCodes({"c", "c", "x"}));
}

// Desktops grab keys of their own; the server then refuses our grab, which
// must not end the program. The monitor says so, for the user to learn
// that the key also reaches the desktop, and still sees the key and fires.
void tst_HotkeyWrapper::keyGrabbedByAnotherClientIsReportedAndStillFires() {
    FocusedWindow desktop;
    QVERIFY(desktop.isOpen());
    // Must come before the registration: the server gives a key with the same modifiers to one
    // client only, so whoever asks second is refused.
    desktop.grabKey("x", ControlMask | Mod1Mask);

    std::unique_ptr<HotkeyWrapper> const monitor = makeMonitor({});
    QVERIFY(monitor);
    Config::HotKey const hotkey(QKeySequence::fromString("Ctrl+Alt+X"));
    // False does not always mean that nothing was registered. For a key without a key code the
    // hotkey stays out, but when only the grab is refused it is kept and fires from the recorded
    // keys.
    QVERIFY(!monitor->setGlobalKey(hotkey.key1, hotkey.key2, hotkey.modifiers, 0));
    QSignalSpy activated(monitor.get(), &HotkeyWrapper::hotkeyActivated);
    focused->focus();
    focused->takePresses();
    QVERIFY(press("ctrl+alt+x"));
    QCOMPARE(activated.size(), 1);
    QCOMPARE(desktop.takePresses(), keyCodes({"x"}));
    QCOMPARE(focused->takePresses(), QList<quint32>{});
}

// Checks the application's list of monitors: the constructor adds to it and the destructor
// removes, in order of creation. Adding one twice, adding or removing null, and removing one that
// is no longer listed must all leave the list unchanged. It has to be empty at the start, so no
// monitor of an earlier test may still be alive.
void tst_HotkeyWrapper::monitorsRegisterWithTheApplication() {
    auto* application = dynamic_cast<QHotkeyApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    QVERIFY(application->wrappers().isEmpty());

    QObject owner;
    auto* first = new HotkeyWrapper(&owner);
    auto* second = new HotkeyWrapper(&owner);
    QCOMPARE(first->parent(), &owner);
    QCOMPARE(application->wrappers(), (QList<HotkeyWrapper*>{first, second}));

    application->registerWrapper(first);
    application->registerWrapper(nullptr);
    application->unregisterWrapper(nullptr);
    QCOMPARE(application->wrappers(), (QList<HotkeyWrapper*>{first, second}));

    delete first;
    QCOMPARE(application->wrappers(), QList<HotkeyWrapper*>{second});
    application->unregisterWrapper(second);
    application->unregisterWrapper(second);
    QVERIFY(application->wrappers().isEmpty());
    application->registerWrapper(second);
    QCOMPARE(application->wrappers(), QList<HotkeyWrapper*>{second});
}

int main(int argc, char** argv) {
    // Monitors register with this application class, so the plain one that QTEST_MAIN creates
    // would not do. It is declared before the test object and so destroyed after it, as the
    // widgets the test still owns need a living application.
    QHotkeyApplication application(argc, argv);
    tst_HotkeyWrapper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeywrapper.moc"
