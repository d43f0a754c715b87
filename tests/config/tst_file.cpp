/*
 * Tests how the configuration is saved to its file and loaded back. Before each test, init()
 * points HOME at a fresh temporary folder, so that saving and loading work on a file there and not
 * on the user's own. Some tests compare the written bytes with stored XML files, others save a
 * record, load it and compare members. The last ones look at the file's permissions and at saves
 * that must fail without harming what was there.
 */
#include "config/config.h"
#include "config/config_details.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a
// comparison of two results proves something only when one of them is known to hold bytes.
QByteArray readAll(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(QString const& path, QByteArray const& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat() gives 0, which matches none of the modes expected below.
unsigned unixMode(QString const& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

Config::HotKey hotKey(char const* text) {
    return Config::HotKey(
        QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText));
}

// A record in which every member differs from its default.
Config::Class filledRecord() {
    Config::Class c;
    // Ampersands, angle brackets and quotes have a meaning in XML, so these values test the
    // escaping too.
    c.paths = {{"/usr/share/stardict/dic", true}, {"/home/u/Dicts & <More>", false}};
    c.sounddirs = {{"/snd/\"quoted\"", "Sounds 'one'"}};
    c.dictionaryOrder.dictionaries = {{"0123456789abcdef0123456789abcdef", "Apples & Pears"},
                                      {"abcdefabcdefabcdefabcdefabcdefab", ""}};
    c.inactiveDictionaries.dictionaries = {{"ffffffffffffffffffffffffffffffff", "Old"}};
    c.groups.push_back({1, "Fruit", "ru.png", {{"0123456789abcdef0123456789abcdef", "Apples"}}});
    c.groups.push_back({3, "", "", {}});
    // The ids 1 and 3 leave a gap, so 4 can be taken neither for the number of groups (2) nor for
    // that number plus one (3).
    c.groups.nextId = 4;
    c.hunspell.dictionariesPath = "/usr/share/hunspell";
    c.hunspell.enabledDictionaries = {"en_US", "de_DE"};
    Config::Transliteration& t = c.transliteration;
    t.enableRussianTransliteration = true;
    t.romaji = {true, false, true, true, false, false};
    c.mediawikis = {
        {"11111111111111111111111111111111", "Wiki <1>", "https://example.org/w", true}};
    c.websites = {{"22222222222222222222222222222222", "Site",
                   "https://example.org/s?a=1&w=%LXWORD%", false}};

    Config::Preferences& p = c.preferences;
    p.interfaceLanguage = "ru_RU";
    p.displayStyle = "modern";
    p.newTabsOpenAfterCurrentOne = true;
    p.newTabsOpenInBackground = false;
    p.enableTrayIcon = false;
    p.startToTray = true;
    p.closeToTray = false;
    p.autoStart = true;
    p.zoomFactor = 1.0;
    // Adding 0.1 three times gives a double slightly above 1.3, not the one nearest to it, so the
    // expected bytes also fix how the number is rounded when written.
    for (int i = 0; i < 3; ++i)
        p.zoomFactor += 0.1;
    p.enableMainWindowHotkey = false;
    p.mainWindowHotkey = hotKey("Alt+Shift+F12");
    p.enableClipboardHotkey = false;
    p.clipboardHotkey = hotKey("Meta+Ctrl+X, Y");
    p.enableScanPopup = false;
    p.startWithScanPopupOn = true;
    p.enableScanPopupModifiers = true;
    p.scanPopupModifiers =
        Config::ScanPopupModifier::LeftAlt | Config::ScanPopupModifier::RightShift;
    p.scanPopupAltMode = true;
    p.scanPopupAltModeSecs = 7;
    p.pronounceOnLoadMain = true;
    p.pronounceOnLoadPopup = true;
    p.audioPlaybackProgram = "mpv --no-video";
    p.proxyServer = {true, 2, "proxy.example", 8080, "me", ""};
    p.checkForNewReleases = false;

    c.lastMainGroupId = 3;
    c.lastPopupGroupId = 1;
    c.lastPopupSize = QSize(420, 300);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: three bytes, a blank and the five letters make 9.
    c.mainWindowState = QByteArray("\x00\x01\xff state", 9);
    c.mainWindowGeometry = "geo";
    c.timeForNewReleaseCheck = QDateTime(QDate(2026, 12, 24), QTime(18, 30, 5));
    c.skippedRelease = "1.0.1";
    return c;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before each test
// and before each row of a test that has data. The folder is held by pointer so that init() can
// replace it, which deletes the previous one with its contents.
class tst_File : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    QString configFile() const { return home->path() + "/.lexmora/config"; }
    Config::Class loadText(QByteArray const& xml);

private slots:
    void init();
    void filledRecordGivesTheExpectedBytes();
    void savedRecordReadsBackWhole();
    void defaultRecordGivesTheExpectedBytes();
    void popupSizeIsWrittenOnlyWhenValid_data();
    void popupSizeIsWrittenOnlyWhenValid();
    void charactersXmlCannotHoldAreDropped();
    void lineBreaksReadBackUnchanged();
    void savedFileIsForItsOwnerOnly();
    void folderInPlaceOfFileFailsTheSave();
    void failedSaveKeepsThePreviousFile();
};

void tst_File::init() {
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // The variable changes between tests of one process, so the configuration code has to look it
    // up at each call; a path remembered from the first test would lead to a deleted folder.
    qputenv("HOME", QFile::encodeName(home->path()));
}

Config::Class tst_File::loadText(QByteArray const& xml) {
    QDir().mkpath(home->path() + "/.lexmora");
    writeFile(configFile(), xml);
    return Config::load();
}

void tst_File::filledRecordGivesTheExpectedBytes() {
    Config::save(filledRecord());
    QByteArray const expected = readAll(LEXMORA_TEST_DATA "/config/filled.xml");
    // Without this check, a missing data file and a save that wrote nothing would both read as
    // empty and compare equal. A change to filledRecord() or to the written format needs the same
    // change in filled.xml.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readAll(configFile()), expected);
}

void tst_File::savedRecordReadsBackWhole() {
    Config::Class const original = filledRecord();
    Config::save(original);
    QByteArray const first = readAll(configFile());
    Config::Class const back = Config::load();
    // Saving the loaded record again must give the same bytes. This catches a value lost or
    // altered in loading even where no comparison below names its member. The first bytes are read
    // before this save, as it writes to the same file.
    Config::save(back);
    QCOMPARE(readAll(configFile()), first);

    QCOMPARE(back.paths, original.paths);
    QCOMPARE(back.sounddirs, original.sounddirs);
    QCOMPARE(back.dictionaryOrder, original.dictionaryOrder);
    QCOMPARE(back.inactiveDictionaries, original.inactiveDictionaries);
    QCOMPARE(back.groups, original.groups);
    QCOMPARE(back.groups.nextId, original.groups.nextId);
    QCOMPARE(back.hunspell.enabledDictionaries, original.hunspell.enabledDictionaries);
    QCOMPARE(back.mediawikis, original.mediawikis);
    QCOMPARE(back.websites, original.websites);
    // QCOMPARE allows doubles a tiny relative difference, so this holds whether or not the last
    // digits of the sum were kept.
    QCOMPARE(back.preferences.zoomFactor, 1.3);
    // "Alt+Shift+F12" is a single chord, which leaves the second key 0; "Meta+Ctrl+X, Y" has two,
    // and its second is Y.
    QCOMPARE(back.preferences.mainWindowHotkey.key2, 0);
    QCOMPARE(back.preferences.mainWindowHotkey.key1, int(Qt::Key_F12));
    QCOMPARE(back.preferences.clipboardHotkey.key2, int(Qt::Key_Y));
    // 528 is 512 + 16: two bits, for the two modifiers that filledRecord() combines.
    QCOMPARE(back.preferences.scanPopupModifiers, 528ul);
    QCOMPARE(back.lastPopupSize, QSize(420, 300));
    QCOMPARE(back.mainWindowState, original.mainWindowState);
    QCOMPARE(back.timeForNewReleaseCheck, original.timeForNewReleaseCheck);
}

void tst_File::defaultRecordGivesTheExpectedBytes() {
    Config::Class const c;
    Config::save(c);
    // The second save meets an existing file and must replace it whole; appended or left-over text
    // would show in the comparison.
    Config::save(c);
    QCOMPARE(readAll(configFile()), readAll(LEXMORA_TEST_DATA "/config/default.xml"));
}

void tst_File::popupSizeIsWrittenOnlyWhenValid_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("written");
    // A default QSize is -1 by -1. A size is valid when neither side is negative, which is why 0
    // by 0 below counts as written.
    QTest::newRow("unset") << QSize() << false;
    QTest::newRow("negative height") << QSize(300, -1) << false;
    QTest::newRow("negative width") << QSize(-5, 300) << false;
    QTest::newRow("zero") << QSize(0, 0) << true;
    QTest::newRow("ordinary") << QSize(640, 480) << true;
}

void tst_File::popupSizeIsWrittenOnlyWhenValid() {
    QFETCH(QSize, size);
    QFETCH(bool, written);
    Config::Class c;
    c.lastPopupSize = size;
    Config::save(c);
    QByteArray const bytes = readAll(configFile());
    QCOMPARE(bytes.contains("<lastPopupWidth>"), written);
    QCOMPARE(bytes.contains("<lastPopupHeight>"), written);
    QCOMPARE(Config::load().lastPopupSize, written ? size : QSize());
}

void tst_File::charactersXmlCannotHoldAreDropped() {
    Config::Class c;
    // XML 1.0 has no place for U+0001, U+001F, U+FFFE or half of a surrogate pair, so these four
    // go and "Badname" remains.
    c.groups.push_back({1, QString("Bad\x01name\x1f") + QChar(0xFFFE) + QChar(0xD800), "", {}});
    c.skippedRelease = QString("1.0") + QChar(0xD83D) + QChar(0xDE00); // a valid pair stays
    Config::save(c);
    Config::Class const back = Config::load();
    QCOMPARE(back.groups.at(0).name, QString("Badname"));
    QCOMPARE(back.skippedRelease, c.skippedRelease);
}

void tst_File::lineBreaksReadBackUnchanged() {
    Config::Class c;
    // An XML parser turns a bare carriage return, alone or before a line feed, into a line feed.
    // These values come back unchanged only if the writer escapes it, at the end of a text as well
    // as inside.
    c.paths = {{"a\r\nb\rc\nd\r", false}};
    c.groups.push_back({1, "x\ry", "", {{"id\r", "name\r\n"}}});
    c.skippedRelease = "1.0\r";
    Config::save(c);
    Config::Class const back = Config::load();
    QCOMPARE(back.paths, c.paths);
    QCOMPARE(back.groups, c.groups);
    QCOMPARE(back.skippedRelease, c.skippedRelease);
}

void tst_File::savedFileIsForItsOwnerOnly() {
    Config::save(Config::Class());
    QCOMPARE(unixMode(configFile()), 0600u);
    QCOMPARE(unixMode(home->path() + "/.lexmora"), 0700u);

    // The file is opened to other readers by hand; the next save must bring it back to 0600 and
    // not take over the mode of the file it replaces.
    QVERIFY(QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    QCOMPARE(unixMode(configFile()), 0644u);
    Config::save(Config::Class());
    QCOMPARE(unixMode(configFile()), 0600u);
}

void tst_File::folderInPlaceOfFileFailsTheSave() {
    // Creates a folder at the file's own path, which no file can then replace.
    QVERIFY(QDir().mkpath(configFile()));
    QVERIFY_THROWS_EXCEPTION(Config::exCantWriteConfigFile, Config::save(Config::Class()));
    QVERIFY(QFileInfo(configFile()).isDir());
}

void tst_File::failedSaveKeepsThePreviousFile() {
    Config::save(filledRecord());
    QByteArray const before = readAll(configFile());
    // The new file is written beside the old one and then put in its place;
    // a folder that cannot be replaced by a file makes that last step fail.
    QString const folder = home->path() + "/.lexmora";
    // Mode 0500 still lets the old file be found and read, but no entry can be created, renamed or
    // removed in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QSKIP("Permissions do not bind this user (root): a read-only folder cannot be had");
    }
    QVERIFY_THROWS_EXCEPTION(Config::exCantWriteConfigFile, Config::save(Config::Class()));
    // Write permission is needed again for the temporary folder to be removed with its contents.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(readAll(configFile()), before);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_File)
#include "tst_file.moc"
