#pragma once
// A system tray for the tests' X server, which has none: while it lives, a
// window of its own holds the tray's selection of screen 0, so the program
// finds a tray. By default it never docks an icon and nothing of it is
// drawn. A docking tray behaves as a panel's does: it announces itself to
// the programs already running, shows a strip at the top right of the
// screen and embeds there every icon that asks to be docked, so that a test
// can click the icon. It handles those requests while the test's event loop
// runs.

#include <memory>

class QSocketNotifier;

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

} // namespace WindowTest
