#include "formats/bgl_babylon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <iconv.h>

// Layout of a glossary file.
//
// Bytes 0-5 of the file:
//   0-2  0x12 0x34 0x00
//   3    1 or 2
//   4-5  big-endian u16: file offset of a gzip stream, above 5
//
// The gzip stream (RFC 1952) is read with a raw inflate after its header;
// its trailer is ignored, since many glossaries store a CRC of zero there.
// A stream that does not start with the gzip magic is taken as it stands,
// uncompressed. The inflated data is a sequence of blocks:
//   u8 b           type = b & 0x0F, n = b >> 4
//   n < 4: n + 1 bytes, the big-endian length; n >= 4: the length is n - 4
//   length bytes   the block's data
// Type 4 (its length unread) or the end of the data ends the blocks.
//   type 0   data[0] == 8: data[2] is the default character-set code
//   type 1, 10  an entry:
//              u8 L, L headword bytes (source character set)
//              big-endian u16 D, D definition bytes (target character set,
//              with control codes, see decodeDefinition)
//              alternates up to the block's end, each u8 length + bytes
//   type 2   an embedded file: u8 name length, name bytes, the file's body
//   type 3   a property: data[1] is its code, the value follows from data[2]
//              1 title, 7 and 8 source and target language (code in
//              data[5]), 11 icon image, 26 and 27 source and target
//              character-set code (in data[2])

char const* const bgl_charset[14] = {
    "ISO-8859-1",   // Default
    "ISO-8859-1",   // Latin
    "ISO-8859-2",   // Eastern European
    "WINDOWS-1251", // Cyrillic
    "SJIS-WIN",     // Japanese
    "BIG5",         // Traditional Chinese
    "GB18030",      // Simplified Chinese
    "CP1257",       // Baltic
    "CP1253",       // Greek
    "EUC-KR",       // Korean
    "ISO-8859-9",   // Turkish
    "WINDOWS-1255", // Hebrew
    "CP1256",       // Arabic
    "CP874",        // Thai
};

char const* const bgl_language[60] = {
    "English",
    "French",
    "Italian",
    "Spanish",
    "Dutch",
    "Portuguese",
    "German",
    "Russian",
    "Japanese",
    "Traditional Chinese",
    "Simplified Chinese",
    "Greek",
    "Korean",
    "Turkish",
    "Hebrew",
    "Arabic",
    "Thai",
    "Other",
    "Other Simplified Chinese dialects",
    "Other Traditional Chinese dialects",
    "Other Eastern-European languages",
    "Other Western-European languages",
    "Other Russian languages",
    "Other Japanese languages",
    "Other Baltic languages",
    "Other Greek languages",
    "Other Korean dialects",
    "Other Turkish dialects",
    "Other Thai dialects",
    "Polish",
    "Hungarian",
    "Czech",
    "Lithuanian",
    "Latvian",
    "Catalan",
    "Croatian",
    "Serbian",
    "Slovak",
    "Albanian",
    "Urdu",
    "Slovenian",
    "Estonian",
    "Bulgarian",
    "Danish",
    "Finnish",
    "Icelandic",
    "Norwegian",
    "Romanian",
    "Swedish",
    "Ukrainian",
    "Belarusian",
    "Farsi",
    "Basque",
    "Macedonian",
    "Afrikaans",
    "Faeroese",
    "Latin",
    "Esperanto",
    "Tamazight",
    "Armenian",
};

char const* const partOfSpeech[11] = {
    "n.", "adj.", "v.", "adv.", "interj.", "pron.", "prep.", "conj.", "suff.", "pref.", "art.",
};

namespace {

// Deflate never packs more than 1032 bytes into one; a block claiming more
// than the rest of the file can inflate to is damaged.
constexpr uint64_t maxDeflateRatio = 1032;
constexpr size_t inputSize = 65536;
constexpr size_t pieceSize = 65536;
// How much of the unconverted rest a conversion error shows: all of it in
// any real glossary, but a hostile text of many megabytes is cut.
constexpr size_t shownRest = 65536;
// A title is cut to this many bytes before it is converted; the name shown
// is cut far shorter still (Dictionary::nameForDisplay).
constexpr size_t maxRawTitle = 65536;

constexpr unsigned char gzipFlagHcrc = 0x02;
constexpr unsigned char gzipFlagExtra = 0x04;
constexpr unsigned char gzipFlagName = 0x08;
constexpr unsigned char gzipFlagComment = 0x10;

char const* charsetForCode(unsigned char code) {
    unsigned row = code > 0x40 ? code - 0x41u : code;
    return bgl_charset[row < 14 ? row : 0];
}

uint8_t byteAt(char const* data, size_t index) {
    return static_cast<uint8_t>(data[index]);
}

class IconvHandle {
public:
    IconvHandle(char const* to, char const* from)
        : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid())
            iconv_close(m_cd);
    }
    IconvHandle(IconvHandle const&) = delete;
    IconvHandle& operator=(IconvHandle const&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

Babylon::Babylon(std::string fileName)
    : m_fileName(std::move(fileName))
    , m_conversionWarnings(stdout, m_fileName)
    , m_overrunWarnings(stderr, m_fileName)
    , m_damageWarnings(stderr, m_fileName) {}

Babylon::~Babylon() {
    close();
}

bool Babylon::open() {
    close();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(m_fileName.c_str(), "rb"));
    if (!file)
        return false;

    unsigned char header[6];
    if (std::fread(header, 1, 6, file.get()) != 6)
        return false;
    if (header[0] != 0x12 || header[1] != 0x34 || header[2] != 0x00 ||
        (header[3] != 1 && header[3] != 2))
        return false;
    long offset = (long(header[4]) << 8) | header[5];
    if (offset <= 5)
        return false;
    if (std::fseek(file.get(), offset, SEEK_SET) != 0 || std::ferror(file.get()) ||
        std::feof(file.get()))
        return false;

    m_file = std::move(file);
    if (!parseGzipHeader() || inflateInit2(&m_zstream, -MAX_WBITS) != Z_OK) {
        m_file.reset();
        return false;
    }
    m_inflating = true;
    m_input.resize(inputSize);

    long end = std::fseek(m_file.get(), 0, SEEK_END) == 0 ? std::ftell(m_file.get()) : -1;
    if (end < 0) {
        m_maxInflated = UINT64_MAX;
    } else {
        uint64_t packed = end > m_deflateStart ? uint64_t(end - m_deflateStart) : 0;
        m_maxInflated = m_plain ? packed : packed * maxDeflateRatio + 1024;
    }
    return rewind();
}

void Babylon::close() {
    if (m_inflating)
        inflateEnd(&m_zstream);
    m_inflating = false;
    m_zstream = z_stream{};
    m_file.reset();
}

bool Babylon::parseGzipHeader() {
    FILE* f = m_file.get();
    long start = std::ftell(f);
    unsigned char fixed[10];
    if (std::fread(fixed, 1, 10, f) != 10 || fixed[0] != 0x1F || fixed[1] != 0x8B) {
        // Not gzip: the data stands uncompressed from the offset on.
        m_plain = true;
        m_deflateStart = start;
        return start >= 0;
    }
    m_plain = false;
    if (fixed[2] != Z_DEFLATED)
        return false;
    unsigned char flags = fixed[3];
    if (flags & gzipFlagExtra) {
        unsigned char size[2];
        if (std::fread(size, 1, 2, f) != 2 || std::fseek(f, size[0] | (size[1] << 8), SEEK_CUR))
            return false;
    }
    for (unsigned char flag : {gzipFlagName, gzipFlagComment}) {
        if (!(flags & flag))
            continue;
        int c;
        while ((c = std::fgetc(f)) != 0)
            if (c == EOF)
                return false;
    }
    if ((flags & gzipFlagHcrc) && std::fseek(f, 2, SEEK_CUR))
        return false;
    m_deflateStart = std::ftell(f);
    return m_deflateStart >= 0 && !std::ferror(f);
}

bool Babylon::rewind() {
    if (!m_file || std::fseek(m_file.get(), m_deflateStart, SEEK_SET) != 0)
        return false;
    inflateReset(&m_zstream);
    m_zstream.avail_in = 0;
    m_zstream.next_in = m_input.data();
    m_streamEnded = false;
    return true;
}

size_t Babylon::readInflated(char* buffer, size_t size) {
    if (m_plain) {
        size_t got = std::fread(buffer, 1, size, m_file.get());
        if (got < size)
            m_streamEnded = true;
        return got;
    }
    m_zstream.next_out = reinterpret_cast<Bytef*>(buffer);
    m_zstream.avail_out = static_cast<uInt>(size);
    while (m_zstream.avail_out > 0 && !m_streamEnded) {
        if (m_zstream.avail_in == 0) {
            size_t got = std::fread(m_input.data(), 1, m_input.size(), m_file.get());
            if (got == 0) {
                std::fprintf(stderr, "The compressed data of %s ends early\n", m_fileName.c_str());
                m_streamEnded = true;
                break;
            }
            m_zstream.next_in = m_input.data();
            m_zstream.avail_in = static_cast<uInt>(got);
        }
        int result = inflate(&m_zstream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_streamEnded = true;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && m_zstream.avail_in == 0)) {
            std::fprintf(stderr, "The compressed data of %s is damaged\n", m_fileName.c_str());
            m_streamEnded = true;
        }
    }
    return size - m_zstream.avail_out;
}

bool Babylon::bgl_readnum(int bytes, uint32_t& value) {
    value = 0;
    if (bytes < 1 || bytes > 4)
        return true;
    unsigned char digits[4];
    if (readInflated(reinterpret_cast<char*>(digits), size_t(bytes)) != size_t(bytes))
        return false;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | digits[i];
    return true;
}

bool Babylon::readBlock(bgl_block& block) {
    block.data.clear();
    block.length = 0;
    if (!m_file || m_streamEnded)
        return false;
    char first;
    if (readInflated(&first, 1) != 1)
        return false;
    auto b = static_cast<unsigned char>(first);
    block.type = b & 0x0F;
    if (block.type == 4)
        return false;
    unsigned n = b >> 4;
    if (n < 4) {
        if (!bgl_readnum(int(n) + 1, block.length))
            return damagedBlock("its length is cut short");
    } else {
        block.length = n - 4;
    }
    if (block.length > m_maxInflated)
        return damagedBlock("it is longer than the file can hold");
    while (block.data.size() < block.length) {
        size_t have = block.data.size();
        size_t piece = std::min<size_t>(pieceSize, block.length - have);
        block.data.resize(have + piece);
        if (readInflated(block.data.data() + have, piece) != piece)
            return damagedBlock("it is cut short");
    }
    return true;
}

bool Babylon::damagedBlock(char const* why) {
    std::fprintf(stderr, "A block of %s is damaged (%s), the rest is ignored\n", m_fileName.c_str(),
                 why);
    m_streamEnded = true;
    return false;
}

bool Babylon::read(std::string& sourceCharset, std::string& targetCharset) {
    if (!m_file)
        return false;
    m_sourceCharset = sourceCharset;
    m_targetCharset = targetCharset;

    bgl_block block;
    while (readBlock(block)) {
        if (block.type == 0 && block.length >= 3 && block.data[0] == 8)
            m_defaultCharset = charsetForCode(byteAt(block.data.data(), 2));
        else if (block.type == 3)
            handleProperty(block);
    }
    rewind();

    convertToUtf8(m_title, Target);
    std::printf("Default charset: %s\nSource Charset: %s\nTargetCharset: %s\n",
                m_defaultCharset.c_str(), m_sourceCharset.c_str(), m_targetCharset.c_str());
    return true;
}

void Babylon::handleProperty(bgl_block const& block) {
    if (block.length < 2)
        return;
    char const* data = block.data.data();
    std::string value(data + 2, block.length - 2);
    auto language = [&]() -> std::string {
        if (block.length < 6)
            return {};
        uint8_t code = byteAt(data, 5);
        return code < 60 ? bgl_language[code] : "";
    };
    switch (byteAt(data, 1)) {
    case 1:
        m_title = value.substr(0, maxRawTitle);
        break;
    case 7:
        if (block.length >= 6)
            m_sourceLanguage = language();
        break;
    case 8:
        if (block.length >= 6)
            m_targetLanguage = language();
        break;
    case 11:
        m_iconData = value;
        break;
    case 26:
        if (block.length >= 3 && m_sourceCharset.empty())
            m_sourceCharset = charsetForCode(byteAt(data, 2));
        break;
    case 27:
        if (block.length >= 3 && m_targetCharset.empty())
            m_targetCharset = charsetForCode(byteAt(data, 2));
        break;
    default:
        break;
    }
}

bgl_article Babylon::readEntry(ResourceHandler* handler) {
    bgl_block block;
    while (readBlock(block)) {
        if (block.type == 2)
            passResource(block, handler);
        else if (block.type == 1 || block.type == 10) {
            bgl_article article;
            if (decodeEntry(block, article) && !article.headword.empty())
                return article;
        }
    }
    return {};
}

void Babylon::passResource(bgl_block const& block, ResourceHandler* handler) {
    if (!handler)
        return;
    size_t nameLength = block.length ? byteAt(block.data.data(), 0) : 0;
    if (block.length == 0 || nameLength + 1 > block.length) {
        if (m_damageWarnings.admit())
            std::fprintf(stderr, "A resource of %s is damaged, skipping it\n", m_fileName.c_str());
        return;
    }
    std::string name(block.data.data() + 1, nameLength);
    handler->handleBabylonResource(name, block.data.data() + 1 + nameLength,
                                   block.length - 1 - unsigned(nameLength));
}

bool Babylon::decodeEntry(bgl_block const& block, bgl_article& article) {
    char const* data = block.data.data();
    size_t size = block.length;
    auto damaged = [&] {
        if (m_damageWarnings.admit())
            std::fprintf(stderr, "An entry of %s is damaged, skipping it\n", m_fileName.c_str());
        return false;
    };
    if (size < 1)
        return damaged();
    size_t pos = 1 + byteAt(data, 0);
    if (pos + 2 > size)
        return damaged();
    article.headword.assign(data + 1, pos - 1);
    size_t definitionSize = (size_t(byteAt(data, pos)) << 8) | byteAt(data, pos + 1);
    pos += 2;
    if (definitionSize > size - pos)
        return damaged();

    convertToUtf8(article.headword, Source);
    article.definition =
        decodeDefinition(data + pos, definitionSize, article.headword, article.displayedHeadword);
    convertToUtf8(article.definition, Target);
    convertToUtf8(article.displayedHeadword, Target);
    pos += definitionSize;

    while (pos < size) {
        size_t length = byteAt(data, pos);
        if (length > size - pos - 1) {
            if (m_damageWarnings.admit())
                std::fprintf(stderr, "The alternates of %s in %s run past their entry\n",
                             article.headword.c_str(), m_fileName.c_str());
            break;
        }
        std::string alternate(data + pos + 1, length);
        convertToUtf8(alternate, Source);
        article.alternates.push_back(std::move(alternate));
        pos += 1 + length;
    }
    return true;
}

// The control codes inside a definition, first matching rule wins (r is the
// number of bytes left, the current one included):
//   0x0A                      "<br>"
//   0x06 x                    dropped
//   >= 0x40, 0x18, s bytes    hidden displayed headword of s = b - 0x3F bytes
//   0x18 n, n bytes           the displayed headword
//   0x50 0x1B n, n bytes      transcription, put in front of the output
//   0x60 0x1B nn, nn bytes    likewise with a big-endian u16 length
//   >= 0x40, 0x1B, s bytes    hidden transcription, dropped
//   0x1E                      the resource prefix
//   0x1F                      dropped
//   0x14 0x02 c               part of speech c (0x30-0x3A) in front
//   0x14 otherwise            dropped
//   anything else             copied
std::string Babylon::decodeDefinition(char const* data, size_t size, std::string const& headword,
                                      std::string& displayedHeadword) const {
    std::string out;
    auto overrun = [&](char const* format) {
        if (m_overrunWarnings.admit())
            std::fprintf(stderr, format, headword.c_str());
    };
    size_t i = 0;
    while (i < size) {
        size_t r = size - i;
        uint8_t b = byteAt(data, i);
        int next = r >= 2 ? byteAt(data, i + 1) : -1;
        if (b == 0x0A) {
            out += "<br>";
            i += 1;
        } else if (b == 0x06) {
            i += std::min<size_t>(2, r);
        } else if (b >= 0x40 && next == 0x18) {
            size_t s = b - 0x3Fu;
            if (s > r - 2) {
                overrun("Hidden displayed headword is too large %s\n");
                break;
            }
            i += 2 + s;
        } else if (b == 0x18) {
            size_t n = next < 0 ? 0 : size_t(next);
            if (next < 0 || n > r - 2) {
                overrun("Displayed headword's length is too large for headword %s\n");
                break;
            }
            displayedHeadword.assign(data + i + 2, n);
            i += 2 + n;
        } else if (b == 0x50 && r >= 3 && next == 0x1B) {
            size_t n = byteAt(data, i + 2);
            if (n > r - 3) {
                overrun("1-byte-sized transcription's length is too large for headword %s\n");
                break;
            }
            out = "<span class=\"bgltrn\">" + std::string(data + i + 3, n) + "</span>" + out;
            i += 3 + n;
        } else if (b == 0x60 && r >= 4 && next == 0x1B) {
            size_t n = (size_t(byteAt(data, i + 2)) << 8) | byteAt(data, i + 3);
            if (n > r - 4) {
                overrun("2-byte-sized transcription's length is too large for headword %s\n");
                break;
            }
            out = "<span class=\"bgltrn\">" + std::string(data + i + 4, n) + "</span>" + out;
            i += 4 + n;
        } else if (b >= 0x40 && next == 0x1B) {
            size_t s = b - 0x3Fu;
            if (s > r - 2) {
                overrun("Hidden transcription is too large %s\n");
                break;
            }
            i += 2 + s;
        } else if (b == 0x1E) {
            out += m_resourcePrefix;
            i += 1;
        } else if (b == 0x1F) {
            i += 1;
        } else if (b == 0x14) {
            if (r > 2 && next == 0x02) {
                uint8_t c = byteAt(data, i + 2);
                if (c >= 0x30 && c <= 0x3A)
                    out = std::string("<span class=\"bglpos\">") + partOfSpeech[c - 0x30] +
                          "</span> " + out;
                i += 3;
            } else {
                i += 1;
            }
        } else {
            out += char(b);
            i += 1;
        }
    }
    return out;
}

std::string Babylon::targetTextToUtf8(std::string const& text) const {
    std::string converted = text;
    convertToUtf8(converted, Target);
    return converted;
}

void Babylon::convertToUtf8(std::string& text, Which which) const {
    if (text.empty())
        return;
    std::string const& own = which == Source ? m_sourceCharset : m_targetCharset;
    std::string charset = !own.empty() ? own : m_defaultCharset;
    if (charset.empty())
        charset = bgl_charset[0];

    IconvHandle conversion("UTF-8", charset.c_str());
    if (!conversion.valid())
        throw exCantConvert(charset);

    std::vector<char> output(text.size() * 6 + 1, 0);
    char* in = text.data();
    size_t inLeft = text.size();
    char* out = output.data();
    size_t outLeft = output.size() - 1;
    auto grow = [&] {
        size_t used = size_t(out - output.data());
        output.resize(output.size() * 2, 0);
        out = output.data() + used;
        outLeft = output.size() - 1 - used;
    };
    while (inLeft > 0) {
        if (iconv(conversion.get(), &in, &inLeft, &out, &outLeft) != size_t(-1))
            continue;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        if (m_conversionWarnings.admit()) {
            std::printf("\n%.*s\n", int(std::min(inLeft, shownRest)), in);
            std::printf("Error in iconv conversion\n");
        }
        ++in;
        --inLeft;
    }
    while (iconv(conversion.get(), nullptr, nullptr, &out, &outLeft) == size_t(-1) &&
           errno == E2BIG)
        grow();

    size_t used = size_t(out - output.data());
    text.assign(output.data(), strnlen(output.data(), used));
}
