// Character-set conversion: one-shot conversions with their failures, the
// step-by-step conversion of a stream, and the family's fixed texts.

#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "text/iconv.h"

// Checks character-set conversion at two levels. The one-shot functions take an encoding name, a
// pointer and a length, and either return the whole result or throw. An Iconv object instead works
// in steps: convert moves the caller's pointers, lowers the remaining counts and reports why it
// stopped, so a caller can go on from there. Failures belong to one exception family that can be
// caught as Iconv::Ex. Each test makes its own objects, and the _data slots supply rows to the
// slots named after them.
class TestIconv : public QObject {
    Q_OBJECT

private slots:
    void toUtf8GivesTableBytes_data();
    void toUtf8GivesTableBytes();
    void toWstringGivesTableCodePoints_data();
    void toWstringGivesTableCodePoints();
    void failuresThrowTheirKind_data();
    void failuresThrowTheirKind();
    void unknownEncodingReportsSystemText();
    void emptyInputOpensNothing();
    void outputGrowsForLargeInput();
    void convertStepsOneCharacterAtATime();
    void convertLeavesIncompleteTail();
    void reinitSwitchesEncodings();
    void failedReinitLeavesSafeObject();
    void exceptionTextsAreFixed_data();
    void exceptionTextsAreFixed();
};

void TestIconv::toUtf8GivesTableBytes_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // Byte c0 is U+0410 in this code page and needs two bytes in UTF-8, so the output is longer
    // than the input.
    QTest::newRow("cp1251 A grows the buffer once")
        << QByteArray("WINDOWS-1251") << QByteArray::fromHex("c0") << QByteArray::fromHex("d090");
    // The units are 0041, d83d and de00. The last two form one character: 0x10000 + 0x3d * 0x400 +
    // 0x200 = 0x1F600, which takes four bytes in UTF-8.
    QTest::newRow("utf-16le surrogate pair")
        << QByteArray(Iconv::Utf16Le) << QByteArray::fromHex("41003dd800de")
        << QByteArray::fromHex("41f09f9880");
    // U+0800 is the lowest code point that needs three bytes, so this row guards the border to the
    // two-byte form.
    QTest::newRow("utf-16le three-byte form")
        << QByteArray(Iconv::Utf16Le) << QByteArray::fromHex("0008ac20")
        << QByteArray::fromHex("e0a080e282ac");
    // The length decides where the input ends, so a zero byte in the middle is ordinary data.
    QTest::newRow("utf-8 zero byte kept")
        << QByteArray(Iconv::Utf8) << QByteArray::fromHex("610062")
        << QByteArray::fromHex("610062");
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray::fromHex("e9ff")
                             << QByteArray::fromHex("c3a9c3bf");
}

void TestIconv::toUtf8GivesTableBytes() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    std::string const out = Iconv::toUtf8(encoding.constData(), input.constData(), input.size());
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

void TestIconv::toWstringGivesTableCodePoints_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<uint>>("expected");
    QTest::newRow("utf-16le surrogate pair")
        << QByteArray(Iconv::Utf16Le) << QByteArray::fromHex("41003dd800de")
        << QList<uint>{0x41, 0x1F600};
    QTest::newRow("cp1251") << QByteArray("WINDOWS-1251") << QByteArray::fromHex("c0e0b8")
                            << QList<uint>{0x410, 0x430, 0x451};
    QTest::newRow("utf-8") << QByteArray(Iconv::Utf8) << QByteArray::fromHex("c3a9e282ac")
                           << QList<uint>{0xE9, 0x20AC};
}

void TestIconv::toWstringGivesTableCodePoints() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, input);
    QFETCH(QList<uint>, expected);
    std::wstring wanted;
    // Each code point becomes one wchar_t. This needs a 32-bit wchar_t, since 0x1F600 does not fit
    // into 16 bits.
    for (uint c : expected)
        wanted += static_cast<wchar_t>(c);
    QVERIFY(Iconv::toWstring(encoding.constData(), input.constData(), input.size()) == wanted);
}

void TestIconv::failuresThrowTheirKind_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("kind");
    // Input that ends inside a character is told apart from input that is wrong. Here 41 00 is a
    // whole unit and the single byte 42 is left over.
    QTest::newRow("odd utf-16le length")
        << QByteArray(Iconv::Utf16Le) << QByteArray::fromHex("410042") << "prematureEnd";
    QTest::newRow("utf-8 cut inside a sequence")
        << QByteArray(Iconv::Utf8) << QByteArray::fromHex("41e282") << "prematureEnd";
    // c3 announces a two-byte sequence, but 28 is no continuation byte, so more input could not
    // mend it.
    QTest::newRow("invalid utf-8")
        << QByteArray(Iconv::Utf8) << QByteArray::fromHex("c328") << "incorrectSeq";
    // de00 lies in the low surrogate range dc00 to dfff and has no high surrogate before it.
    QTest::newRow("lone low surrogate")
        << QByteArray(Iconv::Utf16Le) << QByteArray::fromHex("00de4100") << "incorrectSeq";
    QTest::newRow("unknown encoding")
        << QByteArray("NO-SUCH-ENCODING-XYZ") << QByteArray::fromHex("41") << "cantInit";
}

void TestIconv::failuresThrowTheirKind() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, input);
    QFETCH(QString, kind);
    // Takes either one-shot function, although their return types differ, and reduces the outcome
    // to a word. The handler for the base class has to stay last, because the first matching
    // handler wins and it would hide the specific kinds.
    auto const kindOf = [&](auto convert) -> QString {
        try {
            convert(encoding.constData(), input.constData(), size_t(input.size()));
        } catch (Iconv::exPrematureEnd const&) {
            return "prematureEnd";
        } catch (Iconv::exIncorrectSeq const&) {
            return "incorrectSeq";
        } catch (Iconv::exCantInit const&) {
            return "cantInit";
        } catch (Iconv::Ex const&) {
            return "other";
        }
        return "none";
    };
    QCOMPARE(kindOf(Iconv::toUtf8), kind);
    QCOMPARE(kindOf(Iconv::toWstring), kind);
}

void TestIconv::unknownEncodingReportsSystemText() {
    // The system's text for EINVAL may differ between platforms, so it is fetched here rather than
    // written out.
    std::string const expected =
        std::string("Can't initialize iconv conversion: ") + std::strerror(EINVAL);
    try {
        // The input must not be empty: empty input returns before the encoding name is looked at,
        // and nothing would be thrown.
        Iconv::toWstring("NO-SUCH-ENCODING-XYZ", "a", 1);
        QFAIL("no exception");
    } catch (Iconv::exCantInit const& e) {
        QCOMPARE(std::string(e.what()), expected);
    }
    try {
        // The constructor takes the target first and the source second. It opens the conversion
        // itself, so a bad name is reported here and not at the first convert.
        Iconv conv(Iconv::Utf8, "NO-SUCH-ENCODING-XYZ");
        QFAIL("no exception");
    } catch (Iconv::Ex const& e) {
        QCOMPARE(std::string(e.what()), expected);
    }
}

void TestIconv::emptyInputOpensNothing() {
    // An unknown name would throw exCantInit if a conversion were opened. A plain empty result
    // shows that none was.
    QVERIFY(Iconv::toUtf8("NO-SUCH-ENCODING-XYZ", "", 0).empty());
    QVERIFY(Iconv::toWstring("NO-SUCH-ENCODING-XYZ", "", 0).empty());
}

void TestIconv::outputGrowsForLargeInput() {
    // Every byte becomes two (Cyrillic) or three (the euro sign, 0x88)
    // UTF-8 bytes, so the output outgrows its first buffer many times over.
    std::string input;
    std::string expected;
    // Of the 200000 input bytes, 66667 become three bytes and 133333 become two, which makes
    // 466667 bytes of output. Mixing the widths lets characters meet the end of the buffer at
    // different offsets.
    for (int i = 0; i < 200000; ++i) {
        if (i % 3 == 0) {
            input += '\x88';
            expected += "\xe2\x82\xac";
        } else {
            input += '\xc0';
            expected += "\xd0\x90";
        }
    }
    QCOMPARE(Iconv::toUtf8("WINDOWS-1251", input.data(), input.size()), expected);
}

void TestIconv::convertStepsOneCharacterAtATime() {
    Iconv conv(Iconv::LxWchar, Iconv::Utf8);
    char const input[] = "\xc3\xa9z";
    void const* in = input;
    // Counts c3, a9 and "z" but not the terminating zero of the literal.
    size_t inLeft = 3;
    wchar_t ch = 0;

    void* out = &ch;
    // There is room for exactly one wide character, so convert has to stop after the first one. It
    // consumes the two bytes of that character and leaves "z" unread.
    size_t outLeft = sizeof ch;
    QCOMPARE(conv.convert(in, inLeft, out, outLeft), Iconv::OutputFull);
    QCOMPARE(ch, L'\u00e9');
    QCOMPARE(inLeft, size_t(1));
    QCOMPARE(outLeft, size_t(0));

    // convert has moved out past ch and brought outLeft down to zero, so both are set again. in
    // and inLeft must stay as they are, since they mark where to go on.
    out = &ch;
    outLeft = sizeof ch;
    QCOMPARE(conv.convert(in, inLeft, out, outLeft), Iconv::Done);
    QCOMPARE(ch, L'z');
    QCOMPARE(inLeft, size_t(0));
    QCOMPARE(static_cast<char const*>(in), input + 3);
}

void TestIconv::convertLeavesIncompleteTail() {
    Iconv conv(Iconv::LxWchar, Iconv::Utf8);
    char const input[] = "A\xc3\xa9";
    wchar_t buffer[4] = {};
    void const* in = input;
    size_t inLeft = 2; // "A" and the first byte of a two-byte sequence
    void* out = buffer;
    size_t outLeft = sizeof buffer;
    // "A" is converted, while the lone c3 is not consumed: in still points at it and it still
    // counts in inLeft.
    QCOMPARE(conv.convert(in, inLeft, out, outLeft), Iconv::InputIncomplete);
    QCOMPARE(inLeft, size_t(1));
    QCOMPARE(buffer[0], L'A');

    // The same descriptor goes on once the rest of the sequence arrives.
    inLeft = 2;
    // The two bytes are the c3 left over before and the a9 that follows it. out was not reset
    // either, so the character lands in buffer[1].
    QCOMPARE(conv.convert(in, inLeft, out, outLeft), Iconv::Done);
    QCOMPARE(buffer[1], L'\u00e9');
}

void TestIconv::reinitSwitchesEncodings() {
    Iconv conv(Iconv::LxWchar, Iconv::Utf8);
    conv.reinit(Iconv::LxWchar, "WINDOWS-1251");
    char const input = '\xc0';
    wchar_t ch = 0;
    void const* in = &input;
    size_t inLeft = 1;
    void* out = &ch;
    size_t outLeft = sizeof ch;
    // c0 is not valid in UTF-8, so this result can only come from the encoding set by reinit.
    QCOMPARE(conv.convert(in, inLeft, out, outLeft), Iconv::Done);
    QCOMPARE(ch, L'\u0410');
}

void TestIconv::failedReinitLeavesSafeObject() {
    // Held by pointer so that the test can destroy the object itself, after the failed reinit and
    // the refused convert.
    auto conv = std::make_unique<Iconv>(Iconv::LxWchar, Iconv::Utf8);
    QVERIFY_THROWS_EXCEPTION(Iconv::exCantInit,
                             conv->reinit(Iconv::LxWchar, "NO-SUCH-ENCODING-XYZ"));
    char const input = 'a';
    wchar_t ch = 0;
    void const* in = &input;
    size_t inLeft = 1;
    void* out = &ch;
    size_t outLeft = sizeof ch;
    // After a failed reinit the earlier conversion is gone as well, and convert reports that with
    // an exception instead of producing output.
    QVERIFY_THROWS_EXCEPTION(Iconv::exOther, conv->convert(in, inLeft, out, outLeft));
    conv.reset(); // destroying it closes nothing twice
}

void TestIconv::exceptionTextsAreFixed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("base") << "Ex"
                          << "Iconv exception";
    // The texts are compared letter by letter, so a change of wording has to be made here too. The
    // kinds built with a detail put it after their fixed prefix.
    QTest::newRow("incorrect sequence")
        << "exIncorrectSeq"
        << "Invalid character sequence encountered during character convesion";
    QTest::newRow("premature end")
        << "exPrematureEnd"
        << "Character sequence ended prematurely during character conversion";
    QTest::newRow("other") << "exOther"
                           << "An error has occured during character conversion: detail";
    QTest::newRow("cannot init") << "exCantInit"
                                 << "Can't initialize iconv conversion: detail";
}

void TestIconv::exceptionTextsAreFixed() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    // Throws the named type but catches it as the base class, so the test also shows that what()
    // gives the derived text through a base reference. A kind that matches no comparison ends up
    // as exCantInit.
    auto const thrown = [&]() -> QString {
        try {
            if (kind == "Ex")
                throw Iconv::Ex();
            if (kind == "exIncorrectSeq")
                throw Iconv::exIncorrectSeq();
            if (kind == "exPrematureEnd")
                throw Iconv::exPrematureEnd();
            if (kind == "exOther")
                throw Iconv::exOther("detail");
            throw Iconv::exCantInit("detail");
        } catch (Iconv::Ex const& e) {
            return QString::fromLatin1(e.what());
        }
    };
    QCOMPARE(thrown(), text);
}

QTEST_GUILESS_MAIN(TestIconv)
#include "tst_iconv.moc"
