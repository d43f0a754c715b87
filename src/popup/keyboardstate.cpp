#include "popup/keyboardstate.h"

#include "config/config.h"

#include <QGuiApplication>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

struct TestedModifier {
    unsigned long bit; // Config::ScanPopupModifier
    unsigned xMask;
};

// In the order in which they are tested.
constexpr TestedModifier testedModifiers[] = {
    {Config::ScanPopupModifier::Alt, Mod1Mask},
    {Config::ScanPopupModifier::Ctrl, ControlMask},
    {Config::ScanPopupModifier::Shift, ShiftMask},
    {Config::ScanPopupModifier::Win, Mod4Mask},
};

Display* toolkitDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

bool KeyboardState::checkModifiersPressed(int mask) const {
    unsigned required = 0;
    for (TestedModifier const& modifier : testedModifiers)
        if (static_cast<unsigned long>(mask) & modifier.bit)
            required |= modifier.xMask;
    if (!required)
        return true;

    Display* const display = toolkitDisplay();
    if (!display)
        return false;
    // Zeroed: nothing counts as held unless the server says so.
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    for (TestedModifier const& modifier : testedModifiers)
        if ((required & modifier.xMask) && !(state.base_mods & modifier.xMask))
            return false;
    return true;
}
