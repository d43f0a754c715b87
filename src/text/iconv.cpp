/*
 * Wraps the system's iconv descriptor. The static whole-buffer functions go through convertAll(),
 * which creates an Iconv and calls convert() until it reports Done, enlarging the output each time
 * it is full. open() turns a failure to get a descriptor into an exception, and closedState marks
 * an object that holds none.
 */
#include "text/iconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

iconv_t const closedState = reinterpret_cast<iconv_t>(-1);

iconv_t open(char const* to, char const* from) {
    iconv_t const state = iconv_open(to, from);
    if (state == closedState)
        throw Iconv::exCantInit(std::strerror(errno));
    return state;
}

// Converts the whole input into a string of T, which grows geometrically (by
// at least `minGrowth` elements) whenever iconv reports it full.
template <typename T>
std::basic_string<T> convertAll(char const* to, char const* from, void const* data, size_t dataSize,
                                size_t minGrowth) {
    Iconv conv(to, from);
    std::basic_string<T> buffer(dataSize, T(0));
    void const* in = data;
    size_t inLeft = dataSize;
    size_t used = 0; // bytes written so far
    for (;;) {
        // Computed afresh on each round, because resize() may have moved the buffer.
        void* out = reinterpret_cast<char*>(buffer.data()) + used;
        size_t outLeft = buffer.size() * sizeof(T) - used;
        size_t const room = outLeft;
        Iconv::Result const result = conv.convert(in, inLeft, out, outLeft);
        used += room - outLeft;
        if (result == Iconv::Done)
            break;
        if (result == Iconv::InputIncomplete)
            throw Iconv::exPrematureEnd();
        // At least doubles the buffer: 10 elements become 266, 1000 become 2000. `in` and `inLeft`
        // already stand behind the converted part, so the next round carries on from there.
        buffer.resize(buffer.size() + std::max(minGrowth, buffer.size()));
    }
    // `used` counts bytes and the string counts elements, hence the division.
    buffer.resize(used / sizeof(T));
    return buffer;
}

} // namespace

Iconv::Iconv(char const* to, char const* from)
    : state(open(to, from)) {}

Iconv::~Iconv() {
    if (state != closedState)
        iconv_close(state);
}

void Iconv::reinit(char const* to, char const* from) {
    if (state != closedState)
        iconv_close(state);
    // Set before open(), which may throw; otherwise the destructor would close the old descriptor
    // a second time.
    state = closedState;
    state = open(to, from);
}

Iconv::Result Iconv::convert(void const*& in, size_t& inLeft, void*& out, size_t& outLeft) {
    // A failed reinit() leaves no descriptor to hand to iconv.
    if (state == closedState)
        throw exOther(std::strerror(EBADF));
    // iconv takes a non-const input pointer but never writes through it.
    char* inBytes = const_cast<char*>(static_cast<char const*>(in));
    char* outBytes = static_cast<char*>(out);
    size_t const result = iconv(state, &inBytes, &inLeft, &outBytes, &outLeft);
    // Saved at once, before another library call can overwrite errno.
    int const error = errno;
    in = inBytes;
    // The positions are handed back before the result is examined, so the caller sees the progress
    // made even when the step ends in an exception.
    out = outBytes;
    if (result != static_cast<size_t>(-1))
        return Done;
    switch (error) {
    case EINVAL:
        return InputIncomplete;
    case EILSEQ:
        throw exIncorrectSeq();
    case E2BIG:
        return OutputFull;
    default:
        throw exOther(std::strerror(error));
    }
}

std::string Iconv::toUtf8(char const* fromEncoding, void const* data, size_t dataSize) {
    if (dataSize == 0)
        return std::string();
    return convertAll<char>(Utf8, fromEncoding, data, dataSize, 256);
}

std::wstring Iconv::toWstring(char const* fromEncoding, void const* data, size_t dataSize) {
    if (dataSize == 0)
        return std::wstring();
    return convertAll<wchar_t>(LxWchar, fromEncoding, data, dataSize, 256);
}
