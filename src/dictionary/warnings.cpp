/*
 * Counts the warnings let through and those held back separately, so that the closing line can
 * give the number held back.
 */
#include "dictionary/warnings.h"

#include <utility>

namespace Warnings {

Limiter::Limiter(FILE* stream_, std::string fileName_, unsigned shown_)
    : stream(stream_)
    , fileName(std::move(fileName_))
    , shown(shown_) {}

Limiter::~Limiter() {
    finish();
}

bool Limiter::admit() {
    if (admitted < shown) {
        ++admitted;
        return true;
    }
    ++heldBack;
    return false;
}

void Limiter::finish() {
    if (heldBack)
        std::fprintf(stream, "... and %llu more such warnings about %s\n",
                     static_cast<unsigned long long>(heldBack), fileName.c_str());
    // With both counts zeroed, the destructor prints nothing after an explicit call.
    admitted = 0;
    heldBack = 0;
}

} // namespace Warnings
