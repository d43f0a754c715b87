/*
 * Converts between wide strings and UTF-8 through raw loops over buffers, which the string forms
 * wrap. Encoding picks one to four bytes by the size of the value; the string form works out the
 * same lengths beforehand, so both sets of limits must change together or the raw loop writes past
 * the string. Decoding takes the length from the lead byte and checks each byte after it; its -1
 * becomes an exception in the string form.
 */
#include "text/utf8.h"

#include <vector>

namespace Utf8 {

size_t encode(wchar_t const* in, size_t count, char* out) {
    char* const start = out;
    for (size_t i = 0; i < count; ++i) {
        // Values above 0x1FFFFF never come from decoding; they take the same
        // four-byte pattern, the lead byte cut to 8 bits.
        auto const c = static_cast<unsigned long>(static_cast<unsigned int>(in[i]));
        if (c <= 0x7F) {
            *out++ = static_cast<char>(c);
        } else if (c <= 0x7FF) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0xFFFF) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<size_t>(out - start);
}

namespace {

// The number of bytes that follow a lead byte, or -1 when it cannot lead.
int followingBytes(unsigned char lead) {
    if (lead <= 0x7F)
        return 0;
    if (lead <= 0xBF)
        return -1;
    if (lead <= 0xDF)
        return 1;
    if (lead <= 0xEF)
        return 2;
    if (lead <= 0xF7)
        return 3;
    return -1;
}

// Indexed by the result of followingBytes(): each mask strips the length marker and keeps the lead
// byte's value bits.
constexpr unsigned char leadMasks[] = {0x7F, 0x1F, 0x0F, 0x07};

} // namespace

long decode(char const* in, size_t count, wchar_t* out) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(in);
    wchar_t* const start = out;
    size_t pos = 0;
    while (pos < count) {
        unsigned char const lead = bytes[pos];
        int const following = followingBytes(lead);
        // pos is below count here, so the subtraction cannot wrap. A final 0xE2 wants 2 more bytes
        // with 0 left and fails before any read past the end.
        if (following < 0 || size_t(following) > count - pos - 1)
            return -1;
        unsigned int c = lead & leadMasks[following];
        for (int i = 1; i <= following; ++i) {
            unsigned char const next = bytes[pos + i];
            if ((next & 0xC0) != 0x80)
                return -1;
            // Bytes E2 82 AC give 0x02, then 0x82, then 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        *out++ = static_cast<wchar_t>(c);
        pos += size_t(following) + 1;
    }
    return static_cast<long>(out - start);
}

std::string encode(std::wstring const& in) {
    // Sized exactly: the strings of an index being built stay in memory.
    size_t size = 0;
    for (wchar_t const ch : in) {
        auto const c = static_cast<unsigned int>(ch);
        size += c <= 0x7F ? 1 : c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
    }
    std::string out(size, '\0');
    encode(in.data(), in.size(), out.data());
    return out;
}

std::wstring decode(std::string const& in) {
    std::wstring out(in.size(), L'\0');
    long const written = decode(in.data(), in.size(), out.data());
    if (written < 0)
        throw exCantDecode(in);
    // Drops the unused tail: three bytes that form one code point keep 1 of 3 elements.
    out.resize(static_cast<size_t>(written));
    return out;
}

} // namespace Utf8
