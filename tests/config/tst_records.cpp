/*
 * Pins down the values and rules of the Config records: defaults, conversion of hot keys, copying,
 * equality, exception messages and the built-in lists of wikis and web sites. The tests build
 * their records in memory and neither load nor save a configuration, so they share no state and
 * can run in any order. The hot key and exception tests take their cases from rows, the others
 * check directly. Expected defaults and texts are spelled out here, so changing one in the program
 * means changing it here too.
 */
#include "config/config.h"
#include "config/config_details.h"

#include <QSet>
#include <QTest>

#include <set>

class tst_Records : public QObject {
    Q_OBJECT

private slots:
    void defaultRecordIsEmptyWithPreferenceDefaults();
    void defaultHotKeysAreTheTwoStrokeOnes();
    void hotKeyFromSequence_data();
    void hotKeyFromSequence();
    void hotKeyRoundTripsThroughSequence_data();
    void hotKeyRoundTripsThroughSequence();
    void copyIsIndependent();
    void groupEqualityComparesReferencesInOrder();
    void groupsEqualityIgnoresNextId();
    void exceptionTexts_data();
    void exceptionTexts();
    void defaultMediaWikisEnableOnlyTheFirst();
    void defaultWebSitesAreOffWithTheirPlaceholders();
    void defaultSourceIdsAreDistinctDictionaryIds();
};

void tst_Records::defaultRecordIsEmptyWithPreferenceDefaults() {
    Config::Class const c;
    QVERIFY(c.paths.empty());
    QVERIFY(c.sounddirs.empty());
    QCOMPARE(c.dictionaryOrder, Config::Group());
    QCOMPARE(c.inactiveDictionaries, Config::Group());
    QVERIFY(c.groups.empty());
    // New groups are numbered from this counter, so the first gets 1, and the remembered group ids
    // of 0 below match no group numbered that way.
    QCOMPARE(c.groups.nextId, 1u);
    // A default record holds no wikis or web sites. The built-in ones come from separate functions
    // in Config::Details, tested further down.
    QVERIFY(c.mediawikis.empty());
    QVERIFY(c.websites.empty());
    QVERIFY(c.hunspell.dictionariesPath.isEmpty());
    QVERIFY(c.hunspell.enabledDictionaries.empty());
    QCOMPARE(c.lastMainGroupId, 0u);
    QCOMPARE(c.lastPopupGroupId, 0u);
    // QSize counts as valid once both sides are 0 or more, so an unset size has to be negative; 0
    // by 0 would pass as a real one.
    QCOMPARE(c.lastPopupSize, QSize(-1, -1));
    QVERIFY(!c.lastPopupSize.isValid());
    QVERIFY(c.mainWindowState.isEmpty());
    QVERIFY(c.mainWindowGeometry.isEmpty());
    QVERIFY(c.timeForNewReleaseCheck.isNull());
    QVERIFY(c.skippedRelease.isEmpty());

    Config::Transliteration const& t = c.transliteration;
    QVERIFY(!t.enableRussianTransliteration);
    QVERIFY(!t.enableGermanTransliteration);
    // The main switch is off while some choices under it are on, so setting `enable` alone gives
    // Hepburn with both hiragana and katakana.
    QVERIFY(!t.romaji.enable);
    QVERIFY(t.romaji.enableHepburn);
    QVERIFY(!t.romaji.enableNihonShiki);
    QVERIFY(!t.romaji.enableKunreiShiki);
    QVERIFY(t.romaji.enableHiragana);
    QVERIFY(t.romaji.enableKatakana);

    Config::Preferences const& p = c.preferences;
    QVERIFY(p.interfaceLanguage.isEmpty());
    QVERIFY(p.displayStyle.isEmpty());
    QVERIFY(!p.newTabsOpenAfterCurrentOne);
    QVERIFY(p.newTabsOpenInBackground);
    QVERIFY(p.enableTrayIcon);
    QVERIFY(!p.startToTray);
    QVERIFY(p.closeToTray);
    QVERIFY(!p.autoStart);
    QVERIFY(p.enableMainWindowHotkey);
    QVERIFY(p.enableClipboardHotkey);
    QVERIFY(p.enableScanPopup);
    QVERIFY(!p.startWithScanPopupOn);
    QVERIFY(!p.enableScanPopupModifiers);
    QCOMPARE(p.scanPopupModifiers, 0ul);
    QVERIFY(!p.scanPopupAltMode);
    QCOMPARE(p.scanPopupAltModeSecs, 3u);
    QVERIFY(!p.pronounceOnLoadMain);
    QVERIFY(!p.pronounceOnLoadPopup);
    QVERIFY(p.audioPlaybackProgram.isEmpty());
    QVERIFY(p.checkForNewReleases);
    QCOMPARE(p.zoomFactor, 1.0);

    Config::ProxyServer const& proxy = p.proxyServer;
    QVERIFY(!proxy.enabled);
    QCOMPARE(proxy.type, 0);
    QVERIFY(proxy.host.isEmpty());
    QCOMPARE(proxy.port, 3128u);
    QVERIFY(proxy.user.isEmpty());
    QVERIFY(proxy.password.isEmpty());
}

void tst_Records::defaultHotKeysAreTheTwoStrokeOnes() {
    Config::Preferences const p;
    // A hot key is one set of modifiers and up to two keys: this one is Ctrl+F11 followed by F11.
    // The keys are plain ints, hence the casts of the Qt::Key values.
    QCOMPARE(p.mainWindowHotkey.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
    QCOMPARE(p.mainWindowHotkey.key1, int(Qt::Key_F11));
    QCOMPARE(p.mainWindowHotkey.key2, int(Qt::Key_F11));
    QCOMPARE(p.clipboardHotkey.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
    QCOMPARE(p.clipboardHotkey.key1, int(Qt::Key_C));
    QCOMPARE(p.clipboardHotkey.key2, int(Qt::Key_C));

    // Key 0 means that there is no such stroke.
    Config::HotKey const none;
    QCOMPARE(none.modifiers, Qt::KeyboardModifiers());
    QCOMPARE(none.key1, 0);
    QCOMPARE(none.key2, 0);
}

void tst_Records::hotKeyFromSequence_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");

    int const ctrl = Qt::ControlModifier;
    // The modifiers are taken from the first stroke, so a second stroke without Ctrl gives the
    // same hot key as one with it.
    QTest::newRow("two strokes") << "Ctrl+C,C" << ctrl << int(Qt::Key_C) << int(Qt::Key_C);
    QTest::newRow("function key") << "Ctrl+F11, F11" << ctrl << int(Qt::Key_F11)
                                  << int(Qt::Key_F11);
    QTest::newRow("one stroke") << "Ctrl+X" << ctrl << int(Qt::Key_X) << 0;
    // This is the text that a single stroke with modifiers is turned into, as the round trip rows
    // show, so reading it has to give key2 0 again.
    QTest::newRow("second of modifiers alone") << "Ctrl+X, Ctrl+" << ctrl << int(Qt::Key_X) << 0;
    // There is one modifiers field for both strokes. Alt+Shift has no place to go, and what
    // remains is Ctrl, X, Y.
    QTest::newRow("second's own modifiers dropped")
        << "Ctrl+X, Alt+Shift+Y" << ctrl << int(Qt::Key_X) << int(Qt::Key_Y);
    // A QKeySequence can hold four strokes, a hot key only two.
    QTest::newRow("third and fourth ignored")
        << "Alt+A, B, C, D" << int(Qt::AltModifier) << int(Qt::Key_A) << int(Qt::Key_B);
    QTest::newRow("all modifiers")
        << "Meta+Ctrl+Alt+Shift+Q"
        << int(Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)
        << int(Qt::Key_Q) << 0;
    QTest::newRow("no modifiers") << "F5" << 0 << int(Qt::Key_F5) << 0;
    // An empty sequence has no first stroke to read and must give the same zeros as a default hot
    // key.
    QTest::newRow("empty") << "" << 0 << 0 << 0;
}

void tst_Records::hotKeyFromSequence() {
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(int, key1);
    QFETCH(int, key2);

    // Portable text keeps names such as "Ctrl" the same in every locale; native text would make
    // the rows depend on the system.
    Config::HotKey const key(QKeySequence::fromString(text, QKeySequence::PortableText));
    QCOMPARE(int(key.modifiers.toInt()), modifiers);
    QCOMPARE(key.key1, key1);
    QCOMPARE(key.key2, key2);
}

void tst_Records::hotKeyRoundTripsThroughSequence_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");
    QTest::addColumn<QString>("portableText");

    int const ctrl = Qt::ControlModifier;
    // On the way out the shared modifiers are put on both strokes: Ctrl with C and C becomes
    // "Ctrl+C, Ctrl+C".
    QTest::newRow("two strokes") << ctrl << int(Qt::Key_C) << int(Qt::Key_C) << "Ctrl+C, Ctrl+C";
    // Ctrl joined with key 0 is still a nonzero second stroke, so it shows up as a bare "Ctrl+".
    QTest::newRow("one stroke with modifiers") << ctrl << int(Qt::Key_X) << 0 << "Ctrl+X, Ctrl+";
    // Without modifiers the missing second stroke is 0 altogether, which ends the sequence after
    // "F5".
    QTest::newRow("one stroke without modifiers") << 0 << int(Qt::Key_F5) << 0 << "F5";
    QTest::newRow("empty") << 0 << 0 << 0 << "";
}

void tst_Records::hotKeyRoundTripsThroughSequence() {
    QFETCH(int, modifiers);
    QFETCH(int, key1);
    QFETCH(int, key2);
    QFETCH(QString, portableText);

    Config::HotKey key;
    key.modifiers = Qt::KeyboardModifiers::fromInt(modifiers);
    key.key1 = key1;
    key.key2 = key2;

    QKeySequence const sequence = key.toKeySequence();
    QCOMPARE(sequence.toString(QKeySequence::PortableText), portableText);

    // The way back is tried twice: through the text here, and from the sequence itself below.
    Config::HotKey const back(QKeySequence::fromString(portableText, QKeySequence::PortableText));
    QCOMPARE(int(back.modifiers.toInt()), modifiers);
    QCOMPARE(back.key1, key1);
    QCOMPARE(back.key2, key2);
    // For one stroke with modifiers, the second stroke in this sequence holds modifier bits alone.
    // They have to be stripped to leave key2 at 0, with no text parser in between to do it.
    Config::HotKey const direct(sequence);
    QCOMPARE(direct.key2, key2);
}

void tst_Records::copyIsIndependent() {
    Config::Class original;
    original.groups.push_back({3, "Fruit", "ru.png", {{"aa", "Apples"}}});
    Config::Class copy = original;
    // The copy is changed at three levels, the references inside a group, the list of groups and
    // the counter, so storage shared at any of them would show in the original.
    copy.groups[0].dictionaries.push_back({"bb", "Bananas"});
    copy.groups.push_back({4, "More", {}, {}});
    copy.groups.nextId = 9;

    QCOMPARE(original.groups.size(), size_t(1));
    QCOMPARE(original.groups[0].dictionaries.size(), size_t(1));
    // Still 1 although a group with id 3 was added: push_back takes the id as given and does not
    // move the counter. Code that adds groups by hand has to set nextId itself.
    QCOMPARE(original.groups.nextId, 1u);
}

void tst_Records::groupEqualityComparesReferencesInOrder() {
    // Each variant below differs from this group in one respect only, so a failing line names the
    // part that equality overlooks.
    Config::Group const a{1, "G", "de.png", {{"x", "X"}, {"y", "Y"}}};
    Config::Group swapped = a;
    std::swap(swapped.dictionaries[0], swapped.dictionaries[1]);
    Config::Group renamed = a;
    // The id stays "y": a reference with the same id but another name counts as different.
    renamed.dictionaries[1].name = "Why";
    Config::Group shorter = a;
    shorter.dictionaries.pop_back();
    Config::Group otherIcon = a;
    otherIcon.icon.clear();

    QVERIFY(a == Config::Group(a));
    QVERIFY(!(a == swapped));
    QVERIFY(!(a == renamed));
    QVERIFY(!(a == shorter));
    QVERIFY(!(a == otherIcon));
    QVERIFY(Config::Path({"/a", true}) != Config::Path({"/a", false}));
    QVERIFY(Config::SoundDir({"/s", "S"}) == Config::SoundDir({"/s", "S"}));
    QVERIFY(Config::MediaWiki({"i", "n", "u", true}) != Config::MediaWiki({"i", "n", "u", false}));
    QVERIFY(Config::WebSite({"i", "n", "u", true}) == Config::WebSite({"i", "n", "u", true}));
}

void tst_Records::groupsEqualityIgnoresNextId() {
    Config::Groups a;
    a.push_back({1, "G", {}, {}});
    Config::Groups b = a;
    // Equality covers the groups and leaves the counter out. Whoever needs to notice a changed
    // counter has to compare nextId separately.
    b.nextId = 42;
    QVERIFY(a == b);
    b.push_back({2, "H", {}, {}});
    QVERIFY(!(a == b));
}

void tst_Records::exceptionTexts_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // The exception is a temporary, but it lives to the end of the statement, by which time its
    // text has been copied into the row.
    QTest::newRow("base") << Config::exError().what() << "Error with the program's configuration";
    QTest::newRow("home") << Config::exCantUseHomeDir().what()
                          << "Can't use home directory to store Lexmora preferences";
    QTest::newRow("index") << Config::exCantUseIndexDir().what()
                           << "Can't use index directory to store Lexmora index files";
    QTest::newRow("read") << Config::exCantReadConfigFile().what()
                          << "Can't read the configuration file";
    QTest::newRow("write") << Config::exCantWriteConfigFile().what()
                           << "Can't write the configuration file";
    QTest::newRow("malformed") << Config::exMalformedConfigFile().what()
                               << "The configuration file is malformed";
}

void tst_Records::exceptionTexts() {
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QCOMPARE(what, expected);

    try {
        // Thrown as the derived type and caught as the base: what() has to be virtual for the
        // handler to see the specific text and not the general one.
        throw Config::exMalformedConfigFile();
    } catch (Config::exError const& e) {
        QCOMPARE(QString(e.what()), QString("The configuration file is malformed"));
    }
}

void tst_Records::defaultMediaWikisEnableOnlyTheFirst() {
    QStringList const names = {"English Wikipedia",    "English Wiktionary",   "Russian Wikipedia",
                               "Russian Wiktionary",   "German Wikipedia",     "German Wiktionary",
                               "Portuguese Wikipedia", "Portuguese Wiktionary"};
    for (bool enable : {true, false}) {
        Config::MediaWikis const wikis = Config::Details::makeDefaultMediaWikis(enable);
        QCOMPARE(wikis.size(), size_t(8));
        for (size_t i = 0; i < wikis.size(); ++i) {
            QCOMPARE(wikis[i].name, names[qsizetype(i)]);
            // With `enable` false not even the first wiki is on, so the flag concerns that one
            // entry alone.
            QCOMPARE(wikis[i].enabled, i == 0 && enable);
            QVERIFY(wikis[i].url.startsWith("https://"));
            QVERIFY(wikis[i].url.endsWith(".org/w"));
        }
    }
    // The first entry is pinned exactly, since the loop looks only at both ends of a URL. The ids
    // of the others are checked for form and uniqueness in the last test.
    QCOMPARE(Config::Details::makeDefaultMediaWikis(true)[0].id,
             QString("ae6f89aac7151829681b85f035d54e48"));
    QCOMPARE(Config::Details::makeDefaultMediaWikis(true)[0].url,
             QString("https://en.wikipedia.org/w"));
}

void tst_Records::defaultWebSitesAreOffWithTheirPlaceholders() {
    Config::WebSites const sites = Config::Details::makeDefaultWebSites();
    QCOMPARE(sites.size(), size_t(4));
    QStringList const names = {"Urban Dictionary", "Multitran (En)", "Lingvo (En-Ru)",
                               "Michaelis (Pt-En)"};
    // Only the ends of the URLs are compared. The placeholder differs between sites, so %LXWORD%
    // cannot be assumed for every entry.
    QStringList const tails = {
        "/define.php?term=%LXWORD%", "/c/m.exe?CL=1&l1=1&s=%LX1251%",
        "/translate.aspx?LingvoAction=translate&Ln=1&words=%LXWORD%",
        "/moderno/ingles/index.php?lingua=portugues-ingles&palavra=%LXISO1%"};
    for (size_t i = 0; i < sites.size(); ++i) {
        QCOMPARE(sites[i].name, names[qsizetype(i)]);
        QVERIFY(!sites[i].enabled);
        QVERIFY(sites[i].url.startsWith("https://"));
        QVERIFY2(sites[i].url.endsWith(tails[qsizetype(i)]), qPrintable(sites[i].url));
    }
}

void tst_Records::defaultSourceIdsAreDistinctDictionaryIds() {
    QSet<QString> ids;
    for (Config::MediaWiki const& w : Config::Details::makeDefaultMediaWikis(true))
        ids.insert(w.id);
    for (Config::WebSite const& s : Config::Details::makeDefaultWebSites())
        ids.insert(s.id);
    // A set drops repeated ids, so 8 wikis and 4 sites add up to 12 only if no id occurs twice,
    // within a list or across the two.
    QCOMPARE(ids.size(), 12);
    // The anchors make the pattern cover the whole id: 32 lowercase hexadecimal digits and nothing
    // around them.
    QRegularExpression const dictionaryId("^[0-9a-f]{32}$");
    for (QString const& id : ids)
        QVERIFY2(dictionaryId.match(id).hasMatch(), qPrintable(id));
}

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_records.moc"
