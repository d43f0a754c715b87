#pragma once
// Conversions between wide strings (one 32-bit code point per wchar_t) and
// UTF-8 byte strings.
//
// The raw forms work on buffers owned by the caller, so that index building
// and headword search can reuse one buffer for a series of conversions. The
// string forms allocate their result.
//
// Neither direction refuses or replaces a value: surrogates, overlong forms
// and values up to 0x1FFFFF go through as they come, so whatever decoding
// yields encodes again. Decoding is all-or-nothing: the first invalid
// sequence fails the whole input. A zero byte or code point is ordinary data.
//
// All functions are stateless and may run on any thread at once.

#include <cstddef>
#include <exception>
#include <string>

#include "text/ex.h"

namespace Utf8 {

// Thrown by the string form of decode() and by readers that fail to decode a
// stored UTF-8 key. what() is the fixed text, a blank and the input bytes.
LX_DEF_EX_STR(exCantDecode, "Can't decode the given string from Utf8:", std::exception)

// Encodes `count` code points into `out`, which must have room for 4 bytes
// per code point. Writes no terminator; returns the number of bytes written.
size_t encode(wchar_t const* in, size_t count, char* out);

// Decodes `count` bytes into `out`, which must have room for one code point
// per input byte (never more is written). Returns the number of code points
// written, or -1 when the input is not valid UTF-8.
long decode(char const* in, size_t count, wchar_t* out);

std::string encode(std::wstring const&);

// Throws exCantDecode carrying the whole input when it is not valid UTF-8.
std::wstring decode(std::string const&);

} // namespace Utf8
