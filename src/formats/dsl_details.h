#pragma once
// The text layer of DSL dictionaries: the scanner that reads a DSL file line
// by line, the helpers that turn headword lines into the spellings that are
// indexed and shown, and the parser of article markup.
//
// A DSL file is text in one of six encodings, plain, gzip or dictzip. It
// begins with header lines ("#NAME", "#INDEX_LANGUAGE", ...) and goes on with
// articles: one or more headword lines, which start in the first column, and
// body lines, which start with a blank or a tab.
//
// Everything here reads outside input and never fails on bad text: the
// scanner replaces bytes it cannot decode and throws only for files that
// cannot be used at all (DslScanner::Ex and its leaves), the helpers and the
// parser accept any text, with a warning on the error output where a line is
// malformed. Crafted input is bounded: a headword yields at most
// maxHeadwordVariants spellings, and the markup tree is at most maxTagDepth
// tags deep, so that neither indexing nor rendering can exhaust memory or a
// thread's stack.
//
// A scanner and a tree are used by one thread at a time; the free functions
// are pure and may run on any thread.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "text/ex.h"
#include "text/iconv.h"

namespace Dsl::Details {

// The encoding of a DSL file. Index headers store the value, so the numbers
// are part of the index format.
enum DslEncoding {
    Utf16LE = 0,
    Utf16BE = 1,
    Windows1252 = 2,
    Windows1251 = 3,
    Windows1250 = 4,
    Utf8 = 5
};

// A conversion from a DSL encoding to wide characters.
class DslIconv : public Iconv {
public:
    explicit DslIconv(DslEncoding encoding);

    // Reopens the conversion for another encoding, with a fresh state.
    void reinit(DslEncoding encoding);

    // The character-set name of `encoding`; "WINDOWS-1250" for any value
    // outside the enumeration.
    static char const* getEncodingNameFor(DslEncoding encoding);
};

// Reads a DSL file: works out its encoding from its first bytes, reads its
// header, then hands out the lines of its body with the byte offset at which
// each starts in the decompressed file (byte-order mark included), which is
// how the index addresses articles.
//
// Bytes that the file's encoding does not define, and sequences that decode
// to no Unicode scalar value (a surrogate, or a value past U+10FFFF), are
// read as U+FFFD, with one warning for the file. A file whose decompressed text passes 4 GiB is
// refused (exFileTooLarge) as soon as the scanner reaches that point, since
// offsets are 32-bit.
//
// Header lines are read up to maxHeadwordLineLength characters, with one
// warning for the file when one is longer: a value whose closing quote is
// cut off then runs to the end of what was read.
class DslScanner {
public:
    LX_DEF_EX(Ex, "Dsl scanner exception", Dictionary::Ex)
    LX_DEF_EX_STR(exCantOpen, "Can't open .dsl file", Ex)
    LX_DEF_EX_STR(exMalformedDslFile, "The .dsl file is malformed:", Ex)
    LX_DEF_EX(exCantReadDslFile, "Can't read .dsl file", Ex)
    LX_DEF_EX(exUnknownCodePage, "The .dsl file specified an unknown code page", Ex)
    LX_DEF_EX(exEncodingError, "Encoding error", Ex)
    LX_DEF_EX_STR(exFileTooLarge, "The .dsl file is larger than 4 GiB:", Ex)

    // Opens the file (a name in the file system's encoding), detects its
    // encoding and reads its header; the first line readNextLine() returns is
    // the line that ended the header. Throws exCantOpen, exMalformedDslFile,
    // exUnknownCodePage and the errors of readNextLine().
    explicit DslScanner(std::string const& fileName);
    ~DslScanner();

    DslScanner(DslScanner const&) = delete;
    DslScanner& operator=(DslScanner const&) = delete;

    // Stores the next line, without its line end, in `out`, and the offset of
    // its first byte in `offset`. Returns false, leaving `out` alone, when no
    // character is left; `offset` is then the length of the file. Throws
    // exCantReadDslFile, exEncodingError and exFileTooLarge.
    bool readNextLine(std::wstring& out, uint32_t& offset);

    // As above, but only the first `maxLength` characters of the line are
    // stored; the rest is read past in constant memory.
    bool readNextLine(std::wstring& out, uint32_t& offset, size_t maxLength);

    // Whether the line last read was longer than what was stored.
    bool lastLineWasCut() const { return lineCut; }

    DslEncoding getEncoding() const { return encoding; }
    std::wstring const& getHeaderName() const { return headerName; }
    std::wstring const& getIndexLanguage() const { return headerIndexLanguage; }
    std::wstring const& getContentsLanguage() const { return headerContentsLanguage; }

private:
    struct GzCloser {
        void operator()(gzFile file) const { gzclose(file); }
    };

    void detectEncoding();
    // Reads the header lines and returns the offset of the line that ended
    // the header.
    uint32_t readHeader();
    void useEncoding(DslEncoding newEncoding);
    void seekTo(uint32_t offset);
    void refill();
    uint32_t nextOffset();
    // Decodes the character at rawNext into `out` (room for two) and returns
    // how many wide characters it gave.
    size_t decodeOne(wchar_t* out);
    size_t decodeWithConverter(wchar_t* out);
    void replaceUndecodable(wchar_t* out, size_t codeUnit);
    void warnAboutUndecodableOnce();
    bool isEightBit() const;

    std::string fileName;
    std::unique_ptr<gzFile_s, GzCloser> stream;
    DslEncoding encoding;
    DslIconv converter;
    std::wstring headerName;
    std::wstring headerIndexLanguage;
    std::wstring headerContentsLanguage;
    std::vector<char> rawBuffer;
    char const* rawNext;
    unsigned rawLeft;
    bool streamEnded;
    std::vector<wchar_t> lineBuffer;
    bool lineCut;
    // The wide character of each byte of an 8-bit encoding, 0xFFFFFFFF for
    // the bytes it does not define.
    std::vector<uint32_t> byteTable;
    // Off while an 8-bit header is read the first time, in a code page that
    // may not be its own.
    bool warnAboutUndecodable;
    bool warnedAboutUndecodable;
    bool warnedAboutLongHeader;
};

// The whole of `data` in `encoding` as wide characters, every undecodable
// code unit (and a sequence cut off at the end) read as U+FFFD, and so is
// every sequence that the scanner reads as U+FFFD. Throws
// nothing but std::bad_alloc and Iconv::exCantInit.
std::wstring decodeDslText(DslEncoding encoding, char const* data, size_t size);

// Header lines, and headword lines where they are indexed and matched, are
// read up to this many characters: past them a line only costs time, and no
// word starts past the first 512 characters of a headword in the index.
inline constexpr size_t maxHeadwordLineLength = 4096;
// A headword yields at most this many spellings (expandOptionalParts).
inline constexpr size_t maxHeadwordVariants = 1024;
// ... and they hold at most this many characters together (beyond the first).
inline constexpr size_t maxHeadwordVariantsLength = size_t(1) << 22;
// Tags nested deeper than this are kept as text (ArticleDom); a link inside
// the innermost tag adds one level more.
inline constexpr size_t maxTagDepth = 100;

// Replaces every "~" that is not escaped by `tildeReplacement`; escaped
// characters stay as they are, backslash included.
void expandTildes(std::wstring& str, std::wstring const& tildeReplacement);

// Removes the backslash of every escape, keeping the character after it.
void unescapeDsl(std::wstring& str);

// Cuts `headword` before its first U+0000, which no index key can hold (the
// index stores its keys and words zero-terminated); true when it held one.
bool cutAtZeroCharacter(std::wstring& headword);

// Unsorted parts are written in curly braces. With `removeParts` each part
// is removed, braces and all; without, only the braces go. Unmatched braces
// are warned about on the error output.
void processUnsortedParts(std::wstring& str, bool removeParts);

// Appends to `result` every spelling of `str` that leaves each optional part
// (in parentheses) out or keeps it, the leaving-out spelling first, scanning
// from `start`; always at least one. At most maxHeadwordVariants spellings
// (and maxHeadwordVariantsLength characters beyond the first) are appended:
// a spelling chooses about at most log2(maxHeadwordVariants) optional parts
// and leaves the further ones out, and a warning is printed once for it.
void expandOptionalParts(std::wstring const& str, std::vector<std::wstring>& result,
                         size_t start = 0);

// The language id of a language name of a DSL header ("GermanNewSpelling",
// "English"), 0 when it names no known language.
uint32_t dslLanguageToId(std::wstring const& name);

// "m" and one decimal digit: the name of a margin tag.
bool isMarginTag(std::wstring const& name);

// The parsed markup of an article body. Malformed markup never fails: unclosed
// tags stay open to the end, closing tags without an opening tag are warned
// about and ignored, misnested tags are repaired by closing and reopening,
// and a tag, link or comment cut off by the end of the text is dropped.
class ArticleDom {
public:
    // A tag node or a text node; a node is the list of its children.
    struct Node : public std::list<Node> {
        // A tag node.
        Node(std::wstring name_, std::wstring attributes_)
            : tagNode(true)
            , name(std::move(name_))
            , attributes(std::move(attributes_)) {}
        // A text node.
        explicit Node(std::wstring text_)
            : tagNode(false)
            , text(std::move(text_)) {}

        // The text of a text node, or the texts of the subtree in order.
        std::wstring renderAsText() const;

        bool tagNode;
        std::wstring name;       // tag nodes only
        std::wstring attributes; // tag nodes only: all after the name, trimmed in front
        std::wstring text;       // text nodes only
    };

    // Parses `text` (up to its first NUL character) into the tree under root.
    explicit ArticleDom(std::wstring const& text);

    Node root;

private:
    class eot {};

    // Reads the next character into ch, stepping over a backslash (escaped
    // is then set); raises eot at the end of the text.
    void nextChar();
    // Closes the innermost open tag called `name` (any margin tag for "m"),
    // closing and reopening the tags opened inside it.
    void closeTag(std::wstring const& name, bool warn = true);

    void parse();
    void parseTag();
    void parseLink();
    void skipComment();
    void appendPlainText();
    void appendText();
    void finishText();
    // The innermost open tag, or the root.
    Node& innermost();
    size_t openTagCount() const;

    wchar_t const* stringPos;
    wchar_t ch = 0;
    bool escaped = false;
    unsigned transcriptionCount = 0;
    std::list<Node*> stack;
    Node* textNode = nullptr;
    bool warnedAboutDepth = false;
};

} // namespace Dsl::Details

// DSL white space: a blank or a tab, nothing else. A line that starts with it
// is a body line.
inline bool isDslWs(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}
