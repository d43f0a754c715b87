// The main window goes on the screen before the parts of it that are not
// seen there: the scan popup and the hotkey monitor are made after the window
// is shown, still while it is constructed, so that neither delays it, and
// both are there once the constructor has returned.

#include "windowfixture.h"

#include "popup/hotkeywrapper.h"
#include "popup/scanpopup.h"

using namespace WindowTest;

namespace {

int popupCount() {
    int count = 0;
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (qobject_cast<ScanPopup*>(widget))
            ++count;
    return count;
}

bool haveRecord() {
    try {
        HotkeyWrapper probe(nullptr);
        return true;
    } catch (HotkeyWrapper::exInit const&) {
        return false;
    }
}

// What exists when a main window is shown.
class ShowWatcher : public QObject {
public:
    bool shown = false;
    int popupsAtShow = -1;
    bool hotkeysAtShow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            if (auto* const window = qobject_cast<MainWindow*>(watched)) {
                shown = true;
                popupsAtShow = popupCount();
                hotkeysAtShow = window->findChild<HotkeyWrapper*>() != nullptr;
            }
        }
        return false;
    }
};

} // namespace

class tst_WindowFirst : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;

private slots:
    void initTestCase();
    void cleanup();
    void theWindowShowsBeforeThePopupAndTheHotkeys_data();
    void theWindowShowsBeforeThePopupAndTheHotkeys();
};

void tst_WindowFirst::initTestCase() {
    QVERIFY(dictionaries.isValid());
    QVERIFY(makeDictd(dictionaries.path(), "english", englishArticles()));
}

void tst_WindowFirst::cleanup() {
    QFile::remove(QDir::home().filePath(".lexmora/config"));
}

void tst_WindowFirst::theWindowShowsBeforeThePopupAndTheHotkeys_data() {
    QTest::addColumn<bool>("scanPopup");
    QTest::addColumn<bool>("mainWindowHotkey");
    QTest::addColumn<bool>("clipboardHotkey");
    QTest::newRow("popup and both hotkeys") << true << true << true;
    QTest::newRow("popup, no hotkey") << true << false << false;
    QTest::newRow("main-window hotkey only") << false << true << false;
    QTest::newRow("clipboard hotkey only") << false << false << true;
}

void tst_WindowFirst::theWindowShowsBeforeThePopupAndTheHotkeys() {
    QFETCH(bool, scanPopup);
    QFETCH(bool, mainWindowHotkey);
    QFETCH(bool, clipboardHotkey);
    bool const hotkeys = mainWindowHotkey || clipboardHotkey;
    if (hotkeys && !haveRecord())
        QSKIP("this X server has no RECORD extension");

    Config::Class cfg = configFor({dictionaries.path()});
    cfg.preferences.enableScanPopup = scanPopup;
    cfg.preferences.startWithScanPopupOn = scanPopup;
    cfg.preferences.enableMainWindowHotkey = mainWindowHotkey;
    cfg.preferences.enableClipboardHotkey = clipboardHotkey;
    // Keys of their own: the server takes Ctrl+Alt with a function key.
    cfg.preferences.mainWindowHotkey = Config::HotKey(QKeySequence("Ctrl+Shift+F10"));
    cfg.preferences.clipboardHotkey = Config::HotKey(QKeySequence("Ctrl+Shift+F11"));

    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    Window w(cfg);
    qApp->removeEventFilter(&watcher);

    QVERIFY(watcher.shown);
    QCOMPARE(watcher.popupsAtShow, 0);
    QVERIFY(!watcher.hotkeysAtShow);
    // Made all the same before the window's first event.
    QVERIFY(w.window->isVisible());
    QCOMPARE(popupCount(), scanPopup || clipboardHotkey ? 1 : 0);
    QCOMPARE(w.window->findChild<HotkeyWrapper*>() != nullptr, hotkeys);
}

QTEST_MAIN(tst_WindowFirst)
#include "tst_windowfirst.moc"
