// Index keys: the folding tables and the operations made of them. Code points
// are written as hexadecimal lists ("0073 0073") in the tables below; a "|" in
// an input marks where the text ends for the diacritic step, the code points
// after it lying in the buffer but beyond the given count.

#include "text/folding.h"
#include "text/folding_internal.h"
#include "text/inc_case_folding.h"
#include "text/inc_char_classes.h"
#include "text/inc_diacritic_folding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <tuple>

namespace {

// Holds the folding of index keys to fixed results in three ways. Rows of code point lists go
// through run(), which picks an operation by name and gives its result back as text to compare.
// Other tests read the generated tables directly and check their contents, their order and their
// agreement with the folding functions. The last one runs the generator again and compares its
// files with those in the source tree. The row counts are gathered once in initTestCase, which Qt
// Test calls before the other tests.
constexpr char32_t lastCodePoint = 0x10FFFF;

// Pads to four digits but never cuts: 0x41 gives 0041 and 0x10428 gives 10428. Expected values in
// the tables must be written the same way, in capitals, since results are compared as text.
QString hex(char32_t cp) {
    return QString::asprintf("%04X", static_cast<unsigned>(cp));
}

// Takes one wchar_t for one code point, which holds where wchar_t has 32 bits. Empty text gives an
// empty string.
QString hex(std::wstring const& text) {
    QStringList parts;
    for (wchar_t const ch : text) {
        parts << hex(static_cast<char32_t>(ch));
    }
    return parts.join(' ');
}

// Parses "0041 0300 | 0301" into the code points and the count before "|".
std::wstring codePoints(QString const& list, size_t* counted = nullptr) {
    std::wstring text;
    // npos stands for "no bar seen", in which case the whole text counts. For "0065 | 0301" the
    // text has two code points and the count is 1.
    size_t before = std::wstring::npos;
    for (QString const& part : list.split(' ', Qt::SkipEmptyParts)) {
        if (part == "|") {
            before = text.size();
            continue;
        }
        bool ok = false;
        // All 32 bits are read, so a table can also hold values that are no code points, such as
        // 110000 or FFFFFFFF, which becomes -1 where wchar_t is signed.
        text.push_back(static_cast<wchar_t>(part.toUInt(&ok, 16)));
        // toUInt gives 0 for text it cannot read, so without this stop a typing error in a table
        // would quietly test code point zero.
        if (!ok) {
            qFatal("bad code point %s in a test table", qPrintable(part));
        }
    }
    if (counted) {
        *counted = before == std::wstring::npos ? text.size() : before;
    }
    return text;
}

// Every call of the diacritic step along the text, as "result/consumed".
QString diacriticSteps(QString const& input) {
    size_t length = 0;
    std::wstring const text = codePoints(input, &length);
    QStringList steps;
    size_t position = 0;
    while (position < length) {
        size_t consumed = 0;
        // Only the counted part is offered, although the buffer may go on behind it. For "0043
        // 0327 | 0301" the step is told of two code points and must answer 0043/2; a 3 would show
        // that it read past its count.
        wchar_t const result =
            Folding::foldDiacritic(text.data() + position, length - position, consumed);
        steps << hex(static_cast<char32_t>(result)) + '/' + QString::number(consumed);
        // A step that consumes nothing would keep this loop going for good. It has been recorded
        // as "/0" by now, so the row fails with a readable result.
        if (consumed == 0) {
            break;
        }
        position += consumed;
    }
    return steps.join(' ');
}

// The innermost call runs first: simple case, full case, diacritics, punctuation, whitespace. Case
// folding before the diacritic step is what sets this chain apart from apply(), whose expected
// results below fit the diacritic step coming first.
std::wstring wordFinderChain(std::wstring const& in) {
    using namespace Folding;
    return applyWhitespaceOnly(
        applyPunctOnly(applyDiacriticsOnly(applyFullCaseOnly(applySimpleCaseOnly(in)))));
}

QString yesNo(bool value) {
    return value ? "yes" : "no";
}

// Runs the named operation on the input written as a code point list.
QString run(QString const& operation, QString const& input) {
    using namespace Folding;
    using StringOperation = std::wstring (*)(std::wstring const&);
    // The names are what the tables write in their operation column. An operation added here can
    // be used in rows at once, but its row for empty input needs the name in the list there as
    // well.
    static QMap<QString, StringOperation> const strings = {
        {"apply", apply},
        {"simple", applySimpleCaseOnly},
        {"full", applyFullCaseOnly},
        {"diacritics", applyDiacriticsOnly},
        {"punct", applyPunctOnly},
        {"whitespace", applyWhitespaceOnly},
        {"whitespaceAndPunct", applyWhitespaceAndPunctOnly},
        {"trimWhitespace", trimWhitespace},
        {"trimWhitespaceOrPunct", trimWhitespaceOrPunct},
        {"chain", wordFinderChain},
    };
    // The test for membership has to come first: value() gives a null function pointer for an
    // unknown name, and calling that would crash.
    if (strings.contains(operation)) {
        return hex(strings.value(operation)(codePoints(input)));
    }
    if (operation == "step") {
        return diacriticSteps(input);
    }
    std::wstring const one = codePoints(input);
    // The membership operations look at one code point only. Further ones in the list would be
    // ignored without this check.
    Q_ASSERT(one.size() == 1);
    if (operation == "isWhitespace") {
        return yesNo(isWhitespace(one[0]));
    }
    if (operation == "isPunct") {
        return yesNo(isPunct(one[0]));
    }
    // qFatal does not return, so the function needs no result here, and a misspelt operation ends
    // the run instead of passing as an empty answer.
    qFatal("unknown operation %s in a test table", qPrintable(operation));
}

// Looks for the first neighbours that are not in rising order. Equal keys count as such a pair, so
// 1, 2, 2 fails just as 2, 1 does, and a table that passes has no duplicate keys.
template <typename Row, size_t N, typename Key>
bool strictlyAscending(Row const (&rows)[N], Key key) {
    return std::adjacent_find(std::begin(rows), std::end(rows), [&key](Row const& a, Row const& b) {
               return !(key(a) < key(b));
           }) == std::end(rows);
}

} // namespace

// The counts are keyed by the very text of the row tags in tablesHoldTheirRowCounts_data, so a tag
// and its key have to be changed together.
class FoldingTest : public QObject {
    Q_OBJECT

    QMap<QString, int> counts;

private slots:
    void initTestCase();
    void tablesHoldTheirRowCounts_data();
    void tablesHoldTheirRowCounts();
    void foldingGivesTheTellingResults_data();
    void foldingGivesTheTellingResults();
    void threeCodePointFoldingsAreTheListedOnes();
    void diacriticMarksAreTheListedOnes();
    void everyPairAndTripleFoldsToItsLetter();
    void lookupTablesAreSorted();
    void diacriticStepWithNothingLeftConsumesNothing();
    void generatedTablesMatchUnicodeData();
};

// Counts every table through the functions that use it, over all code points.
void FoldingTest::initTestCase() {
    int punctRuns = 0;
    bool previousPunct = false;
    // Runs through the whole range, surrogates included, as these are plain values to the folding
    // functions.
    for (char32_t cp = 0; cp <= lastCodePoint; ++cp) {
        wchar_t const ch = static_cast<wchar_t>(cp);
        // Three places are enough because no full folding is longer; the counts by length below
        // cover 1, 2 and 3.
        wchar_t folded[3];
        unsigned const length = Folding::foldCase(ch, folded);
        // A code point has a row when its folding is longer than one or differs from itself. The
        // first element alone would not do as a test, since an expansion could begin with the
        // character it came from.
        if (length > 1 || folded[0] != ch) {
            ++counts["full folding rows"];
            ++counts[QString("full folding to %1").arg(length)];
        }
        if (Folding::applySimpleCaseOnly(std::wstring(1, ch)) != std::wstring(1, ch)) {
            ++counts["simple folding rows"];
        }
        size_t consumed = 0;
        // With a count of 1 no mark can follow the letter, so pairs and triples cannot match and
        // only the single foldings are counted.
        if (Folding::foldDiacritic(&ch, 1, consumed) != ch) {
            ++counts["diacritic singles"];
        }
        counts["whitespace code points"] += Folding::isWhitespace(ch);
        bool const punct = Folding::isPunct(ch);
        counts["punctuation code points"] += punct;
        // A run starts where punctuation follows something else. 201A and 201B are not
        // punctuation, so 201C starts a new run, while 201D after it adds none.
        punctRuns += punct && !previousPunct;
        previousPunct = punct;
    }
    counts["punctuation runs"] = punctRuns;
    // Pairs and triples need several code points to show themselves, so their number is taken from
    // the size of the tables rather than from the loop above.
    counts["diacritic pairs"] = int(std::size(Folding::Tables::diacriticPairs));
    counts["diacritic triples"] = int(std::size(Folding::Tables::diacriticTriples));
}

void FoldingTest::tablesHoldTheirRowCounts_data() {
    QTest::addColumn<int>("expected");
    // The three lengths below add up to this number: 1007 + 88 + 16 = 1111.
    QTest::newRow("full folding rows") << 1111;
    QTest::newRow("full folding to 1") << 1007;
    QTest::newRow("full folding to 2") << 88;
    QTest::newRow("full folding to 3") << 16;
    QTest::newRow("simple folding rows") << 1035;
    QTest::newRow("whitespace code points") << 23;
    QTest::newRow("punctuation code points") << 300;
    QTest::newRow("punctuation runs") << 127;
    QTest::newRow("diacritic singles") << 936;
    QTest::newRow("diacritic pairs") << 535;
    QTest::newRow("diacritic triples") << 195;
}

void FoldingTest::tablesHoldTheirRowCounts() {
    QFETCH(int, expected);
    // value() gives 0 for a key that was never counted, so a tag without its counter fails here
    // instead of being passed over.
    QCOMPARE(counts.value(QTest::currentDataTag()), expected);
}

void FoldingTest::foldingGivesTheTellingResults_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    auto row = [](char const* tag, char const* operation, char const* input, char const* expected) {
        QTest::newRow(tag) << QString(operation) << QString(input) << QString(expected);
    };

    // Empty input, and keys of nothing but separators.
    for (char const* operation :
         {"apply", "simple", "full", "diacritics", "punct", "whitespace", "whitespaceAndPunct",
          "trimWhitespace", "trimWhitespaceOrPunct", "chain"}) {
        // The temporary string behind qPrintable lives until the call ends, which is long enough
        // because newRow keeps its own copy of the tag.
        row(qPrintable(QString("empty %1").arg(operation)), operation, "", "");
    }
    row("only separators give an empty key", "apply", "0020 002E 0021 3000 2019 0009", "");
    row("separators and punct dropped", "whitespaceAndPunct", "0020 0061 002E 0062 3000",
        "0061 0062");

    // Full and simple case folding of Unicode 5.1.0.
    row("I folds to i", "full", "0049", "0069");
    row("I folds to i, simple", "simple", "0049", "0069");
    // Full folding may lengthen the text, while simple folding maps one code point to one. Where
    // only an expansion exists, as here, the simple operation leaves the character alone.
    row("sharp s expands", "full", "00DF", "0073 0073");
    row("sharp s has no simple folding", "simple", "00DF", "00DF");
    row("capital sharp s expands", "full", "1E9E", "0073 0073");
    row("capital sharp s, simple", "simple", "1E9E", "00DF");
    row("I with dot keeps the dot", "full", "0130", "0069 0307");
    row("I with dot has no simple folding", "simple", "0130", "0130");
    row("final sigma", "full", "03C2", "03C3");
    row("final sigma, simple", "simple", "03C2", "03C3");
    row("ypogegrammeni", "full", "0345", "03B9");
    row("ypogegrammeni, simple", "simple", "0345", "03B9");
    row("alpha psili prosgegrammeni", "full", "1F88", "1F00 03B9");
    row("alpha psili prosgegrammeni, simple", "simple", "1F88", "1F80");
    row("alpha psili ypogegrammeni", "full", "1F80", "1F00 03B9");
    row("alpha psili ypogegrammeni, simple", "simple", "1F80", "1F80");
    row("ffi ligature", "full", "FB03", "0066 0066 0069");
    row("ffi ligature, simple", "simple", "FB03", "FB03");
    row("iota dialytika tonos", "full", "0390", "03B9 0308 0301");
    row("iota dialytika tonos, simple", "simple", "0390", "0390");
    row("kelvin sign", "full", "212A", "006B");
    row("kelvin sign, simple", "simple", "212A", "006B");
    row("ohm sign", "full", "2126", "03C9");
    row("ohm sign, simple", "simple", "2126", "03C9");
    row("deseret first", "full", "10400", "10428");
    row("deseret last", "simple", "10427", "1044F");
    row("added in 5.1: Greek heta", "full", "0370", "0371");
    row("added in 5.1: kai symbol", "simple", "03CF", "03D7");
    row("added in 5.1: Komi lje", "full", "0514", "0515");
    row("added in 5.1: Cyrillic zemlya", "full", "A640", "A641");
    row("added in 5.1: Egyptological alef", "simple", "A722", "A723");
    // These must come back unchanged, although later Unicode versions fold them. Tables generated
    // from newer data would change the keys and fail here.
    for (char const* later : {"0524", "2C70", "2C7E", "A790", "13F8", "1C80"}) {
        row(qPrintable(QString("added later: %1").arg(later)), "full", later, later);
        row(qPrintable(QString("added later, simple: %1").arg(later)), "simple", later, later);
    }

    // Keys.
    row("Strasse with sharp s", "apply", "0053 0074 0072 0061 00DF 0065",
        "0073 0074 0072 0061 0073 0073 0065");
    row("STRASSE", "apply", "0053 0054 0052 0041 0053 0053 0045",
        "0073 0074 0072 0061 0073 0073 0065");
    row("key of capital sharp s", "apply", "1E9E", "0073 0073");
    row("key of I with dot loses the dot", "apply", "0130", "0069");
    // The diacritic step has no row for 013F, and case folding then gives 0140. That does have a
    // row, to 006C, but the step is not run again on the result.
    row("key of L with middle dot is not folded twice", "apply", "013F", "0140");
    row("key of l with middle dot", "apply", "0140", "006C");
    row("key drops one combining acute", "apply", "0065 0301", "0065");
    // The letter and the first acute are taken as a pair. The second acute then stands alone, and
    // neither the folding nor the dropping of separators removes it.
    row("key keeps a second combining acute", "apply", "0065 0301 0301", "0065 0301");
    // The two spellings of this letter get different keys. 0345 is no mark to the diacritic step
    // and case folding turns it into 03B9, whereas the precomposed 1FB3 folds straight to 03B1.
    row("key of alpha and ypogegrammeni", "apply", "03B1 0345", "03B1 03B9");
    row("key of precomposed alpha ypogegrammeni", "apply", "1FB3", "03B1");
    // As a pair, 00D8 0301 loses only the acute and then folds to 00F8. The precomposed form in
    // the next row goes to 004F at once, and from there to 006F.
    row("key of O stroke with combining acute", "apply", "00D8 0301", "00F8");
    row("key of precomposed O stroke acute", "apply", "01FE", "006F");
    row("key of O stroke", "apply", "00D8", "006F");
    row("key of IO keeps its diaeresis", "apply", "0401", "0451");
    row("key of IE and combining diaeresis", "apply", "0415 0308", "0435 0308");
    row("key of ffi ligature", "apply", "FB03", "0066 0066 0069");
    row("key of iota dialytika tonos", "apply", "0390", "03B9");
    row("key keeps opening brackets", "apply", "0028 0061 0029 0020 005B", "0028 0061 005B");
    row("key drops blank and hyphen", "apply", "0061 0020 0062 002D 0063", "0061 0062 0063");
    row("key keeps symbols", "apply", "0024 0035 002B 0033", "0024 0035 002B 0033");
    row("key keeps VT, FF and NEL", "apply", "000B 0061 000C 0085", "000B 0061 000C 0085");
    // Values outside Unicode pass through unchanged, which also shows that no lookup goes wrong on
    // numbers beyond its table.
    row("key of a value above the last code point", "apply", "110000", "110000");
    row("key of a negative value", "apply", "FFFFFFFF", "FFFFFFFF");
    row("full folding of a value above the last", "full", "7FFFFFFF", "7FFFFFFF");
    row("simple folding of a value above the last", "simple", "110041", "110041");
    row("diacritics of a value above the last", "diacritics", "1100C0 0301", "1100C0 0301");

    // The word finder's chain is not the key.
    row("chain of I with dot", "chain", "0130", "0069 0307");
    // Simple folding gives 1F80, full folding makes that 1F00 03B9, and the diacritic step then
    // reduces 1F00 to 03B1. The 03B9 is a letter by now and is kept.
    row("chain of alpha psili prosgegrammeni", "chain", "1F88", "03B1 03B9");
    row("key of alpha psili prosgegrammeni", "apply", "1F88", "03B1");
    row("chain of L with middle dot", "chain", "013F", "006C");

    // The single steps keep what they do not remove.
    row("diacritics keep separators", "diacritics", "00C9 0020 002E 0065 0301",
        "0045 0020 002E 0065");
    row("punct only", "punct", "0028 0061 0029 0020 002D 0062", "0028 0061 0020 0062");
    row("whitespace only", "whitespace", "0020 0061 002D 00A0 0062 000B", "0061 002D 0062 000B");

    // Trims.
    row("trim keeps the opening parenthesis", "trimWhitespaceOrPunct",
        "0020 0028 0077 006F 0072 0064 0029 0020", "0028 0077 006F 0072 0064");
    // Blanks and punctuation are trimmed in any mixture from both ends, but the trim stops at the
    // first other character, so the comma and blank between the words stay.
    row("trim of punctuation around a word", "trimWhitespaceOrPunct",
        "00AB 0020 0061 002C 0020 0062 0021 00BB 3000", "0061 002C 0020 0062");
    row("trim of nothing but separators", "trimWhitespaceOrPunct", "0020 002E 0020", "");
    row("trim whitespace keeps punctuation", "trimWhitespace", "0009 002E 0061 0020 0062 000D 000A",
        "002E 0061 0020 0062");
    // VT and FF are not whitespace here, so they stop the trim at once and protect the blanks
    // behind them.
    row("trim whitespace keeps VT and FF", "trimWhitespace", "000B 0020 0061 0020 000C",
        "000B 0020 0061 0020 000C");
    row("trim whitespace keeps NEL", "trimWhitespace", "0085 0061 0085", "0085 0061 0085");
    row("trim whitespace of only whitespace", "trimWhitespace", "0020 3000 2028", "");

    // Whitespace membership.
    for (char const* space : {"0009", "000A", "000D", "0020", "00A0", "1680", "180E", "2000",
                              "200A", "2028", "2029", "202F", "205F", "3000"}) {
        row(qPrintable(QString("whitespace %1").arg(space)), "isWhitespace", space, "yes");
    }
    for (char const* other : {"000B", "000C", "0085", "200B", "FEFF", "001F", "0021"}) {
        row(qPrintable(QString("not whitespace %1").arg(other)), "isWhitespace", other, "no");
    }

    // Punctuation membership.
    for (char const* punct : {"0029", "005D", "007D", "2018", "2019", "201C", "201D", "23B5",
                              "23B6", "166D", "FD3F", "0021", "005F", "FF65", "3001"}) {
        row(qPrintable(QString("punctuation %1").arg(punct)), "isPunct", punct, "yes");
    }
    // Opening brackets and low quotes belong here, while their closing partners are punctuation.
    // That is why trims and keys keep an opening parenthesis and lose the closing one.
    for (char const* other :
         {"0028", "005B", "007B", "201A", "201E", "201B", "201F", "00A7", "00B6",
          "0F14", "2309", "230B", "FD3E", "2E00", "FE10", "FE19", "0024", "002B",
          "003C", "003D", "003E", "005E", "0060", "007C", "007E", "0020"}) {
        row(qPrintable(QString("not punctuation %1").arg(other)), "isPunct", other, "no");
    }

    // The diacritic step: result/consumed for every call along the text.
    row("e acute", "step", "00E9", "0065/1");
    row("e and combining acute", "step", "0065 0301", "0065/2");
    row("second grave comes back on its own", "step", "0041 0300 0300", "0041/2 0300/1");
    // The longest match wins: the pair 0043 0327 would fit as well, but both marks are consumed in
    // one call.
    row("triple", "step", "0043 0327 0301", "0043/3");
    row("triple cut short by the end", "step", "0043 0327 | 0301", "0043/2");
    row("pair cut short by the end", "step", "0065 | 0301", "0065/1");
    row("triple in its order", "step", "0041 0323 0302", "0041/3");
    // Marks are matched in the order they stand. 0041 0302 is taken as a pair and 0323 is left
    // over, though the same marks the other way round form the triple in the row above.
    row("marks in another order are not rearranged", "step", "0041 0302 0323", "0041/2 0323/1");
    row("O stroke", "step", "00D8", "004F/1");
    row("O stroke and acute keeps the stroke", "step", "00D8 0301", "00D8/2");
    row("precomposed O stroke acute", "step", "01FE", "004F/1");
    row("precomposed o stroke acute", "step", "01FF", "006F/1");
    row("IO is kept", "step", "0401", "0401/1");
    row("short I is kept", "step", "0419", "0419/1");
    row("short i is kept", "step", "0439", "0439/1");
    // The precomposed letter is kept by the rows above, so the sequence must keep its mark too.
    // Otherwise one spelling of the letter would lose the diaeresis and the other would not.
    row("IE and diaeresis is no pair", "step", "0415 0308", "0415/1 0308/1");
    row("I and breve is no pair", "step", "0418 0306", "0418/1 0306/1");
    row("yod yod and patah is no pair", "step", "05F2 05B7", "05F2/1 05B7/1");
    row("Cyrillic IE with grave folds", "step", "0400", "0415/1");
    row("Cyrillic I with grave folds", "step", "040D", "0418/1");
    row("Cyrillic ie with grave folds", "step", "0450", "0435/1");
    row("Cyrillic i with grave folds", "step", "045D", "0438/1");
    row("upsilon hook acute is kept", "step", "03D3", "03D3/1");
    row("upsilon hook diaeresis is kept", "step", "03D4", "03D4/1");
    row("upsilon hook and acute is a pair", "step", "03D2 0301", "03D2/2");
    row("upsilon hook and diaeresis is a pair", "step", "03D2 0308", "03D2/2");
    row("precomposed alpha ypogegrammeni", "step", "1FB3", "03B1/1");
    row("alpha and ypogegrammeni is no pair", "step", "03B1 0345", "03B1/1 0345/1");
    // The pair 03B1 0313 matches and takes two code points. 0345 then comes back by itself instead
    // of completing a triple.
    row("ypogegrammeni ends no triple", "step", "03B1 0313 0345", "03B1/2 0345/1");
    row("alpha psili varia", "step", "03B1 0313 0300", "03B1/3");
    row("A circumflex acute", "step", "0041 0302 0301", "0041/3");
    row("shin dagesh shin dot", "step", "05E9 05BC 05C1", "05E9/3");
    row("I with dot", "step", "0130", "0049/1");
    row("capital sharp s has no row", "step", "1E9E", "1E9E/1");
    row("angstrom sign is outside the ranges", "step", "212B", "212B/1");
    row("alef lamed ligature has no row", "step", "FB4F", "FB4F/1");
    row("A ring", "step", "00C5", "0041/1");
    row("C cedilla acute", "step", "1E08", "0043/1");
    row("alpha psili prosgegrammeni folds to capital alpha", "step", "1F88", "0391/1");
    row("alpha oxia through its singleton", "step", "1F71", "03B1/1");
    row("S comma below", "step", "0218", "0053/1");
    row("E cedilla", "step", "0228", "0045/1");
    row("yod hiriq", "step", "FB1D", "05D9/1");
    row("shin dagesh shin dot precomposed", "step", "FB2C", "05E9/1");
    // The step does not promise to keep the case of a letter, so a caller that needs lower case
    // has to fold case after it.
    row("small ha with descender folds to capital HA", "step", "04B3", "0425/1");
    row("che with vertical stroke", "step", "04B8", "04BC/1");
    row("small che with vertical stroke", "step", "04B9", "0447/1");
    row("l with middle dot", "step", "0140", "006C/1");
    row("a with right half ring", "step", "1E9A", "0061/1");
    row("L with middle dot has no row", "step", "013F", "013F/1");
    row("African D has no row", "step", "0189", "0189/1");
    row("barred o has no row", "step", "0275", "0275/1");
    row("A with stroke, added later, has no row", "step", "023A", "023A/1");
    row("y with loop, added later, has no row", "step", "1EFF", "1EFF/1");
    row("dotless i has no row", "step", "0131", "0131/1");
    row("open E has no row", "step", "0190", "0190/1");
    row("IJ has no row", "step", "0132", "0132/1");
    row("n preceded by apostrophe has no row", "step", "0149", "0149/1");
    row("long s has no row", "step", "017F", "017F/1");
    row("DZ caron has no row", "step", "01C4", "01C4/1");
    row("combining grave tone mark has no row", "step", "0340", "0340/1");
    row("dialytika tonos has no row", "step", "0344", "0344/1");
    row("Greek question mark has no row", "step", "037E", "037E/1");
    row("spacing dialytika tonos has no row", "step", "0385", "0385/1");
    row("perispomeni dialytika has no row", "step", "1FC1", "1FC1/1");
    row("combining acute alone", "step", "0301", "0301/1");
    row("zero", "step", "0000", "0000/1");
    row("negative value", "step", "FFFFFFFF 0301", "FFFFFFFF/1 0301/1");
}

void FoldingTest::foldingGivesTheTellingResults() {
    QFETCH(QString, operation);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(run(operation, input), expected);
}

void FoldingTest::threeCodePointFoldingsAreTheListedOnes() {
    QStringList three;
    // The rows are read in table order, so this comparison also relies on the table ascending by
    // code point.
    for (auto const& row : Folding::Tables::fullFolding) {
        if (row.length == 3) {
            three << hex(row.from);
        }
    }
    QCOMPARE(three.join(' '), QString("0390 03B0 1F52 1F54 1F56 1FB7 1FC7 1FD2 1FD3 1FD7 1FE2 "
                                      "1FE3 1FE7 1FF7 FB03 FB04"));
}

void FoldingTest::diacriticMarksAreTheListedOnes() {
    QSet<char32_t> marks;
    for (auto const& pair : Folding::Tables::diacriticPairs) {
        marks << pair.mark;
    }
    for (auto const& triple : Folding::Tables::diacriticTriples) {
        marks << triple.firstMark << triple.secondMark;
    }
    QSet<char32_t> listed;
    // Each entry is a first and a last mark, both included. 0305, for one, is left out by ending
    // at 0304 and starting again at 0306.
    for (auto const& [first, last] : {std::pair{0x0300, 0x0304},
                                      {0x0306, 0x030C},
                                      {0x030F, 0x030F},
                                      {0x0311, 0x0311},
                                      {0x0313, 0x0314},
                                      {0x031B, 0x031B},
                                      {0x0323, 0x0328},
                                      {0x032D, 0x032E},
                                      {0x0330, 0x0331},
                                      {0x0342, 0x0342},
                                      {0x05B4, 0x05B4},
                                      {0x05B7, 0x05B9},
                                      {0x05BC, 0x05BC},
                                      {0x05BF, 0x05BF},
                                      {0x05C1, 0x05C2}}) {
        for (char32_t cp = first; cp <= char32_t(last); ++cp) {
            listed << cp;
        }
    }
    // Comparing whole sets catches both a mark that is missing from the tables and one that should
    // not be there.
    QCOMPARE(marks, listed);
    QSet<char32_t> inRuns;
    for (auto const& run : Folding::Tables::diacriticMarkRuns) {
        for (char32_t cp = run.first; cp <= run.last; ++cp) {
            inRuns << cp;
        }
    }
    // The runs hold the same marks a second time, as ranges. They must cover exactly the marks of
    // the pairs and triples, neither more nor fewer.
    QCOMPARE(inRuns, listed);
}

void FoldingTest::everyPairAndTripleFoldsToItsLetter() {
    for (auto const& pair : Folding::Tables::diacriticPairs) {
        wchar_t const text[] = {wchar_t(pair.letter), wchar_t(pair.mark)};
        size_t consumed = 0;
        // The letter has to come back as it is, not folded further: 00D8 with an acute gives 00D8,
        // although 00D8 alone gives 004F.
        QCOMPARE(Folding::foldDiacritic(text, 2, consumed), wchar_t(pair.letter));
        QCOMPARE(consumed, size_t(2));
    }
    for (auto const& triple : Folding::Tables::diacriticTriples) {
        wchar_t const text[] = {wchar_t(triple.letter), wchar_t(triple.firstMark),
                                wchar_t(triple.secondMark)};
        size_t consumed = 0;
        QCOMPARE(Folding::foldDiacritic(text, 3, consumed), wchar_t(triple.letter));
        QCOMPARE(consumed, size_t(3));
        // The same buffer with a count of 2 must fall back to the pair. This proves for each
        // triple that its letter and first mark are a pair of their own, and that the second mark
        // is not read beyond the count.
        QCOMPARE(Folding::foldDiacritic(text, 2, consumed), wchar_t(triple.letter));
        QCOMPARE(consumed, size_t(2));
    }
}

void FoldingTest::lookupTablesAreSorted() {
    using namespace Folding::Tables;
    auto const from = [](auto const& row) { return row.from; };
    QVERIFY(strictlyAscending(fullFolding, from));
    QVERIFY(strictlyAscending(simpleFolding, from));
    QVERIFY(strictlyAscending(diacriticSingles, from));
    // The letter decides first and the mark only among equal letters. std::tie holds references
    // into the row itself, so they stay valid when the lambda returns.
    QVERIFY(strictlyAscending(diacriticPairs,
                              [](DiacriticPair const& p) { return std::tie(p.letter, p.mark); }));
    QVERIFY(strictlyAscending(diacriticTriples, [](DiacriticTriple const& t) {
        return std::tie(t.letter, t.firstMark, t.secondMark);
    }));
    auto const runsAscend = [](auto const& runs) {
        for (size_t i = 0; i < std::size(runs); ++i) {
            // Besides overlaps this rejects runs that touch. After a run ending at 0304 the next
            // may start at 0306 but not at 0305, which would belong in the same run.
            if (runs[i].first > runs[i].last || (i > 0 && runs[i - 1].last + 1 >= runs[i].first)) {
                return false;
            }
        }
        return true;
    };
    QVERIFY(runsAscend(whitespaceRuns));
    QVERIFY(runsAscend(punctuationRuns));
    QVERIFY(runsAscend(diacriticMarkRuns));
}

void FoldingTest::diacriticStepWithNothingLeftConsumesNothing() {
    wchar_t const text[] = {L'\u00E9'};
    // Starts at 7 so that the test notices if the call leaves the variable untouched instead of
    // setting it to 0.
    size_t consumed = 7;
    QCOMPARE(Folding::foldDiacritic(text, 0, consumed), wchar_t(0));
    QCOMPARE(consumed, size_t(0));
}

// The checked-in tables are the generator's output for the Unicode data files.
void FoldingTest::generatedTablesMatchUnicodeData() {
    QString const unicode = "/usr/share/unicode";
    if (!QFileInfo::exists(unicode + "/CaseFolding.txt") ||
        !QFileInfo::exists(unicode + "/UnicodeData.txt") ||
        !QFileInfo::exists(unicode + "/DerivedAge.txt")) {
        // QSKIP leaves the test at once and reports it as skipped, so a machine without the data
        // files does not count as a failure.
        QSKIP("needs the Debian package unicode-data");
    }
    QString const python = "/usr/bin/python3";
    if (!QFileInfo(python).isExecutable()) {
        QSKIP("needs the Debian package python3");
    }
    // The source root lies two levels above the test data folder. cleanPath resolves the dots in
    // the text of the path, without looking at the disk.
    QDir const root(QDir::cleanPath(QStringLiteral(LEXMORA_TEST_DATA) + "/../.."));
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess generator;
    // The generator is given a temporary folder to write to, so the checked-in headers stay as
    // they are. The folder is removed when the test ends.
    generator.start(python, {root.filePath("tools/gen_folding_tables.py"), unicode, out.path()});
    // -1 waits without a time limit. The call also returns false when the program could not be
    // started.
    QVERIFY(generator.waitForFinished(-1));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
    for (char const* name :
         {"inc_case_folding.h", "inc_diacritic_folding.h", "inc_char_classes.h"}) {
        QFile generated(out.filePath(name));
        QFile checkedIn(root.filePath(QString("src/text/") + name));
        QVERIFY(generated.open(QIODevice::ReadOnly));
        QVERIFY(checkedIn.open(QIODevice::ReadOnly));
        // The files must agree byte for byte, so an edit by hand, even to a comment or a space,
        // fails here. The message names the header that differs.
        QVERIFY2(generated.readAll() == checkedIn.readAll(), name);
    }
}

QTEST_GUILESS_MAIN(FoldingTest)
#include "tst_folding.moc"
