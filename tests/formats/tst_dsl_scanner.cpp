// Reading DSL files line by line: the encoding taken from the first bytes and
// the header, the header's values, exact line offsets, line ends, bytes that
// cannot be decoded, files that cannot be used, and the encoded, dictzip'd
// and gzip'd copies of the sample dictionary.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <string>
#include <vector>

#include "formats/dsl_details.h"

#include "support/outputcapture.h"

using Dsl::Details::DslEncoding;
using Dsl::Details::DslScanner;
using TestSupport::OutputCapture;

// The data tables carry DslEncoding through Qt's meta-type system, in addColumn and QFETCH, so the
// enum is declared to it here. The macro specializes a Qt template and has to stand outside any
// namespace, before the first use.
Q_DECLARE_METATYPE(DslEncoding)

namespace {

// LEXMORA_TEST_DATA must be a string literal, because it is joined to "/dsl/" at compile time. The
// slash at the end lets tests append a bare file name.
QString const fixtures = QStringLiteral(LEXMORA_TEST_DATA "/dsl/");

// Writes each UTF-16 code unit with its low byte first and adds no byte-order mark: "ö" (U+00F6)
// becomes F6 00. Units are copied unchecked, so a surrogate pair stays two units and a lone
// surrogate survives, which the tests of broken text depend on.
QByteArray utf16le(QString const& text) {
    QByteArray bytes;
    for (QChar const c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The same with the high byte first: "w" becomes 00 77. An ASCII first character therefore gives
// the zero first byte by which an unmarked big-endian file is recognised.
QByteArray utf16be(QString const& text) {
    QByteArray bytes;
    for (QChar const c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

QByteArray const utf8Bom("\xEF\xBB\xBF");
QByteArray const utf16leBom("\xFF\xFE");
QByteArray const utf16beBom("\xFE\xFF");

// One line as the scanner returned it: the text without its line end, and the byte position where
// the line starts in the decompressed file, a byte-order mark included.
struct Line {
    QString text;
    uint32_t offset;
};

// A file holding `bytes`, removed with its folder.
class DslFile {
public:
    // The path is built from the temporary folder, so that folder must exist first. The QFile
    // closes when the constructor ends, so the bytes are on disk before a scanner opens the file.
    explicit DslFile(QByteArray const& bytes, QString const& name = "test.dsl")
        : path(dir.filePath(name)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // The scanner takes a byte string for the file name, so the path is converted to the encoding
    // of the local file system.
    std::string name() const { return QFile::encodeName(path).toStdString(); }

private:
    // Must stay declared before `path`: members are initialized in the order of declaration, and
    // `path` is computed from this folder.
    QTemporaryDir dir;
    QString path;
};

// Every line the scanner gives after the header, and the offset it reports
// at the end.
std::vector<Line> readAll(DslScanner& scanner, uint32_t* endOffset = nullptr) {
    std::vector<Line> lines;
    std::wstring text;
    uint32_t offset = 0;
    // The call that finds no further line returns false but still sets the offset, to the end of
    // the file. After the loop `offset` thus holds the end position and not the start of the last
    // line.
    while (scanner.readNextLine(text, offset))
        lines.push_back({QString::fromStdWString(text), offset});
    if (endOffset)
        *endOffset = offset;
    return lines;
}

QStringList textsOf(std::vector<Line> const& lines) {
    QStringList texts;
    for (Line const& line : lines)
        texts << line.text;
    return texts;
}

// The whole decompressed content of a plain or gzip file.
QByteArray inflated(QString const& path) {
    // zlib's gzopen also reads files that are not compressed and passes their bytes through, so
    // one function serves the .dsl and the .dsl.dz fixtures.
    gzFile const file = gzopen(QFile::encodeName(path).constData(), "rb");
    QByteArray content;
    char buffer[4096];
    int got;
    // gzread gives 0 at the end and -1 on an error, and both stop the loop. A file that could not
    // be opened gives empty content, which then fails the size comparison in the caller.
    while (file && (got = gzread(file, buffer, sizeof(buffer))) > 0)
        content.append(buffer, got);
    if (file)
        gzclose(file);
    return content;
}

} // namespace

// Most tests here write chosen bytes to a DslFile and build a DslScanner on it, whose constructor
// settles the encoding and reads the header. The lines that follow are drained through readAll.
// Warnings and errors of the header therefore appear during construction, and a capture of stderr
// has to be set up before the scanner.
class TestDslScanner : public QObject {
    Q_OBJECT

private slots:
    void encodingComesFromFirstBytesAndCodePage_data();
    void encodingComesFromFirstBytesAndCodePage();
    void headerValuesAreReadBetweenOuterQuotes_data();
    void headerValuesAreReadBetweenOuterQuotes();
    void unusableFilesAreRefused_data();
    void unusableFilesAreRefused();
    void codePageInUnicodeFileOnlyWarns();
    void eightBitHeaderIsDecodedInItsOwnCodePage_data();
    void eightBitHeaderIsDecodedInItsOwnCodePage();
    void linesKeepExactOffsetsAndLoseTheirLineEnds_data();
    void linesKeepExactOffsetsAndLoseTheirLineEnds();
    void danglingOddByteOfUtf16IsDropped();
    void undecodableBytesBecomeReplacementCharacters_data();
    void undecodableBytesBecomeReplacementCharacters();
    void supplementaryCharactersOfUtf16AreOneCharacter();
    void longLinesAcrossReadBuffersStayWhole();
    void everyCopyOfTheSampleReadsTheSame_data();
    void everyCopyOfTheSampleReadsTheSame();
    void articleTextIsDecodedWithReplacements_data();
    void articleTextIsDecodedWithReplacements();
    void encodingNamesCoverEveryValue();
};

// The offset column is that of the first line after the header. Without header lines it equals the
// length of the byte-order mark: 2 for UTF-16, 3 for UTF-8, 0 when there is none.
void TestDslScanner::encodingComesFromFirstBytesAndCodePage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DslEncoding>("encoding");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<uint>("offset");

    QTest::newRow("UTF-16LE mark")
        << utf16leBom + utf16le("word\n") << Dsl::Details::Utf16LE << "word" << 2u;
    QTest::newRow("UTF-16BE mark")
        << utf16beBom + utf16be("word\n") << Dsl::Details::Utf16BE << "word" << 2u;
    QTest::newRow("UTF-8 mark") << utf8Bom + QString("wörd\n").toUtf8() << Dsl::Details::Utf8
                                << "wörd" << 3u;
    // Without a mark, a zero in exactly one of the first two bytes decides: 00 77 is big-endian,
    // and 77 00 in the next row is little-endian.
    QTest::newRow("UTF-16BE by its zero first byte")
        << utf16be("word\n") << Dsl::Details::Utf16BE << "word" << 0u;
    QTest::newRow("UTF-16LE by its zero second byte")
        << utf16le("word\n") << Dsl::Details::Utf16LE << "word" << 0u;
    QTest::newRow("plain ASCII is Cyrillic")
        << QByteArray("word\n") << Dsl::Details::Windows1251 << "word" << 0u;
    QTest::newRow("Cyrillic bytes")
        << QByteArray("\xF1\xEB\xEE\xE2\xEE\n") << Dsl::Details::Windows1251 << "слово" << 0u;
    // The explicit length of 5 is needed because the literal holds zero bytes, at which the plain
    // constructor would stop. With both bytes zero neither UTF-16 order is chosen, and the zeros
    // stay in the text as characters.
    QTest::newRow("two zero bytes are 8-bit")
        << QByteArray("\0\0ab\n", 5) << Dsl::Details::Windows1251
        << QString(QChar(0)) + QChar(0) + "ab" << 0u;
    // A first byte that could begin a mark is ordinary text when the second does not fit. The
    // literal is split because "\xFFA" would be read as one hexadecimal escape.
    QTest::newRow("FF with another byte is 8-bit") << QByteArray("\xFF"
                                                                 "A\n")
                                                   << Dsl::Details::Windows1251 << "яA" << 0u;
    QTest::newRow("FE with another byte is 8-bit") << QByteArray("\xFE"
                                                                 "A\n")
                                                   << Dsl::Details::Windows1251 << "юA" << 0u;
    QTest::newRow("EF with another byte is 8-bit") << QByteArray("\xEF"
                                                                 "A\n")
                                                   << Dsl::Details::Windows1251 << "пA" << 0u;

    // The header line takes 17 bytes for the keyword, 1 for the tab, 7 for the quoted name and 1
    // for the line feed, so the first line after it starts at 26.
    QByteArray const latin = "#SOURCE_CODE_PAGE\t\"Latin\"\ncaf\xE9\n";
    QTest::newRow("Latin") << latin << Dsl::Details::Windows1252 << "café" << 26u;
    QTest::newRow("latin in lower case") << QByteArray("#SOURCE_CODE_PAGE \"latin\"\ncaf\xE9\n")
                                         << Dsl::Details::Windows1252 << "café" << 26u;
    // Code page names are compared without regard to case. Byte B9 is "ą" in Windows-1250 but
    // another character in the two other pages, so the text proves the choice too.
    QTest::newRow("EasternEuropean in capitals")
        << QByteArray("#SOURCE_CODE_PAGE \"EASTERNEUROPEAN\"\n\xB9\n") << Dsl::Details::Windows1250
        << "ą" << 36u;
    QTest::newRow("Cyrillic named") << QByteArray("#SOURCE_CODE_PAGE \"Cyrillic\"\n\xE4\n")
                                    << Dsl::Details::Windows1251 << "д" << 29u;
    // Byte E4 is "д" in the first page named and "ä" in the second. The offset is the sum of both
    // header lines, 29 + 26 = 55.
    QTest::newRow("the last code page counts")
        << QByteArray("#SOURCE_CODE_PAGE \"Cyrillic\"\n#SOURCE_CODE_PAGE \"Latin\"\n\xE4\n")
        << Dsl::Details::Windows1252 << "ä" << 55u;
}

// Checks the encoding right after construction, then the decoded text and the offset, so a correct
// label with a wrong decoder would still fail.
void TestDslScanner::encodingComesFromFirstBytesAndCodePage() {
    QFETCH(QByteArray, bytes);
    QFETCH(DslEncoding, encoding);
    QFETCH(QString, firstLine);
    QFETCH(uint, offset);

    DslFile const file(bytes);
    DslScanner scanner(file.name());
    QCOMPARE(scanner.getEncoding(), encoding);

    std::vector<Line> const lines = readAll(scanner);
    // Without this check an empty result would be indexed out of range below.
    QVERIFY(!lines.empty());
    QCOMPARE(lines[0].text, firstLine);
    QCOMPARE(lines[0].offset, offset);
}

// Each header ends with a line feed, because the test appends an empty line, a headword and a body
// to it. A value that the header does not state is expected to be an empty string.
void TestDslScanner::headerValuesAreReadBetweenOuterQuotes_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("indexLanguage");
    QTest::addColumn<QString>("contentsLanguage");

    QTest::newRow("all three") << QByteArray("#NAME\t\"Mini\"\n#INDEX_LANGUAGE\t\"English\"\n"
                                             "#CONTENTS_LANGUAGE\t\"Russian\"\n")
                               << "Mini"
                               << "English"
                               << "Russian";
    // The value runs from the first quote of the line to the last one, so the quotes around Big
    // belong to it.
    QTest::newRow("inner quotes stay")
        << QByteArray("#NAME \"The \"Big\" One\"\n") << "The \"Big\" One"
        << ""
        << "";
    QTest::newRow("text around the quotes is left out")
        << QByteArray("#NAME before \"inside\" after\n") << "inside"
        << ""
        << "";
    // Backslash escapes are handed on as written: the header value is not treated like article
    // markup.
    QTest::newRow("escapes stay") << QByteArray("#NAME \"a\\[b\\]\"\n") << "a\\[b\\]"
                                  << ""
                                  << "";
    QTest::newRow("empty value") << QByteArray("#NAME \"\"\n") << ""
                                 << ""
                                 << "";
    // The keyword is matched as a prefix, so #NAMES sets the name as #NAME does. The next row
    // shows that the match is case-sensitive.
    QTest::newRow("longer keyword is still the name") << QByteArray("#NAMES \"Long\"\n") << "Long"
                                                      << ""
                                                      << "";
    QTest::newRow("lower-case keyword is ignored") << QByteArray("#name \"lower\"\n") << ""
                                                   << ""
                                                   << "";
    QTest::newRow("a later line replaces an earlier one")
        << QByteArray("#NAME \"first\"\n#NAME \"second\"\n") << "second"
        << ""
        << "";
    // A line with an unknown keyword may lack quotes. The same lack after #NAME makes the whole
    // file unusable, as unusableFilesAreRefused shows.
    QTest::newRow("other lines are ignored, quotes or not")
        << QByteArray("#ICON_FILE icon.bmp\n#NAME \"n\"\n") << "n"
        << ""
        << "";
}

void TestDslScanner::headerValuesAreReadBetweenOuterQuotes() {
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    QFETCH(QString, indexLanguage);
    QFETCH(QString, contentsLanguage);

    // The header already ends its last line, so the added line feed forms an empty line. That is
    // the first line without a leading #, and it ends the header without being consumed.
    DslFile const file(header + "\nword\n  body\n");
    DslScanner scanner(file.name());
    QCOMPARE(QString::fromStdWString(scanner.getHeaderName()), name);
    QCOMPARE(QString::fromStdWString(scanner.getIndexLanguage()), indexLanguage);
    QCOMPARE(QString::fromStdWString(scanner.getContentsLanguage()), contentsLanguage);

    // The empty line that ended the header comes first, at its own offset.
    std::vector<Line> const lines = readAll(scanner);
    // The blanks before "body" must survive, as the scanner strips line ends and not indentation.
    QCOMPARE(textsOf(lines), QStringList({"", "word", "  body"}));
    // The file has no mark and one byte per character, so the header's size is the position of the
    // empty line. For `#NAME ""` with its line feed that is 9.
    QCOMPARE(lines[0].offset, uint32_t(header.size()));
}

// An error text ending in a blank stands for a message that goes on with the file name. The test
// adds the name, which is not known until the file has been made.
void TestDslScanner::unusableFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QString const malformed = "The .dsl file is malformed: ";
    QTest::newRow("empty") << QByteArray() << malformed;
    QTest::newRow("one byte") << QByteArray("#") << malformed;
    // EF BB commits the scanner to the UTF-8 mark, so a missing or wrong third byte is an error.
    // EF followed by anything else is plain 8-bit text, as in the first table.
    QTest::newRow("UTF-8 mark cut short") << QByteArray("\xEF\xBB") << malformed;
    QTest::newRow("UTF-8 mark with a wrong third byte") << QByteArray("\xEF\xBB"
                                                                      "A\n")
                                                        << malformed;
    // The header has to be ended by a line that does not start with #. Reaching the end of the
    // file first counts as malformed.
    QTest::newRow("only header lines")
        << QByteArray("#NAME \"n\"\n#INDEX_LANGUAGE \"English\"\n") << malformed;
    QTest::newRow("name without quotes") << QByteArray("#NAME Mini\n\nword\n") << malformed;
    QTest::newRow("name with one quote") << QByteArray("#NAME \"Mini\n\nword\n") << malformed;
    QTest::newRow("code page without quotes")
        << QByteArray("#SOURCE_CODE_PAGE Latin\n\nword\n") << malformed;
    // This message has no file name and no blank at its end, so it is compared as it stands.
    QTest::newRow("unknown code page") << QByteArray("#SOURCE_CODE_PAGE \"Greek\"\n\nword\n")
                                       << "The .dsl file specified an unknown code page";
}

void TestDslScanner::unusableFilesAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    DslFile const file(bytes);
    // Stays empty when the constructor does not throw, and then the comparison at the end fails,
    // since no row expects an empty message.
    QString what;
    try {
        DslScanner scanner(file.name());
    } catch (DslScanner::Ex const& e) {
        what = QString::fromUtf8(e.what());
    }
    // QFETCH made a local copy, so changing `error` leaves the row's data alone.
    if (error.endsWith(' '))
        error += QString::fromStdString(file.name());
    QCOMPARE(what, error);
}

// A page name that would be refused in an 8-bit file is harmless here, because the byte-order mark
// has already settled the encoding.
void TestDslScanner::codePageInUnicodeFileOnlyWarns() {
    DslFile const file(utf16leBom + utf16le("#SOURCE_CODE_PAGE \"Greek\"\n\nword\n"));
    // Must come before the scanner, which prints the warning while its constructor reads the
    // header.
    OutputCapture errors(stderr);
    DslScanner scanner(file.name());
    QCOMPARE(errors.text(), QByteArray("Warning: encoding was specified in a Unicode file, "
                                       "ignoring.\n"));
    QCOMPARE(scanner.getEncoding(), Dsl::Details::Utf16LE);
    QCOMPARE(textsOf(readAll(scanner)), QStringList({"", "word"}));

    // The folder of this file exists, but no file has the name with ".none" added, so the failure
    // comes from opening the file itself.
    DslFile const missing(QByteArray("x"));
    QVERIFY_THROWS_EXCEPTION(DslScanner::exCantOpen, DslScanner(missing.name() + ".none"));
}

// The page may be named before or after the text that needs it, so the header cannot be decoded
// for good until the page is known.
void TestDslScanner::eightBitHeaderIsDecodedInItsOwnCodePage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLine");

    // The name comes first here. Decoded with the default Windows-1251, E9 would give "й" instead
    // of "é".
    QTest::newRow("Latin named after the name")
        << QByteArray("#NAME \"Caf\xE9 cr\xE8me\"\n#SOURCE_CODE_PAGE \"Latin\"\n\n\xE9t\xE9\n")
        << "Café crème"
        << "été";
    // 8A, E8 and F8 are "Š", "č" and "ř" in Windows-1250, so neither the default page nor Latin
    // would give the expected name.
    QTest::newRow("EasternEuropean named before the name")
        << QByteArray("#SOURCE_CODE_PAGE \"EasternEuropean\"\n#NAME \"\x8A\xE8\xF8\"\n\n\xB9\n")
        << "Ščř"
        << "ą";
    QTest::newRow("Cyrillic by default")
        << QByteArray("#NAME \"\xD1\xEB\xEE\xE2\xE0\xF0\xFC\"\n\n\xE4\n") << "Словарь"
        << "д";
}

void TestDslScanner::eightBitHeaderIsDecodedInItsOwnCodePage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, firstLine);

    DslFile const file(bytes);
    DslScanner scanner(file.name());
    QCOMPARE(QString::fromStdWString(scanner.getHeaderName()), name);
    QCOMPARE(textsOf(readAll(scanner)), QStringList({"", firstLine}));
}

// The offsets hold the start of each line and, as one more value, the end of the file. They are
// written in characters and scaled to bytes for each encoding.
void TestDslScanner::linesKeepExactOffsetsAndLoseTheirLineEnds_data() {
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<uint>>("offsets");

    // Every text starts with an ASCII character, so its little-endian form has a zero second byte
    // and is recognised without a mark.
    for (bool const wide : {false, true}) {
        char const* const kind = wide ? "UTF-16LE" : "8-bit";
        uint const unit = wide ? 2 : 1;
        // Scales character positions to bytes: {0, 3, 7, 9} stays as it is for 8-bit and becomes
        // {0, 6, 14, 18} for UTF-16. The list is taken by value, so the caller's numbers are not
        // touched.
        auto at = [&](QList<uint> offsets) {
            for (uint& offset : offsets)
                offset *= unit;
            return offsets;
        };
        // Just one CR before the LF belongs to the line end, so "b" keeps its first CR. The last
        // line has a CR and no LF, and loses it as well. The lines start at characters 0, 3 and 7,
        // and the text ends at 9.
        QTest::addRow("%s: CR LF, CR CR LF and a last CR", kind)
            << wide << "a\r\nb\r\r\nc\r" << QStringList{"a", "b\r", "c"} << at({0, 3, 7, 9});
        QTest::addRow("%s: a CR inside a line stays", kind)
            << wide << "x\ry\nz\n"
            << QStringList{"x\ry", "z"} << at({0, 4, 6});
        // Four line feeds end four lines, three of them empty. The last line feed does not open a
        // fifth line: position 5 is the end of the file.
        QTest::addRow("%s: empty lines", kind)
            << wide << "\n\nw\n\n"
            << QStringList{"", "", "w", ""} << at({0, 1, 2, 4, 5});
        QTest::addRow("%s: last line without a line end", kind)
            << wide << "w\n body" << QStringList{"w", " body"} << at({0, 2, 7});
        // A CR alone at the end of the file is still a line, with empty text and one character
        // long, so the end is 3 and not 2.
        QTest::addRow("%s: a lone CR line", kind)
            << wide << "w\n\r" << QStringList{"w", ""} << at({0, 2, 3});
    }
}

void TestDslScanner::linesKeepExactOffsetsAndLoseTheirLineEnds() {
    QFETCH(bool, wide);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QList<uint>, offsets);

    // No byte-order mark, so that offsets count from the first line.
    DslFile const file(wide ? utf16le(text) : text.toLatin1());
    // The scanner has to find the encoding from the first two bytes here. A wrong guess would show
    // in both the texts and the offsets.
    DslScanner scanner(file.name());
    uint32_t end = 0;
    std::vector<Line> const read = readAll(scanner, &end);
    QCOMPARE(textsOf(read), lines);
    QList<uint> got;
    for (Line const& line : read)
        got << line.offset;
    // The end goes in as the last element, to match the extra number in each row.
    got << end;
    QCOMPARE(got, offsets);

    // Past the end it stays at the end, and the string is left alone.
    std::wstring untouched = L"kept";
    // Starts at 0, so that the comparison below proves that the failed call really wrote the end
    // position.
    uint32_t offset = 0;
    QVERIFY(!scanner.readNextLine(untouched, offset));
    QCOMPARE(untouched, std::wstring(L"kept"));
    QCOMPARE(offset, end);
}

// The mark takes 2 bytes and the four characters 8, so the odd byte is the eleventh. It gives no
// character, yet the end offset counts it: 11, not 10.
void TestDslScanner::danglingOddByteOfUtf16IsDropped() {
    DslFile const file(utf16leBom + utf16le("w\nab") + "A");
    DslScanner scanner(file.name());
    uint32_t end = 0;
    QCOMPARE(textsOf(readAll(scanner, &end)), QStringList({"w", "ab"}));
    QCOMPARE(end, 11u);
}

// One undecodable sequence gives one U+FFFD, however many bytes it has, and the text after it is
// read normally.
void TestDslScanner::undecodableBytesBecomeReplacementCharacters_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QString const bad(QChar(0xFFFD));
    // 81 and 8D have no character in Windows-1252. The literal is split before "c", which would
    // otherwise be taken for a digit of the hexadecimal escape.
    QTest::newRow("undefined in Latin") << QByteArray("#SOURCE_CODE_PAGE \"Latin\"\nab\x81"
                                                      "c\n\x8D\n")
                                        << QStringList{"ab" + bad + "c", bad};
    QTest::newRow("undefined in Cyrillic") << QByteArray("a\x98"
                                                         "b\n")
                                           << QStringList{"a" + bad + "b"};
    // The bad byte is in the header, so the lines after it are intact. The warning is expected all
    // the same.
    QTest::newRow("undefined in a header line")
        << QByteArray("#NAME \"x\x98y\"\nw\n") << QStringList{"w"};
    QTest::newRow("invalid UTF-8") << utf8Bom + "a\xFF"
                                                "b\xC3\xA4\n"
                                   << QStringList{"a" + bad + "bä"};
    // C3 announces a second byte that never comes. The started character turns into a replacement
    // at the end of the file instead of being dropped.
    QTest::newRow("UTF-8 cut off at the end")
        << utf8Bom + "a\nb\xC3" << QStringList{"a", "b" + bad};
    // Forms that glibc's iconv decodes to values past U+10FFFF.
    QTest::newRow("five-byte UTF-8") << utf8Bom + "a\xF8\x88\x80\x80\x80"
                                                  "b\n"
                                     << QStringList{"a" + bad + "b"};
    // The six bytes from FD form one unit and give one replacement. F4 90 80 80 would be U+110000,
    // just past the last code point, and gives one too.
    QTest::newRow("six-byte UTF-8 and a four-byte form past U+10FFFF")
        << utf8Bom + "\xFD\xBF\xBF\xBF\xBF\xBF\n\xF4\x90\x80\x80"
                     "c\n"
        << QStringList{bad, bad + "c"};
    QTest::newRow("lone UTF-16 surrogate")
        << utf16leBom + utf16le(QString(QChar(0xD800)) + "x\n") << QStringList{bad + "x"};
    // The high surrogate is complete in itself but its partner is missing, so it becomes a
    // replacement, unlike the dangling odd byte, which vanishes.
    QTest::newRow("UTF-16 surrogate cut off at the end")
        << utf16beBom + utf16be("x\n" + QString(QChar(0xD800))) << QStringList{"x", bad};
}

void TestDslScanner::undecodableBytesBecomeReplacementCharacters() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    DslFile const file(bytes);
    // Declared outside the inner block, so that it covers the whole life of the scanner, from
    // reading the header to its destruction.
    OutputCapture errors(stderr);
    {
        DslScanner scanner(file.name());
        QCOMPARE(textsOf(readAll(scanner)), lines);
    }
    // One warning for the file, however many bytes are bad.
    QByteArray const warnings = errors.text();
    // Counting line feeds counts warnings, as each one ends its line. The row with bad bytes on
    // two lines shows that the warning is not repeated.
    QCOMPARE(warnings.count('\n'), 1);
    QVERIFY2(warnings.contains(QByteArray::fromStdString(file.name())), warnings.constData());
    QVERIFY2(warnings.contains("U+FFFD"), warnings.constData());
}

// U+1F34E is stored as the pair D83C DF4E. Treating the halves as separate characters would give
// two replacements here.
void TestDslScanner::supplementaryCharactersOfUtf16AreOneCharacter() {
    QString const text = QString::fromUcs4(U"a\U0001F34Eb\nc\n");
    DslFile const file(utf16beBom + utf16be(text));
    DslScanner scanner(file.name());
    std::vector<Line> const lines = readAll(scanner);
    QCOMPARE(textsOf(lines), QStringList({QString::fromUcs4(U"a\U0001F34Eb"), "c"}));
    // The mark takes 2 bytes. The first line has five code units: a, two for the pair, b and the
    // line feed. The second line thus starts at 12.
    QCOMPARE(lines[1].offset, 2u + 2 * 5);
}

void TestDslScanner::longLinesAcrossReadBuffersStayWhole() {
    // Lines that cross the 64 KiB read buffer, with a two-byte character of
    // UTF-8 split by each buffer end somewhere.
    QString const longLine = QString("ä").repeated(50000) + "x";
    QByteArray const bytes = utf8Bom + (longLine + "\n" + longLine + "\nend\n").toUtf8();
    DslFile const file(bytes);
    DslScanner scanner(file.name());
    std::vector<Line> const lines = readAll(scanner);
    QCOMPARE(textsOf(lines), QStringList({longLine, longLine, "end"}));
    // "end" and its line feed are the last 4 bytes, so the line starts at 200011 - 4 = 200007.
    QCOMPARE(lines[2].offset, uint32_t(bytes.size() - 4));
}

// The two compressed copies hold UTF-16LE text. The encoding is judged after decompression, and
// offsets refer to the decompressed bytes.
void TestDslScanner::everyCopyOfTheSampleReadsTheSame_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<DslEncoding>("encoding");

    QTest::newRow("UTF-8") << "sample-utf8.dsl" << Dsl::Details::Utf8;
    QTest::newRow("UTF-16LE") << "sample-utf16le.dsl" << Dsl::Details::Utf16LE;
    QTest::newRow("UTF-16BE") << "sample-utf16be.dsl" << Dsl::Details::Utf16BE;
    QTest::newRow("WINDOWS-1250") << "sample-1250.dsl" << Dsl::Details::Windows1250;
    QTest::newRow("WINDOWS-1251") << "sample-1251.dsl" << Dsl::Details::Windows1251;
    QTest::newRow("WINDOWS-1252") << "sample-1252.dsl" << Dsl::Details::Windows1252;
    QTest::newRow("dictzip") << "sample-dictzip.dsl.dz" << Dsl::Details::Utf16LE;
    QTest::newRow("plain gzip") << "sample-gzip.dsl.dz" << Dsl::Details::Utf16LE;
}

void TestDslScanner::everyCopyOfTheSampleReadsTheSame() {
    QFETCH(QString, file);
    QFETCH(DslEncoding, encoding);

    QFile source(fixtures + "sample.txt");
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The sample ends with a line feed, so split leaves an empty string at the end that is no
    // line.
    QStringList expected = QString::fromUtf8(source.readAll()).split('\n');
    expected.removeLast(); // after the last line end
    // Drops the header: the scanner gives lines from the first empty one on, which is where the
    // header stops.
    expected = expected.mid(expected.indexOf(""));

    DslScanner scanner(QFile::encodeName(fixtures + file).toStdString());
    QCOMPARE(scanner.getEncoding(), encoding);
    // The angle quotes have different bytes in the Unicode and the 8-bit copies, so an equal name
    // shows that each header was decoded in its own encoding.
    QCOMPARE(QString::fromStdWString(scanner.getHeaderName()), "Sample «DSL» dictionary");
    QCOMPARE(QString::fromStdWString(scanner.getIndexLanguage()), "English");
    QCOMPARE(QString::fromStdWString(scanner.getContentsLanguage()), "GermanNewSpelling");

    uint32_t end = 0;
    std::vector<Line> const lines = readAll(scanner, &end);
    QCOMPARE(textsOf(lines), expected);

    // Each offset is where that line's bytes begin in the decompressed file.
    QByteArray const content = inflated(fixtures + file);
    // Must hold before the slices below mean anything, since it ties the scanner's offsets to the
    // same decompressed bytes.
    QCOMPARE(end, uint32_t(content.size()));
    char const* const name = Dsl::Details::DslIconv::getEncodingNameFor(encoding);
    // The last line has no next offset to end its slice, so the loop stops before it. Writing i +
    // 1 < size instead of i < size - 1 also avoids an unsigned wrap with no lines.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // From one line's start to the next the slice includes the line end. The decoded slice
        // must therefore be the text plus one line feed, and an offset wrong by a single byte
        // would show.
        QByteArray const raw = content.mid(lines[i].offset, lines[i + 1].offset - lines[i].offset);
        std::wstring const decoded = Iconv::toWstring(name, raw.constData(), size_t(raw.size()));
        QCOMPARE(QString::fromStdWString(decoded), lines[i].text + "\n");
    }
}

// decodeDslText takes a whole piece of text at once, with no lines or header. Its replacements
// follow the scanner's rules except for an odd last byte.
void TestDslScanner::articleTextIsDecodedWithReplacements_data() {
    QTest::addColumn<DslEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QString const bad(QChar(0xFFFD));
    QTest::newRow("Latin") << Dsl::Details::Windows1252 << QByteArray("caf\xE9") << "café";
    QTest::newRow("undefined in Latin") << Dsl::Details::Windows1252
                                        << QByteArray("a\x81\x8D"
                                                      "b")
                                        << "a" + bad + bad + "b";
    QTest::newRow("invalid UTF-8") << Dsl::Details::Utf8
                                   << QByteArray("\xFF"
                                                 "a\xC3\xA4\xC3")
                                   << bad + "aä" + bad;
    // The odd byte at the end becomes a replacement here, whereas the scanner drops it at the end
    // of a file.
    QTest::newRow("UTF-16LE with a lone surrogate and an odd byte")
        << Dsl::Details::Utf16LE << utf16le("a" + QString(QChar(0xDC00)) + "b") + "x"
        << "a" + bad + "b" + bad;
    QTest::newRow("UTF-16BE pair")
        << Dsl::Details::Utf16BE << utf16be(QString::fromUcs4(U"\U0001F34E")) << "🍎";
    // Fifteen bytes in three sequences of 5, 6 and 4 bytes give exactly three replacements, not
    // one for each byte.
    QTest::newRow("UTF-8 forms past U+10FFFF")
        << Dsl::Details::Utf8
        << QByteArray("a\xF8\x88\x80\x80\x80\xFD\xBF\xBF\xBF\xBF\xBF\xF4\x90\x80\x80"
                      "b")
        << "a" + bad + bad + bad + "b";
    QTest::newRow("empty") << Dsl::Details::Utf8 << QByteArray() << "";
}

void TestDslScanner::articleTextIsDecodedWithReplacements() {
    QFETCH(DslEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    std::wstring const decoded =
        Dsl::Details::decodeDslText(encoding, bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QString::fromStdWString(decoded), text);
    // Exactly: the toolkit's conversion would hide values past U+10FFFF.
    QVERIFY(decoded == text.toStdWString());
}

void TestDslScanner::encodingNamesCoverEveryValue() {
    using Dsl::Details::DslIconv;
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Utf16LE), "UTF-16LE");
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Utf16BE), "UTF-16BE");
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Windows1252), "WINDOWS-1252");
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Windows1251), "WINDOWS-1251");
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Windows1250), "WINDOWS-1250");
    QCOMPARE(DslIconv::getEncodingNameFor(Dsl::Details::Utf8), "UTF-8");
    // Values outside the enum fall back to the name of Windows-1250, both above and below the
    // valid range, instead of giving a null pointer.
    QCOMPARE(DslIconv::getEncodingNameFor(DslEncoding(6)), "WINDOWS-1250");
    QCOMPARE(DslIconv::getEncodingNameFor(DslEncoding(-1)), "WINDOWS-1250");

    // The converter decodes what it names.
    DslIconv converter(Dsl::Details::Utf16BE);
    // Switches an existing converter from a two-byte to a one-byte encoding. If the old one stayed
    // in force, the single input byte below could not give a character.
    converter.reinit(Dsl::Details::Windows1251);
    char const in[] = "\xE4";
    void const* inPtr = in;
    // The array also holds the terminating zero, which must not be converted, so the length is 1
    // and not sizeof(in).
    size_t inLeft = 1;
    wchar_t out = 0;
    void* outPtr = &out;
    // Leaves room for exactly one wide character, which is what one byte of Windows-1251 gives: E4
    // is "д", U+0434.
    size_t outLeft = sizeof(out);
    converter.convert(inPtr, inLeft, outPtr, outLeft);
    QCOMPARE(out, wchar_t(0x0434));
}

// No application object is created, as nothing in these tests needs an event loop.
QTEST_APPLESS_MAIN(TestDslScanner)
#include "tst_dsl_scanner.moc"
