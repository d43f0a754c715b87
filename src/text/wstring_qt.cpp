#include "text/wstring_qt.h"

namespace lx {

QString toQString(std::wstring const& in) {
    return QString::fromWCharArray(in.data(), static_cast<qsizetype>(in.size()));
}

std::wstring toWString(QString const& in) {
    // One wide character per UTF-16 unit is the most a conversion can need;
    // a surrogate pair gives a single one.
    std::wstring out(static_cast<size_t>(in.size()), L'\0');
    qsizetype const written = in.toWCharArray(out.data());
    out.resize(static_cast<size_t>(written));
    return out;
}

} // namespace lx
