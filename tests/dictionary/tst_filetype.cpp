// Sound, picture and TIFF names, judged by their extension.

#include "dictionary/filetype.h"

#include <QTest>

#include <string>

// Each row puts one name to all three functions, so a wrong yes shows as well as a wrong no.
class TestFiletype : public QObject {
    Q_OBJECT

private slots:
    void namesAreJudgedByExtension_data();
    void namesAreJudgedByExtension();
};

// In this table a TIFF name is also a picture name, but not the other way round.
void TestFiletype::namesAreJudgedByExtension_data() {
    QTest::addColumn<std::string>("name");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("tiff");
    QTest::newRow("blanks around, upper-case picture")
        << std::string(" Photo.JPG ") << false << true << false;
    // Only the last extension counts.
    QTest::newRow("another extension after it")
        << std::string("photo.jpg.txt") << false << false << false;
    QTest::newRow("upper-case sound") << std::string("song.MP3") << true << false << false;
    // A stem is not required, but the dot is: "wav" alone, further down, is no sound.
    QTest::newRow("only the suffix") << std::string(".ogg") << true << false << false;
    QTest::newRow("a longer extension") << std::string("x.wave") << false << false << false;
    QTest::newRow("TIFF") << std::string("scan.TIFF") << false << true << true;
    QTest::newRow("short TIFF") << std::string("scan.tif") << false << true << true;
    QTest::newRow("TGA is no TIFF") << std::string("scan.tga") << false << true << false;
    QTest::newRow("tabs and line ends around")
        << std::string("\tclick.wav\r\n") << true << false << false;
    QTest::newRow("SVG") << std::string("map.svg") << false << true << false;
    QTest::newRow("no dot") << std::string("wav") << false << false << false;
    QTest::newRow("only spaces") << std::string("   ") << false << false << false;
    QTest::newRow("empty") << std::string() << false << false << false;
    // The stem's bytes lie above 0x7F and are negative where char is signed; they must not disturb
    // the match, which here also ignores case.
    QTest::newRow("non-ASCII stem")
        << std::string("\xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.Au") << true << false << false;
}

void TestFiletype::namesAreJudgedByExtension() {
    QFETCH(std::string, name);
    QFETCH(bool, sound);
    QFETCH(bool, picture);
    QFETCH(bool, tiff);
    QCOMPARE(Filetype::isNameOfSound(name), sound);
    QCOMPARE(Filetype::isNameOfPicture(name), picture);
    QCOMPARE(Filetype::isNameOfTiff(name), tiff);
}

// Makes a main() with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFiletype)
#include "tst_filetype.moc"
