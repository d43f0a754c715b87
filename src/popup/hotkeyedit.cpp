#include "popup/hotkeyedit.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Keys that never make a hotkey on their own: the modifiers, the toolkit's
// code for keys it cannot name, and no key at all.
bool isModifierLike(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
    case 0:
        return true;
    default:
        return false;
    }
}

} // namespace

// Only the keys pressed here write the field: it takes no pasted, dropped or
// composed text and offers no editing menu, so it always shows the value.
HotKeyEdit::HotKeyEdit(QWidget* parent)
    : QLineEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

HotKeyEdit::~HotKeyEdit() = default;

Config::HotKey HotKeyEdit::getHotKey() const {
    Config::HotKey hotKey;
    hotKey.modifiers = modifiers;
    hotKey.key1 = key1;
    hotKey.key2 = key2;
    return hotKey;
}

void HotKeyEdit::setHotKey(Config::HotKey const& hotKey) {
    modifiers = hotKey.modifiers;
    key1 = hotKey.key1;
    key2 = hotKey.key2;
    renderCurrentValue();
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
    int const key = event->key();
    if (isModifierLike(key)) {
        secondKeyExpected = false;
        QLineEdit::keyPressEvent(event);
        return;
    }

    Qt::KeyboardModifiers const held = event->modifiers();
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && held == Qt::NoModifier) {
        modifiers = {};
        key1 = 0;
        key2 = 0;
        secondKeyExpected = false;
    } else if (secondKeyExpected) {
        key2 = key;
        secondKeyExpected = false;
    } else if (held == Qt::NoModifier && !event->text().isEmpty()) {
        // A plain character key types nothing here and keeps the value.
    } else {
        key2 = 0;
        key1 = key;
        modifiers = held;
        secondKeyExpected = true;
    }
    renderCurrentValue();
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    if (isModifierLike(event->key()))
        secondKeyExpected = false;
    QLineEdit::keyReleaseEvent(event);
}

void HotKeyEdit::renderCurrentValue() {
    setText(textOf(getHotKey()));
}

QString HotKeyEdit::textOf(Config::HotKey const& hotKey) {
    QString text;
    if (hotKey.key1 != 0) {
        text = QKeySequence(QKeyCombination(hotKey.modifiers, Qt::Key(hotKey.key1)))
                   .toString(QKeySequence::PortableText);
        if (hotKey.key2 != 0)
            text += '+' + QKeySequence(hotKey.key2).toString(QKeySequence::PortableText);
    }
    return text;
}
