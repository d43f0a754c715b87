#include "faketray.h"

#include <QString>

#include <X11/Xlib.h>

namespace WindowTest {

FakeSystemTray::FakeSystemTray() {
    Display* const x = XOpenDisplay(nullptr);
    if (!x)
        return;
    display = x;
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    Atom const selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, window, CurrentTime);
    held = XGetSelectionOwner(x, selection) == window;
    XSync(x, False);
}

FakeSystemTray::~FakeSystemTray() {
    if (!display)
        return;
    auto* const x = static_cast<Display*>(display);
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

DesktopShortcut::DesktopShortcut(QString const& key, bool shift, bool control) {
    Display* const x = XOpenDisplay(nullptr);
    if (!x)
        return;
    display = x;
    KeyCode const code = XKeysymToKeycode(x, XStringToKeysym(key.toLatin1().constData()));
    unsigned const modifiers = (shift ? ShiftMask : 0) | (control ? ControlMask : 0);
    held = code != 0 && XGrabKey(x, code, modifiers, DefaultRootWindow(x), True, GrabModeAsync,
                                 GrabModeAsync);
    XSync(x, False);
}

DesktopShortcut::~DesktopShortcut() {
    if (display)
        XCloseDisplay(static_cast<Display*>(display));
}

} // namespace WindowTest
