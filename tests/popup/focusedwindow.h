#pragma once
// A window of a client of the test's own that holds the keyboard focus and
// notes the keys that reach it: what a key grab must keep away from the
// applications on the display. Include it after every Qt header: Xlib's
// macros clash with Qt's names.

#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class FocusedWindow {
public:
    FocusedWindow()
        : display(XOpenDisplay(nullptr)) {
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        do
            XWindowEvent(display, window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        focus();
    }
    ~FocusedWindow() {
        if (!display)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    FocusedWindow(FocusedWindow const&) = delete;
    FocusedWindow& operator=(FocusedWindow const&) = delete;

    bool isOpen() const { return display != nullptr; }

    void focus() {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    // The key codes of the non-modifier keys pressed in the window since the
    // last call, in order.
    QList<quint32> takePresses() {
        XSync(display, False);
        QList<quint32> codes;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress && !IsModifierKey(XLookupKeysym(&event.xkey, 0)))
                codes.append(event.xkey.keycode);
        }
        return codes;
    }

    // The key code of an X key symbol name such as "F11" or "KP_Insert".
    quint32 keyCode(QString const& name) const {
        return XKeysymToKeycode(display, XStringToKeysym(name.toLatin1().constData()));
    }

    // Grabs the key, as a desktop's own shortcuts do, until this client goes.
    void grabKey(QString const& name, unsigned modifiers) {
        XGrabKey(display, keyCode(name), modifiers, DefaultRootWindow(display), True, GrabModeAsync,
                 GrabModeAsync);
        XSync(display, False);
    }

    // Whether Caps Lock or Num Lock is on.
    bool isLocked(QString const& lockKey) const {
        XkbStateRec state;
        XkbGetState(display, XkbUseCoreKbd, &state);
        unsigned const mask = lockKey == QLatin1String("Caps_Lock") ? LockMask : Mod2Mask;
        return state.locked_mods & mask;
    }

private:
    Display* display;
    Window window = 0;
};
