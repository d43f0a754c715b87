#pragma once
// Plain text to pieces of article HTML. The functions work byte by byte on
// UTF-8 (or any ASCII-compatible) text: bytes from 0x80 up pass unchanged.
// Stateless; callable from any thread.

#include <string>

namespace Html {

// Text for element content and double-quoted attribute values: & < > " become
// entities; everything else, the apostrophe included, is copied. Entities
// already in the input are escaped like any other text. Works on the whole
// length, zero bytes included.
std::string escape(std::string const&);

// Text for a quoted string literal of an inline script: tab, line feed and
// carriage return become \t \n \r; the double quote, the apostrophe and the
// backslash get a backslash before them. Nothing else changes, so "</script>"
// or other control characters pass as they are: use this only for ids and
// other text the program makes itself, never for text from dictionaries or
// the network.
std::string escapeForJavaScript(std::string const&);

// Multi-line plain text to HTML that keeps its line breaks and leading
// indentation: escape(), then each line feed becomes <br/>, carriage returns
// are dropped, and blanks and tabs at a line's start become &nbsp; (four for
// a tab). The result stops at the input's first zero byte.
std::string preformat(std::string const&);

} // namespace Html
