// UTF-8 encoding and decoding in both forms, and wide to toolkit strings.

#include <QTest>

#include <string>
#include <vector>

#include "text/utf8.h"
#include "text/wstring_qt.h"

namespace {

// fromHex reads two digits per byte, and the conversion goes by length, so a zero byte inside the
// result is kept.
std::string bytes(char const* hex) {
    return QByteArray::fromHex(hex).toStdString();
}

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT

private slots:
    void encodingYieldsTableBytes_data();
    void encodingYieldsTableBytes();
    void decodingYieldsTableCodePoints_data();
    void decodingYieldsTableCodePoints();
    void invalidInputFailsWhole_data();
    void invalidInputFailsWhole();
    void decodeFailureCarriesInput();
    void shortestFormRoundTrips();
    void wideToToolkitUsesSurrogatePairs();
};

// The rows stand on both sides of each change of length: 0x7F still fits one byte and 0x80 needs
// two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. The last two rows pin down that
// the encoder turns nothing away: a lone surrogate gets its three bytes, and 0x1FFFFF fills all 21
// bits that four bytes can carry.
void TestUtf8::encodingYieldsTableBytes_data() {
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("U+0000") << 0x0u << QByteArray::fromHex("00");
    QTest::newRow("U+007F") << 0x7Fu << QByteArray::fromHex("7f");
    QTest::newRow("U+0080") << 0x80u << QByteArray::fromHex("c280");
    QTest::newRow("U+07FF") << 0x7FFu << QByteArray::fromHex("dfbf");
    QTest::newRow("U+0800") << 0x800u << QByteArray::fromHex("e0a080");
    QTest::newRow("U+FFFF") << 0xFFFFu << QByteArray::fromHex("efbfbf");
    QTest::newRow("U+10000") << 0x10000u << QByteArray::fromHex("f0908080");
    QTest::newRow("U+10FFFF") << 0x10FFFFu << QByteArray::fromHex("f48fbfbf");
    QTest::newRow("surrogate U+D800") << 0xD800u << QByteArray::fromHex("eda080");
    QTest::newRow("beyond Unicode 0x1FFFFF") << 0x1FFFFFu << QByteArray::fromHex("f7bfbfbf");
}

void TestUtf8::encodingYieldsTableBytes() {
    QFETCH(uint, codePoint);
    QFETCH(QByteArray, expected);
    // Built by count and character, so U+0000 is a string of length one and not an empty one.
    std::wstring const in(1, static_cast<wchar_t>(codePoint));

    QCOMPARE(QByteArray::fromStdString(Utf8::encode(in)), expected);

    // Four bytes are the longest encoding of one code point. The filler shows up in the comparison
    // if the returned count is larger than what was written.
    std::vector<char> raw(4, 'x');
    size_t const written = Utf8::encode(in.data(), in.size(), raw.data());
    QCOMPARE(QByteArray(raw.data(), qsizetype(written)), expected);
}

void TestUtf8::decodingYieldsTableCodePoints_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<uint>>("expected");
    QTest::newRow("empty") << QByteArray() << QList<uint>{};
    QTest::newRow("zero byte inside")
        << QByteArray::fromHex("410042") << QList<uint>{0x41, 0, 0x42};
    // The payload bits of c0 80 are all zero, so it decodes to 0 although one byte would do:
    // longer forms than needed are accepted.
    QTest::newRow("overlong zero") << QByteArray::fromHex("c080") << QList<uint>{0};
    QTest::newRow("surrogate") << QByteArray::fromHex("eda080") << QList<uint>{0xD800};
    QTest::newRow("largest four-byte") << QByteArray::fromHex("f7bfbfbf") << QList<uint>{0x1FFFFF};
    // Ten bytes give four code points, of one, two, three and four bytes. In c3 a9, for instance,
    // 0x03 shifted left by six plus 0x29 is 0xE9.
    QTest::newRow("mixed lengths")
        << QByteArray::fromHex("61c3a9e282acf09f9880") << QList<uint>{0x61, 0xE9, 0x20AC, 0x1F600};
}

void TestUtf8::decodingYieldsTableCodePoints() {
    QFETCH(QByteArray, input);
    QFETCH(QList<uint>, expected);
    std::wstring wanted;
    for (uint c : expected)
        wanted += static_cast<wchar_t>(c);

    QVERIFY(Utf8::decode(input.toStdString()) == wanted);

    // Exactly one code point of room per byte: the sanitizer build catches
    // any write beyond it.
    std::vector<wchar_t> raw(size_t(input.size()));
    long const written = Utf8::decode(input.constData(), size_t(input.size()), raw.data());
    QCOMPARE(written, long(wanted.size()));
    QVERIFY(std::wstring(raw.data(), size_t(written)) == wanted);
}

void TestUtf8::invalidInputFailsWhole_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("lead byte alone") << QByteArray::fromHex("c3");
    QTest::newRow("continuation byte alone") << QByteArray::fromHex("80");
    // After the lead c3 the next byte must start with the bits 10, and 0x28 does not.
    QTest::newRow("bad continuation") << QByteArray::fromHex("c328");
    QTest::newRow("five-byte lead") << QByteArray::fromHex("f888808080");
    QTest::newRow("lead 0xFF") << QByteArray::fromHex("ff");
    QTest::newRow("truncated four-byte at end") << QByteArray::fromHex("41f09f98");
    QTest::newRow("valid text before the fault") << QByteArray::fromHex("616263e282");
}

void TestUtf8::invalidInputFailsWhole() {
    QFETCH(QByteArray, input);
    std::vector<wchar_t> raw(size_t(input.size()));
    // A fault anywhere spoils the whole result: "616263e282" starts with three good letters and
    // still returns -1, not 3.
    QCOMPARE(Utf8::decode(input.constData(), size_t(input.size()), raw.data()), -1L);
    QVERIFY_THROWS_EXCEPTION(Utf8::exCantDecode, Utf8::decode(input.toStdString()));
}

void TestUtf8::decodeFailureCarriesInput() {
    std::string const input = bytes("616263ff");
    try {
        Utf8::decode(input);
        QFAIL("decoding did not throw");
    } catch (Utf8::exCantDecode const& e) {
        QCOMPARE(std::string(e.what()), "Can't decode the given string from Utf8: " + input);
    }
}

void TestUtf8::shortestFormRoundTrips() {
    // The literal is broken after \x9f because a hex escape takes every hex digit that follows,
    // and the "e" would become part of it.
    std::string const text = "Stra\xc3\x9f"
                             "e \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 "
                             "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80";
    std::wstring const decoded = Utf8::decode(text);
    // Six letters, a blank, six letters, a blank, two characters, a blank and one emoji make 18
    // code points.
    QCOMPARE(decoded.size(), size_t(18));
    QCOMPARE(Utf8::encode(decoded), text);
}

void TestUtf8::wideToToolkitUsesSurrogatePairs() {
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00, so three wide characters become four UTF-16 units.
    std::wstring const wide = L"a\U0001F600b";
    QString const q = lx::toQString(wide);
    QCOMPARE(q.size(), 4);
    QCOMPARE(q.at(1).unicode(), 0xD83D);
    QCOMPARE(q.at(2).unicode(), 0xDE00);

    std::wstring const back = lx::toWString(q);
    QCOMPARE(back.size(), size_t(3));
    QVERIFY(back == wide);

    QCOMPARE(lx::toWString(QString::fromUtf16(u"\U0001F600")).size(), size_t(1));
    QVERIFY(lx::toWString(QString()).empty());
    QCOMPARE(lx::toQString(std::wstring(1, L'\0')).size(), 1);
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
