#pragma once
// Unicode folding: when two texts count as the same headword.
//
// Folding::apply turns a text into its key (diacritics stripped, whitespace
// and punctuation dropped, letters case-folded). Index files store these keys,
// so every table behind these functions is part of the index format: the case
// tables are Unicode 5.1.0's, the diacritic, whitespace and punctuation tables
// are fixed lists, and none of them may change without a new index version.
//
// Texts are std::wstring, one 32-bit element per code point. Nothing is
// validated: code points without a row (values above U+10FFFF included) pass
// every step unchanged. All functions are pure and re-entrant, safe to call
// from any thread, and throw nothing but std::bad_alloc.

#include <string>

namespace Folding {

// The key: the diacritic walk with whitespace and punctuation dropped, then
// full case folding of what remains.
std::wstring apply(std::wstring const& in);

// Appends apply() of the code points from `begin` to `end`, encoded as
// UTF-8 (the form of every index key), to `out`; where the text is ASCII,
// without the wide strings in between.
void applyToUtf8(wchar_t const* begin, wchar_t const* end, std::string& out);

// Every code point replaced by its simple case folding; same length as `in`.
std::wstring applySimpleCaseOnly(std::wstring const& in);

// Every code point replaced by its full case folding (one to three each).
std::wstring applyFullCaseOnly(std::wstring const& in);

// The diacritic walk alone; whitespace and punctuation are kept.
std::wstring applyDiacriticsOnly(std::wstring const& in);

// `in` without its punctuation.
std::wstring applyPunctOnly(std::wstring const& in);

// `in` without its whitespace.
std::wstring applyWhitespaceOnly(std::wstring const& in);

// `in` without its whitespace and punctuation.
std::wstring applyWhitespaceAndPunctOnly(std::wstring const& in);

// Tab, line feed, carriage return and the Unicode 5.1 space, line and
// paragraph separators (23 code points).
bool isWhitespace(wchar_t ch);

// The fixed punctuation set (300 code points; opening brackets and symbols
// are not in it).
bool isPunct(wchar_t ch);

// `in` without leading and trailing whitespace.
std::wstring trimWhitespace(std::wstring const& in);

// `in` without leading and trailing whitespace or punctuation.
std::wstring trimWhitespaceOrPunct(std::wstring const& in);

} // namespace Folding
