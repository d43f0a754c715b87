// UTF-8 decoding of arbitrary bytes: both forms agree, never write past the
// room they are given, and whatever decodes encodes to bytes that decode to
// the same text (overlong forms are taken as they come, so the bytes may
// differ).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::vector<wchar_t> wide(size);
    long const decoded = Utf8::decode(bytes.data(), bytes.size(), wide.data());

    try {
        std::wstring const text = Utf8::decode(bytes);
        if (decoded < 0 || text.size() != static_cast<size_t>(decoded))
            std::abort();
        if (Utf8::decode(Utf8::encode(text)) != text)
            std::abort();
    } catch (Utf8::exCantDecode const&) {
        if (decoded >= 0)
            std::abort();
    }
    return 0;
}
