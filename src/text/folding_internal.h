#pragma once
// Inside the folding module: the row types of its generated tables and the two
// per-code-point steps that the operations of text/folding.h are made of.
// Only folding.cpp and the module's tests include this header.

#include <cstddef>

namespace Folding {

namespace Tables {

// A code point and its full case folding, `length` (1 to 3) code points long.
struct FullFoldRow {
    char32_t from;
    unsigned char length;
    char32_t to[3];
};

// A code point and the one code point it folds to.
struct SimpleFoldRow {
    char32_t from;
    char32_t to;
};

// A letter followed by one combining mark.
struct DiacriticPair {
    char32_t letter;
    char32_t mark;
};

// A letter followed by two combining marks, in this order.
struct DiacriticTriple {
    char32_t letter;
    char32_t firstMark;
    char32_t secondMark;
};

// The code points first to last, both included.
struct CodePointRun {
    char32_t first;
    char32_t last;
};

} // namespace Tables

// Writes the full case folding of `ch` into `out` (room for three code points)
// and returns how many it wrote, 1 to 3; a code point without a row is
// written unchanged.
unsigned foldCase(wchar_t ch, wchar_t* out);

// The diacritic step at `in`, which has `left` code points up to the end of
// the text: returns the bare letter and sets `consumed` to the number of code
// points it stands for (1 to 3). Reads at most min(left, 3) code points. With
// nothing left it returns 0 and sets `consumed` to 0.
wchar_t foldDiacritic(wchar_t const* in, size_t left, size_t& consumed);

} // namespace Folding
