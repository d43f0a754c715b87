#include "formats/xdxf2html.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

#include <algorithm>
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

// Element renamings. No renamed name is the name of another renaming, so one
// walk that renames every element it meets gives what passes over the
// renamings one after the other would.
Renaming const renamings[] = {
    {"ex", "span", "xdxf_ex"},   {"k", "span", "xdxf_k"},       {"kref", "a", "xdxf_kref"},
    {"abr", "span", "xdxf_abr"}, {"dtrn", "span", "xdxf_dtrn"}, {"c", "font", "xdxf_c"},
    {"co", "span", "xdxf_co"},   {"tr", "span", "xdxf_tr"},     {"rref", "span", "xdxf_rref"},
};

Renaming const* renamingFor(QString const& tagName) {
    for (Renaming const& renaming : renamings)
        if (tagName == QLatin1String(renaming.from))
            return &renaming;
    return nullptr;
}

// A link target is the text of its element: a word to look up. Targets are
// cut after this many UTF-16 units, so that links nested around a large
// text do not each copy all of it.
constexpr qsizetype maxLinkTarget = 1024;

// The cross-references still gathering their targets, outermost first. An
// outer link has taken in all the text an inner one has and more, so those
// still short of the cut form the innermost part of the stack.
class LinkTargets {
public:
    void open(QDomElement const& link) { links.push_back({link, QString()}); }

    // Text met inside the open links.
    void addText(QString const& text) {
        for (size_t i = firstShort; i < links.size(); ++i) {
            QString& target = links[i].target;
            target += QStringView(text).left(maxLinkTarget - target.size());
        }
        while (firstShort < links.size() && links[firstShort].target.size() >= maxLinkTarget)
            ++firstShort;
    }

    // Closes the innermost link and sets its target.
    void close() {
        Link& link = links.back();
        QString& target = link.target;
        if (target.size() >= maxLinkTarget && target.back().isHighSurrogate())
            target.chop(1);
        link.element.setAttribute(QStringLiteral("href"), QStringLiteral("bword://") + target);
        links.pop_back();
        firstShort = std::min(firstShort, links.size());
    }

private:
    struct Link {
        QDomElement element;
        QString target;
    };
    std::vector<Link> links;
    size_t firstShort = 0;
};

void renameElement(QDomElement& el, Renaming const& renaming) {
    el.setTagName(QString::fromLatin1(renaming.to));
    el.setAttribute(QStringLiteral("class"), QString::fromLatin1(renaming.cssClass));
    if (qstrcmp(renaming.from, "c") == 0 && el.hasAttribute(QStringLiteral("c"))) {
        el.setAttribute(QStringLiteral("color"), el.attribute(QStringLiteral("c")));
        el.removeAttribute(QStringLiteral("c"));
    }
}

// Renames every XDXF element below `root` and gives every cross-reference
// its target, in one walk in document order: the time taken grows with the
// field's size alone, however its elements nest.
void renameAll(QDomNode const& root) {
    LinkTargets links;
    std::vector<bool> isLink; // of the open elements, innermost last
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (node.isElement()) {
            QDomElement el = node.toElement();
            Renaming const* renaming = renamingFor(el.tagName());
            bool const link = renaming && qstrcmp(renaming->from, "kref") == 0;
            if (link)
                links.open(el);
            if (renaming)
                renameElement(el, *renaming);
            if (node.hasChildNodes()) {
                isLink.push_back(link);
                node = node.firstChild();
                continue;
            }
            if (link)
                links.close();
        } else if (node.isText() || node.isCDATASection()) {
            links.addText(node.toCharacterData().data());
        }
        // On to the next node in document order, closing the elements left.
        while (node.nextSibling().isNull() && !isLink.empty()) {
            node = node.parentNode();
            if (isLink.back())
                links.close();
            isLink.pop_back();
        }
        node = node.nextSibling();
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

    renameAll(dd.documentElement());

    return std::string(dd.toByteArray(1).constData());
}

} // namespace Xdxf2Html
