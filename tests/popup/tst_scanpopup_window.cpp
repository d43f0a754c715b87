// The scan popup's window on a real X server, driven as a person would:
// the pointer and the keys through xdotool, the words through the clipboard.

#include "popupfixture.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>

#include "dictionary/audiolink.h"
#include "ui/stubplayer.h"

using namespace PopupTest;

namespace {

// A word of `length` letters, each outside the Basic Multilingual Plane
// when `wide`.
QString letters(int length, bool wide = false) {
    QString word;
    word.reserve(wide ? 2 * length : length);
    for (int i = 0; i < length; ++i)
        word += wide ? QString::fromUcs4(U"\U0001D538", 1) : QString(QChar(u'a' + i % 26));
    return word;
}

std::wstring wide(QString const& word) {
    return word.toStdWString();
}

// The label's form of a word: its first 32 characters and "...".
QString elided(QString const& word) {
    QList<uint> const characters = word.toUcs4();
    if (characters.size() <= 32)
        return word;
    return QString::fromUcs4(reinterpret_cast<char32_t const*>(characters.constData()), 32) + "...";
}

} // namespace

class tst_ScanPopupWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void wordLabel_data();
    void wordLabel();
    void aLongSelectionIsCutForItsPage_data();
    void aLongSelectionIsCutForItsPage();
    void hiding_data();
    void hiding();
    void escapeClosesTheFindBarFirst();
    void hidingPendingAtEscapeSparesTheNextShowing();
    void shownAgainAtOnceAfterHidingStays();
    void pinnedPopupIsAWindowThatStays();
    void draggedByItsOwnArea();
    void searchResultsInTheHeader_data();
    void searchResultsInTheHeader();
    void wordListMenu_data();
    void wordListMenu();
    void groupSelector();
    void sizeRestoredAtTheNextStart();
    void zoomFollowsTheConfiguration();
    void pronunciation_data();
    void pronunciation();

private:
    // Shows the popup with the clipboard's word, the pointer over the
    // popup's own area.
    bool showWord(Popup& popup, QString const& word);
    // A screenshot of the widget's window once it has been painted.
    bool shoot(QWidget& widget, QString const& name) const {
        if (!QTest::qWaitForWindowExposed(&widget))
            return false;
        PopupTest::wait(300);
        return TestSupport::screenshot(widget.winId(), screenshots.filePath(name + ".png"));
    }

    QTemporaryDir home;
    QTemporaryDir screenshots;
    std::unique_ptr<Engine> engine;
};

void tst_ScanPopupWindow::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    if (QString const missing = TestSupport::desktopMissing({"xdotool", "xclip", "import"});
        !missing.isEmpty())
        QSKIP(qPrintable(missing));
    engine = std::make_unique<Engine>();
}

void tst_ScanPopupWindow::cleanupTestCase() {
    engine.reset();
}

void tst_ScanPopupWindow::init() {
    engine->reset();
    engine->know({L"hello", L"world"});
}

void tst_ScanPopupWindow::cleanup() {
    TestSupport::xdotool({"mouseup", "1"});
}

bool tst_ScanPopupWindow::showWord(Popup& popup, QString const& word) {
    if (!movePointer({100, 100}) || !select("clipboard", word))
        return false;
    popup.popup.translateWordFromClipboard();
    return popup.popup.isVisible() && movePointer(popup.margin());
}

void tst_ScanPopupWindow::wordLabel_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("label");

    QTest::newRow("32 letters, whole") << letters(32) << letters(32);
    QTest::newRow("40 letters, cut") << letters(40) << letters(32) + "...";
    QTest::newRow("33 letters beyond the BMP, cut between letters")
        << letters(33, true) << letters(32, true) + "...";
    QTest::newRow("markup is text") << "<i>bold</i> &amp; x"
                                    << "<i>bold</i> &amp; x";
}

void tst_ScanPopupWindow::wordLabel() {
    QFETCH(QString, word);
    QFETCH(QString, label);

    Popup popup(*engine);
    QVERIFY(showWord(popup, word));
    QCOMPARE(popup.wordLabel()->text(), label);
    QCOMPARE(popup.wordLabel()->textFormat(), Qt::PlainText);
    if (QTest::currentDataTag() == QLatin1String("markup is text")) {
        QVERIFY(popup.showsPageOf(word));
        QVERIFY(shoot(popup.popup, "markup-label"));
    }
}

void tst_ScanPopupWindow::aLongSelectionIsCutForItsPage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lookedUp");

    // Letters take one character of the page address each, Cyrillic ones
    // six ("%D0%B4"), letters beyond the Basic Multilingual Plane twelve and
    // a blank three.
    int const most = int(ScanPopup::longestEncodedWord);
    QTest::newRow("two and a half million letters") << letters(2'500'000) << letters(most);
    QTest::newRow("as many as the address carries") << letters(most) << letters(most);
    QTest::newRow("one letter more") << letters(most + 1) << letters(most);
    QString const houses = QString("дом ").repeated(100'000);
    int const fitting = (most / 21) * 4 + 2; // the last "до" fits, "м" not
    QTest::newRow("Cyrillic, cut between letters") << houses << houses.left(fitting);
    QTest::newRow("beyond the BMP, never half a letter")
        << letters(10'000, true) << letters(most / 12, true);
    QTest::newRow("a blank at the cut goes")
        << letters(most - 3) + " " + letters(100) << letters(most - 3);
    QTest::newRow("blanks and punctuation before it go first")
        << " ,; " + letters(100'000) << letters(most);
}

// Whatever the length, the page shown is the page of the word in the label:
// a text longer than the page address carries is looked up by its start.
void tst_ScanPopupWindow::aLongSelectionIsCutForItsPage() {
    QFETCH(QString, text);
    QFETCH(QString, lookedUp);

    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QVERIFY(popup.showsPageOf("hello"));
    QVERIFY(showWord(popup, text));
    QCOMPARE(popup.wordLabel()->text(), elided(lookedUp));
    QVERIFY(popup.showsPageOf(lookedUp, 30000));
    QCOMPARE(popup.pageGroup(), firstGroup);
    if (QTest::currentDataTag() == QLatin1String("Cyrillic, cut between letters"))
        QVERIFY(shoot(popup.popup, "long-selection"));
}

void tst_ScanPopupWindow::hiding_data() {
    QTest::addColumn<QStringList>("steps"); // xdotool commands; "out" and "in" move the pointer
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("stays");

    QTest::newRow("left") << QStringList{"out"} << false << false;
    QTest::newRow("left and back within 400 ms") << QStringList{"out", "in"} << false << true;
    QTest::newRow("left while pinned") << QStringList{"out"} << true << true;
    QTest::newRow("left with a button held") << QStringList{"mousedown 1", "out"} << false << true;
}

void tst_ScanPopupWindow::hiding() {
    QFETCH(QStringList, steps);
    QFETCH(bool, pinned);
    QFETCH(bool, stays);

    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    if (pinned) {
        QPoint const pin = popup.pinButton()->mapToGlobal(popup.pinButton()->rect().center());
        QVERIFY(movePointer(pin));
        QVERIFY(TestSupport::xdotool({"click", "1"}));
        POPUP_TRY_VERIFY(popup.popup.isVisible() && popup.pinButton()->isChecked());
    }
    QVERIFY(movePointer(popup.margin()));
    PopupTest::wait(100);

    // One xdotool run for every step, so that leaving and coming back take
    // far less than 400 ms.
    QPoint const outside = popup.popup.geometry().bottomRight() + QPoint(100, 100);
    QStringList command;
    for (QString const& step : steps) {
        QPoint const to = step == "out" ? outside : step == "in" ? popup.centre() : QPoint();
        if (to.isNull())
            command += step.split(' ');
        else
            command += {"mousemove", QString::number(to.x()), QString::number(to.y())};
    }
    QElapsedTimer left;
    left.start();
    QVERIFY(TestSupport::xdotool(command));
    if (stays) {
        PopupTest::wait(1500);
        QVERIFY(popup.popup.isVisible());
    } else {
        QVERIFY(waitUntil([&] { return !popup.popup.isVisible(); }, 3000));
        QVERIFY2(left.elapsed() >= 350, qPrintable(QString::number(left.elapsed())));
    }
    // The button is let go while the popup, which holds the pointer, is
    // still shown: let go later, outside every window of the program, it
    // would stay held for the program, and the later tests' popups would
    // never hide on leaving.
    QVERIFY(TestSupport::xdotool({"mouseup", "1"}));
    QVERIFY(waitUntil([] { return QApplication::mouseButtons() == Qt::NoButton; }));
}

void tst_ScanPopupWindow::escapeClosesTheFindBarFirst() {
    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QVERIFY(popup.showsPageOf("hello"));
    QFrame* const findBar = popup.view()->findChild<QFrame*>("searchFrame");
    QVERIFY(findBar);

    popup.view()->openSearch();
    POPUP_TRY_VERIFY(findBar->isVisible());
    QVERIFY(shoot(popup.popup, "find-bar"));
    QVERIFY(TestSupport::xdotool({"key", "Escape"}));
    POPUP_TRY_VERIFY(!findBar->isVisible());
    PopupTest::wait(200);
    QVERIFY(popup.popup.isVisible());

    QVERIFY(TestSupport::xdotool({"key", "Escape"}));
    POPUP_TRY_VERIFY(!popup.popup.isVisible());

    // Hidden, it keeps its word for the next time.
    QCOMPARE(popup.wordLabel()->text(), "hello");
    QCOMPARE(popup.pageWord(), "hello");
}

// The pointer left the popup and Esc hid it before the 400 ms after which
// leaving hides it: shown again at once for the next word, it stays.
void tst_ScanPopupWindow::hidingPendingAtEscapeSparesTheNextShowing() {
    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QVERIFY(popup.showsPageOf("hello"));
    QVERIFY(movePointer(popup.margin()));
    PopupTest::wait(100);
    QPoint const outside = popup.popup.geometry().bottomRight() + QPoint(100, 100);
    QVERIFY(TestSupport::xdotool({"mousemove", QString::number(outside.x()),
                                  QString::number(outside.y()), "key", "Escape"}));
    POPUP_TRY_VERIFY(!popup.popup.isVisible());

    QVERIFY(select("clipboard", "world"));
    popup.popup.translateWordFromClipboard();
    QVERIFY(popup.popup.isVisible());
    PopupTest::wait(1000);
    QVERIFY(popup.popup.isVisible());
    QVERIFY(popup.showsPageOf("world"));
}

// Hidden with the pointer beside it and shown again at once for the next
// selection, the popup stays: the pointer's leaving, which its hiding
// brought, does not hide the new showing a moment later.
void tst_ScanPopupWindow::shownAgainAtOnceAfterHidingStays() {
    Popup popup(*engine);
    QVERIFY(shownAndHiddenWithEscape(popup, "hello"));

    QVERIFY(select("primary", "world"));
    QVERIFY(popup.showsWord("world"));
    PopupTest::wait(1000);
    QVERIFY(popup.popup.isVisible());
}

void tst_ScanPopupWindow::pinnedPopupIsAWindowThatStays() {
    Popup popup(*engine);
    QVERIFY(showWord(popup, letters(40)));
    QVERIFY(popup.showsPageOf(letters(40)));
    QPoint const shownAt = popup.popup.pos();
    QCOMPARE(popup.popup.windowFlags() & Qt::WindowType_Mask, Qt::Popup);

    QPoint const pin = popup.pinButton()->mapToGlobal(popup.pinButton()->rect().center());
    QVERIFY(movePointer(pin));
    QVERIFY(TestSupport::xdotool({"click", "1"}));
    POPUP_TRY_VERIFY(popup.popup.isVisible() && popup.pinButton()->isChecked());
    QCOMPARE(popup.popup.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(popup.popup.windowTitle(), letters(32) + "...");
    QCOMPARE(popup.popup.pos(), shownAt);
    QVERIFY(shoot(popup.popup, "pinned"));

    // A later word changes the label and the title, shown in the window's
    // own name on the display.
    QVERIFY(select("clipboard", "world"));
    popup.popup.translateWordFromClipboard();
    QVERIFY(popup.showsWord("world"));
    POPUP_TRY_COMPARE(popup.popup.windowTitle(), QString("world"));
    POPUP_TRY_COMPARE(popup.popup.windowHandle()->title(), QString("world"));

    // Unpinned, it is a popup again, still shown.
    popup.pinButton()->click();
    POPUP_TRY_VERIFY(popup.popup.isVisible());
    QCOMPARE(popup.popup.windowFlags() & Qt::WindowType_Mask, Qt::Popup);
}

void tst_ScanPopupWindow::draggedByItsOwnArea() {
    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QPoint const before = popup.popup.pos();
    QPoint const grip = popup.margin();
    QVERIFY(TestSupport::xdotool({"mousedown", "1"}));
    POPUP_TRY_COMPARE(popup.popup.cursor().shape(), Qt::ClosedHandCursor);
    for (int step = 1; step <= 5; ++step) {
        QVERIFY(movePointer(grip + QPoint(10 * step, 6 * step)));
        PopupTest::wait(50);
    }
    QVERIFY(TestSupport::xdotool({"mouseup", "1"}));
    POPUP_TRY_COMPARE(popup.popup.pos(), before + QPoint(50, 30));
    POPUP_TRY_COMPARE(popup.popup.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(popup.popup.isVisible());
}

void tst_ScanPopupWindow::searchResultsInTheHeader_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("error"); // of dictionary 2's searches
    QTest::addColumn<bool>("listButton");

    QTest::newRow("matches") << "hello"
                             << "" << true;
    QTest::newRow("no match") << "zebra"
                              << "" << false;
    QTest::newRow("a search failed") << "hello"
                                     << "offline" << true;
}

void tst_ScanPopupWindow::searchResultsInTheHeader() {
    QFETCH(QString, word);
    QFETCH(QString, error);
    QFETCH(bool, listButton);

    engine->words(2).searchError = error;
    Popup popup(*engine);
    QVERIFY(showWord(popup, word));
    POPUP_TRY_COMPARE(popup.wordListButton()->isVisible(), listButton);
    QCOMPARE(popup.queryError()->isVisible(), !error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(popup.queryError()->toolTip(), "Failed to query some dictionaries.");
}

void tst_ScanPopupWindow::wordListMenu_data() {
    QTest::addColumn<QString>("word");
    // Headwords in the order the word finder ranks them.
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<QStringList>("entries");

    // The exact word, the word with a diacritic, the word as one of several
    // (the long one), then longer words in alphabetical order.
    QStringList thirty = {"hop", "höp", "hop " + letters(66)};
    for (int i = 0; i < 27; ++i)
        thirty.append(QString("hop%1").arg(QChar(u'a' + i % 26)) + (i >= 26 ? "z" : ""));
    QStringList twenty = thirty.mid(0, 2) + thirty.mid(3, 18);
    QTest::newRow("20 entries; a long one does not count") << "hop" << thirty << twenty;
    QTest::newRow("5 results, one too long")
        << "at" << QStringList{"at", "àt", "at " + letters(62), "at&t", "atom"}
        << QStringList{"at", "àt", "at&t", "atom"};
}

void tst_ScanPopupWindow::wordListMenu() {
    QFETCH(QString, word);
    QFETCH(QStringList, headwords);
    QFETCH(QStringList, entries);

    for (QString const& headword : headwords) {
        engine->words(1).headwords.push_back(wide(headword));
        engine->words(1).articles[wide(headword)] = "<p>known</p>";
    }
    Popup popup(*engine);
    QVERIFY(showWord(popup, word));
    POPUP_TRY_VERIFY(popup.wordListButton()->isVisible());

    // Alt+M opens the menu; the last entry is chosen, and the pointer goes
    // back over the popup, which it left if the menu reached past its edge.
    QStringList shown;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !shown.isEmpty())
            return;
        for (QAction const* action : menu->actions())
            shown.append(action->data().toString());
        TestSupport::screenshot(menu->winId(), screenshots.filePath("word-list-" + word + ".png"));
        QPoint const at =
            menu->mapToGlobal(menu->actionGeometry(menu->actions().constLast()).center());
        QPoint const back = popup.centre();
        TestSupport::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()),
                              "click", "1", "mousemove", QString::number(back.x()),
                              QString::number(back.y())});
    });
    watcher.start(50);
    QVERIFY(TestSupport::xdotool({"key", "alt+m"}));
    POPUP_TRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown, entries);

    QVERIFY(popup.showsPageOf(entries.constLast()));
    QCOMPARE(popup.wordLabel()->text(), word);
    QVERIFY(popup.wordListButton()->isVisible());
}

void tst_ScanPopupWindow::groupSelector() {
    {
        Popup popup(*engine);
        QVERIFY(showWord(popup, "hello"));
        QVERIFY(!popup.groupList()->isVisible());
    }

    engine->setGroups(2);
    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QVERIFY(popup.groupList()->isVisible());
    QVERIFY(popup.showsPageOf("hello"));
    QCOMPARE(popup.pageGroup(), firstGroup);

    // The second group through the drop-down, as a person picks it.
    QPoint const combo = popup.groupList()->mapToGlobal(popup.groupList()->rect().center());
    QVERIFY(movePointer(combo));
    QVERIFY(TestSupport::xdotool({"click", "1"}));
    POPUP_TRY_VERIFY(QApplication::activePopupWidget() != &popup.popup);
    QVERIFY(TestSupport::xdotool({"key", "Down", "Return"}));
    POPUP_TRY_COMPARE(popup.pageGroup(), secondGroup);
    QCOMPARE(popup.pageWord(), "hello");
    QCOMPARE(engine->cfg.lastPopupGroupId, secondGroup);
    QVERIFY(popup.popup.isVisible());

    // The next popup starts in that group, without a lookup of its own.
    Popup next(*engine);
    QCOMPARE(next.groupList()->getCurrentGroup(), secondGroup);
    PopupTest::wait(300);
    QVERIFY(!next.popup.isVisible());
    QVERIFY(next.pageWord().isEmpty());
}

void tst_ScanPopupWindow::sizeRestoredAtTheNextStart() {
    {
        Config::Class cfg = Config::load();
        QCOMPARE(cfg.lastPopupSize, QSize(-1, -1));
        engine->cfg = cfg;
        Popup popup(*engine);
        QVERIFY(showWord(popup, "hello"));
        QCOMPARE(popup.popup.size(), QSize(557, 403));
        QVERIFY(TestSupport::xdotool(
            {"windowsize", QString::number(popup.popup.winId()), "640", "480"}));
        POPUP_TRY_COMPARE(popup.popup.size(), QSize(640, 480));
        QCOMPARE(engine->cfg.lastPopupSize, QSize(640, 480));
        Config::save(engine->cfg);
    }
    engine->cfg = Config::load();
    QCOMPARE(engine->cfg.lastPopupSize, QSize(640, 480));
    Popup popup(*engine);
    QVERIFY(showWord(popup, "hello"));
    QCOMPARE(popup.popup.size(), QSize(640, 480));
}

void tst_ScanPopupWindow::zoomFollowsTheConfiguration() {
    engine->cfg.preferences.zoomFactor = 1.5;
    Popup popup(*engine);
    QCOMPARE(popup.webView()->zoomFactor(), 1.5);
    QVERIFY(showWord(popup, "hello"));
    QVERIFY(popup.showsPageOf("hello"));
    QVERIFY(shoot(popup.popup, "zoomed"));

    // The owner changes the zoom and tells the popup.
    engine->cfg.preferences.zoomFactor = 0.75;
    popup.popup.applyZoomFactor();
    QCOMPARE(popup.webView()->zoomFactor(), 0.75);
}

void tst_ScanPopupWindow::pronunciation_data() {
    QTest::addColumn<bool>("onLoad");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("plays"); // after two loads

    QTest::newRow("sound, pronounced on load") << true << "sound" << true << 2;
    QTest::newRow("sound, not on load") << false << "sound" << true << 0;
    QTest::newRow("no sound") << true << "hello" << false << 0;
}

void tst_ScanPopupWindow::pronunciation() {
    QFETCH(bool, onLoad);
    QFETCH(QString, word);
    QFETCH(bool, button);
    QFETCH(int, plays);

    TestSupport::StubPlayer player;
    engine->cfg.preferences.audioPlaybackProgram = player.program();
    engine->cfg.preferences.pronounceOnLoadPopup = onLoad;
    std::string const id = ViewTest::idOf(1);
    engine->words(1).articles[L"sound"] =
        addAudioLink("\"lxau://" + id + "/sound.wav\"", id) + "<p>with a sound</p>";
    engine->words(1).resources["sound.wav"] = "RIFF-sound";
    Popup popup(*engine);

    QVERIFY(showWord(popup, word));
    QVERIFY(popup.showsPageOf(word));
    QCOMPARE(popup.pronounceButton()->isVisible(), button);
    // A page's sound is fetched after its load and dropped when the next
    // page comes first, so the first one is heard before the same word is
    // shown again, for a second load.
    POPUP_TRY_COMPARE(player.calls().size(), plays / 2);
    popup.popup.translateWordFromClipboard();
    POPUP_TRY_COMPARE(popup.loads, 2);
    POPUP_TRY_COMPARE(popup.pronounceButton()->isVisible(), button);
    // The player writes down its call once it runs: wait for the calls
    // expected, then a while longer for any that should not come.
    POPUP_TRY_COMPARE(player.calls().size(), plays);
    PopupTest::wait(500);
    QCOMPARE(player.calls().size(), plays);
    for (TestSupport::StubPlayer::Call const& call : player.calls())
        QCOMPARE(call.contents, QByteArray("RIFF-sound"));

    if (button) {
        // Alt+S pronounces once more.
        QVERIFY(TestSupport::xdotool({"key", "alt+s"}));
        POPUP_TRY_COMPARE(player.calls().size(), plays + 1);
    }
}

LEXMORA_VIEW_TEST_MAIN(tst_ScanPopupWindow)
#include "tst_scanpopup_window.moc"
