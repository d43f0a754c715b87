#pragma once
// A system tray for the tests' X server, which has none: while it lives, a
// window of its own holds the tray's selection of screen 0, so the program
// finds a tray. It never docks an icon; nothing of it is drawn.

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

} // namespace WindowTest
