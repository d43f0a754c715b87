// The DSL markup parser over an arbitrary article body. The first byte of the
// input says how the rest becomes text: UTF-8 (undecodable bytes replaced),
// or raw 32-bit characters of any value. The tree is then rendered as text,
// copied and compared, and must be no deeper than the parser's bound (the
// root, the tags and a link inside the innermost tag).

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/dsl_details.h"

namespace {

size_t depthOf(Dsl::Details::ArticleDom::Node const& node) {
    size_t deepest = 0;
    for (Dsl::Details::ArticleDom::Node const& child : node)
        deepest = std::max(deepest, depthOf(child));
    return node.tagNode ? deepest + 1 : deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    char const* const bytes = reinterpret_cast<char const*>(data) + 1;
    size_t const length = size - 1;

    std::wstring text;
    if (data[0] % 2 == 0)
        text = QString::fromUtf8(bytes, static_cast<qsizetype>(length)).toStdWString();
    else {
        text.resize(length / sizeof(wchar_t));
        std::memcpy(text.data(), bytes, text.size() * sizeof(wchar_t));
    }

    Dsl::Details::ArticleDom const dom(text);
    if (depthOf(dom.root) > Dsl::Details::maxTagDepth + 2)
        abort();
    std::wstring const rendered = dom.root.renderAsText();
    Dsl::Details::ArticleDom::Node const copy = dom.root;
    if (copy.renderAsText() != rendered)
        abort();
    return 0;
}
