#include "sources/htmlsanitizer.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

// The reader follows the tokenising rules of HTML closely enough for article
// markup, but safety does not rest on it reading every hostile input the way
// a browser would: nothing of the input is copied as markup. Every element
// and attribute name written is one of the lists below, every value is
// written double-quoted with & < > " escaped (character references of the
// plain kind excepted), and text is written with < > escaped. So however a
// browser reads the output, it finds only these elements and attributes.

namespace HtmlSanitizer {
namespace {

using Names = QSet<QString>;

// Kept with their allowed attributes.
Names const keptElements = {
    "a",        "abbr",       "address", "article", "aside",  "b",     "bdi",     "bdo",
    "big",      "blockquote", "br",      "caption", "center", "cite",  "code",    "col",
    "colgroup", "dd",         "del",     "details", "dfn",    "div",   "dl",      "dt",
    "em",       "figcaption", "figure",  "font",    "footer", "h1",    "h2",      "h3",
    "h4",       "h5",         "h6",      "header",  "hr",     "i",     "img",     "ins",
    "kbd",      "li",         "main",    "mark",    "nav",    "ol",    "p",       "pre",
    "q",        "rb",         "rp",      "rt",      "rtc",    "ruby",  "s",       "samp",
    "section",  "small",      "span",    "strike",  "strong", "sub",   "summary", "sup",
    "table",    "tbody",      "td",      "tfoot",   "th",     "thead", "time",    "tr",
    "tt",       "u",          "ul",      "var",     "wbr"};

// Elements without content or end tag.
Names const voidElements = {"br", "col", "hr", "img", "wbr"};

// Dropped together with everything inside them.
Names const droppedWithContent = {
    "script", "style",    "iframe",   "object", "noscript", "template", "svg",
    "math",   "textarea", "title",    "xmp",    "noembed",  "noframes", "plaintext",
    "select", "applet",   "frameset", "audio",  "video",    "canvas",   "head"};

// Elements whose content is text up to their own end tag, not markup.
Names const rawTextElements = {"script", "style",   "textarea", "title",    "xmp",
                               "iframe", "noembed", "noframes", "noscript", "plaintext"};

Names const keptAttributes = {
    "class",       "id",      "title",   "lang",     "dir",    "style", "align",    "valign",
    "width",       "height",  "bgcolor", "color",    "face",   "size",  "border",   "cellpadding",
    "cellspacing", "summary", "colspan", "rowspan",  "nowrap", "scope", "abbr",     "headers",
    "span",        "start",   "type",    "reversed", "value",  "clear", "datetime", "alt",
    "name",        "href",    "src",     "srcset",   "cite"};

bool isAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a decimal or hexadecimal digit.
char32_t digitValue(QChar c) {
    if (isAsciiDigit(c))
        return c.unicode() - '0';
    return (c.unicode() | 0x20) - 'a' + 10;
}

bool isTagSpace(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

QString asciiLower(QStringView text) {
    QString lower = text.toString();
    for (QChar& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

// The digits of a numeric character reference "&#123" or "&#x1F" whose "&"
// is at `at` (and "#" after it): where they start and end, and their value
// (above 0x10FFFF when it is too large). No digits: start == end.
struct NumericReference {
    qsizetype start;
    qsizetype end;
    char32_t value;
};

NumericReference numericReferenceAt(QStringView text, qsizetype at) {
    qsizetype i = at + 2;
    qsizetype const size = text.size();
    bool const hex = i < size && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    NumericReference reference{i, i, 0};
    for (; i < size && (hex ? isHexDigit(text[i]) : isAsciiDigit(text[i])); ++i)
        if (reference.value <= 0x10FFFF)
            reference.value = reference.value * (hex ? 16 : 10) + digitValue(text[i]);
    reference.end = i;
    return reference;
}

// The length of the character reference of the plain kind at `at` (&name;
// &#123; &#x1F;), or 0 when there is none.
qsizetype referenceLength(QStringView text, qsizetype at) {
    qsizetype i = at + 1;
    qsizetype const size = text.size();
    if (i < size && text[i] == '#') {
        NumericReference const reference = numericReferenceAt(text, at);
        i = reference.end;
        return i > reference.start && i < size && text[i] == ';' ? i + 1 - at : 0;
    }
    if (i >= size || !isAsciiLetter(text[i]))
        return 0;
    while (i < size && i - at <= 32 && (isAsciiLetter(text[i]) || isAsciiDigit(text[i])))
        ++i;
    return i < size && text[i] == ';' ? i + 1 - at : 0;
}

// Text as element content or a quoted attribute value. Character references
// of the plain kind stay as they are when `keepReferences` is set; a zero
// character, which browsers drop or replace, becomes U+FFFD.
void appendEscaped(QString& out, QStringView text, bool keepReferences, bool quote) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar const c = text[i];
        if (c == '&') {
            qsizetype const length = keepReferences ? referenceLength(text, i) : 0;
            if (length > 0) {
                out += text.mid(i, length);
                i += length - 1;
            } else {
                out += QLatin1String("&amp;");
            }
        } else if (c == '<') {
            out += QLatin1String("&lt;");
        } else if (c == '>') {
            out += QLatin1String("&gt;");
        } else if (c == '"' && quote) {
            out += QLatin1String("&quot;");
        } else if (c == QChar(0)) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
}

void appendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = QChar::ReplacementCharacter;
    out += QString::fromUcs4(&code, 1);
}

// An attribute value as the checks below read it: numeric references and the
// few named ones that addresses use are decoded; any other "&" stays a plain
// character (and is written back as &amp;, so the browser reads it the same).
QString decodeReferences(QStringView text) {
    static std::pair<QLatin1String, QChar> const named[] = {
        {QLatin1String("amp;"), '&'},   {QLatin1String("lt;"), '<'},
        {QLatin1String("gt;"), '>'},    {QLatin1String("quot;"), '"'},
        {QLatin1String("apos;"), '\''}, {QLatin1String("nbsp;"), QChar(0xA0)}};
    QString out;
    qsizetype const size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        qsizetype const j = i + 1;
        if (j < size && text[j] == '#') {
            NumericReference const reference = numericReferenceAt(text, i);
            if (reference.end > reference.start) {
                appendCodePoint(out, reference.value);
                qsizetype const end = reference.end;
                i = end < size && text[end] == ';' ? end : end - 1;
                continue;
            }
        } else {
            bool found = false;
            for (auto const& [name, character] : named) {
                if (text.mid(j).startsWith(name)) {
                    out += character;
                    i = j + name.size() - 1;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        out += QChar('&');
    }
    return out;
}

// An address as a browser reads it: without tabs and line breaks, and
// without blanks and control characters at either end.
QString normalizedAddress(QString address) {
    address.remove(QChar('\t')).remove(QChar('\n')).remove(QChar('\r'));
    qsizetype start = 0;
    qsizetype end = address.size();
    while (start < end && address[start].unicode() <= 0x20)
        ++start;
    while (end > start && address[end - 1].unicode() <= 0x20)
        --end;
    return address.mid(start, end - start);
}

// The scheme of an absolute address in lower case; empty for a relative one.
QString schemeOf(QStringView address) {
    if (address.isEmpty() || !isAsciiLetter(address[0]))
        return {};
    for (qsizetype i = 1; i < address.size(); ++i) {
        QChar const c = address[i];
        if (c == ':')
            return asciiLower(address.left(i));
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

bool isWebScheme(QString const& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Style attributes may fetch through url(), image-set() and the like, and
// escapes or comments could hide those names; such a style is dropped whole.
bool isHarmlessStyle(QString const& style) {
    static char const* const suspicious[] = {"\\",     "url", "image", "expression", "binding",
                                             "script", "@",   "&",     "<",          "/*"};
    QString const lower = asciiLower(style);
    for (char const* word : suspicious)
        if (lower.contains(QLatin1String(word)))
            return false;
    return true;
}

struct Attribute {
    QString name;
    QString value;
};

class Sanitizer {
public:
    Sanitizer(QString const& in_, QUrl const& site_)
        : in(in_)
        , site(site_) {}

    QString run();

private:
    bool readMarkup();
    void skipComment();
    void skipPast(QChar c);
    QString readTagName();
    // Reads the attributes and the end of a tag; false when the input ends
    // inside the tag, which then counts as never written.
    bool readAttributes(std::vector<Attribute>& attributes, bool& selfClosing);
    void startTag(QString const& name, std::vector<Attribute> const& attributes, bool selfClosing);
    void endTag(QString const& name);
    void skipRawText(QString const& name);
    void appendAttribute(Attribute const& attribute);

    std::optional<QString> checkedLink(QString const& value) const;
    std::optional<QString> checkedResource(QString const& value) const;
    std::optional<QString> checkedResourceList(QString const& value) const;

    QString const& in;
    QUrl const site;
    qsizetype pos = 0;
    QString out;
    // The kept elements written and not yet closed, innermost last.
    std::vector<QString> openElements;
    // The element whose content is being dropped, and how deep in it.
    QString skipping;
    int skipDepth = 0;
};

QString Sanitizer::run() {
    qsizetype const size = in.size();
    while (pos < size) {
        qsizetype next = in.indexOf(QChar('<'), pos);
        if (next < 0)
            next = size;
        if (skipping.isEmpty())
            appendEscaped(out, QStringView(in).mid(pos, next - pos), true, false);
        pos = next;
        if (pos < size && !readMarkup()) {
            if (skipping.isEmpty())
                out += QLatin1String("&lt;");
            ++pos;
        }
    }
    while (!openElements.empty()) {
        out += QLatin1String("</") + openElements.back() + QChar('>');
        openElements.pop_back();
    }
    return out;
}

// At a "<": reads a comment, declaration or tag and acts on it; false when
// the "<" starts none of them and is a plain character.
bool Sanitizer::readMarkup() {
    QStringView const rest = QStringView(in).mid(pos);
    if (rest.startsWith(QLatin1String("<!--"))) {
        skipComment();
        return true;
    }
    if (rest.startsWith(QLatin1String("<!")) || rest.startsWith(QLatin1String("<?"))) {
        skipPast('>');
        return true;
    }
    if (rest.startsWith(QLatin1String("</"))) {
        if (rest.size() > 2 && rest[2] == '>') {
            pos += 3;
            return true;
        }
        if (rest.size() > 2 && isAsciiLetter(rest[2])) {
            pos += 2;
            QString const name = readTagName();
            std::vector<Attribute> ignored;
            bool selfClosing = false;
            if (readAttributes(ignored, selfClosing))
                endTag(name);
            return true;
        }
        if (rest.size() > 2) {
            skipPast('>');
            return true;
        }
        return false;
    }
    if (rest.size() > 1 && isAsciiLetter(rest[1])) {
        ++pos;
        QString const name = readTagName();
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        if (readAttributes(attributes, selfClosing))
            startTag(name, attributes, selfClosing);
        return true;
    }
    return false;
}

// "<!-->" and "<!--->" are empty comments; any other ends at "-->", "--!>"
// or the end of the input.
void Sanitizer::skipComment() {
    qsizetype const start = pos + 4;
    QStringView const body = QStringView(in).mid(start);
    if (body.startsWith(QChar('>'))) {
        pos = start + 1;
        return;
    }
    if (body.startsWith(QLatin1String("->"))) {
        pos = start + 2;
        return;
    }
    qsizetype end = in.size();
    qsizetype const dashes = in.indexOf(QLatin1String("-->"), start);
    qsizetype const bang = in.indexOf(QLatin1String("--!>"), start);
    if (dashes >= 0)
        end = dashes + 3;
    if (bang >= 0 && bang + 4 < end)
        end = bang + 4;
    pos = end;
}

void Sanitizer::skipPast(QChar c) {
    qsizetype const at = in.indexOf(c, pos);
    pos = at < 0 ? in.size() : at + 1;
}

QString Sanitizer::readTagName() {
    qsizetype const start = pos;
    while (pos < in.size() && !isTagSpace(in[pos]) && in[pos] != '/' && in[pos] != '>')
        ++pos;
    return asciiLower(QStringView(in).mid(start, pos - start));
}

bool Sanitizer::readAttributes(std::vector<Attribute>& attributes, bool& selfClosing) {
    qsizetype const size = in.size();
    for (;;) {
        while (pos < size && (isTagSpace(in[pos]) || in[pos] == '/')) {
            selfClosing = in[pos] == '/' && pos + 1 < size && in[pos + 1] == '>';
            ++pos;
        }
        if (pos >= size)
            return false;
        if (in[pos] == '>') {
            ++pos;
            return true;
        }
        selfClosing = false;
        // A name may begin with "=" but not hold one after its first character.
        qsizetype const nameStart = pos++;
        while (pos < size && !isTagSpace(in[pos]) && in[pos] != '/' && in[pos] != '>' &&
               in[pos] != '=')
            ++pos;
        Attribute attribute{asciiLower(QStringView(in).mid(nameStart, pos - nameStart)), {}};
        while (pos < size && isTagSpace(in[pos]))
            ++pos;
        if (pos < size && in[pos] == '=') {
            ++pos;
            while (pos < size && isTagSpace(in[pos]))
                ++pos;
            if (pos < size && (in[pos] == '"' || in[pos] == '\'')) {
                qsizetype const close = in.indexOf(in[pos], pos + 1);
                if (close < 0)
                    return false;
                attribute.value = in.mid(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                qsizetype const valueStart = pos;
                while (pos < size && !isTagSpace(in[pos]) && in[pos] != '>')
                    ++pos;
                attribute.value = in.mid(valueStart, pos - valueStart);
            }
        }
        bool const repeated =
            std::any_of(attributes.begin(), attributes.end(),
                        [&](Attribute const& a) { return a.name == attribute.name; });
        if (!repeated)
            attributes.push_back(std::move(attribute));
    }
}

void Sanitizer::startTag(QString const& name, std::vector<Attribute> const& attributes,
                         bool selfClosing) {
    if (rawTextElements.contains(name)) {
        skipRawText(name);
        return;
    }
    if (!skipping.isEmpty()) {
        if (name == skipping && !selfClosing)
            ++skipDepth;
        return;
    }
    if (droppedWithContent.contains(name)) {
        if (!selfClosing) {
            skipping = name;
            skipDepth = 1;
        }
        return;
    }
    if (!keptElements.contains(name))
        return;
    out += QChar('<') + name;
    for (Attribute const& attribute : attributes)
        appendAttribute(attribute);
    out += QChar('>');
    if (voidElements.contains(name))
        return;
    if (selfClosing)
        out += QLatin1String("</") + name + QChar('>');
    else
        openElements.push_back(name);
}

void Sanitizer::endTag(QString const& name) {
    if (!skipping.isEmpty()) {
        if (name == skipping && --skipDepth == 0)
            skipping.clear();
        return;
    }
    auto const open = std::find(openElements.rbegin(), openElements.rend(), name);
    if (open == openElements.rend())
        return;
    size_t const keep = openElements.size() - size_t(open - openElements.rbegin()) - 1;
    while (openElements.size() > keep) {
        out += QLatin1String("</") + openElements.back() + QChar('>');
        openElements.pop_back();
    }
}

// Drops everything up to and including the end tag of the raw-text element
// `name` (any letter case), or to the end of the input.
void Sanitizer::skipRawText(QString const& name) {
    QString const endTag = QLatin1String("</") + name;
    qsizetype const size = in.size();
    for (;;) {
        qsizetype const at = in.indexOf(endTag, pos, Qt::CaseInsensitive);
        if (at < 0 || name == QLatin1String("plaintext")) {
            pos = size;
            return;
        }
        qsizetype const after = at + endTag.size();
        if (after >= size || isTagSpace(in[after]) || in[after] == '/' || in[after] == '>') {
            pos = after;
            skipPast('>');
            return;
        }
        pos = after;
    }
}

void Sanitizer::appendAttribute(Attribute const& attribute) {
    QString const& name = attribute.name;
    if (!keptAttributes.contains(name))
        return;
    std::optional<QString> value;
    bool keepReferences = false;
    if (name == QLatin1String("href") || name == QLatin1String("cite"))
        value = checkedLink(decodeReferences(attribute.value));
    else if (name == QLatin1String("src"))
        value = checkedResource(decodeReferences(attribute.value));
    else if (name == QLatin1String("srcset"))
        value = checkedResourceList(decodeReferences(attribute.value));
    else if (name == QLatin1String("style")) {
        QString const style = decodeReferences(attribute.value);
        if (isHarmlessStyle(style))
            value = style;
    } else {
        value = attribute.value;
        keepReferences = true;
    }
    if (!value)
        return;
    out += QChar(' ') + name + QLatin1String("=\"");
    appendEscaped(out, *value, keepReferences, true);
    out += QChar('"');
}

// A link target: http and https addresses and relative ones; "//host/..."
// takes the scheme of the site.
std::optional<QString> Sanitizer::checkedLink(QString const& value) const {
    QString address = normalizedAddress(value);
    if (address.startsWith(QLatin1String("//"))) {
        if (!isWebScheme(site.scheme()))
            return std::nullopt;
        address = site.scheme() + QChar(':') + address;
    }
    QString const scheme = schemeOf(address);
    if (!scheme.isEmpty() && !isWebScheme(scheme))
        return std::nullopt;
    return address;
}

// A picture's address, made absolute against the site; only http and https.
std::optional<QString> Sanitizer::checkedResource(QString const& value) const {
    QString const address = normalizedAddress(value);
    if (address.isEmpty())
        return std::nullopt;
    if (isWebScheme(schemeOf(address)))
        return address;
    QUrl const resolved = site.resolved(QUrl(address));
    if (!resolved.isValid() || !isWebScheme(resolved.scheme()))
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

// A srcset list: "address [descriptor]" candidates separated by commas, each
// address checked as a picture's; the candidates that fail are left out.
std::optional<QString> Sanitizer::checkedResourceList(QString const& value) const {
    QStringList kept;
    qsizetype i = 0;
    qsizetype const size = value.size();
    while (i < size) {
        while (i < size && (isTagSpace(value[i]) || value[i] == ','))
            ++i;
        qsizetype const start = i;
        while (i < size && !isTagSpace(value[i]))
            ++i;
        QString address = value.mid(start, i - start);
        QString descriptor;
        if (address.endsWith(QChar(','))) {
            while (address.endsWith(QChar(',')))
                address.chop(1);
        } else {
            qsizetype const comma = value.indexOf(QChar(','), i);
            qsizetype const end = comma < 0 ? size : comma;
            descriptor = value.mid(i, end - i).trimmed();
            i = end;
        }
        if (address.isEmpty())
            continue;
        // An address that resolves to one ending in a comma would read
        // differently in the list; such a candidate is left out too.
        std::optional<QString> const checked = checkedResource(address);
        if (!checked || checked->endsWith(QChar(',')))
            continue;
        bool const plainDescriptor =
            descriptor.size() > 1 &&
            std::all_of(descriptor.begin(), descriptor.end() - 1,
                        [](QChar c) { return isAsciiDigit(c) || c == '.'; }) &&
            (descriptor.back() == 'w' || descriptor.back() == 'x');
        kept << (plainDescriptor ? *checked + QChar(' ') + descriptor : *checked);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1String(", "));
}

} // namespace

QString sanitize(QString const& html, QUrl const& site) {
    return Sanitizer(html, site).run();
}

} // namespace HtmlSanitizer
