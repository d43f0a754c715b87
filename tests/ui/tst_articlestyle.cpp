// How the built-in article style sheets lay out the fields of StarDict
// articles in the web engine: Pango markup keeps its line breaks, as Pango
// draws it, and still wraps its long lines; in the other fields the markup
// alone decides where a line ends.

#include "viewfixture.h"

using namespace ViewTest;

namespace {

unsigned const fields = 3;

// A field as the StarDict reader turns it into HTML.
std::string field(std::string const& type, std::string const& html) {
    return "<div class=\"sdct_" + type + "\">" + html + "</div>";
}

} // namespace

class tst_ArticleStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldLines_data();
    void fieldLines();
    void longPangoLinesWrap();
    void cleanupTestCase();

private:
    // Lines of the field on the page, counted in lines of a one-line field
    // of the same type.
    int linesOf(std::string const& type, std::string const& html);

    std::unique_ptr<Engine> engine;
    PageDictionary* dictionary = nullptr;
};

void tst_ArticleStyle::initTestCase() {
    if (QString const missing = TestSupport::desktopMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    engine = std::make_unique<Engine>();
    dictionary = &engine->add(1, "Fields");
    engine->groups.push_back(makeGroup(fields, "Fields", "", engine->pick({1})));
}

void tst_ArticleStyle::cleanupTestCase() {
    engine.reset();
}

int tst_ArticleStyle::linesOf(std::string const& type, std::string const& html) {
    dictionary->articles[L"probe"] = "<div id=\"line\">" + field(type, "x") +
                                     "</div><div id=\"probe\">" + field(type, html) + "</div>";
    Window window(*engine);
    if (!window.show("probe", fields))
        return -1;
    double const ratio =
        window
            .evaluate("document.getElementById('probe').getBoundingClientRect().height / "
                      "document.getElementById('line').getBoundingClientRect().height")
            .toDouble();
    return qRound(ratio);
}

void tst_ArticleStyle::fieldLines_data() {
    QTest::addColumn<QString>("displayStyle");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("lines");

    // Pango markup: senses parted by an empty line, as XMLittre has them.
    QTest::newRow("g, two senses") << ""
                                   << "g"
                                   << "first sense\n\nsecond sense" << 3;
    QTest::newRow("g, one break") << ""
                                  << "g"
                                  << "a line\nthe next" << 2;
    QTest::newRow("g, breaks between markup")
        << ""
        << "g"
        << "<i><small>(m\xc3\xaa-zon) s. f.</small></i>\n\n<b>1\xc2\xb0</b> B\xc3\xa2timent. \n"
           "<span foreground=\"#0000CD\">Ma maison</span>, <span>BOSSUET</span>."
        << 4;
    QTest::newRow("g, no break") << ""
                                 << "g"
                                 << "one line" << 1;
    QTest::newRow("g, lingvo style") << "lingvo"
                                     << "g"
                                     << "first sense\n\nsecond sense" << 3;
    // The other fields keep the HTML's own rules: white space folds.
    QTest::newRow("h, breaks fold") << ""
                                    << "h"
                                    << "first\n\nsecond" << 1;
    QTest::newRow("h, its own break") << ""
                                      << "h"
                                      << "first<br>second" << 2;
    QTest::newRow("k, breaks fold") << ""
                                    << "k"
                                    << "first\n\nsecond" << 1;
    QTest::newRow("x, breaks fold") << ""
                                    << "x"
                                    << "first\n\nsecond" << 1;
    QTest::newRow("m, preformatted") << ""
                                     << "m"
                                     << "first<br/><br/>second" << 3;
}

void tst_ArticleStyle::fieldLines() {
    QFETCH(QString, displayStyle);
    QFETCH(QString, type);
    QFETCH(QString, html);
    QFETCH(int, lines);

    engine->maker.setDisplayStyle(displayStyle);
    QCOMPARE(linesOf(type.toStdString(), html.toStdString()), lines);
    engine->maker.setDisplayStyle(QString());
}

void tst_ArticleStyle::longPangoLinesWrap() {
    std::string words;
    for (int i = 0; i < 300; ++i)
        words += "word ";
    QVERIFY(linesOf("g", words) > 3);
}

LEXMORA_VIEW_TEST_MAIN(tst_ArticleStyle)
#include "tst_articlestyle.moc"
