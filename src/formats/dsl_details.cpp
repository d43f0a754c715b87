// The text layer of DSL dictionaries.
//
// Encoding detection, from the first two bytes b0 b1 of the file:
//   FF FE            UTF-16LE, byte-order mark consumed
//   FE FF            UTF-16BE, byte-order mark consumed
//   EF BB BF         UTF-8, byte-order mark consumed (EF BB without BF is malformed)
//   00 non-zero      UTF-16BE
//   any non-zero     8-bit, WINDOWS-1251 unless "#SOURCE_CODE_PAGE" says otherwise
//   non-zero 00      UTF-16LE
//   00 00            8-bit
// Only an 8-bit file's encoding can be changed by its header; its header
// lines are read a second time with the final code page, so that the name of
// a Latin or Eastern European dictionary comes out right.

#include "formats/dsl_details.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

#include "text/folding.h"
#include "text/langcoder.h"
#include "text/utf8.h"

namespace Dsl::Details {

// ----- Encodings -----------------------------------------------------------

DslIconv::DslIconv(DslEncoding encoding)
    : Iconv(Iconv::LxWchar, getEncodingNameFor(encoding)) {}

void DslIconv::reinit(DslEncoding encoding) {
    Iconv::reinit(Iconv::LxWchar, getEncodingNameFor(encoding));
}

char const* DslIconv::getEncodingNameFor(DslEncoding encoding) {
    switch (encoding) {
    case Utf16LE:
        return "UTF-16LE";
    case Utf16BE:
        return "UTF-16BE";
    case Windows1252:
        return "WINDOWS-1252";
    case Windows1251:
        return "WINDOWS-1251";
    case Dsl::Details::Utf8: // not Iconv's member of that name
        return "UTF-8";
    case Windows1250:
    default:
        return "WINDOWS-1250";
    }
}

// ----- The scanner ---------------------------------------------------------

namespace {

constexpr size_t rawBufferSize = 65536;
constexpr uint32_t undefinedByte = 0xFFFFFFFF;
constexpr wchar_t replacementCharacter = 0xFFFD;

// A Unicode scalar value: no surrogate, nothing past U+10FFFF. glibc's
// iconv decodes the 5- and 6-byte forms of UTF-8 (lead bytes F8 to FD) and
// 4-byte forms past U+10FFFF to such values, which neither UTF-8 nor the
// index can hold.
bool isScalarValue(wchar_t ch) {
    auto const c = static_cast<uint32_t>(ch);
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// `line` starts with the ASCII `keyword`.
bool startsWith(std::wstring const& line, char const* keyword) {
    size_t const length = std::strlen(keyword);
    if (line.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (line[i] != static_cast<wchar_t>(keyword[i]))
            return false;
    return true;
}

// Equal to the ASCII `word` apart from the case of ASCII letters.
bool equalsIgnoringCase(std::wstring const& text, char const* word) {
    size_t const length = std::strlen(word);
    if (text.size() != length)
        return false;
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    for (size_t i = 0; i < length; ++i)
        if (lower(text[i]) != lower(static_cast<wchar_t>(word[i])))
            return false;
    return true;
}

} // namespace

DslScanner::DslScanner(std::string const& fileName_)
    : fileName(fileName_)
    , stream(gzopen(fileName_.c_str(), "rb"))
    , encoding(Windows1252)
    , converter(Windows1252)
    , rawBuffer(rawBufferSize)
    , rawNext(rawBuffer.data())
    , rawLeft(0)
    , streamEnded(false)
    , lineBuffer(64)
    , lineCut(false)
    , warnAboutUndecodable(true)
    , warnedAboutUndecodable(false)
    , warnedAboutLongHeader(false) {
    if (!stream)
        throw exCantOpen(fileName);

    detectEncoding();

    if (isEightBit()) {
        // The code page is known only once the header has been read: read it
        // quietly first, then again in the code page it names.
        warnAboutUndecodable = false;
        readHeader();
        warnAboutUndecodable = true;
        seekTo(0);
        useEncoding(encoding);
    }
    seekTo(readHeader());
}

DslScanner::~DslScanner() = default;

void DslScanner::detectEncoding() {
    unsigned char first[3];
    if (gzread(stream.get(), first, 2) != 2)
        throw exMalformedDslFile(fileName);

    if (first[0] == 0xFF && first[1] == 0xFE) {
        useEncoding(Utf16LE);
        return;
    }
    if (first[0] == 0xFE && first[1] == 0xFF) {
        useEncoding(Utf16BE);
        return;
    }
    if (first[0] == 0xEF && first[1] == 0xBB) {
        if (gzread(stream.get(), first + 2, 1) != 1 || first[2] != 0xBF)
            throw exMalformedDslFile(fileName);
        useEncoding(Utf8);
        return;
    }
    DslEncoding detected;
    if (first[0] == 0 && first[1] != 0)
        detected = Utf16BE;
    else if (first[0] != 0 && first[1] == 0)
        detected = Utf16LE;
    else
        detected = Windows1251;

    if (gzrewind(stream.get()) != 0)
        throw exCantOpen(fileName);
    useEncoding(detected);
}

bool DslScanner::isEightBit() const {
    return encoding == Windows1250 || encoding == Windows1251 || encoding == Windows1252;
}

void DslScanner::useEncoding(DslEncoding newEncoding) {
    encoding = newEncoding;
    converter.reinit(encoding);
    byteTable.clear();
    if (!isEightBit())
        return;

    // Each byte converted alone, once: an 8-bit code page maps bytes to
    // characters one to one.
    DslIconv single(encoding);
    byteTable.resize(256);
    for (unsigned byte = 0; byte < 256; ++byte) {
        char const in = static_cast<char>(byte);
        void const* inPtr = &in;
        size_t inLeft = 1;
        wchar_t out[2] = {};
        void* outPtr = out;
        size_t outLeft = sizeof(out);
        try {
            single.convert(inPtr, inLeft, outPtr, outLeft);
        } catch (Iconv::exIncorrectSeq const&) {
            single.reinit(encoding);
        }
        byteTable[byte] = inLeft == 0 && outLeft == sizeof(wchar_t) && isScalarValue(out[0])
                              ? static_cast<uint32_t>(out[0])
                              : undefinedByte;
    }
}

uint32_t DslScanner::readHeader() {
    std::wstring line;
    uint32_t offset;
    for (;;) {
        if (!readNextLine(line, offset, maxHeadwordLineLength))
            throw exMalformedDslFile(fileName);
        if (line.empty() || line[0] != L'#')
            return offset;
        if (lineCut && warnAboutUndecodable && !warnedAboutLongHeader) {
            warnedAboutLongHeader = true;
            fprintf(stderr,
                    "Warning: a header line of %s is longer than %zu characters; the rest of it "
                    "is left out.\n",
                    fileName.c_str(), maxHeadwordLineLength);
        }

        std::wstring* target = nullptr;
        bool codePage = false;
        if (startsWith(line, "#NAME"))
            target = &headerName;
        else if (startsWith(line, "#INDEX_LANGUAGE"))
            target = &headerIndexLanguage;
        else if (startsWith(line, "#CONTENTS_LANGUAGE"))
            target = &headerContentsLanguage;
        else if (startsWith(line, "#SOURCE_CODE_PAGE"))
            codePage = true;
        else
            continue;

        size_t const firstQuote = line.find(L'"');
        size_t lastQuote = line.rfind(L'"');
        // A line that was cut may have lost its closing quote.
        if (lineCut && firstQuote != std::wstring::npos && firstQuote == lastQuote)
            lastQuote = line.size();
        if (firstQuote == std::wstring::npos || firstQuote == lastQuote)
            throw exMalformedDslFile(fileName);
        std::wstring const value(line, firstQuote + 1, lastQuote - firstQuote - 1);

        if (target) {
            *target = value;
            continue;
        }
        if (!codePage)
            continue;
        if (!isEightBit()) {
            fprintf(stderr, "Warning: encoding was specified in a Unicode file, ignoring.\n");
            continue;
        }
        if (equalsIgnoringCase(value, "Latin"))
            encoding = Windows1252;
        else if (equalsIgnoringCase(value, "Cyrillic"))
            encoding = Windows1251;
        else if (equalsIgnoringCase(value, "EasternEuropean"))
            encoding = Windows1250;
        else
            throw exUnknownCodePage();
    }
}

void DslScanner::seekTo(uint32_t offset) {
    if (gzseek(stream.get(), static_cast<z_off_t>(offset), SEEK_SET) !=
        static_cast<z_off_t>(offset))
        throw exCantReadDslFile();
    rawNext = rawBuffer.data();
    rawLeft = 0;
    streamEnded = false;
}

void DslScanner::refill() {
    std::memmove(rawBuffer.data(), rawNext, rawLeft);
    rawNext = rawBuffer.data();
    unsigned const wanted = static_cast<unsigned>(rawBuffer.size()) - rawLeft;
    int const got = gzread(stream.get(), rawBuffer.data() + rawLeft, wanted);
    if (got < 0)
        throw exCantReadDslFile();
    if (static_cast<unsigned>(got) < wanted)
        streamEnded = true;
    rawLeft += static_cast<unsigned>(got);
}

uint32_t DslScanner::nextOffset() {
    z_off_t const position = gztell(stream.get());
    if (position < 0)
        throw exCantReadDslFile();
    uint64_t const offset = static_cast<uint64_t>(position) - rawLeft;
    if (offset > std::numeric_limits<uint32_t>::max())
        throw exFileTooLarge(fileName);
    return static_cast<uint32_t>(offset);
}

bool DslScanner::readNextLine(std::wstring& out, uint32_t& offset) {
    return readNextLine(out, offset, std::numeric_limits<size_t>::max());
}

bool DslScanner::readNextLine(std::wstring& out, uint32_t& offset, size_t maxLength) {
    offset = nextOffset();
    size_t const codeUnit = encoding == Utf16LE || encoding == Utf16BE ? 2 : 1;
    size_t kept = 0;     // characters in lineBuffer
    uint64_t length = 0; // characters of the line
    wchar_t last = 0;
    auto keep = [&](wchar_t ch) {
        ++length;
        last = ch;
        if (kept == maxLength)
            return;
        if (kept == lineBuffer.size())
            lineBuffer.resize(lineBuffer.size() + 64);
        lineBuffer[kept++] = ch;
    };

    for (;;) {
        if (rawLeft <= 3 && !streamEnded)
            refill();

        if (rawLeft < codeUnit) {
            rawLeft = 0; // a dangling odd byte of a UTF-16 file
            if (!length)
                return false;
            break;
        }

        wchar_t decoded[2];
        size_t const count = decodeOne(decoded);
        if (count == 2)
            keep(decoded[0]);
        if (decoded[count - 1] == L'\n')
            break;
        keep(decoded[count - 1]);
    }

    if (last == L'\r') {
        --length;
        kept = static_cast<size_t>(std::min<uint64_t>(kept, length));
    }
    lineCut = length > kept;
    out.assign(lineBuffer.data(), kept);
    return true;
}

size_t DslScanner::decodeOne(wchar_t* out) {
    auto const* const bytes = reinterpret_cast<unsigned char const*>(rawNext);

    // The common characters directly: an 8-bit byte through the code page's
    // table, ASCII in UTF-8, any code unit of UTF-16 outside the surrogates.
    // Only the other characters go through the converter, one at a time, so
    // that the offset of every line stays exact.
    switch (encoding) {
    case Utf16LE:
    case Utf16BE: {
        unsigned const unit =
            encoding == Utf16LE ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1];
        if (unit < 0xD800 || unit > 0xDFFF) {
            *out = static_cast<wchar_t>(unit);
            rawNext += 2;
            rawLeft -= 2;
            return 1;
        }
        break;
    }
    case Utf8:
        if (bytes[0] < 0x80) {
            *out = static_cast<wchar_t>(bytes[0]);
            ++rawNext;
            --rawLeft;
            return 1;
        }
        break;
    default: {
        uint32_t const ch = byteTable[bytes[0]];
        if (ch == undefinedByte) {
            replaceUndecodable(out, 1);
            return 1;
        }
        *out = static_cast<wchar_t>(ch);
        ++rawNext;
        --rawLeft;
        return 1;
    }
    }
    return decodeWithConverter(out);
}

size_t DslScanner::decodeWithConverter(wchar_t* out) {
    size_t const codeUnit = encoding == Utf16LE || encoding == Utf16BE ? 2 : 1;
    for (size_t room = 1; room <= 2; ++room) {
        void const* in = rawNext;
        size_t inLeft = rawLeft;
        void* outPtr = out;
        size_t outLeft = room * sizeof(wchar_t);
        Iconv::Result result;
        bool invalid = false;
        try {
            result = converter.convert(in, inLeft, outPtr, outLeft);
        } catch (Iconv::exIncorrectSeq const&) {
            invalid = true;
            result = Iconv::InputIncomplete;
        }
        size_t const written = room * sizeof(wchar_t) - outLeft;

        if (written == 0 && result == Iconv::OutputFull && room == 1)
            continue; // one source character that gives two wide characters
        if (written == 0 && (invalid || result == Iconv::InputIncomplete)) {
            // An invalid sequence, or one cut off by the end of the file.
            replaceUndecodable(out, codeUnit);
            return 1;
        }
        if (outLeft != 0 || (!invalid && result == Iconv::InputIncomplete))
            throw exEncodingError();
        rawLeft = static_cast<unsigned>(inLeft);
        rawNext = static_cast<char const*>(in);
        for (size_t i = 0; i < room; ++i)
            if (!isScalarValue(out[i])) {
                out[i] = replacementCharacter;
                warnAboutUndecodableOnce();
            }
        return room;
    }
    throw exEncodingError();
}

void DslScanner::replaceUndecodable(wchar_t* out, size_t codeUnit) {
    *out = replacementCharacter;
    rawNext += codeUnit;
    rawLeft -= static_cast<unsigned>(codeUnit);
    // A converter that met an invalid sequence may be left in any state.
    converter.reinit(encoding);
    warnAboutUndecodableOnce();
}

void DslScanner::warnAboutUndecodableOnce() {
    if (warnAboutUndecodable && !warnedAboutUndecodable) {
        warnedAboutUndecodable = true;
        fprintf(stderr,
                "Warning: %s holds bytes that its encoding %s does not define; they are read as "
                "U+FFFD.\n",
                fileName.c_str(), DslIconv::getEncodingNameFor(encoding));
    }
}

std::wstring decodeDslText(DslEncoding encoding, char const* data, size_t size) {
    size_t const codeUnit = encoding == Utf16LE || encoding == Utf16BE ? 2 : 1;
    DslIconv converter(encoding);
    // No code unit gives more than one wide character; a few spare places
    // for any that would.
    std::wstring result(size + 16, L'\0');
    size_t used = 0;
    void const* in = data;
    size_t inLeft = size;

    while (inLeft) {
        void* out = result.data() + used;
        size_t outLeft = (result.size() - used) * sizeof(wchar_t);
        size_t const room = outLeft;
        bool invalid = false;
        Iconv::Result outcome = Iconv::Done;
        try {
            outcome = converter.convert(in, inLeft, out, outLeft);
        } catch (Iconv::exIncorrectSeq const&) {
            invalid = true;
        }
        used += (room - outLeft) / sizeof(wchar_t);
        if (!invalid && outcome == Iconv::Done)
            break;
        if (!invalid && outcome == Iconv::OutputFull) {
            result.resize(result.size() * 2);
            continue;
        }
        // An invalid sequence, or one that the end of the data cuts off.
        if (used == result.size())
            result.resize(result.size() * 2);
        result[used++] = replacementCharacter;
        size_t const skipped = std::min(codeUnit, inLeft);
        in = static_cast<char const*>(in) + skipped;
        inLeft -= skipped;
        converter.reinit(encoding);
    }
    result.resize(used);
    std::replace_if(
        result.begin(), result.end(), [](wchar_t c) { return !isScalarValue(c); },
        replacementCharacter);
    return result;
}

// ----- Headword and text helpers -------------------------------------------

namespace {

// `str` rewritten character by character: escapes (a backslash and the
// character after it) are copied as they stand, every other character is
// handed to `rewrite` (character, the result so far).
template <typename Rewrite>
std::wstring rewriteUnescaped(std::wstring const& str, Rewrite rewrite) {
    std::wstring result;
    result.reserve(str.size());
    for (size_t x = 0; x < str.size(); ++x) {
        if (str[x] == L'\\') {
            result += str[x];
            if (x + 1 < str.size())
                result += str[++x];
        } else
            rewrite(str[x], result);
    }
    return result;
}

} // namespace

void expandTildes(std::wstring& str, std::wstring const& tildeReplacement) {
    if (str.find(L'~') == std::wstring::npos)
        return; // an article body without one is not copied
    str = rewriteUnescaped(str, [&](wchar_t c, std::wstring& result) {
        if (c == L'~')
            result += tildeReplacement;
        else
            result += c;
    });
}

void unescapeDsl(std::wstring& str) {
    std::wstring result;
    result.reserve(str.size());
    for (size_t x = 0; x < str.size(); ++x) {
        if (str[x] == L'\\') {
            if (x + 1 < str.size())
                result += str[++x];
        } else
            result += str[x];
    }
    str.swap(result);
}

bool cutAtZeroCharacter(std::wstring& headword) {
    size_t const zero = headword.find(L'\0');
    if (zero == std::wstring::npos)
        return false;
    headword.resize(zero);
    return true;
}

void processUnsortedParts(std::wstring& str, bool removeParts) {
    size_t depth = 0;
    size_t partStart = 0; // in the result: where the outermost open part began

    std::wstring result = rewriteUnescaped(str, [&](wchar_t c, std::wstring& result) {
        if (c == L'{') {
            if (removeParts) {
                if (depth == 0)
                    partStart = result.size();
                result += c;
            }
            ++depth;
        } else if (c == L'}') {
            if (depth == 0) {
                fprintf(stderr, "Warning: an unmatched closing brace was encountered.\n");
                return;
            }
            --depth;
            if (!removeParts)
                return;
            if (depth == 0)
                result.resize(partStart);
            else
                result += c;
        } else
            result += c;
    });

    if (removeParts && depth) {
        fprintf(stderr, "Warning: unclosed brace(s) encountered.\n");
        result.resize(partStart);
    }
    str.swap(result);
}

namespace {

constexpr size_t noMatch = std::numeric_limits<size_t>::max();

// For each unescaped "(" of `str`, the position of its matching ")", or
// noMatch; other positions hold noMatch too.
std::vector<size_t> matchingParentheses(std::wstring const& str) {
    std::vector<size_t> match(str.size(), noMatch);
    std::vector<size_t> open;
    for (size_t x = 0; x < str.size(); ++x) {
        if (str[x] == L'\\')
            ++x;
        else if (str[x] == L'(')
            open.push_back(x);
        else if (str[x] == L')' && !open.empty()) {
            match[open.back()] = x;
            open.pop_back();
        }
    }
    return match;
}

// How many optional parts one spelling may choose about; 2 to that power is
// maxHeadwordVariants.
constexpr unsigned maxChoices = 10;

} // namespace

// Every edit of the expansion (a "(" or ")" deleted, an optional part left
// out) happens at or before the scan position, so the text still to scan is
// always a tail of `str`. A spelling in progress is therefore the text built
// so far and the position in `str` where it goes on; the parts that are kept
// wait on a stack while the spellings that leave them out are finished, which
// gives the same order as expanding the left-out copy first.
void expandOptionalParts(std::wstring const& str, std::vector<std::wstring>& result, size_t start) {
    struct Spelling {
        std::wstring built;
        size_t next;
        unsigned choices;
    };

    std::vector<size_t> const match = matchingParentheses(str);
    std::vector<Spelling> waiting;
    Spelling current{str.substr(0, std::min(start, str.size())), start, 0};
    size_t appended = 0;
    size_t length = 0;
    bool capped = false;

    // Appends one spelling; false once the limits are reached.
    auto append = [&](std::wstring const& spelling) {
        if (appended == maxHeadwordVariants ||
            (appended && length + spelling.size() > maxHeadwordVariantsLength)) {
            capped = true;
            return false;
        }
        result.push_back(spelling);
        ++appended;
        if (appended > 1)
            length += spelling.size();
        return true;
    };

    for (;;) {
        size_t x = current.next;
        bool stopped = false;
        while (x < str.size()) {
            wchar_t const c = str[x];
            if (c == L'\\') {
                current.built += c;
                if (x + 1 < str.size())
                    current.built += str[x + 1];
                x += 2;
            } else if (c == L'(') {
                size_t const close = match[x];
                if (close != noMatch) {
                    if (close != x + 1) {
                        // Keeping the part waits; leaving it out goes first.
                        // Past the bound a part is only left out, so the
                        // first spelling stays the one without any part.
                        if (current.choices < maxChoices)
                            waiting.push_back({current.built, x + 1, current.choices + 1});
                        else
                            capped = true;
                        ++current.choices;
                        x = close + 1;
                        continue;
                    }
                } else if (x + 1 < str.size() && !append(current.built)) {
                    stopped = true;
                    break;
                }
                ++x; // the "(" goes; its ")" goes when the scan reaches it
            } else if (c == L')')
                ++x;
            else {
                current.built += c;
                ++x;
            }
        }
        if (stopped || !append(current.built) || waiting.empty())
            break;
        current = std::move(waiting.back());
        waiting.pop_back();
    }

    if (capped)
        fprintf(stderr,
                "Warning: a headword has too many optional parts; only %zu of its spellings are "
                "used.\n",
                appended);
}

uint32_t dslLanguageToId(std::wstring const& name) {
    static std::array<std::wstring, 5> const endings = {L"newspelling", L"standard", L"modernsort",
                                                        L"traditionalsort", L"prc"};

    std::wstring folded = Folding::apply(name);
    for (std::wstring const& ending : endings)
        if (folded.size() > ending.size() &&
            folded.compare(folded.size() - ending.size(), ending.size(), ending) == 0)
            folded.erase(folded.size() - ending.size());

    return LangCoder::findIdForLanguage(folded);
}

// ----- Markup --------------------------------------------------------------

namespace {

// The legacy phonetic font's code points in transcriptions, and the IPA
// characters they stand for (a second character where one is not enough).
struct Transcription {
    wchar_t from;
    wchar_t to;
    wchar_t second;
};

constexpr Transcription transcriptions[] = {
    {0x0027, 0x02C8, 0},      {0x0030, 0x03B2, 0},      {0x0031, 0x0065, 0x0303},
    {0x0032, 0x025C, 0},      {0x0033, 0x0129, 0},      {0x0034, 0x00F5, 0},
    {0x0036, 0x028E, 0},      {0x0037, 0x0263, 0},      {0x0038, 0x01DD, 0},
    {0x003A, 0x02D0, 0},      {0x00A0, 0x02A7, 0},      {0x00A4, 0x0062, 0},
    {0x00A6, 0x0077, 0},      {0x00A7, 0x0066, 0},      {0x00A9, 0x0073, 0},
    {0x00AB, 0x0074, 0},      {0x00AC, 0x0064, 0},      {0x00AD, 0x006E, 0},
    {0x00AE, 0x006C, 0},      {0x00B0, 0x006B, 0},      {0x00B1, 0x0067, 0},
    {0x00B5, 0x0061, 0},      {0x00B6, 0x028A, 0},      {0x00B7, 0x00E3, 0},
    {0x0402, 0x0069, 0x003A}, {0x0403, 0x0251, 0x003A}, {0x0404, 0x007A, 0},
    {0x0405, 0x0153, 0x0303}, {0x0406, 0x0068, 0},      {0x0407, 0x0072, 0},
    {0x0408, 0x0070, 0},      {0x0409, 0x0292, 0},      {0x040A, 0x014B, 0},
    {0x040B, 0x04E8, 0},      {0x040C, 0x0075, 0},      {0x040E, 0x0069, 0},
    {0x040F, 0x0283, 0},      {0x0428, 0x0061, 0},      {0x0441, 0x0272, 0},
    {0x0442, 0x0254, 0x0303}, {0x0443, 0x00F8, 0},      {0x0445, 0x025B, 0x0303},
    {0x0446, 0x00E7, 0},      {0x044C, 0x0251, 0x0303}, {0x044D, 0x026A, 0},
    {0x044F, 0x0252, 0},      {0x0452, 0x0076, 0},      {0x0453, 0x0075, 0x003A},
    {0x0455, 0x01D0, 0},      {0x0456, 0x006A, 0},      {0x0457, 0x0265, 0},
    {0x0458, 0x0153, 0},      {0x045E, 0x0065, 0},      {0x0490, 0x006D, 0},
    {0x0491, 0x025B, 0},      {0x2018, 0x0251, 0},      {0x201A, 0x0254, 0},
    {0x201E, 0x0259, 0},      {0x2020, 0x0259, 0},      {0x2021, 0x00E6, 0},
    {0x2026, 0x028C, 0},      {0x2030, 0x00F0, 0},      {0x2039, 0x0064, 0x0292},
    {0x20AC, 0x0254, 0},
};

static_assert(std::size(transcriptions) == 64);

Transcription const* findTranscription(wchar_t ch) {
    auto const found = std::lower_bound(
        std::begin(transcriptions), std::end(transcriptions), ch,
        [](Transcription const& entry, wchar_t value) { return entry.from < value; });
    return found != std::end(transcriptions) && found->from == ch ? found : nullptr;
}

bool isDecimalDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

} // namespace

bool isMarginTag(std::wstring const& name) {
    return name.size() == 2 && name[0] == L'm' && isDecimalDigit(name[1]);
}

std::wstring ArticleDom::Node::renderAsText() const {
    if (!tagNode)
        return text;
    std::wstring result;
    for (Node const& child : *this)
        result += child.renderAsText();
    return result;
}

ArticleDom::ArticleDom(std::wstring const& text)
    : root(std::wstring(), std::wstring())
    , stringPos(text.c_str()) {
    try {
        parse();
    } catch (eot const&) {
    }

    finishText();
    if (!stack.empty())
        fprintf(stderr, "Warning: %u tags were unclosed.\n", static_cast<unsigned>(stack.size()));
}

void ArticleDom::nextChar() {
    if (!*stringPos)
        throw eot();
    ch = *stringPos++;
    escaped = false;
    if (ch == L'\\') {
        if (!*stringPos)
            throw eot();
        ch = *stringPos++;
        escaped = true;
    }
}

void ArticleDom::parse() {
    for (;;) {
        appendPlainText();
        nextChar();
        if (!escaped && ch == L'[') {
            parseTag();
            continue;
        }
        if (!escaped && (ch == L'<' || ch == L'{')) {
            wchar_t const opener = ch;
            nextChar();
            if (!escaped && ch == opener) {
                if (opener == L'<')
                    parseLink();
                else
                    skipComment();
                continue;
            }
            // A lone one is text; the character after it is read again.
            stringPos -= escaped ? 2 : 1;
            ch = opener;
            escaped = false;
        }
        appendText();
    }
}

void ArticleDom::parseTag() {
    nextChar();
    while (Folding::isWhitespace(ch))
        nextChar();

    bool closing = false;
    if (!escaped && ch == L'/') {
        closing = true;
        nextChar();
    }

    std::wstring name;
    while (!Folding::isWhitespace(ch) && (escaped || ch != L']')) {
        name += ch;
        nextChar();
    }
    while (Folding::isWhitespace(ch))
        nextChar();

    std::wstring attributes;
    while (escaped || ch != L']') {
        attributes += ch;
        nextChar();
    }

    finishText();

    if (closing) {
        if (name == L"t" && transcriptionCount)
            --transcriptionCount;
        closeTag(name);
        return;
    }

    if (isMarginTag(name))
        closeTag(L"m", false);

    if (openTagCount() >= maxTagDepth) {
        // Kept as text, so that no tree is deeper than its renderers can go.
        if (!warnedAboutDepth) {
            warnedAboutDepth = true;
            fprintf(stderr, "Warning: tags nested deeper than %zu levels are kept as text.\n",
                    maxTagDepth);
        }
        std::wstring const tagText =
            L"[" + name + (attributes.empty() ? L"" : L" " + attributes) + L"]";
        Node& parent = innermost();
        parent.push_back(Node(tagText));
        return;
    }

    if (name == L"t")
        ++transcriptionCount;

    Node& parent = innermost();
    parent.push_back(Node(name, attributes));
    stack.push_back(&parent.back());
}

void ArticleDom::parseLink() {
    nextChar();
    while (Folding::isWhitespace(ch))
        nextChar();

    std::wstring link;
    for (;;) {
        if (!escaped && ch == L'>') {
            nextChar();
            if (!escaped && ch == L'>')
                break;
            link += L'>';
        }
        link += ch;
        nextChar();
    }

    finishText();
    Node& parent = innermost();
    parent.push_back(Node(L"ref", std::wstring()));
    parent.back().push_back(Node(link));
}

void ArticleDom::skipComment() {
    for (;;) {
        nextChar();
        if (!escaped && ch == L'}') {
            nextChar();
            if (!escaped && ch == L'}')
                return;
        }
    }
}

void ArticleDom::appendPlainText() {
    // Outside transcriptions the characters up to the next one that may
    // begin markup or an escape are text as they stand: appended at once,
    // a long text costs one allocation of its own size.
    if (transcriptionCount)
        return;
    wchar_t const* end = stringPos;
    while (*end && *end != L'\\' && *end != L'[' && *end != L'<' && *end != L'{')
        ++end;
    if (end == stringPos)
        return;
    if (!textNode) {
        Node& parent = innermost();
        parent.push_back(Node(std::wstring()));
        textNode = &parent.back();
        stack.push_back(textNode);
    }
    textNode->text.append(stringPos, end);
    stringPos = end;
}

void ArticleDom::appendText() {
    if (!textNode) {
        Node& parent = innermost();
        parent.push_back(Node(std::wstring()));
        textNode = &parent.back();
        stack.push_back(textNode);
    }

    if (transcriptionCount)
        if (Transcription const* const found = findTranscription(ch)) {
            if (found->second) {
                textNode->text += found->to;
                ch = found->second;
            } else
                ch = found->to;
        }

    if (escaped && ch == L' ')
        ch = 0x00A0;

    textNode->text += ch;
}

void ArticleDom::finishText() {
    if (!textNode)
        return;
    stack.pop_back();
    textNode = nullptr;
}

ArticleDom::Node& ArticleDom::innermost() {
    return stack.empty() ? root : *stack.back();
}

size_t ArticleDom::openTagCount() const {
    return stack.size() - (textNode ? 1 : 0);
}

void ArticleDom::closeTag(std::wstring const& name, bool warn) {
    auto const matches = [&](Node const* node) {
        return node->name == name || (name == L"m" && isMarginTag(node->name));
    };

    auto const found = std::find_if(stack.rbegin(), stack.rend(), matches);
    if (found == stack.rend()) {
        if (warn)
            fprintf(stderr,
                    "Warning: no corresponding opening tag for closing tag \"/%s\" found.\n",
                    Utf8::encode(name).c_str());
        return;
    }

    // Pops down to the match; the tags opened inside it are reopened after
    // it, outermost first, so that [b][i]x[/b]y[/i] becomes b(i(x)) i(y).
    // A popped tag without children leaves the tree: it is the last child of
    // the tag below it on the stack.
    Node const* const match = *found;
    std::vector<Node> reopen; // innermost first
    for (;;) {
        Node* const node = stack.back();
        stack.pop_back();
        bool const isMatch = node == match;
        if (!isMatch)
            reopen.emplace_back(node->name, node->attributes);
        if (node->empty())
            innermost().pop_back();
        if (isMatch)
            break;
    }

    for (auto tag = reopen.rbegin(); tag != reopen.rend(); ++tag) {
        Node& parent = innermost();
        parent.push_back(std::move(*tag));
        stack.push_back(&parent.back());
    }
}

} // namespace Dsl::Details
