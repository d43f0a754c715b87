// Splitting 8-bit paths and converting file names to and from the local
// encoding (UTF-8 here).

#include <QTest>

#include <string>

#include "text/fsencoding.h"

// Checks the splitting of 8-bit paths and the conversion of names between UTF-8 bytes and wide
// strings. Qt Test calls each test slot by itself; the slot ending in _data first fills a table,
// and its partner then runs once per row. The cases share no state, so they can run in any order.
class TestFsEncoding : public QObject {
    Q_OBJECT

private slots:
    void separatorIsSlash();
    void pathSplitsAtLastSeparator_data();
    void pathSplitsAtLastSeparator();
    void namesStopAtFirstZeroByte();
    void localNamesAreUtf8();
    void undecodableBytesBecomeReplacementCharacters();
};

void TestFsEncoding::separatorIsSlash() {
    QCOMPARE(FsEncoding::separator(), '/');
}

void TestFsEncoding::pathSplitsAtLastSeparator_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("dir");
    // The separator belongs to neither part. A root file therefore has an empty directory rather
    // than "/", while a path without a separator gives ".".
    QTest::newRow("nested") << QByteArray("a/b/c.dsl") << QByteArray("c.dsl") << QByteArray("a/b");
    QTest::newRow("bare name") << QByteArray("c.dsl") << QByteArray("c.dsl") << QByteArray(".");
    QTest::newRow("trailing slash") << QByteArray("a/b/") << QByteArray("") << QByteArray("a/b");
    QTest::newRow("root file") << QByteArray("/c.dsl") << QByteArray("c.dsl") << QByteArray("");
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << QByteArray(".");
}

void TestFsEncoding::pathSplitsAtLastSeparator() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, dir);
    QCOMPARE(FsEncoding::basename(path.toStdString()), base.toStdString());
    QCOMPARE(FsEncoding::dirname(path.toStdString()), dir.toStdString());
}

void TestFsEncoding::namesStopAtFirstZeroByte() {
    // The explicit length keeps the bytes after the zero. Without it the string would already end
    // at "ab" and the test would prove nothing.
    std::string const withZero("ab\0cd", 5);
    QVERIFY(FsEncoding::decode(withZero) == L"ab");
    QCOMPARE(FsEncoding::encode(withZero), std::string("ab"));
    QCOMPARE(FsEncoding::encode(std::wstring(L"ab\0cd", 5)), std::string("ab"));
}

void TestFsEncoding::localNamesAreUtf8() {
    std::string const utf8 = "/dicts/\xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x80\xd1\x8c"
                             "-\xf0\x9f\x98\x80.ifo";
    // Seven Cyrillic letters take two bytes each in the narrow string, and U+1F600 takes four.
    std::wstring const wide = L"/dicts/\u0441\u043b\u043e\u0432\u0430\u0440\u044c-\U0001F600.ifo";
    QVERIFY(FsEncoding::decode(utf8) == wide);
    QCOMPARE(FsEncoding::encode(wide), utf8);
    QCOMPARE(FsEncoding::encode(utf8), utf8);
}

void TestFsEncoding::undecodableBytesBecomeReplacementCharacters() {
    // The literal is split because "\xffb" would be read as a single hex escape.
    std::wstring const decoded = FsEncoding::decode("a\xff"
                                                    "b");
    QVERIFY(decoded == L"a\uFFFDb");
    // The byte overload repairs its input too: ff turns into ef bf bd, which is U+FFFD in UTF-8.
    QCOMPARE(FsEncoding::encode(std::string("a\xff"
                                            "b")),
             std::string("a\xef\xbf\xbd"
                         "b"));
}

QTEST_GUILESS_MAIN(TestFsEncoding)
#include "tst_fsencoding.moc"
