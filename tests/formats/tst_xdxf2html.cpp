#include "formats/xdxf2html.h"
#include "support/outputcapture.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QStringList>
#include <QtTest>

namespace {

using TestSupport::OutputCapture;

QString const nbsp = QString(QChar(0x00A0));

std::string convert(QString const& in) {
    return Xdxf2Html::convert(in.toStdString());
}

// The first element inside the wrapper block of a converted field.
QDomElement firstInnerElement(QDomDocument& dd, std::string const& html) {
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
    void attributesComeInAFixedOrder_data();
    void attributesComeInAFixedOrder();
    void layoutIsTheToolkitSerialisers_data();
    void layoutIsTheToolkitSerialisers();
    void linkTargetIsCutBetweenCharacters();
    void unparsableFieldComesBackAsItStood_data();
    void unparsableFieldComesBackAsItStood();
};

void TestXdxf2Html::plainTextIsWrappedInItsBlock() {
    QCOMPARE(QString::fromStdString(convert("plain text")),
             QStringLiteral("<div class=\"sdct_x\">plain text</div>\n"));
}

void TestXdxf2Html::lineStructureIsKept_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("text");

    QTest::newRow("indentation becomes non-breaking spaces")
        << "a\n  word  b" << QString("a" + nbsp + nbsp + "word  b");
    QTest::newRow("spaces inside a line stay plain") << "one  two"
                                                     << "one  two";
    QTest::newRow("carriage return ends the indentation") << "a\n\r  b"
                                                          << "a\n  b";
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
    QTest::newRow("kref links to its whole text") << "<kref>big <b>red</b> pear</kref>"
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
    QTest::newRow("c with colour") << "<c c=\"red\">hot</c>"
                                   << "font"
                                   << "class=xdxf_c;color=red"
                                   << "hot";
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
    QTest::newRow("class replaced, other attributes kept")
        << "<abr class=\"old\" id=\"a1\">v.</abr>"
        << "span"
        << "class=xdxf_abr;id=a1"
        << "v.";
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

    QDomDocument dd;
    QDomElement const el = firstInnerElement(dd, convert(in));
    QVERIFY(!el.isNull());
    QCOMPARE(el.tagName(), tag);
    QCOMPARE(attributesOf(el), attributes);
    QCOMPARE(el.text(), text);
}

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
    QString const text = QStringLiteral("word ").repeated(200000);
    QString const in = QStringLiteral("<kref>").repeated(900) + "<k>" + text + "</k>" +
                       QStringLiteral("</kref>").repeated(900);
    OutputCapture quiet(stdout);
    std::string const out = convert(in);
    quiet.text();
    QVERIFY(out.size() < size_t(in.size()) + 900 * (1024 + 100) + 900 * 900);

    QDomDocument dd;
    QDomElement link = firstInnerElement(dd, out);
    QCOMPARE(link.tagName(), QStringLiteral("a"));
    QCOMPARE(link.attribute("href"), "bword://" + text.left(1024));
    for (int depth = 1; depth < 900; ++depth)
        link = link.firstChildElement();
    QCOMPARE(link.attribute("href"), "bword://" + text.left(1024));
    QCOMPARE(link.firstChildElement().attribute("class"), QStringLiteral("xdxf_k"));
}

void TestXdxf2Html::attributesComeInAFixedOrder_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("out");
    auto block = [](QByteArray const& inner) {
        return "<div class=\"sdct_x\">\n " + inner + "\n</div>\n";
    };
    QTest::newRow("link: href, then class")
        << "<kref>pear</kref>" << block("<a href=\"bword://pear\" class=\"xdxf_kref\">pear</a>");
    QTest::newRow("colour: class, then color")
        << "<c c=\"red\">hot</c>" << block("<font class=\"xdxf_c\" color=\"red\">hot</font>");
    QTest::newRow("class first, own attributes after in their order")
        << "<abr id=\"a1\" class=\"old\" lang=\"en\">v.</abr>"
        << block("<span class=\"xdxf_abr\" id=\"a1\" lang=\"en\">v.</span>");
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
}

// Apart from the order of attributes, the output is what the toolkit's own
// serialiser writes: compared here on fields whose elements hold at most
// one attribute once renamed.
void TestXdxf2Html::layoutIsTheToolkitSerialisers() {
    QFETCH(QString, in);
    QDomDocument dd;
    QVERIFY(dd.setContent("<div class=\"sdct_x\">" + in + "</div>"));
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
    QCOMPARE(QByteArray::fromStdString(convert(in)), dd.toByteArray(1));
}

void TestXdxf2Html::linkTargetIsCutBetweenCharacters() {
    // The emoji's two UTF-16 units straddle the cut: neither is kept.
    QString const text = QString(1023, 'a') + QStringLiteral("\U0001F600") + "tail";
    QDomDocument dd;
    QDomElement const link = firstInnerElement(dd, convert("<kref>" + text + "</kref>"));
    QCOMPARE(link.attribute("href"), "bword://" + QString(1023, 'a'));
    QCOMPARE(link.text(), text);
}

void TestXdxf2Html::unparsableFieldComesBackAsItStood_data() {
    QTest::addColumn<QString>("in");

    QTest::newRow("bare ampersand") << "salt & pepper";
    QTest::newRow("bare less-than") << "a < b\n  c";
    QTest::newRow("element left open") << "<k>apple";
    QTest::newRow("elements closed out of order") << "<k><ex>a</k></ex>";
    QTest::newRow("html entity") << "a&nbsp;b";
    QTest::newRow("nesting deep enough to exhaust the stack")
        << QString("<nu>").repeated(200000) + QString("</nu>").repeated(200000);
}

void TestXdxf2Html::unparsableFieldComesBackAsItStood() {
    QFETCH(QString, in);

    OutputCapture source(stdout);
    OutputCapture errors(stderr);
    std::string const out = convert(in);
    QByteArray const printed = errors.text();

    QCOMPARE(QString::fromStdString(out), in);
    QVERIFY(printed.startsWith("Xdxf2html error, xml parse failed: "));
    QVERIFY(printed.contains("\nThe input was: " + in.toUtf8() + "\n"));
}

QTEST_GUILESS_MAIN(TestXdxf2Html)
#include "tst_xdxf2html.moc"
