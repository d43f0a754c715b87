#pragma once
// What a desktop would add to the tests' X server, each from a client of
// its own. FakeSystemTray: a system tray, which the server lacks: while it
// lives, a window of its own holds the tray's selection of screen 0, so the
// program finds a tray. It never docks an icon; nothing of it is drawn.
// DesktopShortcut: a key the desktop grabs for a shortcut of its own.

class QString;

namespace WindowTest {

class FakeSystemTray {
public:
    FakeSystemTray();
    ~FakeSystemTray();
    FakeSystemTray(FakeSystemTray const&) = delete;
    FakeSystemTray& operator=(FakeSystemTray const&) = delete;

    // Whether it holds the selection.
    bool holds() const { return held; }

private:
    void* display = nullptr; // Display*
    unsigned long window = 0;
    bool held = false;
};

class DesktopShortcut {
public:
    // The key by its X key symbol name ("F10", "comma"), held with Shift
    // and Control as the flags say.
    DesktopShortcut(QString const& key, bool shift, bool control);
    ~DesktopShortcut();
    DesktopShortcut(DesktopShortcut const&) = delete;
    DesktopShortcut& operator=(DesktopShortcut const&) = delete;

    // Whether the grab was asked for: the display and the key were found.
    bool holds() const { return held; }

private:
    void* display = nullptr; // Display*
    bool held = false;
};

} // namespace WindowTest
