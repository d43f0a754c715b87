/*
 * Checks the conversion of XDXF fields to HTML: renamed elements, line breaks and indentation,
 * attribute order, bounds on size and memory, and fields that are refused. A test passes a field
 * to the converter and either compares the resulting bytes or reads them back into a QDomDocument,
 * whose attributes are sorted before they are compared. A refused field comes back unchanged with
 * a diagnostic on stderr, which convertUnparsable() checks on behalf of two tests. The tests share
 * no state and do not depend on their order.
 */
#include "formats/xdxf2html.h"
#include "support/outputcapture.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QFile>
#include <QStringList>
#include <QtTest>

namespace {

using TestSupport::OutputCapture;

QString const nbsp = QString(QChar(0x00A0));

// The converter works on UTF-8 bytes, QString on UTF-16 units, so sizes on the two sides agree for
// ASCII text only.
std::string convert(QString const& in) {
    return Xdxf2Html::convert(in.toStdString());
}

// Converts a field that does not parse: it must come back as it stood, with
// the diagnostic lines, which go to `printed`.
void convertUnparsable(QString const& in, QByteArray& printed) {
    OutputCapture source(stdout);
    OutputCapture errors(stderr);
    std::string const out = convert(in);
    // Stored before the checks, since a failing check returns at once and the caller still gets
    // the text. Such a return leaves only this helper: a caller with further checks has to ask
    // QTest::currentTestFailed() first.
    printed = errors.text();

    QCOMPARE(QString::fromStdString(out), in);
    QVERIFY(printed.startsWith("Xdxf2html error, xml parse failed: "));
    QVERIFY(printed.contains("\nThe input was: " + in.toUtf8() + "\n"));
}

// The first element inside the wrapper block of a converted field.
QDomElement firstInnerElement(QDomDocument& dd, std::string const& html) {
    // The caller passes the document in so that the tree outlives this call. The result is a null
    // element when the HTML does not parse, and also when the block holds text only.
    if (!dd.setContent(QByteArray::fromStdString(html)))
        return {};
    return dd.documentElement().firstChildElement();
}

// The attributes of `el` as "name=value" items, sorted, joined by ";".
QString attributesOf(QDomElement const& el) {
    QStringList items;
    QDomNamedNodeMap const attributes = el.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        QDomAttr const attr = attributes.item(i).toAttr();
        items << attr.name() + QLatin1Char('=') + attr.value();
    }
    items.sort();
    return items.join(QLatin1Char(';'));
}

// One element of `count` attributes named a0, a1 and so on.
QString elementOfAttributes(int count) {
    // A count of 2 gives <nu a0="1" a1="1">x</nu>. The names are numbered because XML refuses an
    // element that repeats an attribute name, which would be a different fault from having too
    // many.
    QString element = QStringLiteral("<nu");
    for (int i = 0; i < count; ++i)
        element += QStringLiteral(" a%1=\"1\"").arg(i);
    return element + QStringLiteral(">x</nu>");
}

// Whether a sanitizer's own bookkeeping decides how much memory we use.
constexpr bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Clang answers through __has_feature. The question sits in an #if of its own because a
    // preprocessor without __has_feature could not parse the call, even behind a defined() in the
    // same condition.
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Starts the peak resident size of this process afresh; false where the
// system does not let it.
bool resetPeakResidentSize() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here sets VmHWM back to the current resident size. QFile buffers the
    // byte, so write() returns 1 before the system has seen it; only flush() shows whether it was
    // accepted.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1 && file.flush();
}

// One of the sizes of this process that the system reports in kB (VmRSS,
// VmHWM), in bytes; -1 when it reports none.
qint64 processSize(QByteArray const& name) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // A line keeps its newline when read, so an empty one means the end of the file or a failed
    // read. The colon keeps a name from matching a longer one that starts alike. A line "VmRSS:
    // 5120 kB" gives 5120 * 1024 = 5242880.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

class TestXdxf2Html : public QObject {
    Q_OBJECT

private slots:
    void plainTextIsWrappedInItsBlock();
    void lineStructureIsKept_data();
    void lineStructureIsKept();
    void elementsAreRenamed_data();
    void elementsAreRenamed();
    void nestedElementsOfOneNameAreAllRenamed();
    void nestedLinksAroundLargeTextCostLittle();
    void outputIsASmallMultipleOfTheField_data();
    void outputIsASmallMultipleOfTheField();
    void manySiblingsCostLittleMemory();
    void deepLinesKeepTheIndentationOf16Levels();
    void attributesComeInAFixedOrder_data();
    void attributesComeInAFixedOrder();
    void layoutIsTheToolkitSerialisers_data();
    void layoutIsTheToolkitSerialisers();
    void linkTargetIsCutBetweenCharacters();
    void unparsableFieldComesBackAsItStood_data();
    void unparsableFieldComesBackAsItStood();
    void crowdedElementIsRefused_data();
    void crowdedElementIsRefused();
    void onlyAttributesCountTowardsTheBound_data();
    void onlyAttributesCountTowardsTheBound();
};

// Text directly in the block is not put on a line of its own: no indentation and no break inside,
// just one newline after the closing tag.
void TestXdxf2Html::plainTextIsWrappedInItsBlock() {
    QCOMPARE(QString::fromStdString(convert("plain text")),
             QStringLiteral("<div class=\"sdct_x\">plain text</div>\n"));
}

void TestXdxf2Html::lineStructureIsKept_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("text");

    // Only the spaces that follow the line break change; the two between word and b stay plain.
    QTest::newRow("indentation becomes non-breaking spaces")
        << "a\n  word  b" << QString("a" + nbsp + nbsp + "word  b");
    QTest::newRow("spaces inside a line stay plain") << "one  two"
                                                     << "one  two";
    // The \n becomes a <br/>. The lone \r, which XML reads as a line end, remains in the text as
    // \n without a <br/>, and the spaces after it are no longer leading ones.
    QTest::newRow("carriage return ends the indentation") << "a\n\r  b"
                                                          << "a\n  b";
    // The breaks themselves leave nothing in the text, so b and c stand side by side: one space
    // before b, none before c, two before d.
    QTest::newRow("every line is indented on its own")
        << "a\n b\nc\n  d" << QString("a" + nbsp + "bc" + nbsp + nbsp + "d");
}

// The text of the block, and one <br/> per line break.
void TestXdxf2Html::lineStructureIsKept() {
    QFETCH(QString, in);
    QFETCH(QString, text);

    std::string const html = convert(in);
    QDomDocument dd;
    QVERIFY(dd.setContent(QByteArray::fromStdString(html)));
    QDomElement const block = dd.documentElement();
    QCOMPARE(block.attribute("class"), QStringLiteral("sdct_x"));
    // text() passes over the <br/> elements, so their number has to be checked separately.
    QCOMPARE(block.text(), text);
    QCOMPARE(block.elementsByTagName("br").count(), in.count('\n'));
}

void TestXdxf2Html::elementsAreRenamed_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ex") << "<ex>an example</ex>"
                        << "span"
                        << "class=xdxf_ex"
                        << "an example";
    QTest::newRow("k") << "<k>apple</k>"
                       << "span"
                       << "class=xdxf_k"
                       << "apple";
    QTest::newRow("kref") << "<kref>pear</kref>"
                          << "a"
                          << "class=xdxf_kref;href=bword://pear"
                          << "pear";
    // The markup inside stays in the link, while the target takes the text alone, joined across
    // the inner element.
    QTest::newRow("kref links to its whole text") << "<kref>big <b>red</b> pear</kref>"
                                                  << "a"
                                                  << "class=xdxf_kref;href=bword://big red pear"
                                                  << "big red pear";
    QTest::newRow("kref links to its CDATA too") << "<kref>big <![CDATA[red]]> pear</kref>"
                                                 << "a"
                                                 << "class=xdxf_kref;href=bword://big red pear"
                                                 << "big red pear";
    QTest::newRow("abr") << "<abr>adj.</abr>"
                         << "span"
                         << "class=xdxf_abr"
                         << "adj.";
    QTest::newRow("dtrn") << "<dtrn>Birne</dtrn>"
                          << "span"
                          << "class=xdxf_dtrn"
                          << "Birne";
    // The value of the c attribute moves to color, and no attribute c is left.
    QTest::newRow("c with colour") << "<c c=\"red\">hot</c>"
                                   << "font"
                                   << "class=xdxf_c;color=red"
                                   << "hot";
    // Without a colour there is no color attribute at all, not an empty one.
    QTest::newRow("c without colour") << "<c>cold</c>"
                                      << "font"
                                      << "class=xdxf_c"
                                      << "cold";
    QTest::newRow("co") << "<co>comment</co>"
                        << "span"
                        << "class=xdxf_co"
                        << "comment";
    QTest::newRow("tr") << "<tr>pe@r</tr>"
                        << "span"
                        << "class=xdxf_tr"
                        << "pe@r";
    QTest::newRow("rref") << "<rref>pic.png</rref>"
                          << "span"
                          << "class=xdxf_rref"
                          << "pic.png";
    // The element's own class is overwritten, not added to.
    QTest::newRow("class replaced, other attributes kept")
        << "<abr class=\"old\" id=\"a1\">v.</abr>"
        << "span"
        << "class=xdxf_abr;id=a1"
        << "v.";
    // An element the converter does not know gets no class either.
    QTest::newRow("unknown element stays") << "<nu>n</nu>"
                                           << "nu"
                                           << ""
                                           << "n";
    QTest::newRow("names are case-sensitive") << "<K>up</K>"
                                              << "K"
                                              << ""
                                              << "up";
}

void TestXdxf2Html::elementsAreRenamed() {
    QFETCH(QString, in);
    QFETCH(QString, tag);
    QFETCH(QString, attributes);
    QFETCH(QString, text);

    // Declared here because el belongs to this document's tree.
    QDomDocument dd;
    QDomElement const el = firstInnerElement(dd, convert(in));
    // Catches output that does not parse or has no inner element, before the comparisons run on a
    // null element.
    QVERIFY(!el.isNull());
    QCOMPARE(el.tagName(), tag);
    QCOMPARE(attributesOf(el), attributes);
    QCOMPARE(el.text(), text);
}

// Renaming the outer element must not make the converter pass over the inner one of the same name;
// the last check finds a k left at any depth.
void TestXdxf2Html::nestedElementsOfOneNameAreAllRenamed() {
    QDomDocument dd;
    QDomElement const outer = firstInnerElement(dd, convert("<k>a<k>b</k></k>"));
    QCOMPARE(outer.tagName(), QStringLiteral("span"));
    QCOMPARE(outer.attribute("class"), QStringLiteral("xdxf_k"));
    QDomElement const inner = outer.firstChildElement();
    QCOMPARE(inner.tagName(), QStringLiteral("span"));
    QCOMPARE(inner.attribute("class"), QStringLiteral("xdxf_k"));
    QCOMPARE(inner.text(), QStringLiteral("b"));
    QCOMPARE(dd.elementsByTagName("k").count(), 0);
}

// Each link's target is its whole text, cut after 1024 UTF-16 units: 900
// links nested around a megabyte of text give output of about the input's
// size (with a target and a line of indentation per link), not 900 copies
// of the text.
void TestXdxf2Html::nestedLinksAroundLargeTextCostLittle() {
    // 5 * 200000 = 1,000,000 characters, all ASCII, so the field's length in UTF-16 units is also
    // its length in bytes.
    QString const text = QStringLiteral("word ").repeated(200000);
    QString const in = QStringLiteral("<kref>").repeated(900) + "<k>" + text + "</k>" +
                       QStringLiteral("</kref>").repeated(900);
    OutputCapture quiet(stdout);
    std::string const out = convert(in);
    quiet.text();
    // Each link may add 1024 bytes of target, 100 of markup and 900 of indentation. The field has
    // 1,011,707 bytes, so the limit is 2,833,307, where a full copy of the text for each link
    // would take 900 MB.
    QVERIFY(out.size() < size_t(in.size()) + 900 * (1024 + 100) + 900 * 900);

    QDomDocument dd;
    QDomElement link = firstInnerElement(dd, out);
    QCOMPARE(link.tagName(), QStringLiteral("a"));
    QCOMPARE(link.attribute("href"), "bword://" + text.left(1024));
    // The loop starts on the outermost link and takes 899 steps, so it ends on the innermost,
    // whose only child element is the renamed k.
    for (int depth = 1; depth < 900; ++depth)
        link = link.firstChildElement();
    QCOMPARE(link.attribute("href"), "bword://" + text.left(1024));
    QCOMPARE(link.firstChildElement().attribute("class"), QStringLiteral("xdxf_k"));
}

void TestXdxf2Html::outputIsASmallMultipleOfTheField_data() {
    QTest::addColumn<QString>("in");
    QTest::newRow("sibling links") << QStringLiteral("<kref/>").repeated(20000);
    QTest::newRow("sibling colours") << QStringLiteral("<c c=\"r\"/>").repeated(20000);
    // Each <b/> has only four bytes in the field but gets a line of its own, so at this depth
    // indentation without a limit would outweigh everything else.
    QTest::newRow("siblings deep down") << QStringLiteral("<nu>").repeated(990) +
                                               QStringLiteral("<b/>").repeated(20000) +
                                               QStringLiteral("</nu>").repeated(990);
    // The field has 28,910 bytes, which allows 925,184 of HTML. Indented by their full depth of
    // 990, the 20,000 <br/> lines alone would take almost 20 MB.
    QTest::newRow("line breaks deep down") << QStringLiteral("<nu>").repeated(990) +
                                                  QString(20000, '\n') +
                                                  QStringLiteral("</nu>").repeated(990);
    // The word just fits the cut at 1024, so that cut alone does not help: 990 whole targets would
    // be 1,013,760 bytes, while this field of 13,894 bytes allows 444,672. The targets have to be
    // bounded together as well.
    QTest::newRow("links nested around a long word") << QStringLiteral("<kref>").repeated(990) +
                                                            QString(1024, 'w') +
                                                            QStringLiteral("</kref>").repeated(990);
    // The same nesting, but a quotation mark has to be escaped inside a target, where &quot; takes
    // six bytes for one.
    QTest::newRow("links nested around quotation marks")
        << QStringLiteral("<kref>").repeated(990) + QString(1024, '"') +
               QStringLiteral("</kref>").repeated(990);
}

// However the field is made, its HTML is at most a few times its size (a
// line break, one byte, becomes an indented <br/>): the indentation of deep
// lines stops growing, and links nested around a text copy no more of it,
// all together, than the field holds.
void TestXdxf2Html::outputIsASmallMultipleOfTheField() {
    QFETCH(QString, in);
    std::string const field = in.toStdString();
    OutputCapture quiet(stdout);
    std::string const out = Xdxf2Html::convert(field);
    quiet.text();
    // A refused field comes back at its own size and would pass the size check, so this first
    // makes sure that it was converted.
    QVERIFY(out.starts_with("<div class=\"sdct_x\">"));
    QVERIFY2(out.size() <= 32 * field.size() + 64,
             qPrintable(QStringLiteral("%1 bytes of HTML for %2 bytes of field")
                            .arg(out.size())
                            .arg(field.size())));
}

// 200,000 sibling elements (1.6 MB) are rendered within a small multiple of
// the field's size, where an element tree of the toolkit took more than
// 300 bytes for every byte of it.
void TestXdxf2Html::manySiblingsCostLittleMemory() {
    if (sanitized())
        QSKIP("a sanitizer's own bookkeeping decides the memory used here");
    std::string const field = QStringLiteral("<k>x</k>").repeated(200000).toStdString();
    // Tried once before the capture begins, so that a system without this facility skips the test.
    if (!resetPeakResidentSize())
        QSKIP("this system does not let a process restart its peak resident size");
    OutputCapture quiet(stdout);
    // Reset again right before measuring, so that building the field and setting up the capture do
    // not count towards the peak.
    resetPeakResidentSize();
    qint64 const before = processSize("VmRSS");
    std::string const out = Xdxf2Html::convert(field);
    qint64 const peak = processSize("VmHWM");
    quiet.text();
    // A line is one space, 29 bytes of <span class="xdxf_k">x</span> and a newline, 31 in all. The
    // block adds 20 bytes for its opening tag, a newline, and 7 for the closing tag with its
    // newline, 28 in all.
    QCOMPARE(out.size(), size_t(200000 * 31 + 28));
    // processSize() gives -1 when it finds no figure, which would make the difference below
    // meaningless.
    QVERIFY(before > 0 && peak > 0);
    // 32 * 1.6 MB is 51.2 MB. The shift by 20 in the message turns bytes into MB.
    QVERIFY2(peak - before < qint64(32 * field.size()),
             qPrintable(QStringLiteral("%1 MB more at the peak").arg((peak - before) >> 20)));
}

void TestXdxf2Html::deepLinesKeepTheIndentationOf16Levels() {
    int const depth = 40;
    // Level 3 gets three spaces, while level 17 and anything deeper get the same 16 as level 16.
    auto line = [](int level, QByteArray const& markup) {
        return QByteArray(std::min(level, 16), ' ') + markup + '\n';
    };
    QByteArray expected = "<div class=\"sdct_x\">\n";
    for (int level = 1; level <= depth; ++level)
        expected += line(level, "<nu>");
    // The innermost element is at level 41 and so has the same indentation as its parent at level
    // 40.
    expected += line(depth + 1, "<b/>");
    // Closing tags are expected at the indentation of their opening tags, in reverse order.
    for (int level = depth; level >= 1; --level)
        expected += line(level, "</nu>");
    expected += "</div>\n";
    OutputCapture quiet(stdout);
    QCOMPARE(QByteArray::fromStdString(convert(QStringLiteral("<nu>").repeated(depth) + "<b/>" +
                                               QStringLiteral("</nu>").repeated(depth))),
             expected);
}

void TestXdxf2Html::attributesComeInAFixedOrder_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("out");
    // The inner element is at level 1, hence the single space before it.
    auto block = [](QByteArray const& inner) {
        return "<div class=\"sdct_x\">\n " + inner + "\n</div>\n";
    };
    // In a link href comes before class; in the other renamed elements below, class is first.
    QTest::newRow("link: href, then class")
        << "<kref>pear</kref>" << block("<a href=\"bword://pear\" class=\"xdxf_kref\">pear</a>");
    QTest::newRow("colour: class, then color")
        << "<c c=\"red\">hot</c>" << block("<font class=\"xdxf_c\" color=\"red\">hot</font>");
    // class moves ahead of id although the field has it second, and its old value is gone; id and
    // lang keep their order.
    QTest::newRow("class first, own attributes after in their order")
        << "<abr id=\"a1\" class=\"old\" lang=\"en\">v.</abr>"
        << block("<span class=\"xdxf_abr\" id=\"a1\" lang=\"en\">v.</span>");
    // The link's own href gives way to the computed target instead of appearing twice, and title
    // follows the two fixed attributes.
    QTest::newRow("link with an own href and title")
        << "<kref title=\"t\" href=\"x\">pear</kref>"
        << block("<a href=\"bword://pear\" class=\"xdxf_kref\" title=\"t\">pear</a>");
    QTest::newRow("unknown element keeps its order")
        << "<nu z=\"1\" a=\"2\" m=\"3\">n</nu>" << block("<nu z=\"1\" a=\"2\" m=\"3\">n</nu>");
}

// The same field gives the same bytes in every run: the toolkit's tree keeps
// attributes in a hash whose order changes from one process to the next.
void TestXdxf2Html::attributesComeInAFixedOrder() {
    QFETCH(QString, in);
    QFETCH(QByteArray, out);
    OutputCapture quiet(stdout);
    QCOMPARE(QByteArray::fromStdString(convert(in)), out);
}

void TestXdxf2Html::layoutIsTheToolkitSerialisers_data() {
    QTest::addColumn<QString>("in");
    QTest::newRow("text only") << "plain";
    QTest::newRow("mixed content") << "a <k>b</k> c <ex>d <abr>e</abr></ex>";
    QTest::newRow("elements only") << "<k>a</k><ex><tr>b</tr><co>c</co></ex>";
    QTest::newRow("empty elements") << "<b/>x<i/><k></k>";
    QTest::newRow("comments") << "<!-- one --><k>a</k>text<!--two-->tail<!--ends-->";
    QTest::newRow("comment ending in a hyphen") << "<k>a</k><!--x- -->";
    QTest::newRow("CDATA") << "<k><![CDATA[a <b> & c]]></k>text<![CDATA[x]]>";
    QTest::newRow("processing instruction") << "<k>a</k><?php echo 1?>b";
    QTest::newRow("characters to escape") << "a &amp; b &lt; c &gt; d \" e ' ]]&gt; f &#13; g\tt";
    QTest::newRow("attribute characters")
        << "<nu v=\"a&amp;b&lt;&quot;&#9;&#10;&#13;]]&gt;\">x</nu>";
    QTest::newRow("blank text between elements") << "<k>a</k>  <k>b</k>";
    QTest::newRow("deep nesting") << "<k><ex><tr><co><abr><dtrn>x</dtrn></abr></co></tr></ex></k>";
    QTest::newRow("non-ASCII") << "<k>\u00e9t\u00e9</k> \U0001F600";
    // Text made of blanks only disappears between elements, and blank here includes the no-break
    // space (160), the ideographic space (x3000), tab and carriage return, even when written as
    // character references.
    QTest::newRow("blank texts are left out")
        << "<k>a</k> <k>b</k>&#160;&#160;<k>c</k>&#x3000;<ex>d</ex>&#9;&#13;<tr>e</tr>";
    QTest::newRow("elements holding blanks only") << "<k> </k><ex>&#160;</ex>x<nu>&#x2028;</nu>";
    // Unlike plain text, a CDATA section is written out even when it is blank or empty.
    QTest::newRow("blank CDATA is kept") << "<k><![CDATA[ ]]></k><![CDATA[]]><k/>";
    QTest::newRow("comment and instruction last in their elements")
        << "<k>a<!--c--></k><ex>b<?p d?></ex><nu><!--c--></nu><nu><?p?></nu>";
    QTest::newRow("text after an instruction and a comment") << "<?p?>x<!--c-->y<k/><?q?><!--d-->";
    // The nu elements take levels 1 to 15 and the <b/> elements level 16, the last one at which
    // the converter still indents as the toolkit does. One level more and the two would differ.
    QTest::newRow("nesting as deep as the indentation goes")
        << QString("<nu>").repeated(15) + "<b/>x<b/>" + QString("</nu>").repeated(15);
}

// Apart from the order of attributes, the output is what the toolkit's own
// serialiser writes: compared here on fields whose elements hold at most
// one attribute once renamed.
void TestXdxf2Html::layoutIsTheToolkitSerialisers() {
    QFETCH(QString, in);
    QDomDocument dd;
    // The expected side is built by hand: the block is put around the field before parsing, then
    // the elements are renamed in the tree.
    QVERIFY(dd.setContent("<div class=\"sdct_x\">" + in + "</div>"));
    // The two lists run in parallel: from[i] gets classes[i]. kref is not among them, as a renamed
    // link has two attributes and their order in the toolkit's tree is not fixed.
    QStringList const from = {"ex", "k", "abr", "dtrn", "co", "tr"};
    QStringList const classes = {"xdxf_ex",   "xdxf_k",  "xdxf_abr",
                                 "xdxf_dtrn", "xdxf_co", "xdxf_tr"};
    for (qsizetype i = 0; i < from.size(); ++i)
        for (QDomNodeList list = dd.elementsByTagName(from[i]); !list.isEmpty();
             list = dd.elementsByTagName(from[i])) {
            QDomElement el = list.item(0).toElement();
            el.setTagName("span");
            el.setAttribute("class", classes[i]);
        }
    OutputCapture quiet(stdout);
    // The argument 1 asks the toolkit for one space of indentation per level, the step the
    // converter uses.
    QCOMPARE(QByteArray::fromStdString(convert(in)), dd.toByteArray(1));
}

void TestXdxf2Html::linkTargetIsCutBetweenCharacters() {
    // The emoji's two UTF-16 units straddle the cut: neither is kept.
    QString const text = QString(1023, 'a') + QStringLiteral("\U0001F600") + "tail";
    QDomDocument dd;
    QDomElement const link = firstInnerElement(dd, convert("<kref>" + text + "</kref>"));
    // The cut falls after 1024 units and the emoji takes the 1024th and 1025th, so the target
    // stops at 1023. The text of the link itself stays whole.
    QCOMPARE(link.attribute("href"), "bword://" + QString(1023, 'a'));
    QCOMPARE(link.text(), text);
}

void TestXdxf2Html::unparsableFieldComesBackAsItStood_data() {
    QTest::addColumn<QString>("in");

    QTest::newRow("bare ampersand") << "salt & pepper";
    // The second line shows that a refused field is untouched: its leading spaces stay plain and
    // no block is put around it.
    QTest::newRow("bare less-than") << "a < b\n  c";
    QTest::newRow("element left open") << "<k>apple";
    QTest::newRow("elements closed out of order") << "<k><ex>a</k></ex>";
    // nbsp is an entity of HTML; XML itself defines only amp, lt, gt, quot and apos.
    QTest::newRow("html entity") << "a&nbsp;b";
    QTest::newRow("document type declaration") << "<!DOCTYPE x>a";
    // 200,000 levels must be refused like a parse failure instead of crashing the process, whereas
    // the 990 levels used in outputIsASmallMultipleOfTheField() still convert.
    QTest::newRow("nesting deep enough to exhaust the stack")
        << QString("<nu>").repeated(200000) + QString("</nu>").repeated(200000);
}

void TestXdxf2Html::unparsableFieldComesBackAsItStood() {
    QFETCH(QString, in);

    QByteArray printed;
    convertUnparsable(in, printed);
}

void TestXdxf2Html::crowdedElementIsRefused_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("forAttributes"); // or for the fault before them
    // One attribute over the bound, and not in the first element, so the check has to cover the
    // whole field.
    QTest::newRow("65 attributes") << "a <k>b</k> " + elementOfAttributes(65) << true;
    QTest::newRow("50,000 attributes") << elementOfAttributes(50000) << true;
    // Here the bare ampersand comes first, so the diagnostic must be about that and not about the
    // attributes.
    QTest::newRow("a fault before") << "a & b " + elementOfAttributes(65) << false;
}

// The toolkit's reader takes time growing with the square of an element's
// attributes: a field with an element of more than 64 comes back as it
// stood, with the two diagnostic lines, unless a fault before it says why.
void TestXdxf2Html::crowdedElementIsRefused() {
    QFETCH(QString, in);
    QFETCH(bool, forAttributes);

    QByteArray printed;
    convertUnparsable(in, printed);
    // A failed check inside convertUnparsable() returns only from there, so without this the test
    // would go on and report a second failure.
    if (QTest::currentTestFailed())
        return;
    // Compares in both directions: the message must be there when the attributes are at fault and
    // must be missing when an earlier fault is.
    QCOMPARE(printed.contains("an element has more than 64 attributes at 1,"), forAttributes);
}

void TestXdxf2Html::onlyAttributesCountTowardsTheBound_data() {
    QTest::addColumn<QString>("in");
    // 100 equals signs are more than the 64 allowed, so a count that merely looked for this
    // character would refuse the fields below.
    QString const equals(100, '=');
    // The largest number still accepted; the row with 65 in crowdedElementIsRefused_data() is the
    // other side of the bound.
    QTest::newRow("64 attributes") << elementOfAttributes(64);
    // 200 signs but only two attributes, with both kinds of quotation mark around the values.
    QTest::newRow("in attribute values") << "<nu a=\"" + equals + "\" b='" + equals + "'>x</nu>";
    // The text after the comment's start looks like an opening tag full of attributes, as it does
    // in the next two rows, but is not markup there.
    QTest::newRow("in a comment") << "<!--<nu " + equals + "-->x";
    QTest::newRow("in CDATA") << "<k><![CDATA[<nu " + equals + "]]></k>";
    QTest::newRow("in a processing instruction") << "<?p <nu " + equals + "?>x";
    QTest::newRow("in text") << "<k>a</k> " + equals + " <k>b</k>";
}

void TestXdxf2Html::onlyAttributesCountTowardsTheBound() {
    QFETCH(QString, in);
    OutputCapture source(stdout);
    OutputCapture errors(stderr);
    std::string const out = convert(in);
    // A refusal prints its diagnostic to stderr, so an empty capture means that the field was
    // accepted.
    QCOMPARE(errors.text(), QByteArray());
    QVERIFY(out.starts_with("<div class=\"sdct_x\">"));
}

QTEST_GUILESS_MAIN(TestXdxf2Html)
#include "tst_xdxf2html.moc"
