// Loading the configured dictionaries: the scan of folders and the order of
// the factories, recursion (never into DSL resource folders, ending on
// folders linked into themselves), the sound folders, Hunspell and the
// transliterations after them, the removal of stale index files, a failed
// load, when the progress dialog shows, and that the memory of indexing is
// handed back.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <string>

#include "engine/loaddictionaries.h"
#include "fakedictionary.h"
#include "formats/lsa_fixture.h"
#include "formats/stardict_fixture.h"
#include "support/outputcapture.h"

using Dictionaries = std::vector<sptr<Dictionary::Class>>;

namespace {

// Remembers every progress dialog and message box that shows, and answers
// the message boxes at once.
class WindowWatcher : public QObject {
public:
    // Installed on the application, the filter sees the events of objects in the main thread
    // before they do. That catches windows made deep inside loadDictionaries(), to which the test
    // has no pointer.
    WindowWatcher() { qApp->installEventFilter(this); }
    ~WindowWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        // The dialog and its two labels are recognised by object name, so a rename in the dialog
        // has to be repeated here.
        if (object->objectName() == "Initializing") {
            auto* const dictionary = object->findChild<QLabel*>("dictionary");
            auto* const operation = object->findChild<QLabel*>("operation");
            // isVisibleTo() tells whether the label is hidden inside the dialog, whatever the
            // state of the dialog itself. A shown label gives "Please wait while indexing
            // dictionary: Second", a hidden one just "Please wait...".
            dialogs << operation->text() + (dictionary->isVisibleTo(static_cast<QWidget*>(object))
                                                ? ": " + dictionary->text()
                                                : QString());
        } else if (auto* const box = qobject_cast<QMessageBox*>(object)) {
            boxes << box->windowTitle() + ": " + box->text();
            // A modal box holds up its caller in an event loop of its own. The zero timer fires
            // inside that loop and closes the box, so the test does not hang; with the box as
            // context, nothing is called if it is destroyed first.
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        // The event is passed on in every case: the watcher observes windows but does not keep
        // them from showing.
        return false;
    }

    QStringList dialogs;
    QStringList boxes;
};

QStringList namesOf(Dictionaries const& dictionaries) {
    QStringList names;
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        names << QString::fromStdString(dictionary->getName());
    return names;
}

void writeFile(QString const& path, QByteArray const& bytes) {
    // QFile creates a file but not the folders above it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A StarDict dictionary named `bookName` in `folder`.
void stardict(QString const& folder, QString const& base, QByteArray const& bookName) {
    QDir().mkpath(folder);
    StardictFixture::writeDictionary(folder, base, {{"word", "an article"}},
                                     {"bookname=" + bookName});
}

// Whether a sanitizer's allocator, which keeps freed memory aside, decides
// how much memory we hold.
constexpr bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// The anonymous memory of this process, in MiB.
double anonymousMemory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    // The line looks like "Anonymous:   20480 kB". The prefix is ten characters long; std::stod
    // skips the blanks after it and stops before the unit, so this example gives 20480 / 1024 = 20
    // MiB. Without the file or the line the result is 0.
    while (std::getline(rollup, line))
        if (line.rfind("Anonymous:", 0) == 0)
            return std::stod(line.substr(10)) / 1024;
    return 0;
}

} // namespace

// The folders under `data` are made once and shared, while the index folder is removed before each
// test by init(). A test that needs links or odd names makes a temporary folder of its own.
class LoadDictionariesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void foldersAreScannedInOrderOfKinds();
    void subfoldersOnlyWhenRecursive();
    void dslResourceFoldersAreNotEntered();
    void foldersLinkedIntoThemselvesAreEnteredOnce();
    void foldersReachedByManyLinksAreScannedOnce();
    void upperCaseEndingsAreListed();
    void missingFolderGivesNothing();
    void sameDictionaryThroughTwoFoldersIsMadeTwice();
    void staleIndexFilesAreRemoved();
    void emptyConfigurationRemovesEveryIndex();
    void failedLoadShowsTheErrorAndLoadsNothing();
    void dialogShowsOnlyWhileIndexing();
    void dialogShowsAtOnceWhenAsked();
    void deferredInitRunsInOrder();
    void memoryOfIndexingIsHandedBack();

private:
    Dictionaries load(Config::Class const& cfg, bool showInitially = false);
    // Follows from HOME, which initTestCase() points at the temporary folder. The tests expect an
    // index file here to bear the id of its dictionary as its name.
    QString indexFolder() const { return home.filePath(".lexmora/index"); }

    QTemporaryDir home;
    QTemporaryDir data;
    QString root;
};

void LoadDictionariesTest::initTestCase() {
    // Must come before the first load: with HOME elsewhere the loader would work on the real index
    // folder of the user, removing files there, and indexFolder() would look in the wrong place.
    qputenv("HOME", QFile::encodeName(home.path()));

    // root: a subfolder, then one dictionary of every file kind.
    root = data.filePath("root");
    stardict(root + "/sub", "sub", "Sub");
    QVERIFY(QFile::copy(LEXMORA_TEST_DATA "/bgl/glossary.bgl", root + "/glossary.bgl"));
    stardict(root, "root", "Root");
    writeFile(root + "/speech.lsa",
              LsaFixture::archive({{"hello", 0, 10}}, LsaFixture::fakeStream));
    QVERIFY(QFile::copy(LEXMORA_TEST_DATA "/dsl/sample-utf8.dsl", root + "/sample.dsl"));
    // A dictd dictionary consists of two files with the same base name, the index and the
    // compressed text, so both are copied.
    QVERIFY(QFile::copy(LEXMORA_TEST_DATA "/dictd/sample.index", root + "/sample.index"));
    QVERIFY(QFile::copy(LEXMORA_TEST_DATA "/dictd/sample.dict.dz", root + "/sample.dict.dz"));

    // Kept outside root, so that tests can load a folder with a single, quickly indexed
    // dictionary.
    stardict(data.filePath("second"), "second", "Second");
    writeFile(data.filePath("sounds/hello.wav"), LsaFixture::wavFile(1, 8000, QByteArray(16, 0)));
    // The affix file defines one suffix rule, S, which adds "s" to a word. The word list starts
    // with its number of entries, 2, and marks "house" with that rule.
    writeFile(data.filePath("hunspell/en_US.aff"), "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n");
    writeFile(data.filePath("hunspell/en_US.dic"), "2\nhouse/S\ncat\n");
}

void LoadDictionariesTest::init() {
    // QtTest calls init() before each test function. Without this, an index left by an earlier
    // test would be fresh, and the tests of the progress dialog would depend on the order of
    // running.
    QDir(indexFolder()).removeRecursively();
}

Dictionaries LoadDictionariesTest::load(Config::Class const& cfg, bool showInitially) {
    QNetworkAccessManager manager;
    // The list goes in with one dictionary already in it. As the tests compare the whole list,
    // they also check that a load replaces what was there, even when it finds nothing or fails.
    Dictionaries dictionaries = {
        std::make_shared<FakeDictionary::Dictionary>(FakeDictionary::idOf(1), "left from before")};
    // The network manager lives only until load() returns, so callers ask the returned
    // dictionaries for no more than names and ids.
    loadDictionaries(nullptr, showInitially, cfg, dictionaries, manager, true);
    return dictionaries;
}

void LoadDictionariesTest::foldersAreScannedInOrderOfKinds() {
    Config::Class cfg;
    cfg.paths = {{root, true}, {data.filePath("second"), false}};
    cfg.sounddirs = {{data.filePath("sounds"), "Sounds"}};
    cfg.hunspell.dictionariesPath = data.filePath("hunspell");
    cfg.hunspell.enabledDictionaries = {"en_US"};
    // Set in another order than the one expected below, where romaji comes first.
    cfg.transliteration.enableRussianTransliteration = true;
    cfg.transliteration.enableGermanTransliteration = true;
    cfg.transliteration.romaji.enable = true;
    // Each of the two lists of sites has an enabled and a disabled entry, so a disabled one that
    // slips through would lengthen the list of names.
    cfg.mediawikis = {
        {"0123456789abcdef0123456789abcde1", "Wiki", "http://127.0.0.1:9/w", true},
        {"0123456789abcdef0123456789abcde2", "Off wiki", "http://127.0.0.1:9/w", false}};
    cfg.websites = {
        {"0123456789abcdef0123456789abcde3", "Site", "http://127.0.0.1:9/%LXWORD%", true},
        {"0123456789abcdef0123456789abcde4", "Off site", "http://127.0.0.1:9/", false}};

    // Capturing has to begin before the load, since "Load done" is printed during it.
    TestSupport::OutputCapture output(stdout);
    Dictionaries const dictionaries = load(cfg);
    QVERIFY(output.text().contains("Load done\n"));

    // Subfolders first, then Babylon, StarDict, LSA, DSL, dictd; the next
    // folder; the sound folders, Hunspell, the romaji, Russian and German
    // sources, the enabled MediaWiki sites and web sites.
    QStringList const names = namesOf(dictionaries);
    // The 15 names are compared in two parts, the first 9 from files and the other 6 from
    // settings, which keeps a failure readable.
    QCOMPARE(names.mid(0, 9),
             (QStringList{"Sub", "Test Glossary", "Root", "speech", "Sample «DSL» dictionary",
                          "sample", "Second", "Sounds", "English (US) Morphology"}));
    QCOMPARE(names.mid(9),
             (QStringList{"Hepburn Romaji for Hiragana", "Hepburn Romaji for Katakana",
                          "Russian Transliteration", "German Transliteration", "Wiki", "Site"}));
    // Nine file dictionaries and four transliterations come first, so the wiki is at position 13
    // and the web site at 14. Both take their id from the configuration.
    QCOMPARE(dictionaries[13]->getId(), std::string("0123456789abcdef0123456789abcde1"));
    QCOMPARE(dictionaries[14]->getId(), std::string("0123456789abcdef0123456789abcde3"));
}

void LoadDictionariesTest::subfoldersOnlyWhenRecursive() {
    Config::Class cfg;
    // The same folder as in the test before, without recursion: "Sub" is gone and the order of the
    // others is unchanged.
    cfg.paths = {{root, false}};
    QCOMPARE(namesOf(load(cfg)),
             (QStringList{"Test Glossary", "Root", "speech", "Sample «DSL» dictionary", "sample"}));
}

void LoadDictionariesTest::dslResourceFoldersAreNotEntered() {
    QTemporaryDir folder;
    // The first two names differ in letter case and in the .dz part, and both must count as
    // resource folders. The third shows that ".files" alone is not enough to keep a folder out.
    stardict(folder.filePath("words.dsl.files"), "a", "In resources");
    stardict(folder.filePath("words.DSL.DZ.FILES"), "b", "In packed resources");
    stardict(folder.filePath("plain.files"), "c", "Plain");
    Config::Class cfg;
    cfg.paths = {{folder.path(), true}};
    QCOMPARE(namesOf(load(cfg)), QStringList{"Plain"});
}

void LoadDictionariesTest::foldersLinkedIntoThemselvesAreEnteredOnce() {
    QTemporaryDir folder;
    stardict(folder.filePath("sub"), "sub", "Sub");
    stardict(folder.path(), "top", "Top");
    // The links lead from the top to itself, from "sub" back to the top and from "sub" to itself.
    // Going by path alone, the scan would find ever new names such as loop/loop/sub/up, so it has
    // to recognise a folder it has entered before.
    QVERIFY(QFile::link(folder.path(), folder.filePath("loop")));
    QVERIFY(QFile::link(folder.path(), folder.filePath("sub/up")));
    QVERIFY(QFile::link(folder.filePath("sub"), folder.filePath("sub/self")));
    Config::Class cfg;
    cfg.paths = {{folder.path(), true}};
    QCOMPARE(namesOf(load(cfg)), (QStringList{"Sub", "Top"}));
}

// Twelve levels of folders, each linking twice to the next, reach the last
// one 4096 ways: it is scanned once all the same, its dictionary made once.
void LoadDictionariesTest::foldersReachedByManyLinksAreScannedOnce() {
    QTemporaryDir folder;
    // Two links on each of twelve levels make 2^12 = 4096 paths to the bottom.
    int const levels = 12;
    for (int level = 0; level < levels; ++level) {
        QString const here = folder.filePath("level" + QString::number(level));
        QString const next = folder.filePath("level" + QString::number(level + 1));
        QVERIFY(QDir().mkpath(here));
        // The target does not exist yet; it is made in the next round, or by stardict() below for
        // the last level. A symbolic link may be made before its target.
        QVERIFY(QFile::link(next, here + "/a"));
        QVERIFY(QFile::link(next, here + "/b"));
    }
    stardict(folder.filePath("level" + QString::number(levels)), "bottom", "Bottom");
    stardict(folder.filePath("level0"), "top", "Top");
    Config::Class cfg;
    cfg.paths = {{folder.filePath("level0"), true}};
    // Subfolders come before the folder's own files, so the deepest dictionary is listed first.
    QCOMPARE(namesOf(load(cfg)), (QStringList{"Bottom", "Top"}));
}

void LoadDictionariesTest::upperCaseEndingsAreListed() {
    QTemporaryDir folder;
    // The same glossary as in root, with its name in capitals; it must be taken for a Babylon file
    // all the same.
    QVERIFY(QFile::copy(LEXMORA_TEST_DATA "/bgl/glossary.bgl", folder.filePath("GLOSSARY.BGL")));
    Config::Class cfg;
    cfg.paths = {{folder.path(), false}};
    QCOMPARE(namesOf(load(cfg)), QStringList{"Test Glossary"});
}

void LoadDictionariesTest::missingFolderGivesNothing() {
    Config::Class cfg;
    // This folder is never made. The load must come back with an empty list and without a message
    // box, so a missing folder is not treated as an error.
    cfg.paths = {{data.filePath("nowhere"), true}};
    WindowWatcher watcher;
    QVERIFY(load(cfg).empty());
    QVERIFY(watcher.boxes.isEmpty());
}

void LoadDictionariesTest::sameDictionaryThroughTwoFoldersIsMadeTwice() {
    Config::Class cfg;
    // The two entries differ in the recursive flag but name the same folder. Its dictionary
    // appears twice, as two entries with one id.
    cfg.paths = {{data.filePath("second"), false}, {data.filePath("second"), true}};
    Dictionaries const dictionaries = load(cfg);
    QCOMPARE(namesOf(dictionaries), (QStringList{"Second", "Second"}));
    QCOMPARE(dictionaries[0]->getId(), dictionaries[1]->getId());

    // Also in the subfolders of the two: each configured folder is walked
    // whole, whatever the ones before it entered.
    cfg.paths = {{root, true}, {root, true}};
    QCOMPARE(namesOf(load(cfg)).count("Sub"), 2);
}

void LoadDictionariesTest::staleIndexFilesAreRemoved() {
    QString const stray = "0123456789abcdef0123456789abcdef";
    // An index name has 32 hexadecimal digits. The other two have 31 and 33, so they cannot be
    // index files and must be left alone.
    QString const shorter = stray.left(31), longer = stray + "0";
    for (QString const& name : {stray, shorter, longer})
        writeFile(indexFolder() + '/' + name, "old");

    Config::Class cfg;
    cfg.paths = {{root, false}};
    Dictionaries const dictionaries = load(cfg);
    QVERIFY(!QFile::exists(indexFolder() + '/' + stray));
    QVERIFY(QFile::exists(indexFolder() + '/' + shorter));
    QVERIFY(QFile::exists(indexFolder() + '/' + longer));
    // The clean-up must spare the indexes that belong to the dictionaries just loaded.
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        QVERIFY(QFile::exists(indexFolder() + '/' + QString::fromStdString(dictionary->getId())));

    // The folder is gone from the configuration: so are its indexes.
    std::string const kept = dictionaries[0]->getId();
    // An empty configuration is loaded next, so an index that was in use a moment ago becomes
    // stale, while the file with the shorter name still stays.
    QVERIFY(load(Config::Class()).empty());
    QVERIFY(!QFile::exists(indexFolder() + '/' + QString::fromStdString(kept)));
    QVERIFY(QFile::exists(indexFolder() + '/' + shorter));
}

void LoadDictionariesTest::emptyConfigurationRemovesEveryIndex() {
    QString const stray = "fedcba9876543210fedcba9876543210";
    // The clean-up has to run even when there is no folder to scan. As nothing is indexed either,
    // no dialog may show.
    writeFile(indexFolder() + '/' + stray, "old");
    WindowWatcher watcher;
    QVERIFY(load(Config::Class()).empty());
    QVERIFY(!QFile::exists(indexFolder() + '/' + stray));
    QVERIFY(watcher.dialogs.isEmpty());
}

void LoadDictionariesTest::failedLoadShowsTheErrorAndLoadsNothing() {
    // An index folder that cannot be made ends the load.
    QDir(indexFolder()).removeRecursively();
    // An ordinary file in the place of the folder: no directory of that name can be created.
    writeFile(indexFolder(), "not a folder");
    Config::Class cfg;
    cfg.paths = {{root, false}};
    // This source comes from a setting, not from a file, yet it must be missing as well: a failed
    // load gives an empty list, not a partial one.
    cfg.transliteration.enableGermanTransliteration = true;

    WindowWatcher watcher;
    TestSupport::OutputCapture output(stdout);
    Dictionaries const dictionaries = load(cfg);
    QByteArray const printed = output.text();
    // Done before the checks, because a failing check leaves the function at once. init() removes
    // a folder but not a plain file of that name, so the file would spoil the tests that follow.
    QFile::remove(indexFolder());

    QVERIFY(dictionaries.empty());
    QCOMPARE(watcher.boxes, QStringList{"Error loading dictionaries: Can't use index directory "
                                        "to store Lexmora index files"});
    QVERIFY(!printed.contains("Load done"));
}

void LoadDictionariesTest::dialogShowsOnlyWhileIndexing() {
    Config::Class cfg;
    cfg.paths = {{data.filePath("second"), false}};
    {
        // init() has removed the index folder, so this load has to build the index and the dialog
        // names the dictionary. The block ends the first watcher before the second one starts.
        WindowWatcher watcher;
        load(cfg);
        QCOMPARE(watcher.dialogs, QStringList{"Please wait while indexing dictionary: Second"});
    }
    // Every index is fresh now.
    WindowWatcher watcher;
    // The name is compared too, so that the missing dialog cannot come from a load that found
    // nothing.
    QCOMPARE(namesOf(load(cfg)), QStringList{"Second"});
    QVERIFY(watcher.dialogs.isEmpty());
}

void LoadDictionariesTest::dialogShowsAtOnceWhenAsked() {
    WindowWatcher watcher;
    // With an empty configuration nothing is indexed, so the dialog can only come from the flag.
    // Its dictionary label is still hidden, and the recorded text ends without a name.
    load(Config::Class(), true);
    QCOMPARE(watcher.dialogs, QStringList{"Please wait..."});
}

void LoadDictionariesTest::deferredInitRunsInOrder() {
    QStringList order;
    Dictionaries dictionaries;
    for (int i = 1; i <= 3; ++i) {
        auto dictionary = std::make_shared<FakeDictionary::Dictionary>(FakeDictionary::idOf(i),
                                                                       std::to_string(i));
        // The callback keeps a reference to `order`, which is declared before the dictionaries and
        // so outlives them.
        dictionary->onDeferredInit = [&order](FakeDictionary::Dictionary& d) {
            order << QString::fromStdString(d.name);
        };
        dictionaries.push_back(dictionary);
    }
    doDeferredInit(dictionaries);
    // Compared straight after the call, so the three callbacks must have run, in list order, by
    // the time doDeferredInit() returns.
    QCOMPARE(order, (QStringList{"1", "2", "3"}));
}

void LoadDictionariesTest::memoryOfIndexingIsHandedBack() {
    // Both conditions are checked before the costly part: under a sanitizer the figure would say
    // nothing about the loader, and without the file anonymousMemory() would give 0 and the test
    // would pass without measuring.
    if (sanitized())
        QSKIP("a sanitizer's allocator keeps freed memory by design");
    if (!QFile::exists("/proc/self/smaps_rollup"))
        QSKIP("needs /proc/self/smaps_rollup");
    // Building the index of 300,000 headwords takes tens of megabytes on the
    // loader thread, all freed once the index is written.
    QString const folder = data.filePath("large");
    QDir().mkpath(folder);
    {
        // Lives in a block of its own, so that the 300,000 entries are freed before the first
        // measurement and do not blur the difference.
        QList<StardictFixture::Entry> entries;
        // Padding to seven digits makes the order of the text the order of the numbers: 42 becomes
        // "headword0000042".
        for (int i = 0; i < 300000; ++i)
            entries.push_back({"headword" + QByteArray::number(i).rightJustified(7, '0'),
                               "article " + QByteArray::number(i)});
        StardictFixture::writeDictionary(folder, "large", entries, {"bookname=Large"});
    }
    Config::Class cfg;
    cfg.paths = {{folder, false}};

    double const before = anonymousMemory();
    Dictionaries const dictionaries = load(cfg);
    // Measured while the dictionary is still loaded, so the figure includes what the dictionary
    // itself holds, and before the checks, which allocate memory too.
    double const kept = anonymousMemory() - before;
    QCOMPARE(namesOf(dictionaries), QStringList{"Large"});
    // The bound leaves room for the loaded dictionary and for noise, but lies below the tens of
    // megabytes that indexing takes.
    QVERIFY2(kept < 8, qPrintable(QString("%1 MiB kept").arg(kept)));
}

// The progress dialog and the message boxes are widgets, so this test needs a full QApplication,
// unlike the others in this folder.
QTEST_MAIN(LoadDictionariesTest)
#include "tst_loaddictionaries.moc"
