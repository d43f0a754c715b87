#pragma once
// The answer of the release endpoint: its first line holds the latest
// version, exactly one blank and the address of that version's download
// page; white space around the line and everything after it are ignored.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace ReleaseCheck {

struct Release {
    QString version;
    QUrl downloadPage;
};

// The release the body announces; nothing when its first line does not
// split into exactly two fields, when the version holds a control character
// (it is printed on the terminal), or when the address is not an http or
// https address with a host (the address goes to the desktop's browser).
std::optional<Release> parseAnswer(QByteArray const& body);

// Whether `announced` is a later version than `current`, comparing the
// numbers between the dots one by one ("0.10.0" follows "0.9.0", "1.0"
// equals "1.0.0"). A version that starts with no number is never later.
bool isNewer(QString const& announced, QString const& current);

} // namespace ReleaseCheck
