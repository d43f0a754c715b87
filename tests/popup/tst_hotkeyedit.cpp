// The hotkey editor: key events sent straight to the field (QTest's key
// clicks would add modifier releases of their own), then keys pressed on the
// X display as a person presses them.

#include "config/config.h"
#include "popup/hotkeyedit.h"
#include "support/desktop.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Stroke {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
using Strokes = QList<Stroke>;

Stroke down(int key, Qt::KeyboardModifiers modifiers = {}, QString const& text = {}) {
    return {QEvent::KeyPress, key, modifiers, text};
}
Stroke up(int key, Qt::KeyboardModifiers modifiers = {}, QString const& text = {}) {
    return {QEvent::KeyRelease, key, modifiers, text};
}

// Pressing and releasing a key with the modifiers held.
Strokes tap(int key, Qt::KeyboardModifiers modifiers = {}, QString const& text = {}) {
    return {down(key, modifiers, text), up(key, modifiers, text)};
}

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;

// Ctrl held down over the strokes.
Strokes withCtrl(Strokes const& strokes) {
    return Strokes{down(Qt::Key_Control, ctrl)} + strokes + Strokes{up(Qt::Key_Control, ctrl)};
}

Strokes const ctrlCC = withCtrl(tap(Qt::Key_C, ctrl, "\x03") + tap(Qt::Key_C, ctrl, "\x03"));
Strokes const ctrlF11 = withCtrl(tap(Qt::Key_F11, ctrl));

void send(QWidget& widget, Strokes const& strokes) {
    for (Stroke const& stroke : strokes) {
        QKeyEvent event(stroke.type, stroke.key, stroke.modifiers, stroke.text);
        QApplication::sendEvent(&widget, &event);
    }
}

} // namespace

Q_DECLARE_METATYPE(Stroke)

class tst_HotKeyEdit : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty();
    void keyEventsDefineTheHotkey_data();
    void keyEventsDefineTheHotkey();
    void setHotKeyShowsTheValue_data();
    void setHotKeyShowsTheValue();
    void setHotKeyKeepsAnAwaitedSecondKey();
    void personTypesTheHotkey_data();
    void personTypesTheHotkey();
    void theFieldShowsOnlyTheHotkey_data();
    void theFieldShowsOnlyTheHotkey();
};

void tst_HotKeyEdit::startsEmpty() {
    HotKeyEdit edit(nullptr);
    QVERIFY(edit.text().isEmpty());
    Config::HotKey const value = edit.getHotKey();
    QCOMPARE(value.modifiers, Qt::KeyboardModifiers());
    QCOMPARE(value.key1, 0);
    QCOMPARE(value.key2, 0);
}

void tst_HotKeyEdit::keyEventsDefineTheHotkey_data() {
    QTest::addColumn<Strokes>("strokes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");

    using K = Qt::Key;
    QTest::newRow("Ctrl held, C twice")
        << ctrlCC << "Ctrl+C+C" << ctrl << int(K::Key_C) << int(K::Key_C);
    QTest::newRow("Ctrl held, F11 twice")
        << withCtrl(tap(Qt::Key_F11, ctrl) + tap(Qt::Key_F11, ctrl)) << "Ctrl+F11+F11" << ctrl
        << int(K::Key_F11) << int(K::Key_F11);
    QTest::newRow("Ctrl released between Ctrl+C and Ctrl+V")
        << withCtrl(tap(Qt::Key_C, ctrl, "\x03")) + withCtrl(tap(Qt::Key_V, ctrl, "\x16"))
        << "Ctrl+V" << ctrl << int(K::Key_V) << 0;
    QTest::newRow("a plain letter changes nothing")
        << tap(Qt::Key_A, none, "a") << "" << none << 0 << 0;
    QTest::newRow("a plain digit keeps the value")
        << ctrlF11 + tap(Qt::Key_1, none, "1") << "Ctrl+F11" << ctrl << int(K::Key_F11) << 0;
    QTest::newRow("Backspace clears")
        << ctrlCC + tap(Qt::Key_Backspace, none, "\b") << "" << none << 0 << 0;
    QTest::newRow("Delete clears")
        << ctrlF11 + tap(Qt::Key_Delete, none, "\x7f") << "" << none << 0 << 0;
    QTest::newRow("Backspace while a second key is awaited clears")
        << tap(Qt::Key_F5) + tap(Qt::Key_Backspace, none, "\b") << "" << none << 0 << 0;
    QTest::newRow("Ctrl+Backspace is a first key")
        << withCtrl(tap(Qt::Key_Backspace, ctrl, "\b")) << "Ctrl+Backspace" << ctrl
        << int(K::Key_Backspace) << 0;
    QTest::newRow("Ctrl+Delete is a first key") << withCtrl(tap(Qt::Key_Delete, ctrl, "\x7f"))
                                                << "Ctrl+Del" << ctrl << int(K::Key_Delete) << 0;
    QTest::newRow("F5 alone") << tap(Qt::Key_F5) << "F5" << none << int(K::Key_F5) << 0;
    QTest::newRow("F5, then F6") << tap(Qt::Key_F5) + tap(Qt::Key_F6) << "F5+F6" << none
                                 << int(K::Key_F5) << int(K::Key_F6);
    QTest::newRow("the second key's modifiers are not looked at")
        << tap(Qt::Key_F5) + tap(Qt::Key_F6, ctrl) << "F5+F6" << none << int(K::Key_F5)
        << int(K::Key_F6);
    QTest::newRow("a third key with Ctrl held starts anew")
        << withCtrl(tap(Qt::Key_C, ctrl, "\x03") + tap(Qt::Key_C, ctrl, "\x03") +
                    tap(Qt::Key_F11, ctrl))
        << "Ctrl+F11" << ctrl << int(K::Key_F11) << 0;
    QTest::newRow("Shift alone leaves the value")
        << ctrlCC + tap(Qt::Key_Shift, Qt::ShiftModifier) << "Ctrl+C+C" << ctrl << int(K::Key_C)
        << int(K::Key_C);
    QTest::newRow("a modifier press ends the wait for a second key")
        << tap(Qt::Key_F5) + Strokes{down(Qt::Key_Shift, Qt::ShiftModifier)} +
               tap(Qt::Key_F6, Qt::ShiftModifier)
        << "Shift+F6" << Qt::KeyboardModifiers(Qt::ShiftModifier) << int(K::Key_F6) << 0;
    QTest::newRow("a modifier release ends the wait for a second key")
        << ctrlF11 + tap(Qt::Key_F6) << "F6" << none << int(K::Key_F6) << 0;
    QTest::newRow("a key without a name is ignored")
        << withCtrl(tap(Qt::Key_unknown, ctrl)) << "" << none << 0 << 0;
    QTest::newRow("AltGr is a modifier") << tap(Qt::Key_F5) + tap(Qt::Key_AltGr) + tap(Qt::Key_F6)
                                         << "F6" << none << int(K::Key_F6) << 0;
    QTest::newRow("Shift, Alt and Meta")
        << withCtrl(tap(Qt::Key_X, ctrl | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier,
                        "\x18"))
        << "Meta+Ctrl+Alt+Shift+X"
        << (ctrl | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier) << int(K::Key_X) << 0;
}

void tst_HotKeyEdit::keyEventsDefineTheHotkey() {
    QFETCH(Strokes, strokes);
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, key1);
    QFETCH(int, key2);

    HotKeyEdit edit(nullptr);
    send(edit, strokes);
    QCOMPARE(edit.text(), text);
    Config::HotKey const value = edit.getHotKey();
    QCOMPARE(value.modifiers, modifiers);
    QCOMPARE(value.key1, key1);
    QCOMPARE(value.key2, key2);
}

void tst_HotKeyEdit::setHotKeyShowsTheValue_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("text");

    QTest::newRow("clipboard default") << "Ctrl+C,C"
                                       << "Ctrl+C+C";
    QTest::newRow("main window default") << "Ctrl+F11,F11"
                                         << "Ctrl+F11+F11";
    QTest::newRow("one key") << "F5"
                             << "F5";
    QTest::newRow("Insert") << "Ctrl+Ins"
                            << "Ctrl+Ins";
    QTest::newRow("no hotkey") << ""
                               << "";
}

void tst_HotKeyEdit::setHotKeyShowsTheValue() {
    QFETCH(QString, sequence);
    QFETCH(QString, text);

    Config::HotKey const value(QKeySequence::fromString(sequence));
    HotKeyEdit edit(nullptr);
    send(edit, ctrlF11);
    edit.setHotKey(value);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.getHotKey().modifiers, value.modifiers);
    QCOMPARE(edit.getHotKey().key1, value.key1);
    QCOMPARE(edit.getHotKey().key2, value.key2);
}

void tst_HotKeyEdit::setHotKeyKeepsAnAwaitedSecondKey() {
    HotKeyEdit edit(nullptr);
    send(edit, tap(Qt::Key_F5));
    edit.setHotKey(Config::HotKey(QKeySequence::fromString("Ctrl+X")));
    send(edit, tap(Qt::Key_F6));
    QCOMPARE(edit.text(), QString("Ctrl+X+F6"));
}

void tst_HotKeyEdit::personTypesTheHotkey_data() {
    QTest::addColumn<QString>("keys"); // xdotool's arguments
    QTest::addColumn<QString>("text");

    QTest::newRow("Ctrl held, C twice") << "keydown ctrl key c key c keyup ctrl"
                                        << "Ctrl+C+C";
    QTest::newRow("Ctrl held, F11 twice") << "keydown ctrl key F11 key F11 keyup ctrl"
                                          << "Ctrl+F11+F11";
    QTest::newRow("Ctrl+C, then Ctrl+V") << "key ctrl+c key ctrl+v"
                                         << "Ctrl+V";
    QTest::newRow("F5, then F6") << "key F5 key F6"
                                 << "F5+F6";
    QTest::newRow("Super is Meta") << "key super+F12"
                                   << "Meta+F12";
    QTest::newRow("Shift and Alt") << "key shift+alt+x"
                                   << "Alt+Shift+X";
    QTest::newRow("Backspace clears") << "key ctrl+c key BackSpace"
                                      << "";
}

void tst_HotKeyEdit::personTypesTheHotkey() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 display (the test runs under xvfb-run)");
    if (!TestSupport::haveProgram("xdotool") || !TestSupport::haveProgram("import"))
        QSKIP("needs xdotool and ImageMagick (Debian packages xdotool, imagemagick)");

    QWidget window;
    auto* edit = new HotKeyEdit(&window);
    edit->setHotKey(Config::HotKey(QKeySequence::fromString("Ctrl+Alt+Z")));
    (new QVBoxLayout(&window))->addWidget(edit);
    window.resize(320, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(window.winId())}));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    QVERIFY(TestSupport::xdotool(keys.split(' ')));
    QTRY_COMPARE(edit->text(), text);
    // The picture on the screen follows the text once painted and flushed.
    window.repaint();
    QTest::qWait(100);

    QTemporaryDir folder;
    QString const name = QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
    QString const picture = folder.filePath("hotkeyedit-" + name + ".png");
    QVERIFY(TestSupport::screenshot(window.winId(), picture));
    QImage const image(picture);
    QCOMPARE(image.size(), window.size() * window.devicePixelRatio());
}

void tst_HotKeyEdit::theFieldShowsOnlyTheHotkey_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("the context menu's Delete") << "right click, Delete";
    QTest::newRow("the context menu's Paste") << "right click, Paste";
    QTest::newRow("the selection pasted with the middle button") << "middle click";
    QTest::newRow("text dragged from another field") << "drop";
}

// What a person may do to a line edit other than pressing keys in it leaves
// the field showing the hotkey it holds.
void tst_HotKeyEdit::theFieldShowsOnlyTheHotkey() {
    QFETCH(QString, gesture);
    if (QString const missing = TestSupport::desktopMissing({"xdotool", "xclip", "import"});
        !missing.isEmpty())
        QSKIP(qPrintable(missing));

    QWidget window;
    auto* const edit = new HotKeyEdit(&window);
    auto* const other = new QLineEdit("other text", &window);
    other->setDragEnabled(true);
    auto* const layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.resize(320, 90);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(window.winId())}));
    Config::HotKey const value(QKeySequence::fromString("Ctrl+Alt+Z"));
    edit->setHotKey(value);
    QVERIFY(TestSupport::setSelection("clipboard", "pasted text"));
    QVERIFY(TestSupport::setSelection("primary", "selected text"));

    QPoint const field = edit->mapToGlobal(edit->rect().center());
    auto const at = [](QPoint const& point) {
        return QStringList{"mousemove", QString::number(point.x()), QString::number(point.y())};
    };
    if (gesture.startsWith("right click")) {
        // All selected first, so that Delete would have something to delete.
        QVERIFY(TestSupport::xdotool(at(field) + QStringList{"click", "1"}));
        QTest::qWait(200);
        edit->selectAll();
        QVERIFY(TestSupport::xdotool({"click", "3"}));
        QTest::qWait(300);
        if (auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QString const wanted = gesture.endsWith("Delete") ? "Delete" : "Paste";
            for (QAction* const action : menu->actions())
                if (action->text().remove('&').startsWith(wanted))
                    action->trigger();
            menu->close();
        }
    } else if (gesture == "middle click") {
        QVERIFY(TestSupport::xdotool(at(field) + QStringList{"click", "2"}));
    } else {
        // Picked up by its first letters.
        other->selectAll();
        QVERIFY(
            TestSupport::dragFromTo(other->mapToGlobal(QPoint(12, other->height() / 2)), field));
    }
    QTest::qWait(300);

    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(edit->text(), QString("Ctrl+Alt+Z"));
    QCOMPARE(edit->getHotKey().key1, value.key1);
    QCOMPARE(edit->getHotKey().modifiers, value.modifiers);
    QCOMPARE(other->text(), QString("other text"));

    QTemporaryDir folder;
    QString const name = QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
    QVERIFY(
        TestSupport::screenshot(window.winId(), folder.filePath("hotkeyedit-" + name + ".png")));
}

QTEST_MAIN(tst_HotKeyEdit)
#include "tst_hotkeyedit.moc"
