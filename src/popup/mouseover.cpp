/*
 * Supplies one shared hover source whose switches have no effect.
 */
#include "popup/mouseover.h"

MouseOver* MouseOver::instance() {
    // Initialised once, even under concurrent first calls.
    static MouseOver mouseOver;
    return &mouseOver;
}

void MouseOver::enableMouseOver() {}

void MouseOver::disableMouseOver() {}
