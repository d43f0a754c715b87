// The XDXF renderer over an arbitrary field. The field either comes back as
// it stood (it does not parse, or is refused) or becomes an sdct_x block of
// markup that is well-formed (without namespaces, as the field was read; for
// fields without processing instructions), at most 32 times the field's size
// plus the block itself, whatever its shape.

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/xdxf2html.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const in(reinterpret_cast<char const*>(data), size);
    std::string const out = Xdxf2Html::convert(in);
    if (out == in)
        return 0;
    if (out.size() > 32 * in.size() + 64)
        std::abort();
    if (!out.starts_with("<div class=\"sdct_x\"") || !out.ends_with(">\n"))
        std::abort();
    // The reader takes some processing instructions that it refuses once
    // written back (a target such as "p@d", given data): those are left be.
    if (in.find("<?") != std::string::npos)
        return 0;
    QXmlStreamReader reader(QByteArray::fromRawData(out.data(), qsizetype(out.size())));
    reader.setNamespaceProcessing(false); // as the field was read
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
    return 0;
}
