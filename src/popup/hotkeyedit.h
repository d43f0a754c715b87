#pragma once
// A one-line field in which the user defines a hotkey by pressing it: a key
// with modifiers and, while those modifiers are still held, optionally a
// second key. It shows the value in the toolkit's portable key-sequence
// text with the second key after a "+" ("Ctrl+C+C"). Backspace or Delete
// without modifiers clears it; a plain character key changes nothing. The
// field shows nothing but the value: it takes no pasted, dropped or typed
// text and has no context menu.

#include "config/config.h"

#include <QLineEdit>

class HotKeyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit HotKeyEdit(QWidget* parent = nullptr);
    ~HotKeyEdit() override;

    Config::HotKey getHotKey() const;
    // Takes the value and shows it; a second key awaited stays awaited.
    void setHotKey(Config::HotKey const&);

    // The text the field shows for the value: empty for no key.
    static QString textOf(Config::HotKey const&);

protected:
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    void renderCurrentValue();

    Qt::KeyboardModifiers modifiers;
    int key1 = 0; // the first key; 0 = no hotkey
    int key2 = 0; // the second key; 0 = none
    // The first key's modifiers are still held: the next key press becomes
    // the second key.
    bool secondKeyExpected = false;
};
