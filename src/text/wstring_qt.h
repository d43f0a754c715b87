#pragma once
// Wide strings (UTF-32) to toolkit strings (UTF-16) and back. Code points
// above U+FFFF become surrogate pairs and pairs become one code point.
// Stateless; callable from any thread.

#include <QString>
#include <string>

namespace lx {

QString toQString(std::wstring const&);
std::wstring toWString(QString const&);

} // namespace lx
