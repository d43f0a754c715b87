#pragma once
// What a desktop would add to the tests' X server, each from an X client of
// its own.
//
// FakeSystemTray: a system tray, which the server lacks: while it lives, a
// window of its own holds the tray's selection of screen 0, so the program
// finds a tray. By default it never docks an icon and nothing of it is
// drawn. A docking tray behaves as a panel's does: it announces itself to
// the programs already running, shows a strip at the top right of the
// screen and embeds there every icon that asks to be docked, so that a test
// can click the icon. It handles those requests while the test's event loop
// runs.
//
// DesktopShortcut: a key the desktop grabs for a shortcut of its own.

#include <memory>

class QSocketNotifier;
class QString;

namespace WindowTest {

class FakeSystemTray {
public:
    enum class Icons { Ignored, Docked };

    explicit FakeSystemTray(Icons icons = Icons::Ignored);
    ~FakeSystemTray();
    FakeSystemTray(FakeSystemTray const&) = delete;
    FakeSystemTray& operator=(FakeSystemTray const&) = delete;

    // Whether it holds the selection.
    bool holds() const { return held; }

    // How many icons it has docked.
    int docked() const { return dockedIcons; }

private:
    void handleEvents();

    void* display = nullptr; // Display*
    unsigned long window = 0;
    bool held = false;
    int dockedIcons = 0;
    std::unique_ptr<QSocketNotifier> notifier;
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
