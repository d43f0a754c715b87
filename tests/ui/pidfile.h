#pragma once
// The bytes of a pid file that holds `pid`: a signed 64-bit integer in
// big-endian order, as the program writes it.

#include <QByteArray>

namespace TestPid {

inline QByteArray pidFileBytes(qint64 pid) {
    QByteArray bytes(8, '\0');
    for (int i = 7; i >= 0; --i, pid >>= 8)
        bytes[i] = static_cast<char>(pid & 0xff);
    return bytes;
}

} // namespace TestPid
