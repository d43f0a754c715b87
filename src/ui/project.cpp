/*
 * Builds the project's web addresses from one shared QUrl, so replacing it changes what later
 * calls return.
 */
#include "ui/project.h"

#include <QUrlQuery>

namespace {

QUrl& address() {
    static QUrl url(QStringLiteral(LEXMORA_WEB_ADDRESS));
    return url;
}

} // namespace

namespace Project {

QUrl webAddress() {
    return address();
}

QUrl homepage() {
    return address();
}

QUrl forum() {
    // resolved() replaces what follows the last slash: the path /a/ gives /a/forum/, but /a would
    // give /forum/.
    return address().resolved(QUrl(QStringLiteral("forum/")));
}

QUrl releaseEndpoint() {
    QUrl url = address().resolved(QUrl(QStringLiteral("latest_release.php")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("current"), QString::fromLatin1(version));
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("x11"));
    url.setQuery(query);
    return url;
}

void replaceWebAddress(QUrl const& replacement) {
    address() = replacement;
}

} // namespace Project
