#include "formats/xdxf2html.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <vector>

// The field is read token by token and written as it is read, without an
// element tree: the time taken grows with the field's size, and the memory
// with the size of its HTML, however its elements are arranged.
//
// The HTML is laid out as the toolkit's XML serialiser writes an element
// tree built by its document parser, with an indentation of one space per
// level, which is what every earlier version of these articles showed:
// - an element, or a comment, starts on a line of its own, indented by its
//   depth, unless a text comes right before it; a text or CDATA section
//   after it continues its line, anything else starts the next one;
// - an element without children is written as <name/>; one whose first
//   child is not a text breaks the line after its start tag, and one whose
//   last child is not a text puts its end tag on an indented line of its own;
// - a processing instruction is never indented and always ends its line;
// - texts made only of blanks (in the toolkit's sense, which counts
//   non-breaking spaces too) are left out, as that parser leaves them out;
//   CDATA sections are always kept.
// Attributes come in the order they stand in the field, after those the
// renaming sets, so that one field always gives the same bytes.

namespace Xdxf2Html {

namespace {

// Every line break becomes <br/>, and the blanks that indent the next line
// become non-breaking spaces, so the field keeps its layout once it is HTML.
// The toolkit's XML reader knows no &nbsp; entity, hence the numeric form.
void appendPrepared(QByteArray& out, std::string const& in) {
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
}

struct Renaming {
    char const* from;
    char const* to;
    char const* cssClass;
};

// Element renamings. No renamed name is the name of another renaming, so
// renaming each element as it is read gives what passes over the renamings
// one after the other would.
Renaming const renamings[] = {
    {"ex", "span", "xdxf_ex"},   {"k", "span", "xdxf_k"},       {"kref", "a", "xdxf_kref"},
    {"abr", "span", "xdxf_abr"}, {"dtrn", "span", "xdxf_dtrn"}, {"c", "font", "xdxf_c"},
    {"co", "span", "xdxf_co"},   {"tr", "span", "xdxf_tr"},     {"rref", "span", "xdxf_rref"},
};
Renaming const& linkRenaming = renamings[2];
Renaming const& colourRenaming = renamings[5];

Renaming const* renamingFor(QStringView tagName) {
    for (Renaming const& renaming : renamings)
        if (tagName == QLatin1String(renaming.from))
            return &renaming;
    return nullptr;
}

// Nesting deeper than this is refused; real articles nest a few levels.
int const maxDepth = 1000;

// The toolkit's XML reader compares every attribute of an element with all
// those before it, so that an element of n attributes costs it n² steps.
// Fields with an element of more attributes than this are refused before
// the reader sees them; real articles give an element a few.
int const maxAttributes = 64;

// Lines are indented by their depth up to this many spaces. Deeper lines
// keep this indentation, so that the layout costs at most a few times the
// field, whatever its nesting; HTML shows any run of blanks alike.
int const maxIndentation = 16;

// A link target is the text of its element: a word to look up. Targets are
// cut after this many UTF-16 units, so that links nested around a large
// text do not each copy all of it.
constexpr qsizetype maxLinkTarget = 1024;

// Where the first start tag of more than maxAttributes attributes begins in
// `text`, or the size of `text` when there is none. The attributes of a tag
// are counted by the equals signs outside its quoted values, passing over
// comments, CDATA sections and processing instructions: exact on
// well-formed text, and on malformed text the reader stops at the first
// fault, before anything this scan may have misjudged after it.
qsizetype firstCrowdedTag(QByteArray const& text) {
    qsizetype const size = text.size();
    char const* const s = text.constData();
    qsizetype i = 0;
    auto passOver = [&](char const* end, qsizetype endSize) {
        qsizetype const at = text.indexOf(QByteArrayView(end, endSize), i);
        i = at < 0 ? size : at + endSize;
    };
    while (i < size) {
        qsizetype const tag = text.indexOf('<', i);
        if (tag < 0)
            break;
        QByteArrayView const rest = QByteArrayView(text).sliced(tag);
        i = tag + 1;
        if (rest.startsWith("<!--")) {
            i = tag + 4;
            passOver("-->", 3);
        } else if (rest.startsWith("<![CDATA[")) {
            i = tag + 9;
            passOver("]]>", 3);
        } else if (rest.startsWith("<?")) {
            i = tag + 2;
            passOver("?>", 2);
        } else {
            int equals = 0;
            char quote = 0;
            for (; i < size; ++i) {
                char const c = s[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++equals > maxAttributes)
                        return tag;
                } else if (c == '>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return size;
}

// The targets of the cross-references in the order they start. The links
// still gathering their targets form a stack, outermost first; an outer
// link has taken in all the text an inner one has and more, so those still
// short of the cut form the innermost part of the stack. All targets
// together hold at most `budget` units, so that links nested around a text
// cannot copy it more often than the field is long.
class LinkTargets {
public:
    explicit LinkTargets(qsizetype budget_)
        : budget(budget_) {}

    void open() {
        targets.emplace_back();
        gathering.push_back(targets.size() - 1);
    }

    // Text met inside the open links.
    void addText(QStringView text) {
        if (text.isEmpty())
            return;
        for (size_t i = firstShort; i < gathering.size() && budget > 0; ++i) {
            QString& target = targets[gathering[i]];
            QStringView const taken = text.left(std::min(maxLinkTarget - target.size(), budget));
            target += taken;
            budget -= taken.size();
        }
        while (firstShort < gathering.size() &&
               targets[gathering[firstShort]].size() >= maxLinkTarget)
            ++firstShort;
    }

    // Closes the innermost link. A target cut between the two halves of a
    // character loses the first half too.
    void close() {
        QString& target = targets[gathering.back()];
        if (!target.isEmpty() && target.back().isHighSurrogate())
            target.chop(1);
        gathering.pop_back();
        firstShort = std::min(firstShort, gathering.size());
    }

    std::vector<QString> const& all() const { return targets; }

private:
    std::vector<QString> targets;
    std::vector<size_t> gathering; // indices into targets
    size_t firstShort = 0;
    qsizetype budget;
};

// Appends `text` in UTF-8, escaped as the toolkit's XML serialiser escapes
// texts and attribute values.
class Utf8Writer {
public:
    void appendEscaped(std::string& out, QStringView text, bool attribute) {
        qsizetype const size = text.size();
        qsizetype run = 0; // start of the characters not yet written
        for (qsizetype i = 0; i < size; ++i) {
            char const* escape = nullptr;
            switch (text[i].unicode()) {
            case '<':
                escape = "&lt;";
                break;
            case '&':
                escape = "&amp;";
                break;
            case '"':
                escape = attribute ? "&quot;" : nullptr;
                break;
            case '>':
                escape = i >= 2 && text[i - 1] == u']' && text[i - 2] == u']' ? "&gt;" : nullptr;
                break;
            case '\r':
                escape = "&#xd;";
                break;
            case '\n':
                escape = attribute ? "&#xa;" : nullptr;
                break;
            case '\t':
                escape = attribute ? "&#x9;" : nullptr;
                break;
            default:
                break;
            }
            if (escape) {
                append(out, text.sliced(run, i - run));
                out += escape;
                run = i + 1;
            }
        }
        append(out, text.sliced(run));
    }

    void append(std::string& out, QStringView text) {
        size_t const at = out.size();
        out.resize(at + size_t(encoder.requiredSpace(text.size())));
        char* const end = encoder.appendToBuffer(out.data() + at, text);
        out.resize(size_t(end - out.data()));
    }

private:
    QStringEncoder encoder{QStringEncoder::Utf8};
};

// Whether the toolkit's document parser leaves this text out.
bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Reads a field's document and writes its HTML as it goes.
class Renderer {
public:
    enum class Outcome { done, malformed, unexpectedToken, tooDeep };

    explicit Renderer(qsizetype linkBudget)
        : links(linkBudget) {}

    Outcome render(QXmlStreamReader& reader) {
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (int(open.size()) >= maxDepth)
                    return Outcome::tooDeep;
                startElement(reader.qualifiedName(), reader.attributes());
                break;
            case QXmlStreamReader::EndElement:
                endElement(reader.qualifiedName());
                break;
            case QXmlStreamReader::Characters:
                if (reader.isCDATA())
                    cdata(reader.text());
                else if (!isBlank(reader.text()))
                    text(reader.text());
                break;
            case QXmlStreamReader::Comment:
                comment(reader.text());
                break;
            case QXmlStreamReader::ProcessingInstruction:
                processingInstruction(reader.processingInstructionTarget(),
                                      reader.processingInstructionData());
                break;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                break;
            default: // a document type declaration inside the field
                return Outcome::unexpectedToken;
            }
        }
        if (reader.hasError())
            return Outcome::malformed;
        if (pendingNewline)
            out += '\n';
        return Outcome::done;
    }

    // The HTML, with the link targets in their places.
    std::string take() {
        std::vector<QString> const& targets = links.all();
        if (targets.empty())
            return std::move(out);
        std::vector<std::string> encoded(targets.size());
        size_t size = out.size();
        for (size_t i = 0; i < targets.size(); ++i) {
            utf8.appendEscaped(encoded[i], targets[i], true);
            size += encoded[i].size();
        }
        std::string html;
        html.reserve(size);
        size_t from = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            html.append(out, from, targetAt[i] - from);
            html += encoded[i];
            from = targetAt[i];
        }
        html.append(out, from);
        return html;
    }

private:
    // What a node written inside the innermost open element ends first: the
    // start tag of that element when this is its first child, or the line of
    // the sibling before it, unless the node is a text.
    void beginNode(bool isText) {
        if (startTagOpen) {
            out += '>';
            startTagOpen = false;
            if (!isText)
                out += '\n';
        } else if (pendingNewline && !isText) {
            out += '\n';
        }
        pendingNewline = false;
    }

    void indent() {
        if (!afterText)
            out.append(size_t(std::min(int(open.size()), maxIndentation)), ' ');
    }

    void writeName(QStringView name) { utf8.append(out, name); }

    void writeAttribute(QStringView name, QStringView value) {
        out += ' ';
        writeName(name);
        out += "=\"";
        utf8.appendEscaped(out, value, true);
        out += '"';
    }

    // Those the renaming sets, in the order href (links), class, color
    // (colours), then the element's own others in their order.
    void writeRenamedAttributes(Renaming const& renaming, QXmlStreamAttributes const& attributes) {
        bool const link = &renaming == &linkRenaming;
        bool const colour =
            &renaming == &colourRenaming && attributes.hasAttribute(QLatin1String("c"));
        if (link) {
            out += " href=\"bword://";
            targetAt.push_back(out.size());
            out += '"';
            links.open();
        }
        out += " class=\"";
        out += renaming.cssClass;
        out += '"';
        if (colour)
            writeAttribute(u"color", attributes.value(QLatin1String("c")));
        for (QXmlStreamAttribute const& attribute : attributes) {
            QStringView const name = attribute.qualifiedName();
            bool const replaced = name == u"class" || (link && name == u"href") ||
                                  (colour && (name == u"c" || name == u"color"));
            if (!replaced)
                writeAttribute(name, attribute.value());
        }
    }

    void startElement(QStringView name, QXmlStreamAttributes const& attributes) {
        beginNode(false);
        indent();
        out += '<';
        Renaming const* const renaming = renamingFor(name);
        if (renaming) {
            out += renaming->to;
            writeRenamedAttributes(*renaming, attributes);
        } else {
            writeName(name);
            for (QXmlStreamAttribute const& attribute : attributes)
                writeAttribute(attribute.qualifiedName(), attribute.value());
        }
        open.push_back(renaming == &linkRenaming);
        startTagOpen = true;
        afterText = false;
    }

    void endElement(QStringView name) {
        bool const link = open.back();
        open.pop_back();
        if (link)
            links.close();
        if (startTagOpen) {
            out += "/>";
            startTagOpen = false;
        } else {
            if (pendingNewline)
                out += '\n';
            indent();
            out += "</";
            Renaming const* const renaming = renamingFor(name);
            if (renaming)
                out += renaming->to;
            else
                writeName(name);
            out += '>';
        }
        pendingNewline = true;
        afterText = false;
    }

    void text(QStringView text) {
        beginNode(true);
        utf8.appendEscaped(out, text, false);
        links.addText(text);
        afterText = true;
    }

    void cdata(QStringView text) {
        beginNode(true);
        out += "<![CDATA[";
        utf8.append(out, text);
        out += "]]>";
        links.addText(text);
        afterText = true;
    }

    void comment(QStringView text) {
        beginNode(false);
        indent();
        out += "<!--";
        utf8.append(out, text);
        if (text.endsWith(u'-'))
            out += ' ';
        out += "-->";
        pendingNewline = true;
        afterText = false;
    }

    void processingInstruction(QStringView target, QStringView data) {
        beginNode(false);
        out += "<?";
        utf8.append(out, target);
        out += ' ';
        utf8.append(out, data);
        out += "?>\n";
        afterText = false;
    }

    std::string out;
    Utf8Writer utf8;
    std::vector<bool> open;      // the open elements, innermost last: is it a link?
    bool startTagOpen = false;   // the innermost open element's start tag lacks its '>'
    bool pendingNewline = false; // the last node written ends its line unless a text follows
    bool afterText = false;      // the last node written at this level is a text
    LinkTargets links;
    std::vector<size_t> targetAt; // where each link target goes in `out`
};

void reportFailure(QString const& message, qint64 line, qint64 column, std::string const& in) {
    fprintf(stderr, "Xdxf2html error, xml parse failed: %s at %lld,%lld\n",
            message.toLocal8Bit().constData(), static_cast<long long>(line),
            static_cast<long long>(column));
    fprintf(stderr, "The input was: %s\n", in.c_str());
}

} // namespace

std::string convert(std::string const& in) {
    printf("Source>>>>>>>>>>: %s\n\n\n", in.c_str());

    QByteArray document;
    document.reserve(qsizetype(in.size() + in.size() / 4 + 32));
    document += "<div class=\"sdct_x\">";
    appendPrepared(document, in);
    document += "</div>";
    if (qsizetype const zero = document.indexOf('\0'); zero >= 0)
        document.truncate(zero); // the text ends at its first zero byte

    // The reader is given the text up to the first crowded tag only; the
    // field is refused there unless it proves malformed before.
    qsizetype const crowded = firstCrowdedTag(document);
    bool const refused = crowded < document.size();
    QXmlStreamReader reader(QByteArray::fromRawData(document.constData(), crowded));
    Renderer renderer(qsizetype(in.size()));
    Renderer::Outcome const outcome = renderer.render(reader);

    if (refused && (outcome == Renderer::Outcome::done ||
                    reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)) {
        reportFailure(QStringLiteral("an element has more than %1 attributes").arg(maxAttributes),
                      reader.lineNumber(), reader.columnNumber(), in);
        return in;
    }
    if (outcome == Renderer::Outcome::tooDeep) {
        reportFailure(QStringLiteral("elements nested too deeply"), 0, 0, in);
        return in;
    }
    if (outcome == Renderer::Outcome::unexpectedToken) {
        reportFailure(QStringLiteral("Unexpected token"), reader.lineNumber(),
                      reader.columnNumber(), in);
        return in;
    }
    if (outcome == Renderer::Outcome::malformed) {
        reportFailure(reader.errorString(), reader.lineNumber(), reader.columnNumber(), in);
        return in;
    }

    std::string html = renderer.take();
    if (size_t const zero = html.find('\0'); zero != std::string::npos)
        html.resize(zero); // as the HTML of every earlier version, up to its first zero byte
    return html;
}

} // namespace Xdxf2Html
