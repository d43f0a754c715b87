// The small syntax of DSL headword lines: escapes, tildes, unsorted parts in
// braces, optional parts in parentheses (with the bound on their spellings),
// and the language names of DSL headers.

#include <QtTest>

#include <string>
#include <vector>

#include "formats/dsl_details.h"
#include "text/langcoder.h"

#include "support/outputcapture.h"

using TestSupport::OutputCapture;

namespace {

std::wstring w(QString const& text) {
    return text.toStdWString();
}

// Starts from an empty list, so the result holds this call's spellings alone, in the order the
// expansion gave them. The tests rely on that order when they compare the first and last spelling.
QStringList spellingsOf(QString const& text, size_t start = 0) {
    std::vector<std::wstring> result;
    Dsl::Details::expandOptionalParts(w(text), result, start);
    QStringList spellings;
    for (std::wstring const& spelling : result)
        spellings << QString::fromStdWString(spelling);
    return spellings;
}

// Both messages are written out in full with their line feed, because the tests compare them with
// everything captured from stderr, not with a part of it.
QByteArray const unmatchedBrace = "Warning: an unmatched closing brace was encountered.\n";
QByteArray const unclosedBraces = "Warning: unclosed brace(s) encountered.\n";

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// The slots share no state, so a row can be added or moved without touching the others.
class TestDslHelpers : public QObject {
    Q_OBJECT

private slots:
    void dslWhiteSpaceIsBlankOrTab_data();
    void dslWhiteSpaceIsBlankOrTab();
    void tildesBecomeTheHeadword_data();
    void tildesBecomeTheHeadword();
    void unescapingKeepsTheEscapedCharacter_data();
    void unescapingKeepsTheEscapedCharacter();
    void unsortedPartsAreRemovedOrUnbraced_data();
    void unsortedPartsAreRemovedOrUnbraced();
    void optionalPartsGiveEverySpelling_data();
    void optionalPartsGiveEverySpelling();
    void spellingsOfOneHeadwordAreBounded_data();
    void spellingsOfOneHeadwordAreBounded();
    void tenOptionalPartsGiveEverySpelling();
    void languageNamesGiveLanguageIds_data();
    void languageNamesGiveLanguageIds();
};

void TestDslHelpers::dslWhiteSpaceIsBlankOrTab_data() {
    QTest::addColumn<uint>("character");
    QTest::addColumn<bool>("white");

    QTest::newRow("blank") << uint(' ') << true;
    QTest::newRow("tab") << uint('\t') << true;
    // QChar::isSpace() would accept this character and the two line ends below. These rows keep
    // isDslWs() from being replaced by such a general test.
    QTest::newRow("no-break space") << 0xA0u << false;
    QTest::newRow("line feed") << uint('\n') << false;
    QTest::newRow("carriage return") << uint('\r') << false;
    QTest::newRow("letter") << uint('a') << false;
}

void TestDslHelpers::dslWhiteSpaceIsBlankOrTab() {
    QFETCH(uint, character);
    QFETCH(bool, white);
    QCOMPARE(isDslWs(wchar_t(character)), white);
}

void TestDslHelpers::tildesBecomeTheHeadword_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("each tilde") << "~ and ~"
                                << "cat"
                                << "cat and cat";
    // The text is a\~b ~ once C++ has read the literal. The backslash has to survive this step, or
    // a later unescaping could not tell the literal tilde from one to expand.
    QTest::newRow("escaped tilde stays with its backslash") << "a\\~b ~"
                                                            << "cat"
                                                            << "a\\~b cat";
    // The scan must go on behind the inserted text. Were it to resume at the start of "~x", it
    // would meet the new tilde and insert again without end.
    QTest::newRow("replacement is not expanded again") << "a~b"
                                                       << "~x"
                                                       << "a~xb";
    QTest::newRow("empty replacement") << "~s"
                                       << ""
                                       << "s";
    // A backslash normally takes the next character with it. Here there is none, and the scan must
    // not step past the end.
    QTest::newRow("trailing backslash stays") << "~\\"
                                              << "x"
                                              << "x\\";
    QTest::newRow("no tilde") << "plain"
                              << "x"
                              << "plain";
}

void TestDslHelpers::tildesBecomeTheHeadword() {
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(QString, expanded);

    // The function changes its argument in place, so the text needs a named string to work on.
    std::wstring str = w(text);
    Dsl::Details::expandTildes(str, w(replacement));
    QCOMPARE(QString::fromStdWString(str), expanded);
}

void TestDslHelpers::unescapingKeepsTheEscapedCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unescaped");

    QTest::newRow("two backslashes give one") << "a\\\\b"
                                              << "a\\b";
    QTest::newRow("escaped parentheses") << "\\(x\\)"
                                         << "(x)";
    // Nothing follows this backslash, so there is no character to keep and it is dropped.
    // expandTildes() differs here: it leaves a trailing backslash where it is.
    QTest::newRow("trailing backslash goes") << "a\\"
                                             << "a";
    // The text is \\{ and becomes \{ because the first backslash escapes the second. One pass is
    // the rule: a second one would take the remaining backslash as an escape and give a bare
    // brace.
    QTest::newRow("escaped backslash before a brace") << "\\\\{"
                                                      << "\\{";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDslHelpers::unescapingKeepsTheEscapedCharacter() {
    QFETCH(QString, text);
    QFETCH(QString, unescaped);

    std::wstring str = w(text);
    Dsl::Details::unescapeDsl(str);
    QCOMPARE(QString::fromStdWString(str), unescaped);
}

void TestDslHelpers::unsortedPartsAreRemovedOrUnbraced_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("removeParts");
    QTest::addColumn<QString>("processed");
    QTest::addColumn<QByteArray>("warnings");

    QTest::newRow("part removed") << "a{b}c" << true << "ac" << QByteArray();
    // The part ends at the brace that closes the outer one. Stopping at the first closing brace
    // would leave "ad}e".
    QTest::newRow("nested part removed") << "a{b{c}d}e" << true << "ae" << QByteArray();
    QTest::newRow("braces removed") << "a{b}c" << false << "abc" << QByteArray();
    QTest::newRow("nested braces removed") << "a{b{c}d}e" << false << "abcde" << QByteArray();
    QTest::newRow("two parts") << "{to }go{es}" << true << "go" << QByteArray();
    // With no part open, the brace is dropped and reported in both modes; the letters on either
    // side stay.
    QTest::newRow("unmatched closing brace") << "a}b" << true << "ab" << unmatchedBrace;
    QTest::newRow("unmatched closing brace, unbraced") << "a}b" << false << "ab" << unmatchedBrace;
    // A part that is not closed is removed up to the end of the text, and since that can lose
    // letters it is reported. In the next row only the brace goes, no letter is lost, and no
    // warning is expected.
    QTest::newRow("unclosed part") << "a{b" << true << "a" << unclosedBraces;
    QTest::newRow("unclosed brace, unbraced") << "a{b" << false << "ab" << QByteArray();
    QTest::newRow("escaped braces stay") << "a\\{b\\}c" << true << "a\\{b\\}c" << QByteArray();
    // The text is a{b\}c}d. The escaped brace does not close the part, so "c" is removed too and
    // the last brace is not left over as unmatched.
    QTest::newRow("escaped brace inside a part") << "a{b\\}c}d" << true << "ad" << QByteArray();
}

void TestDslHelpers::unsortedPartsAreRemovedOrUnbraced() {
    QFETCH(QString, text);
    QFETCH(bool, removeParts);
    QFETCH(QString, processed);
    QFETCH(QByteArray, warnings);

    std::wstring str = w(text);
    // Must exist before the call, since it can only hold what is written to stderr after it has
    // started.
    OutputCapture errors(stderr);
    Dsl::Details::processUnsortedParts(str, removeParts);
    QCOMPARE(errors.text(), warnings);
    QCOMPARE(QString::fromStdWString(str), processed);
}

// The rows fix the order as well as the spellings: a part is first left out, then put in, and the
// last part changes fastest. "(x)y(z)" therefore gives y, yz, xy, xyz.
void TestDslHelpers::optionalPartsGiveEverySpelling_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("spellings");

    QTest::newRow("one part") << "a(b)c" << 0 << QStringList{"ac", "abc"};
    // Two parts give three spellings, not four: the inner part can be chosen only where the outer
    // one is kept.
    QTest::newRow("nested parts") << "a(b(x))d" << 0 << QStringList{"ad", "abd", "abxd"};
    QTest::newRow("two parts") << "(x)y(z)" << 0 << QStringList{"y", "yz", "xy", "xyz"};
    QTest::newRow("unclosed part") << "ab(xy" << 0 << QStringList{"ab", "abxy"};
    // The one closing parenthesis belongs to the inner part, and the outer part runs to the end of
    // the text. Keeping neither, the outer or both gives a, ab, abc.
    QTest::newRow("unclosed around a part") << "a(b(c)" << 0 << QStringList{"a", "ab", "abc"};
    QTest::newRow("escaped parentheses stay") << "a\\(b\\)" << 0 << QStringList{"a\\(b\\)"};
    QTest::newRow("empty text") << "" << 0 << QStringList{""};
    // Leaving the part out and keeping it spell the same word, which is expected once. The same
    // holds for the parenthesis at the end of "ab(".
    QTest::newRow("empty part") << "a()b" << 0 << QStringList{"ab"};
    QTest::newRow("stray closing parenthesis") << "a)b" << 0 << QStringList{"ab"};
    QTest::newRow("opening parenthesis at the end") << "ab(" << 0 << QStringList{"ab"};
    // Position 3 is the "b", so the first part lies before the scan and keeps its parentheses as
    // plain text. Only (c) is expanded.
    QTest::newRow("scan from a position") << "(a)b(c)" << 3 << QStringList{"(a)b", "(a)bc"};
    QTest::newRow("escape inside a part") << "x(\\)y)z" << 0 << QStringList{"xz", "x\\)yz"};
}

void TestDslHelpers::optionalPartsGiveEverySpelling() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QStringList, spellings);

    // Spellings are appended to what the list held.
    std::vector<std::wstring> result{L"before"};
    Dsl::Details::expandOptionalParts(w(text), result, size_t(start));
    QStringList got;
    for (std::wstring const& spelling : result)
        got << QString::fromStdWString(spelling);
    // Expecting "before" in front shows that the call adds to the list and does not clear it.
    QCOMPARE(got, QStringList{"before"} + spellings);
}

void TestDslHelpers::spellingsOfOneHeadwordAreBounded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");

    // A spelling chooses about ten parts and leaves the further ones out.
    QTest::newRow("eleven parts") << "x" + QString("(a)").repeated(11) << 1024
                                  << "x" + QString("a").repeated(10);
    // Ten parts with two choices each give 2^10 = 1024 spellings, so the eleventh and later ones
    // stay out. The huge count also checks that neither time nor stack depth grows out of hand
    // with the number of parts.
    QTest::newRow("a hundred thousand parts")
        << "x" + QString("(ab)").repeated(100000) << 1024 << "x" + QString("ab").repeated(10);
    // With no closing parenthesis, each part lies inside the one before, so a further kept part
    // adds one "a" instead of doubling the count. The 1024 spellings run from one "a" to 1024 of
    // them.
    QTest::newRow("a hundred thousand unclosed parts")
        << QString("a(").repeated(100000) + "z" << 1024 << QString("a").repeated(1024);
    // Nested parts can only be kept from the outside inwards. Depths 0 to 10 give 11 spellings,
    // the longest being "x" and ten letters.
    QTest::newRow("deeply nested parts")
        << "x" + QString("(a").repeated(50000) + QString(")").repeated(50000) << 11
        << "x" + QString("a").repeated(10);
}

void TestDslHelpers::spellingsOfOneHeadwordAreBounded() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, last);

    OutputCapture errors(stderr);
    QStringList const spellings = spellingsOf(text);
    QCOMPARE(spellings.size(), count);
    // The first spelling leaves out the optional parts. In these rows that leaves one character,
    // so a new row needs exactly one character outside its parts, at the front.
    QCOMPARE(spellings.first(), text.left(1));
    QCOMPARE(spellings.last(), last);
    QCOMPARE(errors.text(), "Warning: a headword has too many optional parts; only " +
                                QByteArray::number(count) + " of its spellings are used.\n");
}

// Exactly at the bound: 2^10 = 1024 spellings, none lost, and so no warning. One part more is the
// first row of the bounded test.
void TestDslHelpers::tenOptionalPartsGiveEverySpelling() {
    OutputCapture errors(stderr);
    QStringList spellings = spellingsOf("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)");
    QCOMPARE(errors.text(), QByteArray());
    QCOMPARE(spellings.size(), 1024);
    QCOMPARE(spellings.first(), "");
    QCOMPARE(spellings.last(), "abcdefghij");
    // Comes last because it changes the list: it takes duplicates out and returns how many there
    // were.
    QCOMPARE(spellings.removeDuplicates(), 0);
}

void TestDslHelpers::languageNamesGiveLanguageIds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain name") << "English"
                                << "en";
    QTest::newRow("new spelling") << "GermanNewSpelling"
                                  << "de";
    // Cutting off the ending leaves "German " with a blank, which must go too before the name is
    // looked up.
    QTest::newRow("new spelling, apart") << "German NewSpelling"
                                         << "de";
    QTest::newRow("modern sort") << "SpanishModernSort"
                                 << "es";
    QTest::newRow("traditional sort") << "SpanishTraditionalSort"
                                      << "es";
    QTest::newRow("PRC") << "ChinesePRC"
                         << "zh";
    QTest::newRow("standard") << "RussianStandard"
                              << "ru";
    QTest::newRow("case and blanks") << "  rUSSIAN "
                                     << "ru";
    // The ending is the whole name here. Cutting it would leave nothing to look up, and the
    // expected result is that of an unknown name.
    QTest::newRow("ending alone is not cut") << "Standard"
                                             << "";
    QTest::newRow("unknown") << "Klingon"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDslHelpers::languageNamesGiveLanguageIds() {
    QFETCH(QString, name);
    QFETCH(QString, code);

    // An empty code in the table stands for id 0, which the lookup gives for a name it doesn't
    // know.
    uint32_t const expected = code.isEmpty() ? 0 : code2toInt(code.toLatin1().constData());
    QCOMPARE(Dsl::Details::dslLanguageToId(w(name)), expected);
}

// No application object is created: these functions work on strings and need no event loop.
QTEST_APPLESS_MAIN(TestDslHelpers)
#include "tst_dsl_helpers.moc"
