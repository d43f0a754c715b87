// The main window's scan popup: made when scanning or the clipboard hotkey
// is enabled, scanning as the "Scan Popup" action says, shown by the
// clipboard hotkey, and dropped while the dictionary editor is open and made
// anew after it and after a rescan.

#include "windowfixture.h"

#include <QClipboard>
#include <QPointer>
#include <QSignalSpy>
#include <QToolBar>
#include <QWindow>

#include "popup/hotkeywrapper.h"
#include "popup/scanpopup.h"

using namespace WindowTest;

namespace {

// The program's scan popups: windows of their own, without parent.
QList<ScanPopup*> popups() {
    QList<ScanPopup*> found;
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (auto* const popup = qobject_cast<ScanPopup*>(widget))
            found << popup;
    return found;
}

ScanPopup* thePopup() {
    QList<ScanPopup*> const found = popups();
    return found.size() == 1 ? found.front() : nullptr;
}

QString wordOf(ScanPopup* popup) {
    auto* const label = popup ? popup->findChild<QLabel*>("word") : nullptr;
    return label ? label->text() : QString();
}

// Copies the text as another program would and waits until the change has
// reached this one.
bool copy(QString const& text) {
    return TestSupport::setSelection("clipboard", text) &&
           QTest::qWaitFor([&] { return QApplication::clipboard()->text() == text; }, patience);
}

// Whether the popup stays hidden while a person would wait for it.
bool staysHidden(ScanPopup* popup) {
    return !QTest::qWaitFor([&] { return popup->isVisible(); }, 1500);
}

bool haveRecord() {
    try {
        HotkeyWrapper probe(nullptr);
        return true;
    } catch (HotkeyWrapper::exInit const&) {
        return false;
    }
}

} // namespace

class tst_WindowPopup : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;

    Config::Class configWith(bool scanPopup, bool startOn, bool clipboardHotkey) const {
        Config::Class cfg = configFor({dictionaries.path()});
        cfg.preferences.enableScanPopup = scanPopup;
        cfg.preferences.startWithScanPopupOn = startOn;
        cfg.preferences.enableClipboardHotkey = clipboardHotkey;
        // A key of its own: the server takes Ctrl+Alt with a function key.
        cfg.preferences.clipboardHotkey = Config::HotKey(QKeySequence("Ctrl+Shift+F11"));
        return cfg;
    }

private slots:
    void initTestCase();
    void cleanup();
    void thePopupIsMadeForScanningOrTheClipboardHotkey_data();
    void thePopupIsMadeForScanningOrTheClipboardHotkey();
    void scanningFollowsTheAction_data();
    void scanningFollowsTheAction();
    void theClipboardHotkeyShowsTheClipboardsWord();
    void theEditorAndARescanMakeThePopupAnew();
    void escapeHidesThePopupOverTheMainWindow();
};

void tst_WindowPopup::initTestCase() {
    if (QString const missing = TestSupport::desktopMissing({"xdotool", "xclip", "import"});
        !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(dictionaries.isValid());
    QVERIFY(makeDictd(dictionaries.path(), "english", englishArticles()));
}

void tst_WindowPopup::cleanup() {
    QFile::remove(QDir::home().filePath(".lexmora/config"));
}

void tst_WindowPopup::thePopupIsMadeForScanningOrTheClipboardHotkey_data() {
    QTest::addColumn<bool>("scanPopup");
    QTest::addColumn<bool>("clipboardHotkey");
    QTest::newRow("scanning") << true << false;
    QTest::newRow("clipboard hotkey") << false << true;
    QTest::newRow("both") << true << true;
    QTest::newRow("neither") << false << false;
}

void tst_WindowPopup::thePopupIsMadeForScanningOrTheClipboardHotkey() {
    QFETCH(bool, scanPopup);
    QFETCH(bool, clipboardHotkey);

    Window w(configWith(scanPopup, false, clipboardHotkey));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QList<ScanPopup*> const made = popups();
    QCOMPARE(made.size(), scanPopup || clipboardHotkey ? 1 : 0);
    if (made.isEmpty())
        return;
    ScanPopup* const popup = made.front();
    QVERIFY(!popup->parent());
    QVERIFY(!popup->isVisible());
    QVERIFY(!w.window->styleSheet().isEmpty());
    QCOMPARE(popup->styleSheet(), w.window->styleSheet());
}

void tst_WindowPopup::scanningFollowsTheAction_data() {
    QTest::addColumn<bool>("scanPopup");
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("scansAtFirst");
    QTest::addColumn<bool>("scansAfterToggle");

    QTest::newRow("started on") << true << true << true << false;
    QTest::newRow("started off") << true << false << false << true;
    // Made only for the clipboard hotkey, the popup never scans; the action
    // is hidden and changes nothing.
    QTest::newRow("clipboard hotkey only") << false << true << false << false;
}

void tst_WindowPopup::scanningFollowsTheAction() {
    QFETCH(bool, scanPopup);
    QFETCH(bool, startOn);
    QFETCH(bool, scansAtFirst);
    QFETCH(bool, scansAfterToggle);

    Window w(configWith(scanPopup, startOn, true));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    ScanPopup* const popup = thePopup();
    QVERIFY(popup);

    QVERIFY(copy("house"));
    if (scansAtFirst) {
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), patience);
        QCOMPARE(wordOf(popup), QString("house"));
        popup->hide();
    } else {
        QVERIFY(staysHidden(popup));
    }

    // The toolbar's button, as a person clicks it, while it shows.
    QAction* const scan = w.action("scanEnableAction");
    QCOMPARE(scan->isVisible(), scanPopup);
    if (scan->isVisible()) {
        QWidget* const button =
            w.window->findChild<QToolBar*>("navToolbar")->widgetForAction(scan);
        QVERIFY(TestSupport::clickAt(button->mapToGlobal(button->rect().center())));
    } else {
        scan->toggle();
    }
    QTRY_COMPARE_WITH_TIMEOUT(scan->isChecked(), !(scanPopup && startOn), patience);
    QCOMPARE(thePopup(), popup);

    QVERIFY(copy("tree"));
    if (scansAfterToggle) {
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), patience);
        QCOMPARE(wordOf(popup), QString("tree"));
    } else {
        QVERIFY(staysHidden(popup));
    }
}

void tst_WindowPopup::theClipboardHotkeyShowsTheClipboardsWord() {
    if (!haveRecord())
        QSKIP("the X server offers no RECORD extension");
    Window w(configWith(false, false, true));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    ScanPopup* const popup = thePopup();
    QVERIFY(popup);
    auto* const monitor = w.window->findChild<HotkeyWrapper*>();
    QVERIFY(monitor);
    QSignalSpy hotkeys(monitor, &HotkeyWrapper::hotkeyActivated);

    auto* const view = popup->findChild<ArticleView*>();
    QVERIFY(view);
    QSignalSpy loaded(view, &ArticleView::pageLoaded);

    QVERIFY(copy("tree"));
    QVERIFY(staysHidden(popup));
    QVERIFY(TestSupport::pressKey("ctrl+shift+F11"));
    QTRY_COMPARE_WITH_TIMEOUT(hotkeys.size(), 1, patience);
    QCOMPARE(hotkeys.front().front().toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), patience);
    QCOMPARE(wordOf(popup), QString("tree"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), patience);
    QTemporaryDir shots;
    QVERIFY(TestSupport::screenshot(popup->winId(), shots.filePath("clipboard-popup.png")));
}

void tst_WindowPopup::theEditorAndARescanMakeThePopupAnew() {
    Window w(configWith(true, true, false));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    QPointer<ScanPopup> const first = thePopup();
    QVERIFY(first);

    // The editor is closed unchanged; while it is open there is no popup.
    int popupsWhileOpen = -1;
    int opened = 0;
    QPointer<QDialog> seen;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        auto* const dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == seen || !dialog->windowHandle() ||
            !dialog->windowHandle()->isExposed())
            return;
        seen = dialog;
        ++opened;
        popupsWhileOpen = popups().size();
        if (dialog->objectName() != "EditDictionaries" || !keys(dialog->winId(), {"Escape"}))
            dialog->done(0);
    });
    watcher.start(50);
    QVERIFY(keys(w.id(), {"F3"}));
    QTRY_VERIFY_WITH_TIMEOUT(opened == 1 && !QApplication::activeModalWidget(), patience);
    QCOMPARE(popupsWhileOpen, 0);
    QVERIFY(!first);
    QPointer<ScanPopup> const second = thePopup();
    QVERIFY(second);

    // The new popup scans, as the action still says.
    QVERIFY(copy("hour"));
    QTRY_VERIFY_WITH_TIMEOUT(second->isVisible(), patience);
    QCOMPARE(wordOf(second), QString("hour"));
    second->hide();

    // Rescan Files makes it anew as well.
    QVERIFY(keys(w.id(), {"ctrl+F5"}));
    QTRY_VERIFY_WITH_TIMEOUT(!second, patience);
    QVERIFY(thePopup());
}

// The user works in the main window when a word copied elsewhere brings
// the popup over it: Esc hides the popup (or first closes its find bar), and
// then is the main window's again.
void tst_WindowPopup::escapeHidesThePopupOverTheMainWindow() {
    Window w(configWith(true, true, false));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible(), patience);
    ScanPopup* const popup = thePopup();
    QVERIFY(popup);
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(w.id())}));
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    w.line()->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.line(), patience);

    QVERIFY(copy("house"));
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), patience);
    QTemporaryDir shots;
    QVERIFY(TestSupport::screenshot("root", shots.filePath("popup-over-the-window.png")));
    QVERIFY(TestSupport::pressKey("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), patience);
    QCOMPARE(wordOf(popup), QString("house"));

    // With its find bar open, the first Esc closes only the bar.
    QVERIFY(copy("tree"));
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), patience);
    auto* const view = popup->findChild<ArticleView*>();
    auto* const findBar = view->findChild<QFrame*>("searchFrame");
    QVERIFY(findBar);
    view->openSearch();
    QTRY_VERIFY_WITH_TIMEOUT(findBar->isVisible(), patience);
    QVERIFY(TestSupport::pressKey("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!findBar->isVisible(), patience);
    QVERIFY(popup->isVisible());
    QVERIFY(TestSupport::pressKey("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), patience);

    // In the window, Esc takes the user back to the input line.
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isActiveWindow(), patience);
    w.view()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != w.line(), patience);
    QVERIFY(TestSupport::pressKey("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.line(), patience);
}

int main(int argc, char** argv) {
    return runWindowTest<tst_WindowPopup>(argc, argv);
}

#include "tst_windowpopup.moc"
