#pragma once
// Character-set conversion over the system's iconv.
//
// An Iconv owns one conversion descriptor and converts a stream in pieces
// through convert(); it carries conversion state, so one thread uses it at a
// time. The static toUtf8() and toWstring() convert a whole buffer with a
// descriptor of their own and may run on any number of threads at once.
//
// Encoding names are those the system's iconv accepts ("UTF-8", "UTF-16LE",
// "WINDOWS-1251", "WCHAR_T"...). Every failure throws a member of the
// Iconv::Ex family.

#include <iconv.h>

#include <cstddef>
#include <exception>
#include <string>

#include "text/ex.h"

class Iconv {
public:
    // The family of every conversion failure. A plain Ex is also thrown by
    // callers whose conversion does not end with Done.
    LX_DEF_EX(Ex, "Iconv exception", std::exception)
    LX_DEF_EX_STR(exCantInit, "Can't initialize iconv conversion:", Ex)
    LX_DEF_EX(exIncorrectSeq, "Invalid character sequence encountered during character convesion",
              Ex)
    LX_DEF_EX(exPrematureEnd, "Character sequence ended prematurely during character conversion",
              Ex)
    LX_DEF_EX_STR(exOther, "An error has occured during character conversion:", Ex)

    // The platform's wide characters: 32-bit code points in machine order.
    static constexpr char const* LxWchar = "WCHAR_T";
    static constexpr char const* Utf16Le = "UTF-16LE";
    static constexpr char const* Utf8 = "UTF-8";

    enum Result {
        Done = 0,            // all input converted
        InputIncomplete = 1, // the input ends inside a multi-byte sequence
        OutputFull = 2       // the output room ran out before the input
    };

    // Opens a conversion from `from` to `to` (target first, as iconv_open
    // takes them). Throws exCantInit with the system's error text.
    Iconv(char const* to, char const* from);
    ~Iconv();

    Iconv(Iconv const&) = delete;
    Iconv& operator=(Iconv const&) = delete;

    // Closes the current descriptor and opens one for the new pair, with a
    // fresh conversion state. On failure throws exCantInit and leaves the
    // object unusable: convert() then throws exOther; destroying it is safe.
    void reinit(char const* to, char const* from);

    // One conversion step over the caller's buffers: `in` and `out` move past
    // what was converted, `inLeft` and `outLeft` shrink by it. The shift
    // state is never reset, so a stream may be converted in pieces: after
    // InputIncomplete the unconverted tail is still described by `in` and
    // `inLeft`; after OutputFull the caller makes room and calls again.
    // Throws exIncorrectSeq for an invalid input sequence, exOther for any
    // other error of the system.
    Result convert(void const*& in, size_t& inLeft, void*& out, size_t& outLeft);

    // The whole of `data`, in `fromEncoding`, as UTF-8. Empty input gives an
    // empty result without opening a descriptor. Throws exCantInit,
    // exIncorrectSeq, exOther, or exPrematureEnd when the input ends inside
    // a multi-byte sequence; never returns a partial result.
    static std::string toUtf8(char const* fromEncoding, void const* data, size_t dataSize);

    // As toUtf8(), giving wide characters.
    static std::wstring toWstring(char const* fromEncoding, void const* data, size_t dataSize);

private:
    iconv_t state;
};
