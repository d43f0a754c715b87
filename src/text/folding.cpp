/*
 * Reduces texts to comparison keys and offers each step of that reduction by itself. Each
 * character is looked up in sorted tables by binary search, with a small compile-time table
 * answering the whitespace, punctuation and diacritic questions for ASCII. A key is made in a
 * fixed order: foldDiacritic() walks the text, whitespace and punctuation are dropped from what it
 * returns, and foldCase() expands the rest. apply() and applyToUtf8() first try a single ASCII
 * pass and fall back to the full path at the first character that needs it. Nothing here changes
 * shared state.
 */
#include "text/folding.h"

#include "text/folding_internal.h"
#include "text/inc_case_folding.h"
#include "text/inc_char_classes.h"
#include "text/inc_diacritic_folding.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>

namespace Folding {

namespace {

using Tables::CodePointRun;

// Code points are compared unsigned, so that negative wchar_t values and
// values above U+10FFFF simply find no row.
char32_t codePoint(wchar_t ch) {
    return static_cast<char32_t>(ch);
}

// Needs `rows` in ascending order of `from`. The search stops at the first row not below `cp`,
// which may belong to a later code point, hence the equality test. The pointer returned points
// into the table itself.
template <typename Row, size_t N>
Row const* findRow(Row const (&rows)[N], char32_t cp) {
    auto const row = std::lower_bound(std::begin(rows), std::end(rows), cp,
                                      [](Row const& r, char32_t c) { return r.from < c; });
    return row != std::end(rows) && row->from == cp ? row : nullptr;
}

// Needs the runs in ascending order and without overlap. Searching by `last` finds the first run
// that ends at or after `cp`; the second test tells whether it has begun by then. With runs 10-20
// and 30-40, 25 finds 30-40 and is rejected because 30 > 25.
template <size_t N>
bool inRuns(CodePointRun const (&runs)[N], char32_t cp) {
    auto const run = std::lower_bound(std::begin(runs), std::end(runs), cp,
                                      [](CodePointRun const& r, char32_t c) { return r.last < c; });
    return run != std::end(runs) && run->first <= cp;
}

// What the tables say of each ASCII code point, worked out when compiling:
// most headword text is ASCII, and indexing a dictionary asks these
// questions for every character of every word start.
enum AsciiClass : unsigned char { asciiWhitespace = 1, asciiPunct = 2, asciiDiacriticRow = 4 };

// A plain scan, since std::lower_bound can be used in constant expressions only from C++20 on. It
// must give the same answers as inRuns().
template <size_t N>
constexpr bool inRunsAtCompileTime(CodePointRun const (&runs)[N], char32_t cp) {
    for (CodePointRun const& run : runs)
        if (run.first <= cp && cp <= run.last)
            return true;
    return false;
}

// One byte of flags per code point from 0 to 127. The flags are separate bits, so a code point
// found in several tables carries all of them, and callers test with a mask.
constexpr std::array<unsigned char, 128> asciiClasses = [] {
    std::array<unsigned char, 128> classes{};
    for (char32_t cp = 0; cp < classes.size(); ++cp) {
        if (inRunsAtCompileTime(Tables::whitespaceRuns, cp))
            classes[cp] |= asciiWhitespace;
        if (inRunsAtCompileTime(Tables::punctuationRuns, cp))
            classes[cp] |= asciiPunct;
        for (auto const& row : Tables::diacriticSingles)
            if (row.from == cp)
                classes[cp] |= asciiDiacriticRow;
    }
    return classes;
}();

// `runs` and `asciiClass` must describe the same class; otherwise the answers below and above 0x80
// would come from different sets.
template <size_t N>
bool isOfClass(CodePointRun const (&runs)[N], AsciiClass asciiClass, char32_t cp) {
    // The comparison is unsigned, so a negative wchar_t becomes a huge value and goes to the run
    // search instead of indexing the array.
    return cp < asciiClasses.size() ? (asciiClasses[cp] & asciiClass) != 0 : inRuns(runs, cp);
}

// A cheap first test before looking for a pair or a triple: most letters are
// followed by no combining mark at all.
bool mayBeDiacriticMark(char32_t cp) {
    constexpr auto& runs = Tables::diacriticMarkRuns;
    // The first and last runs bound the whole set because the table is sorted, so a following
    // letter outside these bounds costs two comparisons and no search.
    return cp >= std::begin(runs)->first && cp <= std::prev(std::end(runs))->last &&
           inRuns(runs, cp);
}

// The pairs must be sorted by letter and then by mark, the order in which std::tie compares. The
// tuples hold references, so nothing is copied while searching.
bool isDiacriticPair(char32_t letter, char32_t mark) {
    auto const key = std::tie(letter, mark);
    auto const& pairs = Tables::diacriticPairs;
    auto const pair = std::lower_bound(std::begin(pairs), std::end(pairs), key,
                                       [](Tables::DiacriticPair const& p, auto const& k) {
                                           return std::tie(p.letter, p.mark) < k;
                                       });
    return pair != std::end(pairs) && std::tie(pair->letter, pair->mark) == key;
}

// Works as isDiacriticPair() does, over rows sorted by letter, first mark and second mark. The
// order of the marks counts: the same two marks swapped are a different key.
bool isDiacriticTriple(char32_t letter, char32_t firstMark, char32_t secondMark) {
    auto const key = std::tie(letter, firstMark, secondMark);
    auto const& triples = Tables::diacriticTriples;
    auto const triple =
        std::lower_bound(std::begin(triples), std::end(triples), key,
                         [](Tables::DiacriticTriple const& t, auto const& k) {
                             return std::tie(t.letter, t.firstMark, t.secondMark) < k;
                         });
    return triple != std::end(triples) &&
           std::tie(triple->letter, triple->firstMark, triple->secondMark) == key;
}

// Calls `emit` with every code point the diacritic step returns along `in`.
template <typename Emit>
void walkDiacritics(std::wstring const& in, Emit emit) {
    size_t position = 0;
    // Ends because foldDiacritic() consumes at least one code point whenever any are left.
    while (position < in.size()) {
        size_t consumed = 0;
        emit(foldDiacritic(in.data() + position, in.size() - position, consumed));
        position += consumed;
    }
}

bool isWhitespaceOrPunct(wchar_t ch) {
    return isWhitespace(ch) || isPunct(ch);
}

template <typename Drop>
std::wstring without(std::wstring const& in, Drop drop) {
    std::wstring out;
    out.reserve(in.size());
    std::remove_copy_if(in.begin(), in.end(), std::back_inserter(out), drop);
    return out;
}

template <typename Trimmed>
std::wstring trim(std::wstring const& in, Trimmed trimmed) {
    auto const front = std::find_if_not(in.begin(), in.end(), trimmed);
    // The backward search stops at `front`. In a text made up entirely of trimmed characters
    // `front` is the end, so the search range is empty and the result is too; searching on to the
    // beginning would give a range whose end lies before its start. In " ab " `front` is index 1
    // and `back.base()` index 3, which leaves "ab".
    auto const back = std::find_if_not(in.rbegin(), std::make_reverse_iterator(front), trimmed);
    return std::wstring(front, back.base());
}

void appendFullCase(std::wstring& out, std::wstring const& in) {
    // Three elements are the most a folding row can hold, and the room foldCase() asks for.
    wchar_t folded[3];
    for (wchar_t const ch : in) {
        out.append(folded, foldCase(ch, folded));
    }
}

} // namespace

unsigned foldCase(wchar_t ch, wchar_t* out) {
    // ASCII needs no table: 'A' (0x41) plus 0x20 gives 'a' (0x61). Where wchar_t is signed,
    // negative values take this branch too and are written unchanged.
    if (ch < 0x80) {
        out[0] = ch >= L'A' && ch <= L'Z' ? ch + (L'a' - L'A') : ch;
        return 1;
    }
    auto const row = findRow(Tables::fullFolding, codePoint(ch));
    if (!row) {
        out[0] = ch;
        return 1;
    }
    std::transform(row->to, row->to + row->length, out,
                   [](char32_t cp) { return static_cast<wchar_t>(cp); });
    return row->length;
}

wchar_t foldDiacritic(wchar_t const* in, size_t left, size_t& consumed) {
    if (left == 0) {
        consumed = 0;
        return 0;
    }
    char32_t const letter = codePoint(in[0]);
    // Both longer forms depend on this test, so each mark that comes second in a pair or triple
    // must also lie in diacriticMarkRuns, or its row is not reached.
    if (left >= 2 && mayBeDiacriticMark(codePoint(in[1]))) {
        // The longest form is tried first. If a pair matched before the triple, the second mark
        // would stay behind as a character of its own.
        if (left >= 3 && isDiacriticTriple(letter, codePoint(in[1]), codePoint(in[2]))) {
            consumed = 3;
            return in[0];
        }
        if (isDiacriticPair(letter, codePoint(in[1]))) {
            consumed = 2;
            return in[0];
        }
    }
    // A mark that forms no pair with this letter is not swallowed; the next call meets it as a
    // code point of its own.
    consumed = 1;
    // Spares the search for ASCII without a row. The size test must come first, as it guards the
    // array index.
    if (letter < asciiClasses.size() && !(asciiClasses[letter] & asciiDiacriticRow))
        return in[0];
    auto const row = findRow(Tables::diacriticSingles, letter);
    return row ? static_cast<wchar_t>(row->to) : in[0];
}

std::wstring apply(std::wstring const& in) {
    // Most headwords are ASCII, where no code point combines with the next
    // and each folds to at most one: one pass gives what the steps below do.
    std::wstring ascii;
    ascii.reserve(in.size());
    bool allAscii = true;
    for (wchar_t const ch : in) {
        char32_t const cp = codePoint(ch);
        // One such character discards the whole pass: it may be a mark that belongs to the letter
        // already copied, so the slow path starts again from the beginning of `in`.
        if (cp >= asciiClasses.size() || (asciiClasses[cp] & asciiDiacriticRow)) {
            allAscii = false;
            break;
        }
        if (!(asciiClasses[cp] & (asciiWhitespace | asciiPunct)))
            ascii.push_back(ch >= L'A' && ch <= L'Z' ? ch + (L'a' - L'A') : ch);
    }
    if (allAscii)
        return ascii;

    std::wstring bare;
    bare.reserve(in.size());
    // The class test sees what the diacritic step returns, not the characters of `in`. Case
    // folding follows on the filtered text.
    walkDiacritics(in, [&bare](wchar_t ch) {
        if (!isWhitespaceOrPunct(ch)) {
            bare.push_back(ch);
        }
    });
    std::wstring out;
    // Room for the longest folding of each character, so appending does not reallocate.
    out.reserve(bare.size() * 3);
    appendFullCase(out, bare);
    return out;
}

void applyToUtf8(wchar_t const* begin, wchar_t const* end, std::string& out) {
    size_t const before = out.size();
    for (wchar_t const* p = begin; p != end; ++p) {
        char32_t const cp = codePoint(*p);
        if (cp >= asciiClasses.size() || (asciiClasses[cp] & asciiDiacriticRow)) {
            // Takes back the bytes this call has appended and leaves the caller's earlier content
            // alone. With "ab" in `out` and the text "C" followed by U+00E9, the "c" already added
            // is cut off and the whole text goes through apply().
            out.resize(before);
            out += Utf8::encode(apply(std::wstring(begin, end)));
            return;
        }
        // Below 0x80 a code point is its own single UTF-8 byte, so the narrowing cast loses
        // nothing.
        if (!(asciiClasses[cp] & (asciiWhitespace | asciiPunct)))
            out.push_back(static_cast<char>(*p >= L'A' && *p <= L'Z' ? *p + (L'a' - L'A') : *p));
    }
}

std::wstring applySimpleCaseOnly(std::wstring const& in) {
    std::wstring out;
    out.reserve(in.size());
    for (wchar_t const ch : in) {
        // In ASCII only the capital letters fold.
        if (ch < 0x80) {
            out.push_back(ch >= L'A' && ch <= L'Z' ? ch + (L'a' - L'A') : ch);
            continue;
        }
        auto const row = findRow(Tables::simpleFolding, codePoint(ch));
        out.push_back(row ? static_cast<wchar_t>(row->to) : ch);
    }
    return out;
}

std::wstring applyFullCaseOnly(std::wstring const& in) {
    std::wstring out;
    out.reserve(in.size() * 3);
    appendFullCase(out, in);
    return out;
}

std::wstring applyDiacriticsOnly(std::wstring const& in) {
    std::wstring out;
    out.reserve(in.size());
    walkDiacritics(in, [&out](wchar_t ch) { out.push_back(ch); });
    return out;
}

std::wstring applyPunctOnly(std::wstring const& in) {
    return without(in, isPunct);
}

std::wstring applyWhitespaceOnly(std::wstring const& in) {
    return without(in, isWhitespace);
}

std::wstring applyWhitespaceAndPunctOnly(std::wstring const& in) {
    return without(in, isWhitespaceOrPunct);
}

bool isWhitespace(wchar_t ch) {
    return isOfClass(Tables::whitespaceRuns, asciiWhitespace, codePoint(ch));
}

bool isPunct(wchar_t ch) {
    return isOfClass(Tables::punctuationRuns, asciiPunct, codePoint(ch));
}

std::wstring trimWhitespace(std::wstring const& in) {
    return trim(in, isWhitespace);
}

std::wstring trimWhitespaceOrPunct(std::wstring const& in) {
    return trim(in, isWhitespaceOrPunct);
}

} // namespace Folding
