// The Babylon glossary reader: header, blocks, properties, character sets,
// definition control codes, alternates, embedded files, damaged input, and
// agreement with pyglossary's independent reader on the fixtures.

#include "formats/bgl_babylon.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

namespace {

using Bytes = QByteArray;

// Glossaries built in the test: blocks in their shortest form, packed into a
// gzip stream after a six-byte header.
Bytes block(int type, Bytes const& data) {
    // The low four bits hold the type. Sizes below 12 fit into the high four as size + 4: two
    // bytes of type 3 start with 0x63. High values 0 to 3 announce one to four length bytes
    // instead, so 300 bytes of type 1 start with 11 01 2C.
    Bytes out;
    qsizetype size = data.size();
    if (size < 12) {
        out.append(char(((size + 4) << 4) | type));
    } else {
        int count = size < 0x100 ? 1 : size < 0x10000 ? 2 : size < 0x1000000 ? 3 : 4;
        out.append(char(((count - 1) << 4) | type));
        // The length goes out with its highest byte first.
        for (int i = count - 1; i >= 0; --i)
            out.append(char((size >> (8 * i)) & 0xFF));
    }
    return out + data;
}

// Builds an entry: a length byte and the headword, two length bytes, high one first, and the
// definition, then a length byte and the text for each alternate. Words over 255 bytes and
// definitions over 65535 do not fit, and their lengths would be cut without notice.
Bytes entry(Bytes const& headword, Bytes const& definition, QList<Bytes> const& alternates = {}) {
    Bytes body;
    body.append(char(headword.size())).append(headword);
    body.append(char(definition.size() >> 8)).append(char(definition.size() & 0xFF));
    body.append(definition);
    for (Bytes const& alternate : alternates)
        body.append(char(alternate.size())).append(alternate);
    return block(1, body);
}

// A zero byte, the code and the value. The tests use code 1 for the title, and 26 and 27 for the
// character sets of source and target.
Bytes propertyBlock(int code, Bytes const& value) {
    return block(3, Bytes(1, '\0') + char(code) + value);
}

Bytes gzip(Bytes const& data) {
    z_stream stream{};
    // 15 is the largest window; the 16 added to it asks zlib for a gzip wrapper instead of its
    // own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper limit for the packed size, so one call with Z_FINISH is enough;
    // the rest is cut off below.
    Bytes out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The header is three magic bytes, the version and the offset of the packed stream, high byte
// first. An offset above 6 is filled with padding: 9 gives three bytes. Below 6 there is none, so
// the header names a place inside itself. A 0x04 block ends the glossary.
Bytes glossaryBytes(Bytes const& blocks, char version = 1, int offset = 6) {
    Bytes header("\x12\x34\x00", 3);
    header.append(version).append(char(offset >> 8)).append(char(offset & 0xFF));
    header.append(Bytes(qMax(0, offset - 6), 'p'));
    return header + gzip(blocks + "\x04");
}

// An empty path reports a failed write. The reader then has nothing to open, so the failure shows
// up in the test.
QString writeFile(QTemporaryDir const& dir, QString const& name, Bytes const& bytes) {
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// A copy of a fixture whose gzip trailer holds the true checksum and size,
// for readers that insist on them. The fixtures' gzip headers have no
// optional fields.
QString withTrueChecksum(QTemporaryDir const& dir, QString const& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    Bytes bytes = in.readAll();
    // Six bytes of glossary header and the ten fixed bytes of a gzip header; the packed data
    // starts right after them, as there are no optional fields.
    constexpr int start = 6 + 10;
    if (bytes.size() < start + 8)
        return {};
    Bytes data;
    z_stream stream{};
    // Negative window bits mean raw deflate data. zlib then looks for no wrapper, and the wrong
    // checksum in the trailer cannot stop it.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(bytes.data() + start);
    stream.avail_in = uInt(bytes.size() - start - 8);
    char piece[65536];
    int result = Z_OK;
    // Ends at Z_STREAM_END, or at an error or a lack of input, keeping what was unpacked until
    // then.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        data.append(piece, qsizetype(sizeof piece - stream.avail_out));
    }
    inflateEnd(&stream);
    uLong crc = crc32(0, reinterpret_cast<Bytef const*>(data.data()), uInt(data.size()));
    uint32_t trailer[2] = {uint32_t(crc), uint32_t(data.size())};
    // The trailer is eight bytes, the checksum and then the unpacked size, both with the low byte
    // first. `i / 4` picks the number and `i % 4` its byte.
    for (int i = 0; i < 8; ++i)
        bytes[bytes.size() - 8 + i] = char((trailer[i / 4] >> (8 * (i % 4))) & 0xFF);
    return writeFile(dir, QFileInfo(file).fileName(), bytes);
}

QString fixture(char const* name) {
    return QStringLiteral(LEXMORA_TEST_DATA "/bgl/") + QLatin1String(name);
}

struct Resource {
    std::string name;
    unsigned size;
};

// Keeps the name and size of each file handed over, in order, and not the data. The names are
// still in the character set of the glossary; a test that wants UTF-8 converts them.
class Collector : public Babylon::ResourceHandler {
public:
    void handleBabylonResource(std::string const& name, char const*, unsigned int size) override {
        resources.push_back({name, size});
    }
    std::vector<Resource> resources;
};

// An empty headword is the reader's sign for the end, not an entry, so the loop stops there and
// leaves it out. Without a handler, the embedded files met on the way are passed over.
std::vector<bgl_article> readAll(Babylon& reader, Babylon::ResourceHandler* handler = nullptr) {
    std::vector<bgl_article> articles;
    for (;;) {
        bgl_article article = reader.readEntry(handler);
        if (article.headword.empty())
            return articles;
        articles.push_back(std::move(article));
    }
}

QString q(std::string const& text) {
    return QString::fromStdString(text);
}

} // namespace

class TestBglBabylon : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Numbers the files, so a new glossary does not overwrite one that an earlier reader may still
    // have open.
    int files = 0;

    // A reader over a glossary made of `blocks`, opened and past its
    // property pass; null when either fails.
    std::unique_ptr<Babylon> openGlossary(Bytes const& blocks, std::string source = {},
                                          std::string target = {}) {
        QString name = QStringLiteral("t%1.bgl").arg(++files);
        auto reader =
            std::make_unique<Babylon>(writeFile(dir, name, glossaryBytes(blocks)).toStdString());
        // The order is fixed: open checks the header, read takes the properties and character
        // sets, and entries can be read after that. Arguments left empty leave the choice of
        // character sets to the glossary.
        if (!reader->open() || !reader->read(source, target))
            return nullptr;
        return reader;
    }

    // A glossary that cannot be opened gives the same empty list as one without entries, so the
    // tests check the size before they look at an element.
    std::vector<bgl_article> entriesOf(Bytes const& blocks, std::string const& prefix = {}) {
        auto reader = openGlossary(blocks);
        if (!reader)
            return {};
        // Set before the first entry is read, because it is written into the definitions as they
        // are converted.
        reader->setResourcePrefix(prefix);
        return readAll(*reader);
    }

private slots:
    void headerIsChecked_data();
    void headerIsChecked();
    void blockLengthForms_data();
    void blockLengthForms();
    void charsetCodes_data();
    void charsetCodes();
    void firstCharsetWins();
    void callerCharsetStays();
    void definitionControlCodes_data();
    void definitionControlCodes();
    void alternatesFollowTheDefinition_data();
    void alternatesFollowTheDefinition();
    void resourcesReachTheHandler();
    void propertiesAreRead();
    void glossaryWithoutCharsetDecodesAsLatin1();
    void unknownCharsetIsAnError();
    void zeroChecksumKeepsEveryEntry();
    void damagedGlossariesReadWhatIsSound_data();
    void damagedGlossariesReadWhatIsSound();
    void truncatedStreamKeepsItsStart();
    void pyglossaryReadsTheSame_data();
    void pyglossaryReadsTheSame();
};

void TestBglBabylon::headerIsChecked_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<bool>("opens");
    // One entry is enough: each file that opens must then yield exactly one article.
    Bytes blocks = entry("a", "b");
    QTest::newRow("version 1") << glossaryBytes(blocks, 1) << true;
    QTest::newRow("version 2") << glossaryBytes(blocks, 2) << true;
    QTest::newRow("version 0") << glossaryBytes(blocks, 0) << false;
    QTest::newRow("version 3") << glossaryBytes(blocks, 3) << false;
    QTest::newRow("offset 5") << glossaryBytes(blocks, 1, 5) << false;
    QTest::newRow("offset 9") << glossaryBytes(blocks, 1, 9) << true;
    QTest::newRow("wrong magic") << Bytes("\x12\x35\x00\x01\x00\x06", 6) + gzip(blocks) << false;
    QTest::newRow("short file") << Bytes("\x12\x34\x00", 3) << false;
    QTest::newRow("empty file") << Bytes() << false;
    Bytes named = glossaryBytes(blocks);
    // Byte 3 of the gzip header holds the flags, and 0x08 says that a file name follows the ten
    // fixed bytes. The name inserted below is 12 characters and its closing zero, 13 bytes in all.
    named[6 + 3] = 0x08;
    named.insert(6 + 10, Bytes("glossary.dat", 13));
    QTest::newRow("gzip header with a name") << named << true;
    // zlib's gzip reader hands data without the gzip magic through unchanged, so plain blocks can
    // be read as well. No end block follows here; the end of the file does its work.
    QTest::newRow("uncompressed blocks") << Bytes("\x12\x34\x00\x01\x00\x06", 6) + blocks << true;
    // The gzip magic is right but the method is 7, and deflate is 8. The failure has to come from
    // open, not from a later read.
    QTest::newRow("bad gzip method")
        << Bytes("\x12\x34\x00\x01\x00\x06\x1f\x8b\x07\x00\x00\x00\x00\x00\x00\x03", 16) << false;
}

void TestBglBabylon::headerIsChecked() {
    QFETCH(Bytes, file);
    QFETCH(bool, opens);
    Babylon reader(writeFile(dir, "h.bgl", file).toStdString());
    QCOMPARE(reader.open(), opens);
    if (opens) {
        std::string none;
        // Both character sets are left empty, and one string serves for both.
        QVERIFY(reader.read(none, none));
        QCOMPARE(readAll(reader).size(), size_t(1));
    }
}

void TestBglBabylon::blockLengthForms_data() {
    QTest::addColumn<Bytes>("blocks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("entries");
    // 0x23: type 3 with three length bytes; 0x53: type 3 of one byte.
    QTest::newRow("three length bytes")
        << Bytes("\x23\x00\x00\x04\x00\x01Ti", 8) + entry("w", "d") << "Ti" << 1;
    // The high digit 5 means 5 - 4 = 1 byte of data, too short to hold a property code. It has to
    // be skipped without losing the start of the title block after it.
    QTest::newRow("length in the type byte")
        << Bytes("\x53\x00", 2) + propertyBlock(1, "Title") + entry("w", "d") << "Title" << 1;
    // The type alone ends the blocks, whatever the high digit says. The entry "x" behind it must
    // not appear.
    QTest::newRow("0x14 ends the blocks")
        << propertyBlock(1, "T") + entry("w", "d") + Bytes("\x14\x00", 2) + entry("x", "e") << "T"
        << 1;
    QTest::newRow("0x04 ends the blocks") << entry("w", "d") + "\x04" + entry("x", "e") << "" << 1;
    // The 4 bytes of "junk" have their length in the type byte and the 14 of the other block in a
    // byte of its own, so skipping is tried with both forms.
    QTest::newRow("other types are skipped")
        << block(5, "junk") + block(15, "more junk here") + entry("w", "d") << "" << 1;
}

void TestBglBabylon::blockLengthForms() {
    QFETCH(Bytes, blocks);
    QFETCH(QString, title);
    QFETCH(int, entries);
    auto reader = openGlossary(blocks);
    QVERIFY(reader);
    QCOMPARE(q(reader->title()), title);
    QCOMPARE(int(readAll(*reader).size()), entries);
}

void TestBglBabylon::charsetCodes_data() {
    QTest::addColumn<Bytes>("charsetBlock");
    QTest::addColumn<QString>("decoded");
    // The byte 0xE8 of headword and definition in each character set.
    QString latin = QStringLiteral("\u00e8");
    QTest::newRow("default 0x43") << block(0, Bytes("\x08\x00\x43", 3)) << QStringLiteral("\u010d");
    QTest::newRow("default 0x03") << block(0, Bytes("\x08\x00\x03", 3)) << QStringLiteral("\u0438");
    QTest::newRow("default 0x20") << block(0, Bytes("\x08\x00\x20", 3)) << latin;
    QTest::newRow("default 0x4F") << block(0, Bytes("\x08\x00\x4f", 3)) << latin;
    QTest::newRow("default 0x90") << block(0, Bytes("\x08\x00\x90", 3)) << latin;
    // 0x44 comes first and 0x43 second; the result is the letter that 0x43 gives in the first row.
    QTest::newRow("last default wins")
        << block(0, Bytes("\x08\x00\x44", 3)) + block(0, Bytes("\x08\x00\x43", 3))
        << QStringLiteral("\u010d");
    // Property 26 governs the headword and 27 the definition. Both are needed here, since both
    // texts are expected in Cyrillic.
    QTest::newRow("source and target")
        << propertyBlock(26, "\x44") + propertyBlock(27, "\x44") << QStringLiteral("\u0438");
    QTest::newRow("none") << Bytes() << latin;
}

void TestBglBabylon::charsetCodes() {
    QFETCH(Bytes, charsetBlock);
    QFETCH(QString, decoded);
    auto articles = entriesOf(charsetBlock + entry("\xe8", "\xe8"));
    QCOMPARE(articles.size(), size_t(1));
    QCOMPARE(q(articles[0].headword), decoded);
    QCOMPARE(q(articles[0].definition), decoded);
}

// For the properties the first value counts, unlike the default character set, where the last one
// does. There is no property 27, so the definition stays Latin-1 and the same byte gives two
// different letters.
void TestBglBabylon::firstCharsetWins() {
    auto articles =
        entriesOf(propertyBlock(26, "\x43") + propertyBlock(26, "\x44") + entry("\xe8", "\xe8"));
    QCOMPARE(articles.size(), size_t(1));
    QCOMPARE(q(articles[0].headword), QStringLiteral("\u010d"));
    QCOMPARE(q(articles[0].definition), QStringLiteral("\u00e8"));
}

// The glossary names a Cyrillic set, but the one passed to read wins: A4 A4 is one Chinese
// character in Big5 and would be two characters in Cyrillic.
void TestBglBabylon::callerCharsetStays() {
    auto reader = openGlossary(propertyBlock(26, "\x44") + entry("\xa4\xa4", "x"), "BIG5");
    QVERIFY(reader);
    auto articles = readAll(*reader);
    QCOMPARE(articles.size(), size_t(1));
    QCOMPARE(q(articles[0].headword), QStringLiteral("\u4e2d"));
}

void TestBglBabylon::definitionControlCodes_data() {
    QTest::addColumn<Bytes>("definition");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("displayed");
    // The last two parameters are empty in most rows: no displayed headword, no prefix for
    // resources.
    auto add = [](char const* name, Bytes const& definition, QString const& html,
                  QString const& displayed = {}, QString const& prefix = {}) {
        QTest::newRow(name) << definition << prefix << html << displayed;
    };
    QString const pos = QStringLiteral("<span class=\"bglpos\">%1</span> ");
    QString const trn = QStringLiteral("<span class=\"bgltrn\">%1</span>");
    // Octal escapes keep the control bytes apart from the letters after them.
    add("line break", "x\ny", "x<br>y");
    // The byte after 0x06 goes with it, here the letter A. The next row has nothing left to drop
    // and must not read on.
    add("0x06 drops the next byte", "\006Az", "z");
    add("0x06 as the last byte", "z\006", "z");
    // A part of speech takes three bytes: 0x14, 0x02 and a code, where '0' is "n.", '1' is "adj."
    // and '2' is "v.".
    add("part of speech", "\024\0021text", pos.arg("adj.") + "text");
    // Wherever the code stands in the definition, the part of speech is placed in front of the
    // text.
    add("part of speech after the text", "text\024\0020", pos.arg("n.") + "text");
    // An unknown code shows nothing, but its three bytes are still consumed.
    add("unknown part of speech", "\024\002;text", "text");
    // With no room for a code after 0x02, 0x14 is dropped alone and 0x02 remains as text.
    add("0x14 among the last two bytes", "ab\024\002", "ab\002");
    add("0x14 without 0x02", "a\024b", "ab");
    // 0x50 and 0x1B start a transcription, and the next byte is its length, here 3. It is moved
    // ahead of the text.
    add("transcription", "abc\120\033\003trn", trn.arg("trn") + "abc");
    // After 0x60 the length takes two bytes, high one first. The zero in it is why the size of the
    // literal is given.
    add("two-byte transcription", Bytes("abc\140\033\000\002tr", 9), trn.arg("tr") + "abc");
    // When both are present, the transcription comes before the part of speech, whatever their
    // order in the data.
    add("transcription and part of speech", "m\024\0022\120\033\001t",
        trn.arg("t") + pos.arg("v.") + "m");
    // 0x18, a length and the text: the displayed headword leaves the definition and is returned
    // separately.
    add("displayed headword", "\030\003Footext", "text", "Foo");
    // The length says 9 and three bytes remain. The reader stops there instead of running into
    // what follows, keeps the text before it and reports no displayed headword.
    add("displayed headword overrun", "1.\030\011Foo", "1.");
    add("0x18 as the last byte", "1.\030", "1.");
    // Here the letter before the control byte carries the length: C hides the four bytes after
    // 0x18, and A, two rows on, hides two after 0x1B. Neither letter nor bytes are shown.
    add("letter before 0x18 hides a headword", "\103\030abcdtext", "text");
    add("hidden displayed headword overrun", "t\103\030ab", "t");
    add("hidden transcription", "\101\033xyz", "z");
    add("0x50 with a hidden transcription", "\120\033", "");
    add("transcription overrun", "a\120\033\011xy", "a");
    // 01 00 is a length of 256 with two bytes left, so the high byte has to be counted as well.
    add("two-byte transcription overrun", Bytes("a\140\033\001\000xy", 7), "a");
    // 0x1E marks the start of a resource name and is replaced by the prefix; 0x1F ends the name
    // and disappears.
    add("resource prefix", "a\036pic.bmp\037b", "abres://0123/pic.bmpb", {}, "bres://0123/");
    add("other control bytes", "a\001\034b", "a\001\034b");
    add("zero byte ends the text", Bytes("ab\000cd", 5), "ab");
}

void TestBglBabylon::definitionControlCodes() {
    QFETCH(Bytes, definition);
    QFETCH(QString, prefix);
    QFETCH(QString, html);
    QFETCH(QString, displayed);
    // The alternate comes after the definition in the block. Its arrival intact shows that the
    // conversion, however it ended, did not move the place where the alternates are read.
    auto articles = entriesOf(entry("w", definition, {"alt"}), prefix.toStdString());
    QCOMPARE(articles.size(), size_t(1));
    QCOMPARE(q(articles[0].definition), html);
    QCOMPARE(q(articles[0].displayedHeadword), displayed);
    QCOMPARE(articles[0].alternates, std::vector<std::string>{"alt"});
}

void TestBglBabylon::alternatesFollowTheDefinition_data() {
    QTest::addColumn<Bytes>("tail");
    QTest::addColumn<QStringList>("alternates");
    QTest::newRow("none") << Bytes() << QStringList();
    // The literals are split because a hexadecimal escape takes in every hexadecimal digit after
    // it, and "abc" and "de" are such digits.
    QTest::newRow("two") << Bytes("\x03"
                                  "abc\x02"
                                  "de")
                         << QStringList{"abc", "de"};
    // A zero length is an alternate of its own and does not end the list.
    QTest::newRow("empty one") << Bytes("\x00\x01z", 3) << QStringList{"", "z"};
    // A length of 5 with two bytes left drops that alternate and keeps those before it.
    QTest::newRow("cut short") << Bytes("\x03"
                                        "abc\x05"
                                        "de")
                               << QStringList{"abc"};
}

void TestBglBabylon::alternatesFollowTheDefinition() {
    QFETCH(Bytes, tail);
    QFETCH(QStringList, alternates);
    // The definition ends in an overrun; the alternates still start after
    // its bytes.
    Bytes definition("1\030\007ab");
    // Built by hand, since the tail has to hold lengths that entry() cannot write. The definition
    // is 5 bytes long, and the 7 inside it would reach into the tail if it were trusted.
    Bytes body = Bytes("\x01w\x00", 3) + char(definition.size()) + definition + tail;
    auto articles = entriesOf(block(1, body));
    QCOMPARE(articles.size(), size_t(1));
    QCOMPARE(q(articles[0].definition), QStringLiteral("1"));
    QStringList got;
    for (auto const& alternate : articles[0].alternates)
        got << q(alternate);
    QCOMPARE(got, alternates);
}

void TestBglBabylon::resourcesReachTheHandler() {
    Bytes body(100, 'B');
    // Of the four blocks of type 2, two are passed on. One claims a name of 32 bytes and has five,
    // and one is empty. "a.png" is complete with no data after its name, so it arrives with size
    // 0.
    Bytes blocks = block(2, "\x07pic.bmp" + body) + entry("w", "d") + block(2, "\x20short") +
                   block(2, Bytes()) + block(2, "\005a.png") + entry("x", "e");
    auto reader = openGlossary(blocks);
    QVERIFY(reader);
    Collector collector;
    QCOMPARE(readAll(*reader, &collector).size(), size_t(2));
    QCOMPARE(collector.resources.size(), size_t(2));
    QCOMPARE(q(collector.resources[0].name), QStringLiteral("pic.bmp"));
    QCOMPARE(collector.resources[0].size, 100u);
    QCOMPARE(q(collector.resources[1].name), QStringLiteral("a.png"));
    QCOMPARE(collector.resources[1].size, 0u);

    // The first reader is at its end, so a fresh one is needed to go through the same blocks
    // without a handler.
    reader = openGlossary(blocks);
    QVERIFY(reader);
    QCOMPARE(readAll(*reader, nullptr).size(), size_t(2));
}

void TestBglBabylon::propertiesAreRead() {
    Babylon reader(fixture("glossary.bgl").toStdString());
    QVERIFY(reader.open());
    std::string none;
    QVERIFY(reader.read(none, none));
    QCOMPARE(q(reader.title()), QStringLiteral("Test Glossary"));
    QCOMPARE(q(reader.sourceLanguage()), QStringLiteral("English"));
    QCOMPARE(q(reader.targetLanguage()), QStringLiteral("German"));
    QVERIFY(reader.iconData().size() > 8);
    // A PNG file starts with the byte 0x89 and then these three letters, so the data was taken
    // from the right place.
    QCOMPARE(reader.iconData().substr(1, 3), std::string("PNG"));

    // A reader that was never opened answers both calls with failure or the end sign instead of
    // using a stream it does not have.
    Babylon noStream("");
    QVERIFY(!noStream.read(none, none));
    QVERIFY(noStream.readEntry(nullptr).headword.empty());

    Babylon cyrillic(fixture("cp1251.bgl").toStdString());
    QVERIFY(cyrillic.open() && cyrillic.read(none, none));
    QCOMPARE(q(cyrillic.title()), QStringLiteral("Русский словарь"));
    QCOMPARE(q(cyrillic.sourceLanguage()), QStringLiteral("Russian"));

    // A glossary holding nothing but a property gives no article; the first read meets the end.
    auto articles = entriesOf(block(3, Bytes("\x00\x07\x00\x00\x00\x3c", 6)));
    QVERIFY(articles.empty());
}

void TestBglBabylon::glossaryWithoutCharsetDecodesAsLatin1() {
    Babylon reader(fixture("nocharset.bgl").toStdString());
    std::string none;
    QVERIFY(reader.open() && reader.read(none, none));
    QCOMPARE(q(reader.title()), QStringLiteral("No Charset \u00c9dition"));
    auto articles = readAll(reader);
    QCOMPARE(articles.size(), size_t(2));
    QCOMPARE(q(articles[0].headword), QStringLiteral("na\u00efve"));
    QCOMPARE(q(articles[0].definition), QStringLiteral("r\u00e9sum\u00e9 of the na\u00efve"));
}

// The name of the character set is first tried when text is converted. open and read therefore
// succeed, and the exception comes with the first entry.
void TestBglBabylon::unknownCharsetIsAnError() {
    auto reader = openGlossary(entry("w", "d"), "NO-SUCH-CHARSET");
    QVERIFY(reader);
    QVERIFY_THROWS_EXCEPTION(Babylon::exCantConvert, reader->readEntry(nullptr));
    // A new reader, so that the second check does not depend on the state in which the exception
    // left the first one.
    reader = openGlossary(entry("w", "d"), "NO-SUCH-CHARSET");
    try {
        reader->readEntry(nullptr);
        QFAIL("no exception");
    } catch (std::exception const& e) {
        QVERIFY(QByteArray(e.what()).contains("NO-SUCH-CHARSET"));
    }
}

void TestBglBabylon::zeroChecksumKeepsEveryEntry() {
    Babylon reader(fixture("zerocrc.bgl").toStdString());
    std::string none;
    QVERIFY(reader.open() && reader.read(none, none));
    auto articles = readAll(reader);
    QCOMPARE(articles.size(), size_t(3000));
    // The last headword is checked with the count, so that neither lost nor repeated entries go
    // unnoticed.
    QCOMPARE(q(articles.back().headword), QStringLiteral("word2999"));
    QCOMPARE(q(articles.back().definition),
             QStringLiteral("definition number 2999 of the zero checksum glossary"));
}

void TestBglBabylon::damagedGlossariesReadWhatIsSound_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("headwords");
    // The length of a block is the one way to find the next. When it is impossible, reading ends
    // and the entries before it remain.
    QTest::newRow("huge block length") << fixture("damaged_length.bgl") << QStringList{"first"};
    // Here the damage lies inside blocks whose own lengths hold, so the reader finds its way to
    // "last".
    QTest::newRow("damaged blocks")
        << fixture("damaged_blocks.bgl") << QStringList{"first", "alter", "ovr", "last"};
}

void TestBglBabylon::damagedGlossariesReadWhatIsSound() {
    QFETCH(QString, file);
    QFETCH(QStringList, headwords);
    Babylon reader(file.toStdString());
    std::string none;
    QVERIFY(reader.open() && reader.read(none, none));
    Collector collector;
    QStringList got;
    for (auto const& article : readAll(reader, &collector))
        got << q(article.headword);
    QCOMPARE(got, headwords);
    // Neither glossary may lead the reader to report an embedded file.
    QVERIFY(collector.resources.empty());
}

void TestBglBabylon::truncatedStreamKeepsItsStart() {
    Babylon reader(fixture("truncated.bgl").toStdString());
    std::string none;
    QVERIFY(reader.open() && reader.read(none, none));
    auto articles = readAll(reader);
    // The last entry recovered depends on where the unpacking breaks off, so the count is held
    // between limits. The upper one shows that the stream really was cut.
    QVERIFY(articles.size() > 10);
    QVERIFY(articles.size() < 301);
    QCOMPARE(q(articles[0].headword), QStringLiteral("first"));
    QCOMPARE(q(articles[1].headword), QStringLiteral("entry000"));
    QCOMPARE(q(articles[1].definition), QStringLiteral("text 0"));
}

void TestBglBabylon::pyglossaryReadsTheSame_data() {
    QTest::addColumn<QString>("file");
    for (char const* name : {"glossary.bgl", "cp1251.bgl", "big5.bgl", "nocharset.bgl"})
        QTest::newRow(name) << fixture(name);
    // The copy gets a true trailer, because the zero checksum would stop the other reader before
    // any comparison.
    QTest::newRow("zerocrc.bgl") << withTrueChecksum(dir, fixture("zerocrc.bgl"));
}

namespace {

// Headwords as both readers present them: trimmed, without a homonym
// number or a leading slash.
QString normalWord(QString word) {
    static QRegularExpression const homonym(QStringLiteral("\\$\\d*\\$$"));
    word = word.trimmed().remove(homonym).trimmed();
    return word.startsWith('/') ? word.mid(1) : word;
}

// The other reader spells out the part of speech. An abbreviation without an entry comes back
// unchanged, so it shows up as a mismatch.
QString fullPartOfSpeech(QString const& abbreviation) {
    static QHash<QString, QString> const names{
        {"n.", "noun"},           {"adj.", "adjective"},       {"v.", "verb"},
        {"adv.", "adverb"},       {"interj.", "interjection"}, {"pron.", "pronoun"},
        {"prep.", "preposition"}, {"conj.", "conjunction"},    {"suff.", "suffix"},
        {"pref.", "prefix"},      {"art.", "article"}};
    return names.value(abbreviation, abbreviation);
}

QJsonObject readWithPyglossary(QString const& file) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LEXMORA_TEST_DATA "/../formats/read_bgl_pyglossary.py"), file});
    // Waits without a time limit. If the program cannot be started or crashes, the empty object
    // lacks "entries" and the test fails rather than being skipped.
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit)
        return {};
    // The exit code is passed on as the single key, and the test takes 2 to mean that the Python
    // module is missing.
    if (python.exitCode() != 0)
        return {{"exitCode", python.exitCode()}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

void TestBglBabylon::pyglossaryReadsTheSame() {
    QFETCH(QString, file);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("/usr/bin/python3 is not installed");
    QJsonObject theirs = readWithPyglossary(file);
    // A missing key reads as 0, so a successful run goes on to the comparison.
    if (theirs.value("exitCode").toInt() == 2)
        QSKIP("python3-pyglossary is not installed");
    QVERIFY2(theirs.contains("entries"), "pyglossary could not read the glossary");

    Babylon reader(file.toStdString());
    std::string none;
    QVERIFY(reader.open() && reader.read(none, none));
    Collector collector;
    auto ours = readAll(reader, &collector);

    QJsonArray entries = theirs.value("entries").toArray();
    // Must hold before the loop, which pairs the entries by their position.
    QCOMPARE(qsizetype(ours.size()), entries.size());
    static QRegularExpression const span(
        QStringLiteral("<span class=\"bgl(pos|trn)\">([^<]*)</span> ?"));
    for (size_t i = 0; i < ours.size(); ++i) {
        QJsonObject their = entries[qsizetype(i)].toObject();
        QStringList theirWords;
        for (auto word : their.value("words").toArray())
            theirWords << normalWord(word.toString());
        QStringList ourWords{normalWord(q(ours[i].headword))};
        // Alternates that become equal once normalised are entered once, so repeats do not upset
        // the comparison of the lists.
        for (auto const& alternate : ours[i].alternates)
            if (!ourWords.contains(normalWord(q(alternate))))
                ourWords << normalWord(q(alternate));
        // Compared before sorting, because sorting loses which word was the headword.
        QCOMPARE(theirWords.first(), ourWords.first());
        theirWords.sort();
        ourWords.sort();
        QCOMPARE(theirWords, ourWords);

        // pyglossary puts part of speech, displayed headword and
        // transcription on lines before the text; the text itself must match.
        QString theirDefinition = their.value("definition").toString();
        QString ourDefinition = q(ours[i].definition);
        auto spans = span.globalMatch(ourDefinition);
        while (spans.hasNext()) {
            auto match = spans.next();
            // The other reader writes "noun" where we have "n.", and puts a transcription into
            // square brackets.
            QString expected = match.captured(1) == "pos" ? fullPartOfSpeech(match.captured(2))
                                                          : '[' + match.captured(2) + ']';
            QVERIFY2(theirDefinition.contains(expected), qPrintable(theirDefinition));
        }
        if (!ours[i].displayedHeadword.empty())
            QVERIFY(theirDefinition.contains(q(ours[i].displayedHeadword)));
        // remove changes `ourDefinition` itself, so it has to come after the loop that reads the
        // spans. Line breaks are turned back into the form the other reader uses.
        QString ourText = ourDefinition.remove(span).replace("<br>", "\n").trimmed();
        QVERIFY2(theirDefinition.endsWith(ourText), qPrintable(theirDefinition + " / " + ourText));
    }

    QStringList theirResources, ourResources;
    for (auto resource : theirs.value("resources").toArray()) {
        QJsonObject object = resource.toObject();
        QString name = object.value("name").toString();
        // The other reader lists the glossary's icon among its files, while ours returns it
        // through iconData. The sizes are compared here and the icon is kept out of the list.
        if (name.startsWith("icon") && name.endsWith(".ico"))
            QCOMPARE(object.value("size").toInt(), int(reader.iconData().size()));
        else
            theirResources << name + ' ' + QString::number(object.value("size").toInt());
    }
    // The handler received the names as stored; they are converted before they are compared with
    // the other reader's text.
    for (auto const& resource : collector.resources)
        ourResources << q(reader.targetTextToUtf8(resource.name)) + ' ' +
                            QString::number(resource.size);
    // Compared unsorted, so both readers must also agree on the order of the files.
    QCOMPARE(ourResources, theirResources);
}

// The reader needs no window system, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestBglBabylon)
#include "tst_bgl_babylon.moc"
