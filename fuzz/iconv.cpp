// Character-set conversion of arbitrary bytes from the encodings that
// dictionaries name: every failure is an Iconv exception, never a crash.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/iconv.h"

namespace {

char const* const encodings[] = {"UTF-8",        "UTF-16LE",     "WINDOWS-1251", "ISO-8859-1",
                                 "WINDOWS-1252", "BIG5",         "GB2312",       "SHIFT_JIS",
                                 "EUC-KR",       "WINDOWS-1256", "ISO-8859-7",   "CP874"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    char const* const from = encodings[data[0] % std::size(encodings)];
    try {
        std::string const utf8 = Iconv::toUtf8(from, data + 1, size - 1);
        std::wstring const wide = Iconv::toWstring(from, data + 1, size - 1);
        if (wide.empty() != utf8.empty())
            std::abort();
    } catch (Iconv::Ex const&) {
    }
    return 0;
}
