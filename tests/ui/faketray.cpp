#include "faketray.h"

#include <QSocketNotifier>
#include <QString>

#include <X11/Xlib.h>

namespace WindowTest {

namespace {

// The system tray protocol's request to dock an icon, and XEmbed's notice
// that tells the icon it is embedded, after which it shows itself.
constexpr long requestDock = 0;
constexpr long embeddedNotify = 0;
constexpr int iconSize = 22;
constexpr int stripWidth = 200;

} // namespace

FakeSystemTray::FakeSystemTray(Icons icons) {
    Display* const x = XOpenDisplay(nullptr);
    if (!x)
        return;
    display = x;
    Window const root = DefaultRootWindow(x);
    bool const docks = icons == Icons::Docked;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    int const screenWidth = DisplayWidth(x, DefaultScreen(x));
    window = docks ? XCreateWindow(x, root, screenWidth - stripWidth, 0, stripWidth, iconSize, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attributes)
                   : XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    Atom const selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, window, CurrentTime);
    held = XGetSelectionOwner(x, selection) == window;
    if (docks && held) {
        XMapRaised(x, window);
        // The announcement of a new tray, to every program on the display.
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(x, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = long(selection);
        manager.xclient.data.l[2] = long(window);
        XSendEvent(x, root, False, StructureNotifyMask, &manager);
        notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(x), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
    }
    XSync(x, False);
    if (notifier)
        handleEvents();
}

FakeSystemTray::~FakeSystemTray() {
    notifier.reset();
    if (!display)
        return;
    auto* const x = static_cast<Display*>(display);
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

void FakeSystemTray::handleEvents() {
    auto* const x = static_cast<Display*>(display);
    Atom const opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != ClientMessage || event.xclient.message_type != opcode ||
            event.xclient.data.l[1] != requestDock)
            continue;
        auto const icon = Window(event.xclient.data.l[2]);
        XReparentWindow(x, icon, window, dockedIcons * iconSize, 0);
        XEvent notice{};
        notice.xclient.type = ClientMessage;
        notice.xclient.window = icon;
        notice.xclient.message_type = XInternAtom(x, "_XEMBED", False);
        notice.xclient.format = 32;
        notice.xclient.data.l[0] = CurrentTime;
        notice.xclient.data.l[1] = embeddedNotify;
        notice.xclient.data.l[3] = long(window);
        XSendEvent(x, icon, False, NoEventMask, &notice);
        XFlush(x);
        ++dockedIcons;
    }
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
