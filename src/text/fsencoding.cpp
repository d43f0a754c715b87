/*
 * Splits paths at the platform's separator and converts names through QString. Both encode()
 * overloads end in toLocal(), which cuts the converted bytes at their first zero; byte input is
 * cut by untilZero() before conversion.
 */
#include "text/fsencoding.h"

#include <QDir>
#include <QString>

#include <cstring>

#include "text/wstring_qt.h"

namespace FsEncoding {

namespace {

// `text` up to its first zero byte.
std::string untilZero(std::string const& text) {
    // c_str() is always terminated, so without a zero byte the whole text is kept.
    return text.substr(0, std::strlen(text.c_str()));
}

std::string toLocal(QString const& name) {
    QByteArray const local = name.toLocal8Bit();
    return std::string(local.constData(), std::strlen(local.constData()));
}

} // namespace

char separator() {
    return QDir::separator().toLatin1();
}

std::string basename(std::string const& path) {
    size_t const pos = path.rfind(separator());
    // After a trailing separator pos + 1 equals the size, which substr() accepts and answers with
    // an empty string.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string dirname(std::string const& path) {
    size_t const pos = path.rfind(separator());
    return pos == std::string::npos ? std::string(".") : path.substr(0, pos);
}

std::wstring decode(std::string const& localName) {
    return lx::toWString(QString::fromLocal8Bit(untilZero(localName)));
}

std::string encode(std::string const& utf8Name) {
    return toLocal(QString::fromUtf8(untilZero(utf8Name)));
}

std::string encode(std::wstring const& name) {
    return toLocal(lx::toQString(name));
}

} // namespace FsEncoding
