// The allow-list filter of wiki HTML: hostile snippets lose what could run or
// reach the program's own schemes; ordinary article markup stays as it was.

#include <QtTest>

#include "sources/htmlsanitizer.h"

// Runs HTML snippets through HtmlSanitizer::sanitize with one fixed site address and compares the
// returned text exactly, so attribute order, quoting and spacing count too. A test with rows is a
// pair: the _data method calls addColumns and adds the rows, and the body hands over to
// compareSanitised, which fetches the current row. Qt Test finds the partner by the _data suffix
// and runs the body once per row. The last test has no rows and feeds the filter its own output.
class TestHtmlSanitizer : public QObject {
    Q_OBJECT

private slots:
    void ordinaryMarkupStays_data();
    void ordinaryMarkupStays();
    void hostileMarkupIsDropped_data();
    void hostileMarkupIsDropped();
    void addressesAreCheckedAndResolved_data();
    void addressesAreCheckedAndResolved();
    void textAndValuesAreEscapedAgain_data();
    void textAndValuesAreEscapedAgain();
    void elementsNestWithinTheFragment_data();
    void elementsNestWithinTheFragment();
    void sanitisingTwiceChangesNothing();
};

namespace {

// The base for relative addresses. The closing slash matters: "c d.png" resolves below /w/, while
// without the slash the "w" would be replaced.
QUrl const site("https://wiki.example/w/");

// Has to run before the first row is added, and the names must match those that compareSanitised
// fetches.
void addColumns() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("sanitised");
}

// QFETCH reads the row of the test now running, so several tests can share this body. A failed
// QCOMPARE returns from this helper alone, which is enough as long as the tests do nothing after
// calling it.
void compareSanitised() {
    QFETCH(QString, html);
    QFETCH(QString, sanitised);
    QCOMPARE(HtmlSanitizer::sanitize(html, site), sanitised);
}

// Rows whose input passes unchanged.
void unchanged(char const* name, QString const& html) {
    QTest::newRow(name) << html << html;
}

} // namespace

void TestHtmlSanitizer::ordinaryMarkupStays_data() {
    addColumns();
    unchanged("paragraphs and emphasis", "<p>An <b>apple</b> is <i>a</i> <em>fruit</em>.</p>");
    // The first href is a headword with blanks, not a web address, and must come back without
    // percent-encoding.
    unchanged("word links and anchors",
              "<a href=\"New York City\" title=\"New York City\">NYC</a> "
              "<sup id=\"cite_ref-1\" class=\"reference\"><a href=\"#cite_note-1\">[1]</a></sup>");
    // The reference in the href must not be escaped a second time, which would give "&amp;amp;".
    unchanged("web links",
              "<a href=\"https://example.org/a?b=c&amp;d=e\" class=\"external\">x</a>");
    // nowrap is given an empty value here because that is how the filter writes an attribute
    // without one.
    unchanged("tables",
              "<table class=\"wikitable\" style=\"text-align:center; width:50%\"><tbody><tr>"
              "<th colspan=\"2\" scope=\"col\">H</th></tr><tr><td rowspan=\"1\" "
              "align=\"left\">a</td><td nowrap=\"\">b</td></tr></tbody></table>");
    // The src is absolute, since a relative one would be resolved and so not pass unchanged.
    unchanged("pictures",
              "<img src=\"https://upload.example/a.png\" alt=\"An apple\" width=\"220\" "
              "height=\"165\" class=\"thumbimage\">");
    unchanged("lists and headings",
              "<h2><span class=\"mw-headline\" id=\"Etymology\">Etymology</span></h2>"
              "<ol start=\"3\"><li>one</li></ol><dl><dt>t</dt><dd>d</dd></dl><hr><br>");
    // References in text keep their spelling: "&eacute;" does not turn into the letter itself.
    unchanged("character references", "caf&eacute; &#233; &#xE9; &amp; &lt;tag&gt; &nbsp;");
    unchanged("non-ASCII text", "<p lang=\"ru\">Ёж, 日本, Straße</p>");
}

void TestHtmlSanitizer::ordinaryMarkupStays() {
    compareSanitised();
}

void TestHtmlSanitizer::hostileMarkupIsDropped_data() {
    addColumns();
    QTest::newRow("script with its content") << "a<script>alert(1)</script>b"
                                             << "ab";
    // The "</p>" in the script's string does not end the script. Its own end tag does, in mixed
    // case and with a blank before the ">".
    QTest::newRow("script in capitals, with attributes")
        << "a<SCRIPT type=text/javascript SRC=x.js>alert('</p>')</ScRiPt >b"
        << "ab";
    // Without an end tag the rest of the input counts as script, so the paragraph goes as well.
    QTest::newRow("unterminated script takes the rest") << "a<script>alert(1)<p>b</p>"
                                                        << "a";
    QTest::newRow("style element") << "<style>body{background:url(bres://x/y)}</style>t"
                                   << "t";
    QTest::newRow("iframe") << "<iframe src=\"lxlookup://localhost/?word=x\">in</iframe>t"
                            << "t";
    QTest::newRow("object, embed and their fallback")
        << "<object data=\"x.swf\"><param name=\"a\" value=\"b\">fallback</object>"
           "<embed src=\"x.swf\">t"
        << "t";
    QTest::newRow("form tags go, their text stays")
        << "<form action=\"bres://x/\"><input name=\"q\"><button>Go</button></form>"
        << "Go";
    // These elements have no end tag. Dropping them up to one, as for script, would lose the "t".
    QTest::newRow("meta, base and link")
        << "<meta http-equiv=\"refresh\" content=\"0;url=lxlookup://x\"><base href=\"bres://x/\">"
           "<link rel=\"stylesheet\" href=\"qrcx://x\">t"
        << "t";
    // Covers capitals, a value without quotes and blanks around the equals sign.
    QTest::newRow("event handlers")
        << "<img src=\"https://x.example/a.png\" onerror=\"alert(1)\" ONLOAD=x>"
           "<p onclick=\"x()\" onmouseover = 'y()'>t</p>"
        << "<img src=\"https://x.example/a.png\"><p>t</p>";
    QTest::newRow("svg and math with script inside")
        << "<svg><script>alert(1)</script><a xlink:href=\"javascript:x\">s</a></svg>"
           "<math><mi>x</mi></math>t"
        << "t";
    // Nesting counts: the first end tag closes the inner object, so "b" is still inside the outer
    // one. Stopping at the first end tag would leave "bc".
    QTest::newRow("nested dropped elements") << "<object><object>a</object>b</object>c"
                                             << "c";
    // As in a browser, CDATA outside SVG and MathML is a comment up to the first ">".
    QTest::newRow("comments and declarations")
        << "<!DOCTYPE html><!-- <script>x</script> -->a<!-->b<![CDATA[<script>]]>c<?php x ?>d"
        << "ab]]&gt;cd";
    // The noscript content ends at the first "</noscript>", even inside what looks like a quoted
    // value. The img after it is therefore a real tag: it loses onerror and its src is resolved.
    // The left-over quote and bracket become text.
    QTest::newRow("noscript holding a tag in an attribute")
        << "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>t"
        << "<img src=\"https://wiki.example/w/x\">\"&gt;t";
    QTest::newRow("textarea and title content")
        << "<textarea><img src=x onerror=y></textarea><title><b>x</b></title>t"
        << "t";
    QTest::newRow("unknown elements keep their content")
        << "<marquee><blink>t</blink></marquee><x-y a=b>u</x-y>"
        << "tu";
    QTest::newRow("attributes outside the list")
        << "<div data-x=\"1\" target=\"_blank\" formaction=\"javascript:x\" "
           "background=\"x.png\">t</div>"
        << "<div>t</div>";
    // An unfinished tag goes as a whole; the src read so far does not make a picture.
    QTest::newRow("a tag cut off by the end of the input") << "t<img src=\"x.png\" onerror="
                                                           << "t";
}

void TestHtmlSanitizer::hostileMarkupIsDropped() {
    compareSanitised();
}

void TestHtmlSanitizer::addressesAreCheckedAndResolved_data() {
    addColumns();
    QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>"
                                     << "<a>x</a>";
    // Browsers skip tabs and line breaks inside a scheme and strip leading blanks and control
    // characters, so the check has to see through them too.
    QTest::newRow("javascript in capitals, padded and broken by white space")
        << "<a href=\" JaVa\tScr\nipt:alert(1)\">x</a><a href=\"&#1;javascript:x\">y</a>"
        << "<a>x</a><a>y</a>";
    // The scheme is judged on the decoded value: "&#x61;" is "a" and "&#106;" is "j". The last
    // link has leading zeros and no semicolons, which browsers accept as well.
    QTest::newRow("javascript hidden behind character references")
        << "<a href=\"jav&#x61;script:x\">a</a><a href=\"&#106;avascript:x\">b</a>"
           "<a href=\"&#0000106&#0000097vascript:x\">c</a>"
        << "<a>a</a><a>b</a><a>c</a>";
    // "&colon;" is not decoded, so the value has no scheme and the link stays. Escaping its
    // ampersand keeps a browser from reading a colon there.
    QTest::newRow("a named colon is no colon") << "<a href=\"javascript&colon;x\">a</a>"
                                               << "<a href=\"javascript&amp;colon;x\">a</a>";
    QTest::newRow("the program's own schemes")
        << "<a href=\"lxlookup://localhost/?word=x\">a</a><a href=\"bres://0123/a.png\">b</a>"
           "<a href=\"lxau://search/a.wav\">c</a><a href=\"qrcx://localhost/x\">d</a>"
           "<a href=\"bword:x\">e</a>"
        << "<a>a</a><a>b</a><a>c</a><a>d</a><a>e</a>";
    // "File:Apple.jpg" looks like a page name but reads as the file scheme whatever its case, so
    // its href goes too.
    QTest::newRow("file, data and mail links")
        << "<a href=\"file:///etc/passwd\">a</a><a href=\"data:text/html,x\">b</a>"
           "<a href=\"mailto:a@b\">c</a><a href=\"File:Apple.jpg\">d</a>"
        << "<a>a</a><a>b</a><a>c</a><a>d</a>";
    QTest::newRow("network-path link takes the site's scheme")
        << "<a href=\"//other.example/x\">a</a>"
        << "<a href=\"https://other.example/x\">a</a>";
    QTest::newRow("relative links stay relative")
        << "<a href=\"Big apple\">a</a><a href=\"#Notes\">b</a><a href=\"/wiki/x\">c</a>"
           "<a href=\"\">d</a>"
        << "<a href=\"Big apple\">a</a><a href=\"#Notes\">b</a><a href=\"/wiki/x\">c</a>"
           "<a href=\"\">d</a>";
    // "//" borrows the scheme, "/" starts at the host and so drops /w/, and a bare name lands
    // below /w/ with its blank encoded.
    QTest::newRow("pictures resolve against the site")
        << "<img src=\"//upload.example/a.png\"><img src=\"/static/b.png\"><img src=\"c d.png\">"
        << "<img src=\"https://upload.example/a.png\"><img "
           "src=\"https://wiki.example/static/b.png\">"
           "<img src=\"https://wiki.example/w/c%20d.png\">";
    // An empty src is removed, unlike the empty href of a link, which stays.
    QTest::newRow("pictures of other schemes")
        << "<img src=\"data:image/png;base64,AAAA\" alt=\"a\"><img src=\"bres://x/a.png\">"
           "<img src=\"javascript:x\"><img src=\"\">"
        << "<img alt=\"a\"><img><img><img>";
    // A comma after a descriptor ends a candidate, even with no blank behind it, while the comma
    // inside "d,e.png" belongs to the address. The bres candidate goes together with its "2x".
    QTest::newRow("picture sets")
        << "<img srcset=\"//u.example/a.png 1.5x, bres://x/b.png 2x,/c.png 300w, d,e.png\">"
        << "<img srcset=\"https://u.example/a.png 1.5x, https://wiki.example/c.png 300w, "
           "https://wiki.example/w/d,e.png\">";
    // Written out, an address ending in a comma would be read back with that comma as the
    // separator and "2x" as an address of its own. So the candidate is dropped and b.png stays.
    QTest::newRow("picture set address that resolves to one ending in a comma")
        << QString("<img srcset=\"a,") + QChar(0) + " 2x, b.png\">"
        << "<img srcset=\"https://wiki.example/w/b.png\">";
    QTest::newRow("citations")
        << "<q cite=\"lxlookup://x\">a</q><blockquote cite=\"https://x.example/\">b</blockquote>"
        << "<q>a</q><blockquote cite=\"https://x.example/\">b</blockquote>";
    // In CSS "\72" is the letter r, and so is "&#114;" in HTML, so both spell url(. One bad
    // declaration costs the whole style attribute.
    QTest::newRow("styles that could fetch")
        << "<span style=\"background:url(bres://x/a.png)\">a</span>"
           "<span style=\"background:u\\72l(x)\">b</span>"
           "<span style=\"background:u&#114;l(x)\">c</span>"
           "<span style=\"content:image-set('x.png' 1x)\">d</span>"
           "<span style=\"width:expression(alert(1))\">e</span>"
           "<span style=\"color:red; font-weight:bold\">f</span>"
        << "<span>a</span><span>b</span><span>c</span><span>d</span><span>e</span>"
           "<span style=\"color:red; font-weight:bold\">f</span>";
}

void TestHtmlSanitizer::addressesAreCheckedAndResolved() {
    compareSanitised();
}

void TestHtmlSanitizer::textAndValuesAreEscapedAgain_data() {
    addColumns();
    // "<3" opens no tag because a digit follows, but "</ 4>" is read as a comment and vanishes,
    // which leaves two blanks before the 5.
    QTest::newRow("stray angle brackets and ampersands")
        << "a < b > c & d &e f&#; <3 </ 4> 5"
        << "a &lt; b &gt; c &amp; d &amp;e f&amp;#; &lt;3  5";
    QTest::newRow("quotes in values")
        << "<span title='say \"hi\"'>a</span><span title=x\"y>b</span>"
        << "<span title=\"say &quot;hi&quot;\">a</span><span title=\"x&quot;y\">b</span>";
    QTest::newRow("angle brackets in values") << "<span title=\"<script>\">a</span>"
                                              << "<span title=\"&lt;script&gt;\">a</span>";
    QTest::newRow("names in lower case, first of repeated attributes")
        << "<SPAN CLASS=a class=b Title=t>x</SPAN>"
        << "<span class=\"a\" title=\"t\">x</span>";
    QTest::newRow("attribute without value") << "<td nowrap>x</td>"
                                             << "<td nowrap=\"\">x</td>";
    QTest::newRow("zero characters")
        << QString("a") + QChar(0) + "b" << QString("a") + QChar(QChar::ReplacementCharacter) + "b";
}

void TestHtmlSanitizer::textAndValuesAreEscapedAgain() {
    compareSanitised();
}

void TestHtmlSanitizer::elementsNestWithinTheFragment_data() {
    addColumns();
    // A stray end tag could otherwise close an element around the fragment.
    QTest::newRow("end tags of elements never opened") << "</div></span>a</p>"
                                                       << "a";
    QTest::newRow("open elements are closed at the end") << "<div><b>a<i>b"
                                                         << "<div><b>a<i>b</i></b></div>";
    // The open b is closed before its td, so the output nests properly.
    QTest::newRow("an end tag closes what it holds") << "<table><tr><td><b>a</td></tr></table>"
                                                     << "<table><tr><td><b>a</b></td></tr></table>";
    // HTML ignores the slash on a span and would leave it open, so an explicit end tag is written.
    QTest::newRow("self-closing tags") << "<br/><span/>a<img src=\"https://x.example/a\"/>"
                                       << "<br><span></span>a<img src=\"https://x.example/a\">";
    QTest::newRow("end tags of void elements") << "a</br></img>b"
                                               << "ab";
}

void TestHtmlSanitizer::elementsNestWithinTheFragment() {
    compareSanitised();
}

// Mixes forms that the first pass rewrites: bare attributes, relative pictures, a lone "<" and
// quotes in a value. Escaping what is already escaped, or changing a resolved address again, would
// make the second pass differ.
void TestHtmlSanitizer::sanitisingTwiceChangesNothing() {
    QString const html =
        "<div class=x><a href=//a.example/b_c>l</a><img src=\"p q.png\" srcset=\"a.png 2x, "
        "b.png\"> &eacute; &amp;x < <span title='\"&quot;'>t</span><a href=\"a&amp;b\">m</a>";
    QString const once = HtmlSanitizer::sanitize(html, site);
    QCOMPARE(HtmlSanitizer::sanitize(once, site), once);
}

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
