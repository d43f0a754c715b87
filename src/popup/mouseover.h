#pragma once
// Words under the mouse pointer, for the scan popup. On X11 there is no way
// to read the word under the pointer in another application, so enabling
// and disabling do nothing and hovered() is never emitted: the popup's words
// come from the clipboard and the selection.

#include <QObject>
#include <QString>

class MouseOver : public QObject {
    Q_OBJECT

public:
    // The one instance, made on first use; it lives until the program ends.
    static MouseOver* instance();

    void enableMouseOver();
    void disableMouseOver();

signals:
    // A word found under the pointer.
    void hovered(QString const& word);

private:
    MouseOver() = default;
};
