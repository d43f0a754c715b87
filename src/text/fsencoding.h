#pragma once
// File names: 8-bit strings in the local file-system encoding (UTF-8 under
// Qt 6 on Linux). Helpers to split a path and to convert names between that
// encoding and UTF-8 or wide strings.
//
// The conversions read their input only up to its first zero byte and never
// fail: bytes or characters the target cannot hold are replaced the way the
// toolkit's codecs replace them (undecodable bytes become U+FFFD).
// Stateless; callable from any thread.

#include <string>

namespace FsEncoding {

// The directory separator ('/' on Linux).
char separator();

// The part of `path` after its last separator; the whole path when it has
// none ("a/b/" gives "").
std::string basename(std::string const& path);

// The part of `path` before its last separator, without it; "." when it has
// none ("/c.dsl" gives "").
std::string dirname(std::string const& path);

// A file name in the local encoding to a wide string.
std::wstring decode(std::string const& localName);

// A UTF-8 name to the local encoding.
std::string encode(std::string const& utf8Name);

// A wide-string name to the local encoding.
std::string encode(std::wstring const& name);

} // namespace FsEncoding
