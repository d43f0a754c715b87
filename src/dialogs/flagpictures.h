#pragma once
// The flag pictures (":/flags/...") are a resource collection compiled into
// the text library, which a static library must register before they can be
// shown. Safe to call any number of times on the GUI thread.

#include <QtGlobal>

inline void registerFlagPictures() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(flags);
}
