// Where the scan popup's words come from, on a real X server: selections and
// copies made through xclip, modifier keys held and pressed through xdotool,
// the pointer moved through xdotool.

#include "popupfixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace PopupTest;
namespace Bit = Config::ScanPopupModifier;

namespace {

// cleanup() releases these keys after each row. A key that a "hold" step presses stays down on the
// X server until something releases it, so any key newly used in a step belongs in this list too,
// or it would count as held in later rows.
QStringList const modifierKeys = {"Control_L", "Control_R", "Shift_L", "Shift_R",
                                  "Alt_L",     "Alt_R",     "Super_L", "Super_R"};

// The memory this process holds, in kB.
long residentKb() {
    // Read in one go: files under /proc report a size of 0, so a loop that runs until atEnd()
    // would stop at once.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmRSS:   12345 kB": mid(6) cuts the label, trimmed() the blanks before
    // the number, and the first field left is 12345.
    for (QByteArray const& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

} // namespace

// The rows share one Engine, but each builds its own Popup. Whatever a row needs in engine->cfg is
// written before its Popup is constructed, and scanning is switched on before the first selection
// is made.
class tst_ScanPopupInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void selectionsAndCopies_data();
    void selectionsAndCopies();
    void modifierGate_data();
    void modifierGate();
    void clipboardHotkeyNeedsNeitherScanningNorKeys();
    void newWordReplacesTheShownOneWhereItIs();
    void longSelectionsLeaveNoMemoryBehind();
    void placedNearThePointer_data();
    void placedNearThePointer();

private:
    // Runs steps: "hold KEYS", "release KEYS", "select TEXT", "copy TEXT",
    // "wait MS".
    bool run(QStringList const& steps);

    QTemporaryDir home;
    QTemporaryDir screenshots;
    // Made in initTestCase() rather than with the object, so that HOME already points to the
    // temporary directory. It stays empty when the tools are missing and the tests are skipped.
    std::unique_ptr<Engine> engine;
};

void tst_ScanPopupInput::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    if (QString const missing = TestSupport::desktopMissing({"xdotool", "xclip", "import"});
        !missing.isEmpty())
        QSKIP(qPrintable(missing));
    engine = std::make_unique<Engine>();
}

void tst_ScanPopupInput::cleanupTestCase() {
    // After a skipped initTestCase() the pointer is empty and this does nothing.
    engine.reset();
}

void tst_ScanPopupInput::init() {
    // Rows write preferences and popup sizes into the shared engine, so it is reset before each of
    // them, and only then given its words.
    engine->reset();
    engine->know({L"hello", L"world", L"a+b=c&d#e?f", L"Straße"});
}

void tst_ScanPopupInput::cleanup() {
    // Runs after a failed row as well, which may have stopped with keys still down. Releasing a
    // key that is up does no harm.
    TestSupport::xdotool(QStringList{"keyup"} + modifierKeys);
}

bool tst_ScanPopupInput::run(QStringList const& steps) {
    for (QString const& step : steps) {
        // Only the first blank separates the verb, so the rest reaches the selection unchanged:
        // "select   hello,  " gives the argument "  hello,  ", with its outer blanks.
        qsizetype const blank = step.indexOf(' ');
        QString const verb = step.left(blank);
        QString const argument = step.mid(blank + 1);
        // Stays false for an unknown verb, so a misspelt step fails the test instead of being
        // passed over. Waiting has no result of its own and counts as done.
        bool done = false;
        if (verb == "hold")
            done = TestSupport::xdotool(QStringList{"keydown"} + argument.split(' '));
        else if (verb == "release")
            done = TestSupport::xdotool(QStringList{"keyup"} + argument.split(' '));
        else if (verb == "select")
            done = select("primary", argument);
        else if (verb == "copy")
            done = select("clipboard", argument);
        else if (verb == "wait")
            done = (PopupTest::wait(argument.toInt()), true);
        if (!done) {
            qWarning("step failed: %s", qPrintable(step));
            return false;
        }
    }
    return true;
}

void tst_ScanPopupInput::selectionsAndCopies_data() {
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // empty: the popup stays hidden

    QTest::newRow("selected, with blanks and a comma")
        << true << QStringList{"select   hello,  "} << "hello";
    QTest::newRow("copied") << true << QStringList{"copy \tworld.\n"} << "world";
    QTest::newRow("letters outside ASCII") << true << QStringList{"select «Straße»"} << "Straße";
    // In an address "&", "=", "#", "?" and "+" have meanings of their own. The row checks that the
    // page, and not just the label, gets the word whole.
    QTest::newRow("marks of URLs stay in the word")
        << true << QStringList{"select a+b=c&d#e?f"} << "a+b=c&d#e?f";
    // Nothing is left once blanks and punctuation are stripped, so there is no word to show.
    QTest::newRow("only punctuation") << true << QStringList{"select  ... , ! "} << "";
    QTest::newRow("scanning off, selected") << false << QStringList{"select hello"} << "";
    QTest::newRow("scanning off, copied") << false << QStringList{"copy hello"} << "";
}

void tst_ScanPopupInput::selectionsAndCopies() {
    QFETCH(bool, scanning);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);

    Popup popup(*engine);
    if (scanning)
        popup.popup.enableScanning();
    QVERIFY(run(steps));
    if (shown.isEmpty()) {
        QVERIFY(staysHidden(popup.popup));
        return;
    }
    QVERIFY(popup.showsPageOf(shown));
    QCOMPARE(popup.wordLabel()->text(), shown);
    QCOMPARE(popup.pageGroup(), firstGroup);
}

void tst_ScanPopupInput::modifierGate_data() {
    QTest::addColumn<int>("gate");         // Config::ScanPopupModifier bits
    QTest::addColumn<int>("lateKeysSecs"); // 0: late keys off
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // empty: the popup stays hidden

    int const ctrlShift = int(Bit::Ctrl | Bit::Shift);
    QTest::newRow("keys held") << ctrlShift << 0
                               << QStringList{"hold Control_L Shift_L", "select hello"} << "hello";
    // Every key kind in the gate must be down; one of the two is not enough.
    QTest::newRow("one key missing")
        << ctrlShift << 0 << QStringList{"hold Control_L", "select hello"} << "";
    QTest::newRow("no key held") << int(Bit::Alt) << 0 << QStringList{"select hello"} << "";
    QTest::newRow("right-hand keys count")
        << ctrlShift << 0 << QStringList{"hold Control_R Shift_R", "select hello"} << "hello";
    // A side bit without its general bit asks for no key, so the word is shown with nothing held.
    QTest::newRow("only left Alt ticked")
        << int(Bit::LeftAlt) << 0 << QStringList{"select hello"} << "hello";
    // Without late keys the gate is judged when the selection arrives, and Shift going down
    // afterwards does not bring the word back.
    QTest::newRow("keys pressed late, without late keys")
        << ctrlShift << 0 << QStringList{"hold Control_L", "select hello", "hold Shift_L"} << "";
    QTest::newRow("late keys within their time")
        << ctrlShift << 3
        << QStringList{"hold Control_L", "select hello", "wait 200", "hold Shift_L"} << "hello";
    QTest::newRow("late keys after their time")
        << ctrlShift << 1
        << QStringList{"hold Control_L", "select hello", "wait 2000", "hold Shift_L"} << "";
    QTest::newRow("late keys show the last candidate")
        << ctrlShift << 3 << QStringList{"select hello", "select world", "hold Control_L Shift_L"}
        << "world";
    // The keys come 2600 ms after "hello", past the 2 s period, but only 1300 ms after "world",
    // which started it anew.
    QTest::newRow("each candidate restarts the time")
        << ctrlShift << 2
        << QStringList{"select hello", "wait 1300", "select world", "wait 1300",
                       "hold Control_L Shift_L"}
        << "world";
    // The keys come well within 3 s, yet "hello" is no longer waiting: a selection without a word
    // drops the earlier candidate.
    QTest::newRow("punctuation closes the late-keys window")
        << ctrlShift << 3 << QStringList{"select hello", "select ...", "hold Control_L Shift_L"}
        << "";
    // 4294968 seconds are 4294968000 ms, which would wrap around to 704 ms
    // in 32 bits.
    QTest::newRow("a period too long for a timer is capped, not wrapped")
        << ctrlShift << 4294968
        << QStringList{"hold Control_L", "select hello", "wait 1000", "hold Shift_L"} << "hello";
}

void tst_ScanPopupInput::modifierGate() {
    QFETCH(int, gate);
    QFETCH(int, lateKeysSecs);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);

    Config::Preferences& preferences = engine->cfg.preferences;
    preferences.enableScanPopupModifiers = true;
    preferences.scanPopupModifiers = unsigned(gate);
    preferences.scanPopupAltMode = lateKeysSecs > 0;
    // Rows without late keys pass 0; the mode is then off, and the period is stored as 1 so that
    // it is never zero.
    preferences.scanPopupAltModeSecs = unsigned(std::max(lateKeysSecs, 1));
    Popup popup(*engine);
    popup.popup.enableScanning();

    QVERIFY(run(steps));
    if (shown.isEmpty()) {
        QVERIFY(staysHidden(popup.popup));
        return;
    }
    QVERIFY(popup.showsWord(shown));
}

void tst_ScanPopupInput::clipboardHotkeyNeedsNeitherScanningNorKeys() {
    Config::Preferences& preferences = engine->cfg.preferences;
    preferences.enableScanPopupModifiers = true;
    preferences.scanPopupModifiers = unsigned(Bit::Ctrl);
    Popup popup(*engine);

    QVERIFY(select("clipboard", " world! "));
    // A different word in the primary selection shows which one the hotkey reads: "hello" in the
    // label would mean the wrong one.
    QVERIFY(select("primary", "hello"));
    QVERIFY(staysHidden(popup.popup));
    popup.popup.translateWordFromClipboard();
    QVERIFY(popup.popup.isVisible());
    QCOMPARE(popup.wordLabel()->text(), "world");

    // An empty clipboard changes nothing.
    QVERIFY(select("clipboard", " ;; "));
    popup.popup.translateWordFromClipboard();
    QCOMPARE(popup.wordLabel()->text(), "world");
}

void tst_ScanPopupInput::newWordReplacesTheShownOneWhereItIs() {
    Popup popup(*engine);
    popup.popup.enableScanning();
    QVERIFY(movePointer({200, 200}));
    QVERIFY(select("primary", "hello"));
    QVERIFY(popup.showsWord("hello"));
    QPoint const shownAt = popup.popup.pos();

    // The pointer now lies inside the popup. Placed afresh, the popup would move by about (104,
    // 115), so an unchanged position shows that it was left where it was.
    QVERIFY(movePointer({shownAt.x() + 100, shownAt.y() + 100}));
    QVERIFY(select("primary", "world"));
    QVERIFY(popup.showsWord("world"));
    QVERIFY(popup.showsPageOf("world"));
    QCOMPARE(popup.popup.pos(), shownAt);
}

// Selections of millions of characters, each shown and hidden with Esc,
// leave the program's memory near its level before them: the toolkit's
// transfers of such selections from the other program keep about 12 MB,
// while each page of a word that long would keep tens of megabytes more.
void tst_ScanPopupInput::longSelectionsLeaveNoMemoryBehind() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine");
#endif
    Popup popup(*engine);
    // One showing before the first measurement, so that what the first page costs for good is not
    // counted as growth.
    QVERIFY(shownAndHiddenWithEscape(popup, "hello"));
    long const before = residentKb();

    for (int round = 1; round <= 5; ++round) {
        QString const word = QString("w%1").arg(round);
        // "w1 " has three characters, so 833333 repeats make 2499999. Each round uses another
        // digit, so no round can pass on the word of the one before.
        QString const text = (word + " ").repeated(2'500'000 / 3);
        QVERIFY(select("primary", text));
        // The label holds 32 characters and "...": ten times "w1 " is 30, and the last "w1" makes
        // 32.
        QVERIFY(popup.showsWord((word + " ").repeated(10) + word + "...", 10000));
        POPUP_TRY_VERIFY(popup.loads > 0 && popup.loadedWord.startsWith(word + " " + word));
        QVERIFY(TestSupport::xdotool({"key", "Escape"}));
        POPUP_TRY_VERIFY(!popup.popup.isVisible());
    }
    long const after = residentKb();
    // residentKb() returns -1 on failure; two failures would otherwise give a difference of 0 and
    // pass.
    QVERIFY(before > 0 && after > 0);
    qInfo("resident memory before %ld kB, after %ld kB", before, after);
    // 20 MB leaves room for the 12 MB or so that the transfers keep, but not for even one page
    // kept in each round.
    QVERIFY2(after - before < 20 * 1024, qPrintable(QString("%1 kB more").arg(after - before)));
}

void tst_ScanPopupInput::placedNearThePointer_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("placed");

    // The expected places assume a 1280 by 1024 screen. The popup goes 4 right of and 15 below the
    // pointer, or as far to the other side when it would not fit, and each axis is decided by
    // itself.
    QSize const formSize(557, 403);
    QTest::newRow("below and right") << QPoint(100, 100) << formSize << QPoint(104, 115);
    // 1000 + 4 + 557 passes 1280 and 900 + 15 + 403 passes 1024, so both axes flip: 1000 - 4 - 557
    // = 439 and 900 - 15 - 403 = 482.
    QTest::newRow("above and left") << QPoint(1000, 900) << formSize << QPoint(439, 482);
    QTest::newRow("ends one short of the right edge")
        << QPoint(718, 100) << formSize << QPoint(722, 115);
    // 719 + 4 + 557 is exactly 1280, which already counts as not fitting, so x becomes 719 - 4 -
    // 557 = 158. One pixel less, in the row above, ends at 1279 and stays on the right.
    QTest::newRow("would end on the right edge")
        << QPoint(719, 100) << formSize << QPoint(158, 115);
    // Centring gives (1280 - 1400) / 2 = -60, so the popup sticks out equally on both sides.
    QTest::newRow("wider than the screen: centred")
        << QPoint(640, 500) << QSize(1400, 403) << QPoint(-60, 515);
    // Only the height fails, below and above alike: y is (1024 - 800) / 2 = 112, while x keeps its
    // usual offset.
    QTest::newRow("fits on neither side: centred")
        << QPoint(100, 600) << QSize(557, 800) << QPoint(104, 112);
}

void tst_ScanPopupInput::placedNearThePointer() {
    QFETCH(QPoint, pointer);
    QFETCH(QSize, size);
    QFETCH(QPoint, placed);

    // Set before the popup is built, which takes its size from here.
    engine->cfg.lastPopupSize = size;
    Popup popup(*engine);
    popup.popup.enableScanning();
    QVERIFY(movePointer(pointer));
    QVERIFY(select("primary", "hello"));
    QVERIFY(popup.showsWord("hello"));
    QCOMPARE(popup.popup.size(), size);
    QCOMPARE(popup.popup.pos(), placed);
    // The native window's position follows the display's own events and may lag behind the
    // widget's, so it is waited for.
    POPUP_TRY_COMPARE(popup.popup.windowHandle()->position(), placed);

    // The whole screen, once the page is there, for the two common cases.
    QString const tag = QTest::currentDataTag();
    if (tag == "below and right" || tag == "above and left") {
        QVERIFY(popup.showsPageOf("hello"));
        PopupTest::wait(200);
        QString const name = "placed-" + QString(tag).replace(' ', '-') + ".png";
        QVERIFY(TestSupport::screenshot("root", screenshots.filePath(name)));
    }
}

LEXMORA_VIEW_TEST_MAIN(tst_ScanPopupInput)
#include "tst_scanpopup_input.moc"
