// Runs on an X server without the RECORD extension: the window tells the
// user once per installation of the hotkeys that they cannot work, and
// says nothing when no hotkey is enabled.
//
// Such a server has no XTEST either, so xdotool cannot press keys there:
// the keys are given to the program's windows through QTest instead.

#include "windowfixture.h"

#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include "popup/hotkeywrapper.h"

using namespace WindowTest;

class tst_HotkeyFailure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theFailureIsToldWhenAHotkeyIsEnabled_data();
    void theFailureIsToldWhenAHotkeyIsEnabled();
};

void tst_HotkeyFailure::initTestCase() {
    try {
        HotkeyWrapper probe(nullptr);
        QSKIP("this X server offers RECORD");
    } catch (HotkeyWrapper::exInit const&) {
    }
}

void tst_HotkeyFailure::theFailureIsToldWhenAHotkeyIsEnabled_data() {
    QTest::addColumn<bool>("mainWindowHotkey");
    QTest::addColumn<bool>("clipboardHotkey");
    QTest::addColumn<int>("messages");
    QTest::newRow("main-window hotkey") << true << false << 1;
    QTest::newRow("clipboard hotkey") << false << true << 1;
    QTest::newRow("both") << true << true << 1;
    QTest::newRow("neither") << false << false << 0;
}

void tst_HotkeyFailure::theFailureIsToldWhenAHotkeyIsEnabled() {
    QFETCH(bool, mainWindowHotkey);
    QFETCH(bool, clipboardHotkey);
    QFETCH(int, messages);

    Config::Class cfg = configFor({});
    cfg.preferences.enableMainWindowHotkey = mainWindowHotkey;
    cfg.preferences.enableClipboardHotkey = clipboardHotkey;

    // Every box that shows is read and answered with Return, and the
    // preferences are cancelled with Esc; the code that opened a dialog goes
    // on only once it has closed.
    QStringList seen;
    int preferencesSeen = 0;
    QPointer<QDialog> current;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        auto* const dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed() ||
            current == dialog)
            return;
        current = dialog;
        if (auto* const box = qobject_cast<QMessageBox*>(dialog)) {
            seen << box->windowTitle() + "|" + box->text() + "|" +
                        QString::number(box->icon() == QMessageBox::Critical) + "|" +
                        QString::number(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Return);
        } else if (dialog->objectName() == "Preferences") {
            ++preferencesSeen;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    watcher.start(50);

    Window w(cfg);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->isVisible() && !QApplication::activeModalWidget(),
                             patience);
    QVERIFY(!w.window->findChild<HotkeyWrapper*>());

    QString const told = "Lexmora|Failed to initialize hotkeys monitoring mechanism.<br>Make "
                         "sure your XServer has RECORD extension turned on.|1|1";
    QCOMPARE(seen, messages ? QStringList{told} : QStringList());

    // Told again every time the hotkeys are installed: after the
    // preferences, cancelled here.
    w.action("preferences")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(preferencesSeen == 1 && !QApplication::activeModalWidget(),
                             patience);
    QCOMPARE(seen.size(), 2 * messages);
    if (messages)
        QCOMPARE(seen.back(), told);
}

int main(int argc, char** argv) {
    return runWindowTest<tst_HotkeyFailure>(argc, argv);
}

#include "tst_hotkeyfailure.moc"
