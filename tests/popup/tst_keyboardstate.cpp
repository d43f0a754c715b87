// The modifier gate's keyboard test on a real X server: keys are held down
// through XTEST (xdotool keydown) and read back from the keyboard extension.

#include "config/config.h"
#include "popup/keyboardstate.h"
#include "support/desktop.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

namespace Bit = Config::ScanPopupModifier;

// The xdotool names of every modifier key a row may hold.
QStringList const allModifierKeys = {"Control_L", "Control_R", "Shift_L", "Shift_R",
                                     "Alt_L",     "Alt_R",     "Super_L", "Super_R"};

} // namespace

// Each row holds keys down with xdotool, waits until KeyboardState sees them and then asks about a
// mask. Held keys are state of the X server and outlive the test function, so cleanup() must
// release them.
class tst_KeyboardState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void heldModifiersAsAsked_data();
    void heldModifiersAsAsked();
    void releasedKeysAreNoLongerHeld();

private:
    // Serves as HOME during the run; it is removed together with the test object.
    QTemporaryDir home;
};

void tst_KeyboardState::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    if (QString const missing = TestSupport::desktopMissing({"xdotool"}); !missing.isEmpty())
        QSKIP(qPrintable(missing));
}

// A failed row must not leave a key held for the next.
void tst_KeyboardState::cleanup() {
    // Releases all eight keys, whichever the row held, so a row that holds another key needs it
    // added to `allModifierKeys`.
    TestSupport::xdotool(QStringList{"keyup"} + allModifierKeys);
}

// The rule behind the rows: the answer is true when every one of Ctrl, Shift, Alt and Win named in
// the mask is held, on either side of the keyboard. Further held keys do not matter, and the left
// and right bits are ignored.
void tst_KeyboardState::heldModifiersAsAsked_data() {
    QTest::addColumn<QStringList>("held"); // xdotool key names
    QTest::addColumn<int>("mask");         // Config::ScanPopupModifier bits
    QTest::addColumn<bool>("pressed");

    int const ctrlShift = int(Bit::Ctrl | Bit::Shift);
    int const allFour = int(Bit::Alt | Bit::Ctrl | Bit::Shift | Bit::Win);
    int const sided = int(Bit::LeftAlt | Bit::RightAlt | Bit::LeftCtrl | Bit::RightCtrl |
                          Bit::LeftShift | Bit::RightShift);

    // An empty mask asks for nothing, so it counts as fulfilled.
    QTest::newRow("nothing asked, nothing held") << QStringList{} << 0 << true;
    QTest::newRow("Ctrl asked, nothing held") << QStringList{} << int(Bit::Ctrl) << false;
    QTest::newRow("Ctrl held") << QStringList{"Control_L"} << int(Bit::Ctrl) << true;
    QTest::newRow("right-hand Ctrl held") << QStringList{"Control_R"} << int(Bit::Ctrl) << true;
    QTest::newRow("Ctrl+Shift asked, only Ctrl held")
        << QStringList{"Control_L"} << ctrlShift << false;
    QTest::newRow("Ctrl+Shift asked, only Shift held")
        << QStringList{"Shift_L"} << ctrlShift << false;
    QTest::newRow("Ctrl+Shift held") << QStringList{"Control_L", "Shift_R"} << ctrlShift << true;
    QTest::newRow("Alt held") << QStringList{"Alt_L"} << int(Bit::Alt) << true;
    QTest::newRow("Alt asked, Shift held") << QStringList{"Shift_L"} << int(Bit::Alt) << false;
    QTest::newRow("Win is Super") << QStringList{"Super_L"} << int(Bit::Win) << true;
    QTest::newRow("Win asked, Alt held") << QStringList{"Alt_L"} << int(Bit::Win) << false;
    QTest::newRow("all four held")
        << QStringList{"Alt_L", "Control_L", "Shift_L", "Super_L"} << allFour << true;
    QTest::newRow("all four asked, Win missing")
        << QStringList{"Alt_L", "Control_L", "Shift_L"} << allFour << false;
    QTest::newRow("more held than asked")
        << QStringList{"Alt_L", "Control_L", "Shift_L"} << int(Bit::Shift) << true;
    // With the side bits ignored, this mask asks no more than 0 does, so it is true with no key
    // held.
    QTest::newRow("left and right sides are never tested") << QStringList{} << sided << true;
    QTest::newRow("only left Alt ticked") << QStringList{} << int(Bit::LeftAlt) << true;
    QTest::newRow("a side bit asks nothing more")
        << QStringList{"Control_R"} << int(Bit::Ctrl | Bit::LeftCtrl) << true;
    // False because of the plain Ctrl bit; LeftCtrl alone would give true, as in the row for left
    // Alt.
    QTest::newRow("a side bit does not stand in for its key")
        << QStringList{} << int(Bit::Ctrl | Bit::LeftCtrl) << false;
}

void tst_KeyboardState::heldModifiersAsAsked() {
    QFETCH(QStringList, held);
    QFETCH(int, mask);
    QFETCH(bool, pressed);

    KeyboardState const keyboard;
    if (!held.isEmpty()) {
        QVERIFY(TestSupport::xdotool(QStringList{"keydown"} + held));
        // The keys reach the server on another connection: wait until every
        // one of them shows, so that a "not pressed" is not just early.
        int heldMask = 0;
        // Folds the names into the plain bits, dropping the side: Control_L and Shift_R become
        // Ctrl | Shift. A name with none of the three prefixes counts as Win, so a new kind of key
        // needs its own branch, or the wait below would look for the wrong one.
        for (QString const& key : held)
            heldMask |= key.startsWith("Control") ? int(Bit::Ctrl)
                        : key.startsWith("Shift") ? int(Bit::Shift)
                        : key.startsWith("Alt")   ? int(Bit::Alt)
                                                  : int(Bit::Win);
        QVERIFY(QTest::qWaitFor([&] { return keyboard.checkModifiersPressed(heldMask); }, 5000));
    }
    // Asked once, without a retry: the wait above has already settled the state, and retrying
    // could hide a wrong first answer.
    QCOMPARE(keyboard.checkModifiersPressed(mask), pressed);
}

// Uses one KeyboardState throughout, so its answers must follow the keyboard from call to call.
void tst_KeyboardState::releasedKeysAreNoLongerHeld() {
    KeyboardState const keyboard;
    int const ctrlShift = int(Bit::Ctrl | Bit::Shift);
    QVERIFY(TestSupport::xdotool({"keydown", "Control_L", "Shift_L"}));
    QVERIFY(QTest::qWaitFor([&] { return keyboard.checkModifiersPressed(ctrlShift); }, 5000));
    QVERIFY(TestSupport::xdotool({"keyup", "Shift_L"}));
    QVERIFY(QTest::qWaitFor([&] { return !keyboard.checkModifiersPressed(ctrlShift); }, 5000));
    // Ctrl is still down, so the change to false came from Shift alone and not from losing the
    // whole state. cleanup() releases Ctrl.
    QVERIFY(keyboard.checkModifiersPressed(int(Bit::Ctrl)));
}

QTEST_MAIN(tst_KeyboardState)
#include "tst_keyboardstate.moc"
