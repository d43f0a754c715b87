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

// The names of every element's attributes in the order they are written,
// for the elements in document order. The toolkit's element tree keeps
// attributes in a hash, whose order changes from run to run; the output
// follows this list instead, so that one field always gives the same bytes.
using AttributeOrder = std::vector<QStringList>;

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

// Renames one element and sets its attributes; `names` becomes the order to
// write them in: those the renaming sets, in the order href (links), class,
// color (colours), then the element's own others in their order.
void renameElement(QDomElement& el, Renaming const& renaming, QStringList& names) {
    QStringList set;
    QStringList dropped = {QStringLiteral("class")};
    bool const link = qstrcmp(renaming.from, "kref") == 0;
    if (link) {
        set << QStringLiteral("href");
        dropped << QStringLiteral("href");
    }
    set << QStringLiteral("class");
    el.setTagName(QString::fromLatin1(renaming.to));
    el.setAttribute(QStringLiteral("class"), QString::fromLatin1(renaming.cssClass));
    if (qstrcmp(renaming.from, "c") == 0 && el.hasAttribute(QStringLiteral("c"))) {
        el.setAttribute(QStringLiteral("color"), el.attribute(QStringLiteral("c")));
        el.removeAttribute(QStringLiteral("c"));
        set << QStringLiteral("color");
        dropped << QStringLiteral("c") << QStringLiteral("color");
    }
    for (QString const& name : names)
        if (!dropped.contains(name))
            set << name;
    names = set;
}

// Renames every XDXF element below `root` and gives every cross-reference
// its target, in one walk in document order: the time taken grows with the
// field's size alone, however its elements nest. `order` is updated for the
// renamed elements; `root` is element 0 of it.
void renameAll(QDomNode const& root, AttributeOrder& order) {
    LinkTargets links;
    std::vector<bool> isLink; // of the open elements, innermost last
    size_t element = 0;
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (node.isElement()) {
            QDomElement el = node.toElement();
            Renaming const* renaming = renamingFor(el.tagName());
            bool const link = renaming && qstrcmp(renaming->from, "kref") == 0;
            if (link)
                links.open(el);
            if (++element < order.size() && renaming)
                renameElement(el, *renaming, order[element]);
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

// Scans `text` for the attribute order of its elements; false when they nest
// deeper than maxDepth. Malformed text is left to the tree builder to report.
bool scanElements(QByteArray const& text, AttributeOrder& order) {
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > maxDepth)
                return false;
            QStringList names;
            for (QXmlStreamAttribute const& attribute : reader.attributes())
                names << attribute.qualifiedName().toString();
            order.push_back(names);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// Writes the tree as the toolkit's serialiser does with an indentation of
// one space per level (the layout every earlier version of these articles
// had), but with each element's attributes in the order of AttributeOrder.
class Serialiser {
public:
    explicit Serialiser(AttributeOrder const& order_)
        : order(order_) {}

    QString const& write(QDomDocument const& document) {
        for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
            writeNode(node, 0);
        return out;
    }

private:
    static bool isText(QDomNode const& node) {
        return !node.isNull() && (node.isText() || node.isCDATASection());
    }

    void indent(int depth) { out += QString(depth, QLatin1Char(' ')); }

    // Escaping as the toolkit's serialiser escapes texts and attribute values.
    static QString escaped(QString const& text, bool attribute) {
        QString result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar const c = text[i];
            switch (c.unicode()) {
            case '<':
                result += QLatin1String("&lt;");
                break;
            case '&':
                result += QLatin1String("&amp;");
                break;
            case '"':
                result += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
                break;
            case '>':
                result += i >= 2 && text[i - 1] == ']' && text[i - 2] == ']' ? QLatin1String("&gt;")
                                                                             : QLatin1String(">");
                break;
            case '\r':
                result += QLatin1String("&#xd;");
                break;
            case '\n':
                result += attribute ? QLatin1String("&#xa;") : QLatin1String("\n");
                break;
            case '\t':
                result += attribute ? QLatin1String("&#x9;") : QLatin1String("\t");
                break;
            default:
                result += c;
            }
        }
        return result;
    }

    void writeNode(QDomNode const& node, int depth) {
        if (node.isElement()) {
            writeElement(node.toElement(), depth);
        } else if (node.isCDATASection()) {
            out += QLatin1String("<![CDATA[") + node.toCDATASection().data() + QLatin1String("]]>");
        } else if (node.isText()) {
            out += escaped(node.toText().data(), false);
        } else if (node.isComment()) {
            if (!isText(node.previousSibling()))
                indent(depth);
            QString const value = node.toComment().data();
            out += QLatin1String("<!--") + value;
            if (value.endsWith(QLatin1Char('-')))
                out += QLatin1Char(' ');
            out += QLatin1String("-->");
            if (!isText(node.nextSibling()))
                out += QLatin1Char('\n');
        } else if (node.isProcessingInstruction()) {
            QDomProcessingInstruction const pi = node.toProcessingInstruction();
            out += QLatin1String("<?") + pi.target() + QLatin1Char(' ') + pi.data() +
                   QLatin1String("?>\n");
        } else if (node.isEntityReference()) {
            out += QLatin1Char('&') + node.nodeName() + QLatin1Char(';');
        }
    }

    void writeElement(QDomElement const& el, int depth) {
        QStringList const names = element < order.size() ? order[element] : QStringList();
        ++element;
        if (!isText(el.previousSibling()))
            indent(depth);
        out += QLatin1Char('<') + el.tagName();
        for (QString const& name : names)
            if (el.hasAttribute(name))
                out += QLatin1Char(' ') + name + QLatin1String("=\"") +
                       escaped(el.attribute(name), true) + QLatin1Char('"');
        if (el.hasChildNodes()) {
            out += QLatin1Char('>');
            if (!isText(el.firstChild()))
                out += QLatin1Char('\n');
            for (QDomNode child = el.firstChild(); !child.isNull(); child = child.nextSibling())
                writeNode(child, depth + 1);
            if (!isText(el.lastChild()))
                indent(depth);
            out += QLatin1String("</") + el.tagName() + QLatin1Char('>');
        } else {
            out += QLatin1String("/>");
        }
        if (!isText(el.nextSibling()))
            out += QLatin1Char('\n');
    }

    AttributeOrder const& order;
    size_t element = 0;
    QString out;
};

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

    AttributeOrder order;
    if (!scanElements(text, order)) {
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

    renameAll(dd.documentElement(), order);

    QByteArray const html = Serialiser(order).write(dd).toUtf8();
    return std::string(html.constData()); // up to the first zero byte
}

} // namespace Xdxf2Html
