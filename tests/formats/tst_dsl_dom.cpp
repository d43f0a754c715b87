// Parsing DSL article markup into a tree: tags, links, comments, escapes,
// transcriptions, the repair of misnested and unclosed tags, and the bound on
// how deep tags nest.

#include <QtTest>

#include <algorithm>
#include <string>

#include "formats/dsl_details.h"

#include "support/outputcapture.h"

using Dsl::Details::ArticleDom;
using TestSupport::OutputCapture;

namespace {

// A node as text: a text node in single quotes, a tag node as its name, its
// attributes in brackets when it has some, and its children in parentheses.
QString describe(ArticleDom::Node const& node) {
    // A text node is finished here, as it has no name or children to show. A tag without children
    // still gets its parentheses, and the nameless root comes out as parentheses alone. For "a
    // [b]x[/b]" the root reads ('a ' b('x')).
    if (!node.tagNode)
        return "'" + QString::fromStdWString(node.text) + "'";
    QString result = QString::fromStdWString(node.name);
    if (!node.attributes.empty())
        result += "[" + QString::fromStdWString(node.attributes) + "]";
    QStringList children;
    for (ArticleDom::Node const& child : node)
        children << describe(child);
    return result + "(" + children.join(' ') + ")";
}

// The root's children, described one after the other.
QString describeTree(ArticleDom const& dom) {
    QStringList children;
    for (ArticleDom::Node const& child : dom.root)
        children << describe(child);
    return children.join(' ');
}

size_t depthOf(ArticleDom::Node const& node) {
    // Text counts as nothing and a tag as one more than its deepest child. The root is a tag node
    // too, so "[b][i]x" gives 3: the root, b and i.
    size_t deepest = 0;
    for (ArticleDom::Node const& child : node)
        deepest = std::max(deepest, depthOf(child));
    return node.tagNode ? deepest + 1 : deepest;
}

QByteArray unclosed(int count) {
    // The wording stays plural for a count of one, so the expected text is the same sentence for
    // any number.
    return "Warning: " + QByteArray::number(count) + " tags were unclosed.\n";
}

QByteArray noOpening(QByteArray const& name) {
    return "Warning: no corresponding opening tag for closing tag \"/" + name + "\" found.\n";
}

} // namespace

// The table covers what markup turns into and what is warned about; the other tests look at the
// rendered text, the depth limit, sheer size and copying.
class TestDslDom : public QObject {
    Q_OBJECT

private slots:
    void markupBecomesATree_data();
    void markupBecomesATree();
    void textOfATreeLeavesMarkupOut();
    void tagsNestAtMostToTheBound();
    void aHugeTreeIsBuiltAndFreed();
    void copiesAreWhole();
};

void TestDslDom::markupBecomesATree_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QByteArray>("warnings");

    QByteArray const none;
    QString const nbsp(QChar(0xA0));

    QTest::newRow("empty") << ""
                           << "" << none;
    QTest::newRow("text") << "plain text"
                          << "'plain text'" << none;
    QTest::newRow("tag") << "a [b]bold[/b] c"
                         << "'a ' b('bold') ' c'" << none;
    QTest::newRow("unclosed tag") << "[b]bold"
                                  << "b('bold')" << unclosed(1);
    QTest::newRow("two unclosed tags") << "[b][i]x"
                                       << "b(i('x'))" << unclosed(2);
    // The stray closing tag vanishes but still splits the text into two nodes, unlike a comment,
    // which leaves one joined node.
    QTest::newRow("closing tag without opening") << "x[/i]y"
                                                 << "'x' 'y'" << noOpening("i");
    QTest::newRow("empty tag leaves the tree") << "[b][/b]"
                                               << "" << none;
    // Margins do not nest: "[m2]" ends the open "m1", so the two become siblings. The plain "[/m]"
    // then closes "m2" although the names differ.
    QTest::newRow("a new margin closes the open one") << "[m1]a[m2]b[/m]"
                                                      << "m1('a') m2('b')" << none;
    QTest::newRow("margin closed by its own name") << "[m1]a[/m1]"
                                                   << "m1('a')" << none;
    QTest::newRow("attributes keep trailing blanks") << "[c  darkred ]x[/c]"
                                                     << "c[darkred ]('x')" << none;
    QTest::newRow("blank after the bracket") << "[ b]x[/b]"
                                             << "b('x')" << none;
    // With a blank right after the slash the name is empty, so the tag matches no open one. Two
    // warnings follow, in this order: one for the nameless closing tag and one for the "b" that
    // stays open.
    QTest::newRow("blank after the slash is part of the attributes")
        << "[b]x[/ b]"
        << "b('x')" << noOpening("") + unclosed(1);
    QTest::newRow("escaped brackets are text") << "a\\[b\\]"
                                               << "'a[b]'" << none;
    QTest::newRow("escaped blank is a no-break space") << "a\\ b"
                                                       << "'a" + nbsp + "b'" << none;
    QTest::newRow("escaped backslash") << "a\\\\b"
                                       << "'a\\b'" << none;
    QTest::newRow("trailing backslash is dropped") << "ab\\"
                                                   << "'ab'" << none;
    QTest::newRow("link") << "<<word>>"
                          << "ref('word')" << none;
    QTest::newRow("link inside a tag") << "[i]see <<a b>>.[/i]"
                                       << "i('see ' ref('a b') '.')" << none;
    QTest::newRow("link keeps single angle brackets") << "<<a>b>>"
                                                      << "ref('a>b')" << none;
    QTest::newRow("link loses leading blanks only") << "<<  a >>"
                                                    << "ref('a ')" << none;
    QTest::newRow("link holds no markup") << "<<[b]x>>"
                                          << "ref('[b]x')" << none;
    QTest::newRow("lone angle bracket") << "a<b"
                                        << "'a<b'" << none;
    // The escape makes the second bracket plain text, so the two do not start a link although the
    // result shows them side by side.
    QTest::newRow("angle bracket before an escape") << "a<\\<b"
                                                    << "'a<<b'" << none;
    QTest::newRow("lone brace") << "a{b"
                                << "'a{b'" << none;
    QTest::newRow("comment joins the text around it") << "a{{note}}b"
                                                      << "'ab'" << none;
    QTest::newRow("comment with single braces") << "a{{n}o}}b"
                                                << "'ab'" << none;
    QTest::newRow("transcription") << "[t]1[/t]"
                                   << "t('e\u0303')" << none;
    QTest::newRow("digit outside a transcription") << "1"
                                                   << "'1'" << none;
    QTest::newRow("transcription table") << "[t]'0:\u0402\u2039\u00A05[/t]"
                                         << "t('\u02C8\u03B2\u02D0i:d\u0292\u02A75')" << none;
    // The no-break space made by the escape is kept, while one written directly inside a
    // transcription is replaced, as the row above shows.
    QTest::newRow("escaped blank in a transcription") << "[t]\\ [/t]"
                                                      << "t('" + nbsp + "')" << none;
    // Closing the inner transcription leaves the outer one in force, so the second digit is still
    // replaced. The third stands outside both and stays as it is.
    QTest::newRow("nested transcriptions") << "[t][t]1[/t]1[/t]1"
                                           << "t(t('e\u0303') 'e\u0303') '1'" << none;
    QTest::newRow("stray transcription end") << "[/t]1"
                                             << "'1'" << noOpening("t");
    QTest::newRow("misnested tags are reopened") << "[b][i]x[/b]y[/i]"
                                                 << "b(i('x')) i('y')" << none;
    // "[/b]" closes u, i and b, then opens i and u again in their old order. "d" lands in the new
    // u, "[/u]" closes that one, and "e" stays in the new i.
    QTest::newRow("misnesting three deep") << "[b]a[i]b[u]c[/b]d[/u]e[/i]"
                                           << "b('a' i('b' u('c'))) i(u('d') 'e')" << none;
    QTest::newRow("reopened tags keep their attributes") << "[c red][b]x[/c]y[/b]"
                                                         << "c[red](b('x')) b('y')" << none;
    QTest::newRow("unknown tags stay") << "[foo bar]x[/foo]"
                                       << "foo[bar]('x')" << none;
    QTest::newRow("tag name ends at an escaped blank") << "[c\\ red]x[/c]"
                                                       << "c[red]('x')" << none;
    // Markup that is cut off by the end of the text is dropped from its first character on, with
    // no warning. This row and the five after it check that the text before it is kept.
    QTest::newRow("bracket at the end") << "x["
                                        << "'x'" << none;
    QTest::newRow("angle bracket at the end") << "x<"
                                              << "'x'" << none;
    QTest::newRow("brace at the end") << "x{"
                                      << "'x'" << none;
    QTest::newRow("unterminated tag") << "x[b"
                                      << "'x'" << none;
    QTest::newRow("unterminated link") << "x<<ab"
                                       << "'x'" << none;
    QTest::newRow("unterminated comment") << "x{{ab"
                                          << "'x'" << none;
    // Parsing stops at the zero character, so "d" is missing from the tree and the "b" before it
    // counts as unclosed.
    QTest::newRow("text ends at a NUL") << QString("a[b]c") + QChar(0) + "d"
                                        << "'a' b('c')" << unclosed(1);
}

void TestDslDom::markupBecomesATree() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QFETCH(QByteArray, warnings);

    // The capture starts before the tree is built because the warnings are printed by the
    // constructor.
    OutputCapture errors(stderr);
    ArticleDom const dom(text.toStdWString());
    QCOMPARE(errors.text(), warnings);
    QCOMPARE(describeTree(dom), tree);
    QVERIFY(dom.root.tagNode);
    QVERIFY(dom.root.name.empty());
}

void TestDslDom::textOfATreeLeavesMarkupOut() {
    // The text of a link is part of the result, just like that of a tag.
    QCOMPARE(ArticleDom(L"[b]a[/b]<<c>>").root.renderAsText(), std::wstring(L"ac"));
    // The comment leaves nothing behind, while the name of the sound file is kept as text. The two
    // blanks come from the markup itself, one before the comment and one after the "y".
    QCOMPARE(ArticleDom(L"[c red]x[/c] {{no}}y [s]z.wav[/s]").root.renderAsText(),
             std::wstring(L"x y z.wav"));
}

void TestDslDom::tagsNestAtMostToTheBound() {
    size_t const bound = Dsl::Details::maxTagDepth;
    // Two tags more than the limit, so that the test also sees what happens after the first one
    // that is too deep.
    QString const text = QString("[i]").repeated(int(bound) + 2) + "x";

    OutputCapture errors(stderr);
    ArticleDom const dom(text.toStdWString());
    QByteArray const warnings = errors.text();

    QCOMPARE(depthOf(dom.root), bound + 1); // the root and the tags
    // The deeper tags are text inside the innermost tag.
    ArticleDom::Node const* node = &dom.root;
    // Every tag on the way down has a single child, so taking the first child as many times as the
    // limit ends at the innermost tag that is still a node.
    for (size_t i = 0; i < bound; ++i)
        node = &node->front();
    QCOMPARE(describe(*node), "i('[i]' '[i]' 'x')");
    // Two tags were too deep but the warning comes once. The count of unclosed tags equals the
    // limit, since tags kept as text were never opened.
    QCOMPARE(warnings, "Warning: tags nested deeper than " + QByteArray::number(qulonglong(bound)) +
                           " levels are kept as text.\n" + unclosed(int(bound)));

    // A link inside the innermost tag is still a link, one level deeper.
    OutputCapture linkErrors(stderr);
    ArticleDom const linkDom((QString("[i]").repeated(int(bound)) + "<<w>>").toStdWString());
    linkErrors.text();
    // The root, the tags up to the limit, and the link's own node.
    QCOMPARE(depthOf(linkDom.root), bound + 2);

    // A margin tag at the bound still closes the open margin first.
    QString const margins = QString("[b]").repeated(int(bound) - 1) + "[m1]a[m2]b";
    OutputCapture quiet(stderr);
    ArticleDom const marginDom(margins.toStdWString());
    quiet.text();
    node = &marginDom.root;
    // One step fewer than above, to stop at the innermost "b", which holds the two margins.
    for (size_t i = 0; i + 1 < bound; ++i)
        node = &node->front();
    QCOMPARE(describe(*node), "b(m1('a') m2('b'))");
}

void TestDslDom::aHugeTreeIsBuiltAndFreed() {
    // Unclosed and misnested tags by the hundred thousand: parsing, text and
    // destruction stay within the thread's stack.
    std::wstring text;
    // Each round closes "b" while "i" is still open, so "i" is opened again and the next round
    // starts inside it. The nesting would grow with every round if the limit did not stop it.
    for (int i = 0; i < 100000; ++i)
        text += L"[b][i]x[/b]";
    OutputCapture errors(stderr);
    ArticleDom const dom(text);
    errors.text();
    std::wstring const rendered = dom.root.renderAsText();
    // The tags themselves contain no "x", so the count shows that no piece of text was lost, even
    // where tags were kept as text.
    QCOMPARE(std::count(rendered.begin(), rendered.end(), L'x'), 100000);
    QVERIFY(depthOf(dom.root) <= Dsl::Details::maxTagDepth + 1);
}

void TestDslDom::copiesAreWhole() {
    ArticleDom const dom(L"[m1][b]a[/b] <<c>>[/m]");
    // Copies the root node by value, with its attributes and children.
    ArticleDom::Node copy = dom.root;
    QCOMPARE(describe(copy), describe(dom.root));
    // Spelled out as well, because the comparison above would also hold if both trees were wrong
    // in the same way. The leading parenthesis belongs to the root, which has no name.
    QCOMPARE(describe(copy), "(m1(b('a') ' ' ref('c')))");
}

// No application object is created, as parsing needs neither an event loop nor any graphics.
QTEST_APPLESS_MAIN(TestDslDom)
#include "tst_dsl_dom.moc"
