#pragma once
// Warnings about the contents of one file, printed at most a few times.
//
// A damaged or hostile file may hold one fault thousands of times over (a
// glossary whose text does not fit its code page once printed a warning for
// every byte, gigabytes in all). A Limiter lets the first few warnings of one
// kind about one file through and counts the rest; finish(), or else the
// destructor, prints one closing line with that count when any were held
// back. A limiter is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <string>

namespace Warnings {

class Limiter {
public:
    // Warnings go to `stream` (stdout or stderr); `fileName` names the file
    // in the closing line. At most `shown` warnings are let through.
    explicit Limiter(FILE* stream, std::string fileName, unsigned shown = 5);
    ~Limiter();

    Limiter(Limiter const&) = delete;
    Limiter& operator=(Limiter const&) = delete;

    // True when the caller may print its next warning; false (counted) once
    // `shown` warnings have been let through.
    bool admit();

    // Prints "... and N more such warnings about FILE" when any were held
    // back, and starts counting afresh.
    void finish();

private:
    FILE* stream;
    std::string fileName;
    unsigned shown;
    uint64_t admitted = 0;
    uint64_t heldBack = 0;
};

} // namespace Warnings
