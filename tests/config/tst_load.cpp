/*
 * Feeds small XML documents and folder layouts to the configuration reader and compares the record
 * it returns, written as text, with what is expected. init() gives every test, and every row of a
 * table, a fresh home and a fresh scratch folder and points HOME at the first, so loads and saves
 * stay below it. The table tests write a snippet, load it and let describe() turn one named field
 * into a string. The first-run tests write no configuration file; most pass probe folders and a
 * program data folder below scratch, while two look at the system's real folders and skip
 * themselves if these do not fit.
 */
#include "config/config.h"
#include "config/config_details.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "support/outputcapture.h"

namespace {

// Creates the missing parent folders first, since a fresh home has no .lexmora folder. A failed
// check leaves only this helper: the test counts as failed, but the calling function runs on. The
// file is closed at the end of the scope, so the bytes are there before the caller loads.
void writeFile(QString const& path, QByteArray const& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One digit for each value in the order given, so {true, false, true, false} reads "1010". The
// expected strings of the tables depend on the order used at each call.
QString flags(std::initializer_list<bool> values) {
    QString s;
    for (bool v : values)
        s += v ? '1' : '0';
    return s;
}

// Written as id:name:icon:[dictionaries]. A group with id 9, no name, the icon de.png and one
// unnamed dictionary cc gives "9::de.png:[cc=]".
QString groupText(Config::Group const& g) {
    QStringList refs;
    for (Config::DictionaryRef const& r : g.dictionaries)
        refs << r.id + "=" + r.name;
    // The three strings go in with one call, which replaces in a single pass. In separate calls, a
    // name holding a percent sign and a digit would itself be taken for a place marker.
    return QString("%1:%2:%3:[%4]").arg(g.id).arg(g.name, g.icon, refs.join(','));
}

// Hexadecimal modifiers, first key and second key; a hot key of one stroke has 0 as its second
// key. Ctrl+X gives "4000000:58:0".
QString hotKeyText(Config::HotKey const& k) {
    return QString::asprintf("%x:%x:%x", unsigned(k.modifiers.toInt()), unsigned(k.key1),
                             unsigned(k.key2));
}

// Serves any list whose entries have an enabled flag. The size comes first, so "8:10000000" is
// eight entries with only the first one on, and an empty list still reads "0:".
template <class Sources>
QString sourcesText(Sources const& sources) {
    QString enabled;
    for (auto const& s : sources)
        enabled += s.enabled ? '1' : '0';
    return QString("%1:%2").arg(sources.size()).arg(enabled);
}

// The fields of a record as text, by the names the table below uses.
QString describe(Config::Class const& c, QString const& field) {
    Config::Preferences const& p = c.preferences;
    Config::ProxyServer const& x = p.proxyServer;
    // Built once and kept between calls, which works because each function takes the record as its
    // argument and captures nothing.
    static std::map<QString, std::function<QString(Config::Class const&)>> const fields = {
        {"paths",
         [](auto const& c) {
             QStringList l;
             for (auto const& p : c.paths)
                 l << p.path + "|" + (p.recursive ? "1" : "0");
             return l.join(';');
         }},
        {"sounddirs",
         [](auto const& c) {
             QStringList l;
             for (auto const& d : c.sounddirs)
                 l << d.path + "|" + d.name;
             return l.join(';');
         }},
        {"dictionaryOrder", [](auto const& c) { return groupText(c.dictionaryOrder); }},
        {"inactiveDictionaries", [](auto const& c) { return groupText(c.inactiveDictionaries); }},
        {"groups",
         [](auto const& c) {
             // The counter follows the groups after a blank, so a record without groups still
             // shows it: " next=1".
             QStringList l;
             for (auto const& g : c.groups)
                 l << groupText(g);
             return l.join(';') + QString(" next=%1").arg(c.groups.nextId);
         }},
        {"hunspell",
         [](auto const& c) {
             QStringList l(c.hunspell.enabledDictionaries.begin(),
                           c.hunspell.enabledDictionaries.end());
             return c.hunspell.dictionariesPath + ":" + l.join(',');
         }},
        {"transliteration",
         [](auto const& c) {
             auto const& t = c.transliteration;
             auto const& r = t.romaji;
             // Two language flags, a colon, then the six romaji flags. "01:010011" means German
             // on, romaji itself off, and Hepburn, Hiragana and Katakana on.
             return flags({t.enableRussianTransliteration, t.enableGermanTransliteration}) + ":" +
                    flags({r.enable, r.enableHepburn, r.enableNihonShiki, r.enableKunreiShiki,
                           r.enableHiragana, r.enableKatakana});
         }},
        {"mediawikis", [](auto const& c) { return sourcesText(c.mediawikis); }},
        {"websites", [](auto const& c) { return sourcesText(c.websites); }},
        {"firstMediawiki",
         [](auto const& c) {
             // Needs at least one wiki in the list; the row that asks for this field writes one.
             auto const& m = c.mediawikis.at(0);
             return m.id + "|" + m.name + "|" + m.url + "|" + (m.enabled ? "1" : "0");
         }},
        {"lastMainGroupId", [](auto const& c) { return QString::number(c.lastMainGroupId); }},
        {"lastPopupGroupId", [](auto const& c) { return QString::number(c.lastPopupGroupId); }},
        {"lastPopupSize",
         [](auto const& c) {
             return QString("%1x%2").arg(c.lastPopupSize.width()).arg(c.lastPopupSize.height());
         }},
        {"mainWindowState", [](auto const& c) { return QString(c.mainWindowState); }},
        {"mainWindowGeometry", [](auto const& c) { return QString(c.mainWindowGeometry); }},
        {"timeForNewReleaseCheck",
         [](auto const& c) {
             // A null time would otherwise turn into an empty string; the word makes the expected
             // value explicit.
             return c.timeForNewReleaseCheck.isNull()
                        ? QString("null")
                        : c.timeForNewReleaseCheck.toString(Qt::ISODate);
         }},
        {"skippedRelease", [](auto const& c) { return c.skippedRelease; }},
    };
    // Names not found here are looked up among the preferences below.
    if (auto it = fields.find(field); it != fields.end())
        return it->second(c);

    // Unlike the map above, this one holds values taken from the record at hand, so it must be
    // built anew on each call and cannot be static.
    std::map<QString, QString> const preferences = {
        {"interfaceLanguage", p.interfaceLanguage},
        {"displayStyle", p.displayStyle},
        {"tabs", flags({p.newTabsOpenAfterCurrentOne, p.newTabsOpenInBackground})},
        {"tray", flags({p.enableTrayIcon, p.startToTray, p.closeToTray, p.autoStart})},
        {"zoomFactor", QString::number(p.zoomFactor)},
        {"enableMainWindowHotkey", flags({p.enableMainWindowHotkey})},
        {"mainWindowHotkey", hotKeyText(p.mainWindowHotkey)},
        {"enableClipboardHotkey", flags({p.enableClipboardHotkey})},
        {"clipboardHotkey", hotKeyText(p.clipboardHotkey)},
        {"scanPopup", flags({p.enableScanPopup, p.startWithScanPopupOn, p.enableScanPopupModifiers,
                             p.scanPopupAltMode})},
        {"scanPopupModifiers", QString::number(p.scanPopupModifiers)},
        {"scanPopupAltModeSecs", QString::number(p.scanPopupAltModeSecs)},
        {"pronounce", flags({p.pronounceOnLoadMain, p.pronounceOnLoadPopup})},
        {"audioPlaybackProgram", p.audioPlaybackProgram},
        {"proxy", QString("%1|%2|%3|%4|%5|%6")
                      .arg(x.enabled)
                      .arg(x.type)
                      .arg(x.host)
                      .arg(x.port)
                      .arg(x.user, x.password)},
        {"checkForNewReleases", flags({p.checkForNewReleases})},
    };
    if (auto it = preferences.find(field); it != preferences.end())
        return it->second;
    // Ends the whole program, so a misspelt field name in a table cannot pass as an empty value.
    qFatal("no field %s", qPrintable(field));
}

// The body goes in unchanged, so a snippet has to escape its own ampersands and angle brackets.
QByteArray inConfig(QByteArray const& body) {
    return "<config>" + body + "</config>";
}

QByteArray inPreferences(QByteArray const& body) {
    return inConfig("<preferences>" + body + "</preferences>");
}

// The braces fill the members in their declared order, so these five must keep that order. No
// folder is created here: a test makes those it wants found, and the dictionaries installed on the
// machine do not influence the result.
Config::Details::FirstRunProbes probesBelow(QString const& root) {
    return {root + "/stardict", root + "/dictd", root + "/tts", root + "/myspell",
            root + "/hunspell"};
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once for each row.
class tst_Load : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Stands in for the rest of the system: the probed folders and the program data folder lie
    // here, apart from the home folder, so a test can check separately what was written to the
    // home.
    std::unique_ptr<QTemporaryDir> scratch;
    // Worked out on each call because init() replaces the home folder.
    QString configFile() const { return home->path() + "/.lexmora/config"; }
    // A program data folder holding neither preset nor morphology folder.
    QString emptyProgramDir() const { return scratch->path() + "/program"; }

private slots:
    void init();
    void snippetGivesField_data();
    void snippetGivesField();
    void malformedFilePrintsOneLineAndFails_data();
    void malformedFilePrintsOneLineAndFails();
    void folderInPlaceOfFileFailsTheRead();
    void fileTooLargeForAConfigurationIsRefused();
    void firstRunBuildsDefaultsAndSavesThem();
    void firstRunTakesTheProbedFolders_data();
    void firstRunTakesTheProbedFolders();
    void firstRunOnThisSystemFindsItsDictionaryFolders();
    void firstRunOnThisSystemFindsDebiansHunspellFolder();
    void presetIsReadWithProgramDirAndNothingSaved();
    void presetFolderFailsTheRead();
    void programDirPlaceholderStaysInOrdinaryFile();
    void fileToReadIsTheOneLoadReads_data();
    void fileToReadIsTheOneLoadReads();
};

// Qt Test calls this before each test and each row of a table. Assigning the new folders destroys
// the old QTemporaryDir objects, which delete their folders with all content, so no saved
// configuration reaches the next test.
void tst_Load::init() {
    home = std::make_unique<QTemporaryDir>();
    scratch = std::make_unique<QTemporaryDir>();
    // A folder that could not be created has an empty path, and the names built from it would then
    // start at the root of the file system.
    QVERIFY(home->isValid() && scratch->isValid());
    // Must come before any load, since configFile() names a file below this folder and the reader
    // has to look in the same place.
    qputenv("HOME", QFile::encodeName(home->path()));
}

// Each row is a document, the name of a field known to describe(), and that field's text after
// loading. Many rows come in pairs that set an absent element against an empty or unreadable one,
// because the two often give different results.
void tst_Load::snippetGivesField_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Built from Qt's constants in the format of hotKeyText(), so that the two can be compared
    // directly.
    QString const ctrlX = QString::asprintf("%x:%x:0", unsigned(Qt::ControlModifier), Qt::Key_X);
    QString const ctrlF11 =
        QString::asprintf("%x:%x:%x", unsigned(Qt::ControlModifier), Qt::Key_F11, Qt::Key_F11);

    // Whole document
    QTest::newRow("other root: default wikis off") << QByteArray("<other/>") << "mediawikis"
                                                   << "8:00000000";
    QTest::newRow("other root: default web sites") << QByteArray("<other/>") << "websites"
                                                   << "4:0000";
    // A config element below another root does not count. The player is empty here, whereas a
    // preferences section that lacks the player gives mplayer, as a row further down shows.
    QTest::newRow("other root: no player")
        << QByteArray("<other><config/></other>") << "audioPlaybackProgram"
        << "";
    // Without a config root the built-in values stand: tray icon and closing to the tray on, the
    // other two off. With a preferences section present, the same missing flags read "0000".
    QTest::newRow("other root: preference defaults") << QByteArray("<other/>") << "tray"
                                                     << "1010";
    QTest::newRow("declaration and comments")
        << QByteArray("<?xml version=\"1.0\"?><!-- c "
                      "--><config><skippedRelease>2</skippedRelease></config>")
        << "skippedRelease"
        << "2";

    // Lists and sections
    QTest::newRow("paths") << inConfig("<paths><path recursive=\"1\">/a</path>"
                                       "<path>/b</path><path recursive=\"yes\">/c</path></paths>")
                           << "paths"
                           << "/a|1;/b|0;/c|0";
    // Entries are found at any depth below their section, but not outside it, as the next row
    // shows.
    QTest::newRow("path nested deeper")
        << inConfig("<paths><x><path>/deep</path></x></paths>") << "paths"
        << "/deep|0";
    QTest::newRow("path outside its section") << inConfig("<path>/stray</path><paths/>") << "paths"
                                              << "";
    QTest::newRow("only the first section counts")
        << inConfig("<paths><path>/1</path></paths><paths><path>/2</path></paths>") << "paths"
        << "/1|0";
    QTest::newRow("sounddirs") << inConfig("<sounddirs><sounddir name=\"N\">/s</sounddir>"
                                           "<sounddir>/t</sounddir></sounddirs>")
                               << "sounddirs"
                               << "/s|N;/t|";
    // A missing id reads 0, and a missing name or icon reads empty.
    QTest::newRow("dictionary order without id")
        << inConfig("<dictionaryOrder name=\"o\"><dictionary name=\"A\">aa</dictionary>"
                    "<dictionary>bb</dictionary></dictionaryOrder>")
        << "dictionaryOrder"
        << "0:o::[aa=A,bb=]";
    QTest::newRow("inactive with id and icon")
        << inConfig("<inactiveDictionaries id=\"9\" icon=\"de.png\"><x><dictionary>cc</dictionary>"
                    "</x></inactiveDictionaries>")
        << "inactiveDictionaries"
        << "9::de.png:[cc=]";
    // Groups without an id take the counter's value: "a" gets 5, "b" keeps its own 2 and leaves
    // the counter alone, "c" gets 6, and the counter ends at 7.
    QTest::newRow("group ids from the counter")
        << inConfig("<groups nextId=\"5\"><group name=\"a\"/><group id=\"2\" name=\"b\"/>"
                    "<group name=\"c\"/></groups>")
        << "groups"
        << "5:a::[];2:b::[];6:c::[] next=7";
    // The id 3 does not move the counter at once: the second group still takes 1. Only the final
    // value is lifted above the highest id, to 4, so that a group added later gets an unused
    // number.
    QTest::newRow("counter raised above ids read")
        << inConfig("<groups nextId=\"1\"><group id=\"3\"/><group/></groups>") << "groups"
        << "3:::[];1:::[] next=4";
    // Counting starts at 1 when the attribute is missing.
    QTest::newRow("groups without nextId") << inConfig("<groups><group/></groups>") << "groups"
                                           << "1:::[] next=2";
    QTest::newRow("no groups") << inConfig("") << "groups"
                               << " next=1";
    QTest::newRow("hunspell") << inConfig(
                                     "<hunspell dictionariesPath=\"/h\"><enabled>en_US</enabled>"
                                     "<enabled>de</enabled></hunspell>")
                              << "hunspell"
                              << "/h:en_US,de";
    QTest::newRow("hunspell without folder") << inConfig("<hunspell/>") << "hunspell"
                                             << ":";
    // These flags have two behaviours. The German flag is on only for exactly "1", so "true" gives
    // 0. The romaji flags keep their default unless the text is understood: Hepburn goes from 1 to
    // 0, absent Hiragana stays 1, and Katakana stays 1 because " 1" with its blank is ignored.
    QTest::newRow("transliteration kept flags")
        << inConfig("<transliteration><enableRussianTransliteration>1"
                    "</enableRussianTransliteration><enableGermanTransliteration>true"
                    "</enableGermanTransliteration><romaji><enable>1</enable>"
                    "<enableHepburn>0</enableHepburn><enableKatakana> 1</enableKatakana>"
                    "</romaji></transliteration>")
        << "transliteration"
        << "10:100011";
    // Shows the romaji defaults by themselves, which the row above starts from.
    QTest::newRow("transliteration without romaji")
        << inConfig("<transliteration><enableGermanTransliteration>1"
                    "</enableGermanTransliteration></transliteration>")
        << "transliteration"
        << "01:010011";
    // Only "1" switches an entry on; "true" reads as off.
    QTest::newRow("mediawikis") << inConfig("<mediawikis><mediawiki id=\"i\" name=\"n\" url=\"u\" "
                                            "enabled=\"1\"/><mediawiki enabled=\"true\"/>"
                                            "</mediawikis>")
                                << "mediawikis"
                                << "2:10";
    QTest::newRow("mediawiki attributes")
        << inConfig("<mediawikis><mediawiki id=\"i\" name=\"n &amp; m\" url=\"u\" "
                    "enabled=\"1\"/></mediawikis>")
        << "firstMediawiki"
        << "i|n & m|u|1";
    // An empty section is a choice of no wikis and is respected; only an absent section brings in
    // the default list.
    QTest::newRow("empty mediawikis stay empty") << inConfig("<mediawikis/>") << "mediawikis"
                                                 << "0:";
    QTest::newRow("empty websites stay empty") << inConfig("<websites/>") << "websites"
                                               << "0:";
    // The eight default wikis come in switched off. On a first run without a preset the first of
    // them is on instead.
    QTest::newRow("absent mediawikis: defaults off") << inConfig("") << "mediawikis"
                                                     << "8:00000000";

    // Preferences
    QTest::newRow("missing flags read false") << inPreferences("") << "tray"
                                              << "0000";
    // Absent and empty differ: no element gives mplayer, while the empty element of the next row
    // gives no player.
    QTest::newRow("missing player is mplayer") << inPreferences("") << "audioPlaybackProgram"
                                               << "mplayer";
    QTest::newRow("empty player stays empty")
        << inPreferences("<audioPlaybackProgram/>") << "audioPlaybackProgram"
        << "";
    QTest::newRow("missing zoom stays") << inPreferences("") << "zoomFactor"
                                        << "1";
    QTest::newRow("zoom read") << inPreferences("<zoomFactor>2.5</zoomFactor>") << "zoomFactor"
                               << "2.5";
    // Unreadable text does not keep the default of 1 but gives 0.
    QTest::newRow("zoom not a number")
        << inPreferences("<zoomFactor>big</zoomFactor>") << "zoomFactor"
        << "0";
    QTest::newRow("missing alt mode seconds stay") << inPreferences("") << "scanPopupAltModeSecs"
                                                   << "3";
    QTest::newRow("alt mode seconds read")
        << inPreferences("<scanPopupAltModeSecs>10</scanPopupAltModeSecs>")
        << "scanPopupAltModeSecs"
        << "10";
    // Only the exact text "1" counts as on, so both "true" and " 1" with a leading blank read
    // false.
    QTest::newRow("flag text true reads false")
        << inPreferences("<enableTrayIcon>true</enableTrayIcon><startToTray> 1</startToTray>"
                         "<closeToTray>1</closeToTray>")
        << "tray"
        << "0010";
    // This flag is on by default and changes only for text that is understood, so "true" leaves it
    // as it was; the next row shows that 0 does switch such a flag off.
    QTest::newRow("kept flag ignores true")
        << inPreferences("<enableMainWindowHotkey>true</enableMainWindowHotkey>")
        << "enableMainWindowHotkey"
        << "1";
    QTest::newRow("kept flag takes 0")
        << inPreferences("<enableClipboardHotkey>0</enableClipboardHotkey>")
        << "enableClipboardHotkey"
        << "0";
    QTest::newRow("missing hot key stays") << inPreferences("") << "mainWindowHotkey" << ctrlF11;
    QTest::newRow("one-stroke hot key")
        << inPreferences("<mainWindowHotkey>Ctrl+X</mainWindowHotkey>") << "mainWindowHotkey"
        << ctrlX;
    // A second stroke that names only a modifier adds no key, so the result equals that of plain
    // Ctrl+X.
    QTest::newRow("one-stroke hot key as written")
        << inPreferences("<mainWindowHotkey>Ctrl+X, Ctrl+</mainWindowHotkey>") << "mainWindowHotkey"
        << ctrlX;
    // An empty element clears the hot key, whereas a missing one keeps the default, as in the row
    // for the main window.
    QTest::newRow("empty hot key") << inPreferences("<clipboardHotkey/>") << "clipboardHotkey"
                                   << "0:0:0";
    // First and last of the four flags are given; the two in between are missing and read 0.
    QTest::newRow("scan popup flags")
        << inPreferences("<enableScanPopup>1</enableScanPopup><scanPopupAltMode>1"
                         "</scanPopupAltMode>")
        << "scanPopup"
        << "1001";
    QTest::newRow("modifiers") << inPreferences("<scanPopupModifiers>528</scanPopupModifiers>")
                               << "scanPopupModifiers"
                               << "528";
    // A negative number gives 0 and must not wrap round to a huge unsigned value.
    QTest::newRow("negative modifiers")
        << inPreferences("<scanPopupModifiers>-3</scanPopupModifiers>") << "scanPopupModifiers"
        << "0";
    // Once a proxy element exists, a missing port reads 0 and not the default 3128 of the next
    // row. The empty host leaves nothing between two bars. A password standing in the file is
    // still read.
    QTest::newRow("proxy without port")
        << inPreferences("<proxyserver enabled=\"1\"><type>1</type><host/><user>u</user>"
                         "<password>old secret</password></proxyserver>")
        << "proxy"
        << "1|1||0|u|old secret";
    QTest::newRow("no proxy keeps defaults") << inPreferences("") << "proxy"
                                             << "0|0||3128||";
    // Unlike the tray flags, this one stays on when its element is missing.
    QTest::newRow("check for releases absent stays") << inPreferences("") << "checkForNewReleases"
                                                     << "1";
    QTest::newRow("check for releases read")
        << inPreferences("<checkForNewReleases>0</checkForNewReleases>") << "checkForNewReleases"
        << "0";
    QTest::newRow("languages and style")
        << inPreferences("<interfaceLanguage>de_DE</interfaceLanguage>") << "interfaceLanguage"
        << "de_DE";

    // Values below the root
    QTest::newRow("group id") << inConfig("<lastMainGroupId>12</lastMainGroupId>")
                              << "lastMainGroupId"
                              << "12";
    // 4294967296 is one more than the largest unsigned 32-bit number; the result is 0.
    QTest::newRow("group id above 32 bits")
        << inConfig("<lastPopupGroupId>4294967296</lastPopupGroupId>") << "lastPopupGroupId"
        << "0";
    QTest::newRow("group id not a number")
        << inConfig("<lastMainGroupId>x1</lastMainGroupId>") << "lastMainGroupId"
        << "0";
    QTest::newRow("popup size")
        << inConfig("<lastPopupWidth>300</lastPopupWidth><lastPopupHeight>200</lastPopupHeight>")
        << "lastPopupSize"
        << "300x200";
    // The size is taken only when both width and height are there. Otherwise it remains an unset
    // QSize, which is -1 by -1.
    QTest::newRow("popup width alone")
        << inConfig("<lastPopupWidth>300</lastPopupWidth>") << "lastPopupSize"
        << "-1x-1";
    // Dropping the exclamation mark and the line break leaves Z2Vv, the same text as in the next
    // row, so a state wrapped over several lines reads the same.
    QTest::newRow("state skips non-Base64 characters")
        << inConfig("<mainWindowState>Z2!V\nv</mainWindowState>") << "mainWindowState"
        << "geo";
    QTest::newRow("geometry") << inConfig("<mainWindowGeometry>Z2Vv</mainWindowGeometry>")
                              << "mainWindowGeometry"
                              << "geo";
    QTest::newRow("release check")
        << inConfig("<timeForNewReleaseCheck>2026-12-24T18:30:05</timeForNewReleaseCheck>")
        << "timeForNewReleaseCheck"
        << "2026-12-24T18:30:05";
    QTest::newRow("release check not a date")
        << inConfig("<timeForNewReleaseCheck>soon</timeForNewReleaseCheck>")
        << "timeForNewReleaseCheck"
        << "null";
    // Text made up of blanks alone is lost, but blanks around other text are kept, as the next row
    // shows.
    QTest::newRow("text of blanks reads empty")
        << inConfig("<skippedRelease>   </skippedRelease>") << "skippedRelease"
        << "";
    QTest::newRow("text untrimmed")
        << inConfig("<skippedRelease> 1.2 </skippedRelease>") << "skippedRelease"
        << " 1.2 ";
    // The text of child elements is joined to that of the element itself: "1." and "2" give "1.2".
    QTest::newRow("text of nested elements")
        << inConfig("<skippedRelease>1.<b>2</b></skippedRelease>") << "skippedRelease"
        << "1.2";
}

void tst_Load::snippetGivesField() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    writeFile(configFile(), xml);
    Config::Class const c = Config::load();
    QCOMPARE(describe(c, field), expected);
}

// An existing file of zero bytes is an error and not a first run. The last row has 100000 open
// tags in about 300 kB, well below the size limit, so it reaches the parser and must end in the
// same exception as the others.
void tst_Load::malformedFilePrintsOneLineAndFails_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("<config><paths><path>/a</pa");
    QTest::newRow("two roots") << QByteArray("<config/><config/>");
    QTest::newRow("nested too deeply")
        << QByteArray("<config>").append(QByteArray("<a>").repeated(100000));
}

void tst_Load::malformedFilePrintsOneLineAndFails() {
    QFETCH(QByteArray, xml);
    writeFile(configFile(), xml);
    // Has to stand before the load, whose error line on standard output it catches.
    TestSupport::OutputCapture capture(stdout);
    QVERIFY_THROWS_EXCEPTION(Config::exMalformedConfigFile, Config::load());
    QByteArray const printed = capture.text();
    // The message may not contain a line break and must end with two numbers separated by a comma.
    // The captured text is shown if the pattern does not match.
    QVERIFY2(QRegularExpression("^Error: [^\n]+ at \\d+,\\d+\n$")
                 .match(QString::fromLocal8Bit(printed))
                 .hasMatch(),
             printed.constData());
}

// Makes a folder named like the file itself. It exists but cannot be read, and this must be
// reported as a failed read: neither as malformed content nor as a first run that builds defaults.
void tst_Load::folderInPlaceOfFileFailsTheRead() {
    QVERIFY(QDir().mkpath(configFile()));
    QVERIFY_THROWS_EXCEPTION(Config::exCantReadConfigFile, Config::load());
}

void tst_Load::fileTooLargeForAConfigurationIsRefused() {
    // 8 MiB of blanks plus 17 bytes of tags, so 17 bytes over the limit although the XML is well
    // formed.
    QByteArray xml = inConfig(QByteArray(8 * 1024 * 1024, ' '));
    writeFile(configFile(), xml);
    QVERIFY_THROWS_EXCEPTION(Config::exCantReadConfigFile, Config::load());
    // Leaves room for the 9 bytes of the closing tag, which the cut removed. The file is then
    // exactly 8 MiB, the largest size accepted.
    xml.resize(8 * 1024 * 1024 - 9);
    xml += "</config>";
    writeFile(configFile(), xml);
    // The counter of a configuration without groups shows that the file was parsed.
    QCOMPARE(Config::load().groups.nextId, 1u);
}

void tst_Load::firstRunBuildsDefaultsAndSavesThem() {
    // None of the probed folders exists and there is no preset, so everything in the record is a
    // built-in default.
    Config::Class const c = Config::Details::load(probesBelow(scratch->path()), emptyProgramDir());
    QVERIFY(c.paths.empty());
    QVERIFY(c.sounddirs.empty());
    QVERIFY(c.hunspell.dictionariesPath.isEmpty());
    QCOMPARE(c.preferences.audioPlaybackProgram, QString("mplayer"));
    // Only on this path is the first wiki switched on; a file without the section gives all eight
    // switched off.
    QCOMPARE(describe(c, "mediawikis"), QString("8:10000000"));
    QCOMPARE(describe(c, "websites"), QString("4:0000"));
    QCOMPARE(describe(c, "tray"), QString("1010"));

    QVERIFY(QFileInfo(configFile()).isFile());
    // The first load has written the file, so this one reads it back. Equal lists show that the
    // defaults survive the trip through XML.
    Config::Class const again = Config::load();
    QCOMPARE(again.mediawikis, c.mediawikis);
    QCOMPARE(again.websites, c.websites);
    QCOMPARE(again.preferences.audioPlaybackProgram, QString("mplayer"));
}

// The table is built before init() makes a row's scratch folder, so "S/" stands for that folder
// and is replaced in the test. A name ending in "=file" asks for a plain file where a folder is
// expected.
void tst_Load::firstRunTakesTheProbedFolders_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("paths");
    QTest::addColumn<QString>("sounddirs");
    QTest::addColumn<QString>("hunspell");

    // The dictionary folders are both taken and marked recursive. For Hunspell only one folder is
    // chosen: morphology first, then myspell, then hunspell, so the two last ones do not appear
    // here.
    QTest::newRow("all") << QStringList{"stardict", "dictd",    "tts",
                                        "myspell",  "hunspell", "program/content/morphology"}
                         << "S/stardict|1;S/dictd|1"
                         << "S/tts|WyabdcRealPeopleTTS"
                         << "S/program/content/morphology:";
    QTest::newRow("dictd and myspell") << QStringList{"dictd", "myspell"} << "S/dictd|1"
                                       << ""
                                       << "S/myspell:";
    QTest::newRow("hunspell alone") << QStringList{"hunspell"} << ""
                                    << ""
                                    << "S/hunspell:";
    // The order in which the folders are created plays no part; myspell is chosen first.
    QTest::newRow("myspell before hunspell") << QStringList{"hunspell", "myspell"} << ""
                                             << ""
                                             << "S/myspell:";
    // A plain file in the preferred place does not end the search: the next candidate is taken.
    QTest::newRow("myspell a file, hunspell a folder")
        << QStringList{"myspell=file", "hunspell"} << ""
        << ""
        << "S/hunspell:";
    QTest::newRow("morphology over hunspell")
        << QStringList{"hunspell", "program/content/morphology"} << ""
        << ""
        << "S/program/content/morphology:";
    QTest::newRow("none") << QStringList{} << ""
                          << ""
                          << ":";
    QTest::newRow("files are no folders")
        << QStringList{"stardict=file", "myspell=file", "hunspell=file"} << ""
        << ""
        << ":";
}

void tst_Load::firstRunTakesTheProbedFolders() {
    QFETCH(QStringList, present);
    QFETCH(QString, paths);
    QFETCH(QString, sounddirs);
    QFETCH(QString, hunspell);

    QString const root = scratch->path();
    for (QString const& name : present) {
        // chopped(5) removes the five characters of "=file" and leaves the bare name.
        if (name.endsWith("=file"))
            writeFile(root + "/" + name.chopped(5), "x");
        else
            QVERIFY(QDir().mkpath(root + "/" + name));
    }
    // The program data folder lies below the same root, so a row can supply the morphology folder
    // through its list of names.
    Config::Class const c = Config::Details::load(probesBelow(root), root + "/program");
    QCOMPARE(describe(c, "paths"), QString(paths).replace("S/", root + "/"));
    QCOMPARE(describe(c, "sounddirs"), QString(sounddirs).replace("S/", root + "/"));
    QCOMPARE(describe(c, "hunspell"), QString(hunspell).replace("S/", root + "/"));
}

// Uses the built-in probe folders through Config::load(), so the result depends on the machine.
// The test skips itself unless both dictionary folders are installed, because it expects exactly
// these two in this order.
void tst_Load::firstRunOnThisSystemFindsItsDictionaryFolders() {
    for (char const* folder : {"/usr/share/stardict/dic", "/usr/share/dictd"})
        if (!QFileInfo(folder).isDir())
            QSKIP("Needs dictionaries installed in /usr/share/stardict/dic and /usr/share/dictd "
                  "(Debian packages of StarDict and dictd dictionaries)");
    // A preset would be read in place of probing, and the folders would not be looked at.
    if (QFileInfo::exists(Config::getProgramDataDir() + "/content/defconfig"))
        QSKIP("A preset lies beside the test program");

    Config::Class const c = Config::load();
    QCOMPARE(describe(c, "paths"), QString("/usr/share/stardict/dic|1;/usr/share/dictd|1"));
    QVERIFY(QFileInfo(configFile()).isFile());
}

void tst_Load::firstRunOnThisSystemFindsDebiansHunspellFolder() {
    if (!QFileInfo("/usr/share/hunspell").isDir())
        QSKIP("Needs a Hunspell dictionary installed in /usr/share/hunspell (Debian's "
              "hunspell-en-us, say)");
    // Of the two, only the folder chosen first ends up in the record, so hunspell could not be
    // seen here.
    if (QFileInfo("/usr/share/myspell/dicts").isDir())
        QSKIP("/usr/share/myspell/dicts exists and is taken first");
    QString const program = Config::getProgramDataDir();
    // Either of these is preferred to the system's folder: the preset replaces the probing, and
    // the morphology folder comes before the others.
    if (QFileInfo::exists(program + "/content/defconfig") ||
        QFileInfo::exists(program + "/content/morphology"))
        QSKIP("A preset or a morphology folder lies beside the test program");

    QCOMPARE(Config::load().hunspell.dictionariesPath, QString("/usr/share/hunspell"));
}

void tst_Load::presetIsReadWithProgramDirAndNothingSaved() {
    // A folder name that must be escaped to stand in XML.
    QString const program = scratch->path() + "/Dicts & <\"Co\"> 'x'";
    // The placeholder stands in text, in an attribute and twice in a row; each one has to be
    // replaced. The path put in contains characters with a meaning in XML, which must neither
    // break the parse nor come out changed.
    writeFile(program + "/content/defconfig",
              "<config><paths><path recursive=\"1\">%PROGRAMDIR%/dicts</path></paths>"
              "<sounddirs><sounddir name=\"at %PROGRAMDIR%\">%PROGRAMDIR%%PROGRAMDIR%</sounddir>"
              "</sounddirs></config>");
    QVERIFY(QDir().mkpath(scratch->path() + "/stardict")); // a probe that must not count

    Config::Class const c = Config::Details::load(probesBelow(scratch->path()), program);
    QCOMPARE(describe(c, "paths"), program + "/dicts|1");
    QCOMPARE(describe(c, "sounddirs"), program + program + "|at " + program);
    // A preset is treated like any other file: sections it lacks give wikis that are all off, and
    // without a preferences section the player is empty, not mplayer.
    QCOMPARE(describe(c, "mediawikis"), QString("8:00000000"));
    QCOMPARE(describe(c, "websites"), QString("4:0000"));
    QCOMPARE(c.preferences.audioPlaybackProgram, QString());
    // Nothing is written, so a later load finds no file in the home folder and takes the preset
    // again.
    QVERIFY(!QFileInfo::exists(configFile()));
}

// A preset that exists but cannot be read must raise the error. Falling back to the defaults would
// hide it and would also save a configuration, which the last check rules out.
void tst_Load::presetFolderFailsTheRead() {
    QString const program = scratch->path() + "/program";
    QVERIFY(QDir().mkpath(program + "/content/defconfig"));
    QVERIFY_THROWS_EXCEPTION(Config::exCantReadConfigFile,
                             Config::Details::load(probesBelow(scratch->path()), program));
    QVERIFY(!QFileInfo::exists(configFile()));
}

void tst_Load::programDirPlaceholderStaysInOrdinaryFile() {
    writeFile(configFile(), inConfig("<paths><path>%PROGRAMDIR%/d</path></paths>"));
    // An empty preset lies ready as well: if it were read by mistake, the list of paths would come
    // out empty and the comparison would fail.
    writeFile(scratch->path() + "/program/content/defconfig", inConfig(""));
    Config::Class const c =
        Config::Details::load(probesBelow(scratch->path()), scratch->path() + "/program");
    QCOMPARE(describe(c, "paths"), QString("%PROGRAMDIR%/d|0"));
}

// The user's file wins over the preset, and the preset counts only while that file is missing.
// With neither present, the answer is the path of the user's file although it does not exist yet.
void tst_Load::fileToReadIsTheOneLoadReads_data() {
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("expected");
    QTest::newRow("configuration file") << true << false << "config";
    QTest::newRow("configuration file before preset") << true << true << "config";
    QTest::newRow("preset on a first run") << false << true << "preset";
    QTest::newRow("first run without preset") << false << false << "config";
}

void tst_Load::fileToReadIsTheOneLoadReads() {
    QFETCH(bool, config);
    QFETCH(bool, preset);
    QFETCH(QString, expected);

    // Each file read fails to parse, which tells which one load read.
    QString const program = emptyProgramDir();
    QString const presetFile = program + "/content/defconfig";
    if (config)
        writeFile(configFile(), "<config>");
    if (preset)
        writeFile(presetFile, "<config>");
    // Asked before the load, while only the files made by this row exist.
    QString const toRead = Config::Details::configFileToRead(program);
    QCOMPARE(toRead,
             expected == "config" ? QFileInfo(configFile()).absoluteFilePath() : presetFile);
    // With neither file, a load would build the defaults and save them; the configuration file
    // would then exist and the last check would fail.
    if (config || preset) {
        // Keeps the parser's error line out of the test's own output.
        TestSupport::OutputCapture capture(stdout);
        QVERIFY_THROWS_EXCEPTION(Config::exMalformedConfigFile,
                                 Config::Details::load(probesBelow(scratch->path()), program));
    }
    // A failed load must not leave a configuration file behind, nor remove the one it could not
    // parse.
    QCOMPARE(QFileInfo::exists(configFile()), config);
}

// Runs on a QCoreApplication, so no display is needed. The class is declared in this source file,
// which is why the output of moc has to be included after it.
QTEST_GUILESS_MAIN(tst_Load)
#include "tst_load.moc"
