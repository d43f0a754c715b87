// Plain text to article HTML: entity escaping, script-literal escaping and
// preformatted lines.

#include <QTest>

#include <string>

#include "text/htmlescape.h"

namespace {

// Checks how plain text is turned into HTML, into the body of a script literal and into
// preformatted lines. Each conversion has a table of inputs with exact expected bytes and a slot
// that runs once per row. Rows travel as QByteArray, which keeps zero bytes, and results are
// brought back to that type for the comparison.
QByteArray bytes(std::string const& s) {
    return QByteArray::fromStdString(s);
}

} // namespace

class TestHtmlEscape : public QObject {
    Q_OBJECT

private slots:
    void escapeReplacesFourBytes_data();
    void escapeReplacesFourBytes();
    void javaScriptEscapesSixBytes_data();
    void javaScriptEscapesSixBytes();
    void preformatKeepsLinesAndIndentation_data();
    void preformatKeepsLinesAndIndentation();
};

void TestHtmlEscape::escapeReplacesFourBytes_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("apostrophes stay")
        << QByteArray("a<b & \"c\" 'd'") << QByteArray("a&lt;b &amp; &quot;c&quot; 'd'");
    // An ampersand is escaped even when it already begins an entity, so escaping twice changes the
    // text twice.
    QTest::newRow("entities in input are escaped")
        << QByteArray("&amp;") << QByteArray("&amp;amp;");
    QTest::newRow("greater-than") << QByteArray("a>b") << QByteArray("a&gt;b");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Both lengths are given because the data holds a zero byte: three bytes go in, and "a", the
    // zero and the four bytes of "&lt;" come out.
    QTest::newRow("zero byte kept") << QByteArray("a\0<", 3) << QByteArray("a\0&lt;", 6);
    QTest::newRow("utf-8 passes") << QByteArray("\xc3\xa9<\xe2\x82\xac")
                                  << QByteArray("\xc3\xa9&lt;\xe2\x82\xac");
}

void TestHtmlEscape::escapeReplacesFourBytes() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(Html::escape(input.toStdString())), expected);
}

void TestHtmlEscape::javaScriptEscapesSixBytes_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("apostrophe and line feed") << QByteArray("it's\n") << QByteArray("it\\'s\\n");
    QTest::newRow("backslash") << QByteArray("\\") << QByteArray("\\\\");
    QTest::newRow("markup unchanged") << QByteArray("</b>") << QByteArray("</b>");
    // Tab, carriage return and double quote each become a backslash and one more character, so
    // four input bytes with the "a" and "b" between them grow by three.
    QTest::newRow("tab, return, quote") << QByteArray("a\tb\r\"") << QByteArray("a\\tb\\r\\\"");
    QTest::newRow("other controls unchanged") << QByteArray("\x01\x0b") << QByteArray("\x01\x0b");
}

void TestHtmlEscape::javaScriptEscapesSixBytes() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(Html::escapeForJavaScript(input.toStdString())), expected);
}

void TestHtmlEscape::preformatKeepsLinesAndIndentation_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // Only blanks at the start of a line become "&nbsp;"; the two between "a" and "b" stay. A
    // leading tab counts as four, the line feed becomes "<br/>" and the carriage return vanishes.
    QTest::newRow("leading blanks and tab")
        << QByteArray("  a  b\n\tc\r\n")
        << QByteArray("&nbsp;&nbsp;a  b<br/>&nbsp;&nbsp;&nbsp;&nbsp;c<br/>");
    // A dropped carriage return does not end the indentation, so the blanks behind it are still
    // converted.
    QTest::newRow("carriage return keeps line start")
        << QByteArray("\r  x") << QByteArray("&nbsp;&nbsp;x");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Unlike escape, preformat ends at the first zero byte, so " b" is lost although the length
    // covers it.
    QTest::newRow("stops at zero byte") << QByteArray(" a\0 b", 5) << QByteArray("&nbsp;a");
    QTest::newRow("entity starts the line") << QByteArray("&  x") << QByteArray("&amp;  x");
    // Every line feed starts a new line, so the blank after two of them counts as indentation.
    QTest::newRow("empty lines") << QByteArray("\n\n ") << QByteArray("<br/><br/>&nbsp;");
}

void TestHtmlEscape::preformatKeepsLinesAndIndentation() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(Html::preformat(input.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TestHtmlEscape)
#include "tst_htmlescape.moc"
