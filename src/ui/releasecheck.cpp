/*
 * Splits the endpoint's answer into a checked version and address, and orders version numbers; the
 * two functions share no state.
 */
#include "ui/releasecheck.h"

#include <QStringList>
#include <QVersionNumber>

namespace ReleaseCheck {

std::optional<Release> parseAnswer(QByteArray const& body) {
    qsizetype const end = body.indexOf('\n');
    QString const line = QString::fromUtf8(end < 0 ? body : body.left(end)).trimmed();
    // Empty parts are kept so that two blanks in a row make three fields and the answer is
    // refused.
    QStringList const fields = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (fields.size() != 2)
        return std::nullopt;
    // The version is printed and shown: no control characters.
    for (QChar const c : fields[0])
        if (!c.isPrint())
            return std::nullopt;
    QUrl const page(fields[1], QUrl::StrictMode);
    QString const scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return Release{fields[0], page};
}

bool isNewer(QString const& announced, QString const& current) {
    // normalized() drops trailing zeros: 1.0 and 1.0.0 both become 1, where a plain compare() puts
    // 1.0.0 later.
    QVersionNumber const later = QVersionNumber::fromString(announced).normalized();
    if (later.isNull())
        return false;
    return QVersionNumber::compare(later, QVersionNumber::fromString(current).normalized()) > 0;
}

} // namespace ReleaseCheck
