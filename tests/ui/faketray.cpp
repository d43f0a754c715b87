#include "faketray.h"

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

} // namespace WindowTest
