// The filter of wiki HTML over arbitrary text (read as UTF-8). Its output
// must be plain text and tags of a strict form only: names in lower case,
// values double-quoted, no element that runs or embeds anything, no event
// handler, no address of another scheme than http or https, no style that
// fetches; and filtering the output again must give it back unchanged.

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

#include "sources/htmlsanitizer.h"

namespace {

QSet<QString> const forbiddenElements = {"script", "style", "iframe", "object",   "embed",
                                         "form",   "meta",  "base",   "link",     "svg",
                                         "math",   "frame", "applet", "template", "noscript"};

// Named and numeric character references of an attribute value, as far as
// the filter writes them: everything else was written with &amp;.
QString decoded(QString value) {
    return value.replace("&quot;", "\"")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&amp;", "&");
}

void checkAddress(QString const& address) {
    static QRegularExpression const scheme("^([A-Za-z][A-Za-z0-9+.-]*):");
    if (address.startsWith("//"))
        std::abort();
    QRegularExpressionMatch const match = scheme.match(address);
    if (match.hasMatch() && match.captured(1) != "http" && match.captured(1) != "https")
        std::abort();
    for (QChar const c : address)
        if (c == '\t' || c == '\n' || c == '\r')
            std::abort();
    if (!address.isEmpty() &&
        (address.front().unicode() <= 0x20 || address.back().unicode() <= 0x20))
        std::abort();
}

void checkAttribute(QString const& name, QString const& value) {
    if (name.startsWith("on"))
        std::abort();
    if (name == "href" || name == "src" || name == "cite") {
        checkAddress(decoded(value));
    } else if (name == "srcset") {
        for (QString const& candidate : decoded(value).split(", "))
            checkAddress(candidate.section(' ', 0, 0));
    } else if (name == "style" && decoded(value).contains("url", Qt::CaseInsensitive)) {
        std::abort();
    }
}

// Aborts unless `html` is text without "<" or ">" between tags of the strict
// form.
void checkForm(QString const& html) {
    static QRegularExpression const tag(R"re(<(/?)([a-z0-9]+)((?: [a-z]+="[^"<>]*")*)>)re");
    static QRegularExpression const attribute(R"re( ([a-z]+)="([^"<>]*)")re");
    qsizetype at = 0;
    while (at < html.size()) {
        qsizetype const open = html.indexOf('<', at);
        qsizetype const textEnd = open < 0 ? html.size() : open;
        if (html.mid(at, textEnd - at).contains('>'))
            std::abort();
        if (open < 0)
            break;
        QRegularExpressionMatch const match =
            tag.match(html, open, QRegularExpression::NormalMatch,
                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch() || forbiddenElements.contains(match.captured(2)))
            std::abort();
        if (!match.captured(1).isEmpty() && !match.captured(3).isEmpty())
            std::abort();
        for (auto it = attribute.globalMatch(match.captured(3)); it.hasNext();) {
            QRegularExpressionMatch const a = it.next();
            checkAttribute(a.captured(1), a.captured(2));
        }
        at = match.capturedEnd();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    QUrl const site("https://wiki.example/w/");
    QString const html = QString::fromUtf8(reinterpret_cast<char const*>(data), qsizetype(size));
    QString const once = HtmlSanitizer::sanitize(html, site);
    checkForm(once);
    if (HtmlSanitizer::sanitize(once, site) != once)
        std::abort();
    return 0;
}
