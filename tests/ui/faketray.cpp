/*
 * Plays parts of a desktop over X connections of its own, separate from the toolkit's. Each
 * constructor opens a connection and notes in held whether it got what it wanted; without a
 * display the object stays inert. A docking tray also watches its connection's socket, and
 * handleEvents then empties the event queue, moves each icon that asks into the strip and counts
 * it. The destructors close the connections, which also ends a key grab.
 */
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

// Sends `target` a client message of `type` about `about`, stamped with the
// current time and carrying `data` after it.
void sendClientMessage(Display* x, Window target, Window about, char const* type, long mask,
                       long data1, long data2, long data3) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = about;
    message.xclient.message_type = XInternAtom(x, type, False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = data1;
    message.xclient.data.l[2] = data2;
    message.xclient.data.l[3] = data3;
    XSendEvent(x, target, False, mask, &message);
}

} // namespace

FakeSystemTray::FakeSystemTray(Icons icons) {
    Display* const x = XOpenDisplay(nullptr);
    if (!x)
        return;
    display = x;
    Window const root = DefaultRootWindow(x);
    bool const docks = icons == Icons::Docked;
    XSetWindowAttributes attributes{};
    // Keeps a window manager from placing or framing the strip.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    int const screenWidth = DisplayWidth(x, DefaultScreen(x));
    // A selection needs a window as its owner, so the tray that ignores icons makes one of a
    // single pixel and leaves it unmapped.
    window = docks ? XCreateWindow(x, root, screenWidth - stripWidth, 0, stripWidth, iconSize, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attributes)
                   : XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    Atom const selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, window, CurrentTime);
    // XSetSelectionOwner reports no failure, so the server is asked who owns the selection now.
    held = XGetSelectionOwner(x, selection) == window;
    if (docks && held) {
        XMapRaised(x, window);
        // The announcement of a new tray, to every program on the display.
        sendClientMessage(x, root, root, "MANAGER", StructureNotifyMask, long(selection),
                          long(window), 0);
        notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(x), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
    }
    // XSync may read events into Xlib's own queue, where the socket notifier no longer sees them.
    // The direct call to handleEvents picks those up.
    XSync(x, False);
    if (notifier)
        handleEvents();
}

FakeSystemTray::~FakeSystemTray() {
    // The notifier must go before the connection closes the socket it watches.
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
    // One wake-up of the socket can bring several events, so the loop runs until none is left.
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != ClientMessage || event.xclient.message_type != opcode ||
            event.xclient.data.l[1] != requestDock)
            continue;
        auto const icon = Window(event.xclient.data.l[2]);
        // Icons stand side by side: the third, with two docked before it, goes to x = 44.
        XReparentWindow(x, icon, window, dockedIcons * iconSize, 0);
        sendClientMessage(x, icon, icon, "_XEMBED", NoEventMask, embeddedNotify, 0, long(window));
        XFlush(x);
        ++dockedIcons;
    }
}

DesktopShortcut::DesktopShortcut(QString const& key, bool shift, bool control) {
    Display* const x = XOpenDisplay(nullptr);
    if (!x)
        return;
    display = x;
    // An unknown key name ends up as code 0, which XGrabKey would take as any key, hence the check
    // before the grab.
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
