#include "formats/xdxf2html.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QXmlStreamReader>

#include <cstdio>
#include <vector>

namespace Xdxf2Html {

namespace {

// Every line break becomes <br/>, and the blanks that indent the next line
// become non-breaking spaces, so the field keeps its layout once it is HTML.
// The toolkit's XML parser knows no &nbsp; entity, hence the numeric form.
std::string prepare(std::string const& in) {
    std::string out;
    out.reserve(in.size() + in.size() / 4);
    bool afterNewline = false;
    for (char c : in) {
        if (c == '\n') {
            out += "<br/>";
            afterNewline = true;
        } else if (c == ' ' && afterNewline) {
            out += "&#160;";
        } else {
            out += c;
            afterNewline = false;
        }
    }
    return out;
}

struct Renaming {
    char const* from;
    char const* to;
    char const* cssClass;
};

// In the order the passes run.
Renaming const renamings[] = {
    {"ex", "span", "xdxf_ex"},   {"k", "span", "xdxf_k"},       {"kref", "a", "xdxf_kref"},
    {"abr", "span", "xdxf_abr"}, {"dtrn", "span", "xdxf_dtrn"}, {"c", "font", "xdxf_c"},
    {"co", "span", "xdxf_co"},   {"tr", "span", "xdxf_tr"},     {"rref", "span", "xdxf_rref"},
};

// The elements named `name`, in document order (outer ones before the ones
// nested in them).
std::vector<QDomElement> elementsNamed(QDomDocument const& dd, char const* name) {
    QDomNodeList const nodes = dd.elementsByTagName(QString::fromLatin1(name));
    std::vector<QDomElement> result;
    result.reserve(nodes.count());
    for (int i = 0; i < nodes.count(); ++i)
        result.push_back(nodes.item(i).toElement());
    return result;
}

// Renaming keeps every element in its place, so one walk over the list taken
// before the pass handles the same elements, in the same order, as taking the
// first remaining one again and again.
void runPass(QDomDocument& dd, Renaming const& renaming) {
    for (QDomElement& el : elementsNamed(dd, renaming.from)) {
        QString const target = el.text();
        el.setTagName(QString::fromLatin1(renaming.to));
        el.setAttribute(QStringLiteral("class"), QString::fromLatin1(renaming.cssClass));
        if (qstrcmp(renaming.from, "kref") == 0)
            el.setAttribute(QStringLiteral("href"), QStringLiteral("bword://") + target);
        else if (qstrcmp(renaming.from, "c") == 0 && el.hasAttribute(QStringLiteral("c"))) {
            el.setAttribute(QStringLiteral("color"), el.attribute(QStringLiteral("c")));
            el.removeAttribute(QStringLiteral("c"));
        }
    }
}

// The element tree is built, walked and freed recursively, so a field of
// absurdly deep nesting would exhaust the stack; real articles nest a few
// levels.
int const maxDepth = 1000;

// Whether the elements of `text` nest deeper than maxDepth; malformed text is
// left to the tree builder to report.
bool nestsTooDeeply(QByteArray const& text) {
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

void reportFailure(QString const& message, int line, int column, std::string const& in) {
    fprintf(stderr, "Xdxf2html error, xml parse failed: %s at %d,%d\n",
            message.toLocal8Bit().constData(), line, column);
    fprintf(stderr, "The input was: %s\n", in.c_str());
}

} // namespace

std::string convert(std::string const& in) {
    printf("Source>>>>>>>>>>: %s\n\n\n", in.c_str());

    std::string const wrapped = "<div class=\"sdct_x\">" + prepare(in) + "</div>";
    QByteArray const text(wrapped.c_str()); // up to the first zero byte

    if (nestsTooDeeply(text)) {
        reportFailure(QStringLiteral("elements nested too deeply"), 0, 0, in);
        return in;
    }

    QDomDocument dd;
    QString errorStr;
    int errorLine = 0;
    int errorColumn = 0;
    if (!dd.setContent(text, false, &errorStr, &errorLine, &errorColumn)) {
        reportFailure(errorStr, errorLine, errorColumn, in);
        return in;
    }

    for (Renaming const& renaming : renamings)
        runPass(dd, renaming);

    return std::string(dd.toByteArray(1).constData());
}

} // namespace Xdxf2Html
