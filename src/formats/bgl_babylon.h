#pragma once
// Reader of Babylon glossaries (".bgl"), used while a Babylon index is built.
//
// A glossary is a six-byte header followed, at the offset the header names,
// by a gzip stream; the stream inflates to a sequence of typed blocks. `read`
// walks them once for the glossary's properties and rewinds; then every
// `readEntry` returns the next entry, handing the embedded files met on the
// way to a `Babylon::ResourceHandler`. All texts come out in UTF-8, converted
// from the glossary's character sets.
//
// The file is outside input: every length is checked against what is left
// of its block and of the file, and a damaged block ends the blocks (or, for
// an entry or a resource, skips just that block) with one line on standard
// error. Warnings that may repeat (bytes that do not convert, definitions
// that overrun, damaged entries) are printed a few times per glossary and
// then counted. A character set that the system cannot convert from raises
// `Babylon::exCantConvert`; nothing else is thrown.
//
// One reader is used by one thread. The constant tables may be read from
// any thread.

#include "dictionary/warnings.h"
#include "text/ex.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

// The character-set names, by row; row 0 ("Default") also decodes the texts
// of glossaries that name no character set at all.
extern char const* const bgl_charset[14];
// English language names, by Babylon language code (0 to 59).
extern char const* const bgl_language[60];
// Part-of-speech abbreviations for the codes 0x30 to 0x3A.
extern char const* const partOfSpeech[11];

// One block as read from the inflated stream.
struct bgl_block {
    uint32_t type = 0;
    uint32_t length = 0;
    std::vector<char> data; // `length` bytes
};

// One entry as returned by `Babylon::readEntry`; an empty headword marks the
// end of the entries.
struct bgl_article {
    std::string headword;
    std::string definition; // HTML
    std::string displayedHeadword;
    std::vector<std::string> alternates;
};

class Babylon {
public:
    LX_DEF_EX_STR(exCantConvert, "Can't convert from the character set", std::exception)

    // Receives every embedded file of the glossary, in file order.
    class ResourceHandler {
    public:
        // `name` is the file's name as raw bytes of the glossary; `data` points
        // to `size` bytes, valid for the call only.
        virtual void handleBabylonResource(std::string const& name, char const* data,
                                           unsigned int size) = 0;
        virtual ~ResourceHandler() = default;
    };

    explicit Babylon(std::string fileName);
    ~Babylon();
    Babylon(Babylon const&) = delete;
    Babylon& operator=(Babylon const&) = delete;

    // Checks the header and opens the gzip stream; false when the file cannot
    // be opened or is not a glossary.
    bool open();
    void close();

    // The property pass. The arguments preset the source and target character
    // sets (an empty one is taken from the blocks). False only when no stream
    // is open. Throws exCantConvert when the title cannot be converted.
    bool read(std::string& sourceCharset, std::string& targetCharset);

    std::string const& title() const { return m_title; }
    std::string const& sourceLanguage() const { return m_sourceLanguage; }
    std::string const& targetLanguage() const { return m_targetLanguage; }
    std::string const& iconData() const { return m_iconData; }
    // Written where a definition names an embedded file.
    void setResourcePrefix(std::string const& prefix) { m_resourcePrefix = prefix; }

    // The next entry, or one with an empty headword after the last. Entries
    // whose headword is empty are passed over, so that one of them does not
    // end the glossary early. `handler` may be null; resources are then
    // skipped. Throws exCantConvert.
    bgl_article readEntry(ResourceHandler* handler);

    // A raw text of the target side (definitions, resource names written in
    // them) in UTF-8, as a definition would show it. Throws exCantConvert.
    std::string targetTextToUtf8(std::string const& text) const;

private:
    enum Which { Source, Target };

    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };

    bool readBlock(bgl_block& block);
    // A big-endian number of 1 to 4 bytes (any other count gives 0 and reads
    // nothing); false when the stream ends first.
    bool bgl_readnum(int bytes, uint32_t& value);
    bool damagedBlock(char const* why);
    size_t readInflated(char* buffer, size_t size);
    bool parseGzipHeader();
    bool rewind();
    void handleProperty(bgl_block const& block);
    void passResource(bgl_block const& block, ResourceHandler* handler);
    bool decodeEntry(bgl_block const& block, bgl_article& article);
    std::string decodeDefinition(char const* data, size_t size, std::string const& headword,
                                 std::string& displayedHeadword) const;
    void convertToUtf8(std::string& text, Which which) const;

    std::string m_fileName;
    std::unique_ptr<FILE, FileCloser> m_file;
    z_stream m_zstream{};
    bool m_inflating = false;
    bool m_plain = false;
    bool m_streamEnded = false;
    long m_deflateStart = 0;
    uint64_t m_maxInflated = 0;
    std::vector<unsigned char> m_input;

    std::string m_title;
    std::string m_sourceLanguage;
    std::string m_targetLanguage;
    std::string m_defaultCharset;
    std::string m_sourceCharset;
    std::string m_targetCharset;
    std::string m_iconData;
    std::string m_resourcePrefix;

    // A damaged glossary may repeat one fault in every entry or byte: a few
    // lines of each kind are printed, then one count.
    mutable Warnings::Limiter m_conversionWarnings;
    mutable Warnings::Limiter m_overrunWarnings;
    Warnings::Limiter m_damageWarnings;
};
