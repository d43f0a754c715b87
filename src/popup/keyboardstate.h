#pragma once
// The modifier keys held on the keyboard right now, as the scan popup's
// modifier gate asks for them.

class KeyboardState {
public:
    // True when every modifier that `mask` asks for (Config::ScanPopupModifier
    // bits: Alt, Ctrl, Shift, Win) is physically held now on the core
    // keyboard of the toolkit's X11 display; latched and locked modifiers do
    // not count. The left- and right-hand bits are not tested: a mask without
    // any of the four bits is always satisfied. When the keyboard state
    // cannot be read (no X11 display, no keyboard extension, a failed
    // request), every asked-for key counts as not pressed. GUI thread only.
    bool checkModifiersPressed(int mask) const;
};
