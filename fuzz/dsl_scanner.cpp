// The DSL scanner over an arbitrary file, and the headword helpers over the
// lines it gives. The first byte of the input says how the rest becomes the
// file: as it stands, after a UTF-16LE, UTF-16BE or UTF-8 byte-order mark,
// after a "#SOURCE_CODE_PAGE" line naming each 8-bit code page, or
// gzip-compressed; its high bits give a length to which a second scanner
// cuts the lines. Every line's offset must lie after the previous one's and
// within the file, no line may hold its line feed, every character must be
// a Unicode scalar value, and the cut lines must be the whole ones' starts
// at the same offsets.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/dsl_details.h"
#include "fuzzinput.h"

namespace {

std::string asFile(uint8_t form, std::string_view body) {
    switch (form % 8) {
    case 1:
        return "\xFF\xFE" + std::string(body);
    case 2:
        return "\xFE\xFF" + std::string(body);
    case 3:
        return "\xEF\xBB\xBF" + std::string(body);
    case 4:
        return "#SOURCE_CODE_PAGE \"Latin\"\n" + std::string(body);
    case 5:
        return "#SOURCE_CODE_PAGE \"EasternEuropean\"\n" + std::string(body);
    case 6:
        return "#SOURCE_CODE_PAGE \"Cyrillic\"\n" + std::string(body);
    default:
        return std::string(body);
    }
}

// What the index builder does with a headword line.
void expandHeadword(std::wstring line) {
    Dsl::Details::processUnsortedParts(line, true);
    Dsl::Details::expandTildes(line, L"tilde");
    std::vector<std::wstring> variants;
    Dsl::Details::expandOptionalParts(line, variants);
    if (variants.empty() || variants.size() > Dsl::Details::maxHeadwordVariants)
        abort();
    for (std::wstring& variant : variants)
        Dsl::Details::unescapeDsl(variant);
}

bool isScalarValue(wchar_t ch) {
    auto const c = static_cast<uint32_t>(ch);
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t const form = data[0];
    std::string const content =
        asFile(form, std::string_view(reinterpret_cast<char const*>(data) + 1, size - 1));

    Fuzz::ScratchFolder const folder;
    std::string const path = folder.path() + "/fuzz.dsl";
    if (form % 8 == 7) {
        gzFile const out = gzopen(path.c_str(), "wb");
        gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
        gzclose(out);
    } else
        folder.write("fuzz.dsl", reinterpret_cast<uint8_t const*>(content.data()), content.size());

    try {
        Dsl::Details::DslScanner scanner(path);
        Dsl::Details::dslLanguageToId(scanner.getIndexLanguage());
        Dsl::Details::dslLanguageToId(scanner.getContentsLanguage());
        Dsl::Details::DslScanner cutting(path);
        size_t const maxLength = form / 8 + 1;

        std::wstring line;
        std::wstring cut;
        uint32_t offset = 0;
        uint32_t cutOffset = 0;
        uint32_t previous = 0;
        bool first = true;
        while (scanner.readNextLine(line, offset)) {
            if ((!first && offset <= previous) || offset >= content.size() ||
                line.find(L'\n') != std::wstring::npos ||
                !std::all_of(line.begin(), line.end(), isScalarValue))
                abort();
            if (!cutting.readNextLine(cut, cutOffset, maxLength) || cutOffset != offset ||
                cut != line.substr(0, maxLength) ||
                cutting.lastLineWasCut() != (line.size() > maxLength))
                abort();
            first = false;
            previous = offset;
            if (!line.empty() && !isDslWs(line[0]))
                expandHeadword(line);
        }
        if (cutting.readNextLine(cut, cutOffset, maxLength))
            abort();
        // A dangling odd byte of a UTF-16 file is dropped after the offset
        // was taken.
        if (offset > content.size() || offset + 1 < content.size())
            abort();
    } catch (Dsl::Details::DslScanner::Ex const&) {
    } catch (Iconv::Ex const&) {
    }
    return 0;
}
