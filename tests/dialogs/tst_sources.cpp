/*
 * Drives the settings page for dictionary sources the way a user would and compares what its
 * getters return with the configuration it was built from. A test fills a plain struct of lists,
 * builds and shows a page from it, finds widgets by object name, clicks buttons and then reads the
 * page back. Buttons that open a message box or folder chooser need their answer prepared before
 * the click, because the click does not return until the dialog has been dealt with. Several tests
 * are table driven, with view and button names passed as strings so that one body covers several
 * tabs. No page is shared between tests, so they do not depend on each other's order.
 */
#include "dialogs/sources.h"

#include "hunspellfixture.h"

#include "modal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace DialogTests;

namespace {

// Default input for a page, small enough that expected row counts can be read off it: two paths
// and one entry each for sound folders, wikis and sites. Some names contain markup or an ampersand
// on purpose, because the removal tests check that they appear escaped in the question. Tests
// change the fields they care about before building the page.
struct Lists {
    Config::Paths paths{{"/dicts/a", true}, {"/dicts/b & <c>", false}};
    Config::SoundDirs soundDirs{{"/sounds/<i>x</i>", "X"}};
    Config::Hunspell hunspell;
    Config::Transliteration transliteration;
    Config::MediaWikis mediaWikis{
        {"11111111111111111111111111111111", "Wiki <b>bold</b>", "http://wiki", true}};
    Config::WebSites webSites{
        {"22222222222222222222222222222222", "Site & Co", "http://site/%LXWORD%", false}};
};

// The caller owns the page through the returned pointer. In the tests the lists are declared
// before the page, so they are destroyed after it and stay available for comparison with the
// getters.
std::unique_ptr<Sources> makePage(Lists const& lists) {
    auto page = std::make_unique<Sources>(nullptr, lists.paths, lists.soundDirs, lists.hunspell,
                                          lists.transliteration, lists.mediaWikis, lists.webSites);
    page->show();
    return page;
}

template <class Widget>
Widget* child(QWidget* page, char const* name) {
    // The search goes through all descendants and matches both type and object name, so widgets
    // nested in tabs or group boxes are found as well. Renaming a widget in the page breaks these
    // lookups at run time, not at compile time.
    Widget* widget = page->findChild<Widget*>(QLatin1String(name));
    // A missing widget aborts the whole test program, which is why callers use the result without
    // a null check.
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

void click(QWidget* page, char const* button) {
    // The button's slots run inside this call, including any dialog they open. A disabled button
    // ignores the call, so a test that expects no effect should not rely on this alone.
    child<QPushButton>(page, button)->click();
}

// Rows of the list `view` on the page, as the getters give them.
int entries(Sources const& page, QString const& view) {
    // Counts come from the getters and not from the view's model, so a test sees what would be
    // handed back as configuration. Names match the object names of the views.
    if (view == "paths")
        return int(page.getPaths().size());
    if (view == "soundDirs")
        return int(page.getSoundDirs().size());
    if (view == "mediaWikis")
        return int(page.getMediaWikis().size());
    // Any name other than the three above is counted as web sites, so a new view needs its own
    // branch here.
    return int(page.getWebSites().size());
}

Qt::CheckState checkOfRow(QTreeView* view, int row) {
    // The check box of an entry sits in column 0; name and address follow in columns 1 and 2 for
    // wikis and sites.
    return view->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
}

} // namespace

// Each private slot is run by Qt Test as a test function, except those ending in _data, which
// supply the rows for the slot of the same name without that suffix. A test with rows runs once
// per row and builds a new page each time.
class tst_Sources : public QObject {
    Q_OBJECT

private slots:
    void pageShowsTheListsItWasGiven();
    void transliterationBoxesLoadAndReturn_data();
    void transliterationBoxesLoadAndReturn();
    void romajiGroupOffDisablesItsBoxesAndKeepsThem();
    void removingWithoutACurrentRowAsksNothing_data();
    void removingWithoutACurrentRowAsksNothing();
    void removingAsksFirstAndOnlyOkRemoves_data();
    void removingAsksFirstAndOnlyOkRemoves();
    void choosingTheSameFolderTwiceGivesTwoRows();
    void cancellingTheChooserChangesNothing_data();
    void cancellingTheChooserChangesNothing();
    void soundFolderIsNamedAfterItsLastComponent();
    void addingASiteOpensTheEditorOnItsName_data();
    void addingASiteOpensTheEditorOnItsName();
    void changingTheHunspellFolderKeepsTheEnabledIds();
    void rescanEmitsOnceAndChangesNothing();
};

void tst_Sources::pageShowsTheListsItWasGiven() {
    QTemporaryDir hunspellFolder;
    writeHunspellDictionaries(hunspellFolder.path(), {"aa", "bb"});
    Lists lists;
    // Only "aa" and "bb" have files in the folder, while "gone" is enabled without any. The page
    // must therefore show two rows yet still hand back both enabled ids, "bb" and "gone".
    lists.hunspell = {hunspellFolder.path(), {"bb", "gone"}};
    auto page = makePage(lists);

    auto* tabs = child<QTabWidget>(page.get(), "tabWidget");
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, (QStringList{"Files", "Sound Dirs", "Morphology", "Wikipedia", "Websites",
                                  "Transliteration"}));
    QCOMPARE(tabs->iconSize(), QSize(15, 15));
    for (char const* flagged : {"enableRussianTransliteration", "enableGermanTransliteration"})
        QVERIFY(!child<QCheckBox>(page.get(), flagged)->icon().pixmap(16, 11).isNull());

    for (char const* name :
         {"paths", "soundDirs", "hunspellDictionaries", "mediaWikis", "webSites"})
        QVERIFY(child<QTreeView>(page.get(), name)->tabKeyNavigation());
    QCOMPARE(child<QTreeView>(page.get(), "paths")->model()->rowCount(), 2);
    QCOMPARE(child<QTreeView>(page.get(), "mediaWikis")->model()->columnCount(), 3);
    QCOMPARE(child<QTreeView>(page.get(), "hunspellDictionaries")->model()->rowCount(), 2);
    QCOMPARE(child<QLineEdit>(page.get(), "hunspellPath")->text(), hunspellFolder.path());
    QVERIFY(child<QLineEdit>(page.get(), "hunspellPath")->isReadOnly());

    QCOMPARE(page->getPaths(), lists.paths);
    QCOMPARE(page->getSoundDirs(), lists.soundDirs);
    QCOMPARE(page->getMediaWikis(), lists.mediaWikis);
    QCOMPARE(page->getWebSites(), lists.webSites);
    Config::Hunspell const hunspell = page->getHunspell();
    QCOMPARE(hunspell.dictionariesPath, hunspellFolder.path());
    // The id without files must survive the round trip, otherwise opening the settings while a
    // dictionary is absent would lose the user's choice.
    QCOMPARE(hunspell.enabledDictionaries, lists.hunspell.enabledDictionaries);
}

void tst_Sources::transliterationBoxesLoadAndReturn_data() {
    // Positions in the list are fixed: Russian, German, the romaji group, Hepburn, Nihon-shiki,
    // Kunrei-shiki, hiragana, katakana. The arrays in the test body follow the same order, so a
    // new switch has to be added at the same position in all of them.
    QTest::addColumn<QList<bool>>("switches");
    QTest::newRow("defaults") << QList<bool>{false, false, false, true, false, false, true, true};
    QTest::newRow("all on") << QList<bool>{true, true, true, true, true, true, true, true};
    QTest::newRow("all off") << QList<bool>{false, false, false, false, false, false, false, false};
    QTest::newRow("romaji on, kana off")
        << QList<bool>{false, true, true, true, false, false, false, false};
    QTest::newRow("russian only") << QList<bool>{true,  false, false, false,
                                                 false, false, false, false};
}

void tst_Sources::transliterationBoxesLoadAndReturn() {
    QFETCH(QList<bool>, switches);
    Lists lists;
    Config::Transliteration& t = lists.transliteration;
    Config::Romaji& r = t.romaji;
    bool* const fields[] = {&t.enableRussianTransliteration,
                            &t.enableGermanTransliteration,
                            &r.enable,
                            &r.enableHepburn,
                            &r.enableNihonShiki,
                            &r.enableKunreiShiki,
                            &r.enableHiragana,
                            &r.enableKatakana};
    // All eight fields are overwritten, so the defaults in the configuration type have no
    // influence on the outcome.
    for (int i = 0; i < 8; ++i)
        *fields[i] = switches[i];
    auto page = makePage(lists);

    char const* const boxes[] = {"enableRussianTransliteration",
                                 "enableGermanTransliteration",
                                 "enableHepburn",
                                 "enableNihonShiki",
                                 "enableKunreiShiki",
                                 "enableHiragana",
                                 "enableKatakana"};
    QList<bool> shown;
    for (char const* box : boxes)
        shown << child<QCheckBox>(page.get(), box)->isChecked();
    // The romaji switch is a checkable group box and not a check box, so the loop leaves it out
    // and it is inserted at index 2. For "russian only" the loop gives true followed by six times
    // false, and the insertion adds the eighth value, false.
    shown.insert(2, child<QGroupBox>(page.get(), "enableRomaji")->isChecked());
    QCOMPARE(shown, switches);

    Config::Transliteration const back = page->getTransliteration();
    QList<bool> const returned{back.enableRussianTransliteration,
                               back.enableGermanTransliteration,
                               back.romaji.enable,
                               back.romaji.enableHepburn,
                               back.romaji.enableNihonShiki,
                               back.romaji.enableKunreiShiki,
                               back.romaji.enableHiragana,
                               back.romaji.enableKatakana};
    QCOMPARE(returned, switches);
}

void tst_Sources::romajiGroupOffDisablesItsBoxesAndKeepsThem() {
    Lists lists;
    lists.transliteration.romaji.enable = true;
    // One switch is turned off so that the later checks can tell kept values from boxes that were
    // all set or all cleared together.
    lists.transliteration.romaji.enableKatakana = false;
    auto page = makePage(lists);
    auto* romaji = child<QGroupBox>(page.get(), "enableRomaji");
    auto* hepburn = child<QCheckBox>(page.get(), "enableHepburn");
    QVERIFY(hepburn->isEnabled());
    // These two boxes are expected to be disabled even while the group is on, unlike Hepburn.
    QVERIFY(!child<QCheckBox>(page.get(), "enableNihonShiki")->isEnabled());
    QVERIFY(!child<QCheckBox>(page.get(), "enableKunreiShiki")->isEnabled());

    romaji->setChecked(false);
    QVERIFY(!hepburn->isEnabled());
    QVERIFY(!child<QCheckBox>(page.get(), "enableHiragana")->isEnabled());
    // With the group off, only the enable flag may change. The boxes are disabled but their check
    // states are still returned: Hepburn and hiragana on, katakana off.
    Config::Romaji const back = page->getTransliteration().romaji;
    QVERIFY(!back.enable);
    QVERIFY(back.enableHepburn);
    QVERIFY(back.enableHiragana);
    QVERIFY(!back.enableKatakana);

    romaji->setChecked(true);
    QVERIFY(hepburn->isEnabled());
    // Switching a group box on enables its children again, except those that were disabled
    // explicitly. This check makes sure the box does not become usable through an off and on
    // cycle.
    QVERIFY(!child<QCheckBox>(page.get(), "enableNihonShiki")->isEnabled());
}

void tst_Sources::removingWithoutACurrentRowAsksNothing_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("button");
    QTest::newRow("paths") << "paths"
                           << "removePath";
    QTest::newRow("soundDirs") << "soundDirs"
                               << "removeSoundDir";
    QTest::newRow("mediaWikis") << "mediaWikis"
                                << "removeMediaWiki";
    QTest::newRow("webSites") << "webSites"
                              << "removeWebSite";
}

void tst_Sources::removingWithoutACurrentRowAsksNothing() {
    QFETCH(QString, view);
    QFETCH(QString, button);
    Lists lists;
    auto page = makePage(lists);
    // The view might already have a current row after being shown, so it is cleared explicitly.
    child<QTreeView>(page.get(), qPrintable(view))->setCurrentIndex(QModelIndex());
    int const before = entries(*page, view);
    Shown shown;
    // An answer is prepared although no box is expected. Should one open, it would be confirmed
    // and counted, and both checks below would fail, instead of the test waiting on a dialog.
    Pending const answer = answerMessageBox(shown, QMessageBox::Ok);
    click(page.get(), qPrintable(button));
    // Keeps the event loop running for a moment so that a box opened with a delay would still be
    // noticed.
    QTest::qWait(50);
    QCOMPARE(shown.count, 0);
    QCOMPARE(entries(*page, view), before);
}

void tst_Sources::removingAsksFirstAndOnlyOkRemoves_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    // The button is carried through the table as a plain int and turned back into a standard
    // button in the test body.
    int const ok = QMessageBox::Ok;
    int const cancel = QMessageBox::Cancel;
    // Row 1 is the path containing an ampersand and angle brackets. The question is rich text, so
    // the name must arrive escaped inside the bold tags, with "& <c>" written as "&amp;
    // &lt;c&gt;".
    QTest::newRow("path, OK") << "paths"
                              << "removePath" << 1
                              << "Remove directory <b>/dicts/b &amp; &lt;c&gt;</b> from the list?"
                              << ok;
    QTest::newRow("path, Cancel") << "paths"
                                  << "removePath" << 0
                                  << "Remove directory <b>/dicts/a</b> from the list?" << cancel;
    QTest::newRow("sound folder, OK")
        << "soundDirs"
        << "removeSoundDir" << 0
        << "Remove directory <b>/sounds/&lt;i&gt;x&lt;/i&gt;</b> from the list?" << ok;
    QTest::newRow("wiki, OK") << "mediaWikis"
                              << "removeMediaWiki" << 0
                              << "Remove site <b>Wiki &lt;b&gt;bold&lt;/b&gt;</b> from the list?"
                              << ok;
    QTest::newRow("wiki, Cancel")
        << "mediaWikis"
        << "removeMediaWiki" << 0
        << "Remove site <b>Wiki &lt;b&gt;bold&lt;/b&gt;</b> from the list?" << cancel;
    QTest::newRow("site, OK") << "webSites"
                              << "removeWebSite" << 0
                              << "Remove site <b>Site &amp; Co</b> from the list?" << ok;
}

void tst_Sources::removingAsksFirstAndOnlyOkRemoves() {
    QFETCH(QString, view);
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(QString, question);
    QFETCH(int, answer);
    Lists lists;
    auto page = makePage(lists);
    auto* list = child<QTreeView>(page.get(), qPrintable(view));
    // Removal acts on the current row, so it has to be set before the click.
    list->setCurrentIndex(list->model()->index(row, 0));
    int const before = entries(*page, view);
    Shown shown;
    Pending const pending = answerMessageBox(shown, QMessageBox::StandardButton(answer));
    click(page.get(), qPrintable(button));
    // Nothing is waited for here: the box must have been opened and answered by the time the click
    // returned.
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QString("Confirm removal"));
    QCOMPARE(shown.text, question);
    // For paths the count goes from 2 to 1 after OK and stays at 2 after Cancel.
    QCOMPARE(entries(*page, view), answer == QMessageBox::Ok ? before - 1 : before);
    // The count alone would not show which row went. Removing row 1 must leave exactly the first
    // path.
    if (view == "paths" && answer == QMessageBox::Ok)
        QCOMPARE(page->getPaths(), (Config::Paths{{"/dicts/a", true}}));
}

void tst_Sources::choosingTheSameFolderTwiceGivesTwoRows() {
    QTemporaryDir folder;
    Lists lists;
    lists.paths.clear();
    auto page = makePage(lists);
    for (int i = 0; i < 2; ++i) {
        QString caption;
        // Each pass prepares a new answer, since each click opens its own chooser. The caption is
        // written through the pointer, so the string has to outlive the click.
        Pending const answer = answerFolderChooser(folder.path(), &caption);
        click(page.get(), "addPath");
        QCOMPARE(caption, QString("Choose a directory"));
    }
    // The expected entry holds the absolute form of the folder with its flag off. Choosing the
    // folder again must append an equal entry and not merge the two.
    Config::Path const added{QDir(folder.path()).absolutePath(), false};
    QCOMPARE(page->getPaths(), (Config::Paths{added, added}));
    QCOMPARE(child<QTreeView>(page.get(), "paths")->model()->rowCount(), 2);
}

void tst_Sources::cancellingTheChooserChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("addPath") << "addPath";
    QTest::newRow("addSoundDir") << "addSoundDir";
    QTest::newRow("changeHunspellPath") << "changeHunspellPath";
}

void tst_Sources::cancellingTheChooserChangesNothing() {
    QFETCH(QString, button);
    Lists lists;
    // The folder does not exist, so no dictionary can be found in it. Its path and the enabled id
    // must still come back unchanged.
    lists.hunspell = {"/no/such/folder", {"aa"}};
    auto page = makePage(lists);
    // A null string stands for a chooser that was cancelled.
    Pending const answer = answerFolderChooser(QString());
    click(page.get(), qPrintable(button));
    QCOMPARE(page->getPaths(), lists.paths);
    QCOMPARE(page->getSoundDirs(), lists.soundDirs);
    QCOMPARE(page->getHunspell().dictionariesPath, lists.hunspell.dictionariesPath);
    QCOMPARE(page->getHunspell().enabledDictionaries, lists.hunspell.enabledDictionaries);
}

void tst_Sources::soundFolderIsNamedAfterItsLastComponent() {
    QTemporaryDir root;
    QString const sounds = root.path() + "/Sounds";
    QVERIFY(QDir().mkpath(sounds));
    Lists lists;
    auto page = makePage(lists);
    Pending const answer = answerFolderChooser(sounds);
    click(page.get(), "addSoundDir");
    QCOMPARE(page->getSoundDirs().size(), size_t(2));
    // The new folder is appended after the one from the defaults, and its display name is the last
    // path component: ".../Sounds" becomes "Sounds".
    QCOMPARE(page->getSoundDirs().back(), (Config::SoundDir{sounds, "Sounds"}));
}

void tst_Sources::addingASiteOpensTheEditorOnItsName_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("button");
    QTest::newRow("Wikipedia") << "mediaWikis"
                               << "addMediaWiki";
    QTest::newRow("Websites") << "webSites"
                              << "addWebSite";
}

void tst_Sources::addingASiteOpensTheEditorOnItsName() {
    QFETCH(QString, view);
    QFETCH(QString, button);
    Lists lists;
    auto page = makePage(lists);
    auto* list = child<QTreeView>(page.get(), qPrintable(view));
    // The list's tab has to be in front before an entry is edited. The parent of the list is used
    // as the tab page, so this relies on the list being a direct child of that page.
    child<QTabWidget>(page.get(), "tabWidget")->setCurrentWidget(list->parentWidget());
    click(page.get(), qPrintable(button));
    QCOMPARE(entries(*page, view), 2);
    // The defaults hold one entry, so the new one is row 1, and column 1 holds its name.
    QModelIndex const name = list->model()->index(1, 1);
    // For a cell being edited, the view returns the open editor here. A null result means that
    // adding the entry did not start editing.
    auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(name));
    QVERIFY(editor);
    QCOMPARE(name.data().toString(), QString());
    QCOMPARE(list->model()->index(1, 2).data().toString(), QString("http://"));
    QCOMPARE(checkOfRow(list, 1), Qt::Unchecked);

    QTest::keyClicks(editor, "Local wiki");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the text through a queued call after Return is pressed, so the model
    // has to be polled.
    QTRY_COMPARE(name.data().toString(), QString("Local wiki"));

    // An entry left without a name stays.
    click(page.get(), qPrintable(button));
    // The index is requested anew for row 2, because the row was just inserted and the earlier
    // index refers to row 1.
    editor = qobject_cast<QLineEdit*>(list->indexWidget(list->model()->index(2, 1)));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the editor has closed, so that the count below is taken after the empty name was
    // committed.
    QTRY_VERIFY(!list->indexWidget(list->model()->index(2, 1)));
    QCOMPARE(entries(*page, view), 3);
    QCOMPARE(list->model()->index(2, 1).data().toString(), QString());
}

void tst_Sources::changingTheHunspellFolderKeepsTheEnabledIds() {
    QTemporaryDir first, second;
    writeHunspellDictionaries(first.path(), {"aa"});
    writeHunspellDictionaries(second.path(), {"bb", "cc"});
    Lists lists;
    // "cc" is enabled although the first folder has no files for it, and "aa" will have none in
    // the second. Both must stay enabled across the change.
    lists.hunspell = {first.path(), {"aa", "cc"}};
    auto page = makePage(lists);
    auto* list = child<QTreeView>(page.get(), "hunspellDictionaries");
    QCOMPARE(list->model()->rowCount(), 1);

    Pending const answer = answerFolderChooser(second.path());
    click(page.get(), "changeHunspellPath");
    QString const chosen = QDir(second.path()).absolutePath();
    QCOMPARE(child<QLineEdit>(page.get(), "hunspellPath")->text(), chosen);
    QCOMPARE(list->model()->rowCount(), 2);
    // The expected rows are taken from the same search function instead of a fixed order, so the
    // test does not assume whether "bb" or "cc" is listed first.
    std::vector<HunspellMorpho::DataFiles> const found = HunspellMorpho::findDataFiles(chosen);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(checkOfRow(list, row), found[row].dictId == "cc" ? Qt::Checked : Qt::Unchecked);
    Config::Hunspell const hunspell = page->getHunspell();
    QCOMPARE(hunspell.dictionariesPath, chosen);
    // Only "cc" has a checked row now, but "aa" is still returned, so going back to the first
    // folder would find it enabled.
    QCOMPARE(hunspell.enabledDictionaries, (std::vector<QString>{"aa", "cc"}));
}

void tst_Sources::rescanEmitsOnceAndChangesNothing() {
    Lists lists;
    auto page = makePage(lists);
    // The spy records only signals emitted after it was created, so it must exist before the
    // click.
    QSignalSpy rescan(page.get(), &Sources::rescan);
    click(page.get(), "rescan");
    QCOMPARE(rescan.size(), 1);
    QCOMPARE(page->getPaths(), lists.paths);
    QCOMPARE(page->getSoundDirs(), lists.soundDirs);
    QCOMPARE(page->getMediaWikis(), lists.mediaWikis);
    QCOMPARE(page->getWebSites(), lists.webSites);
    // The tab must not change either; the page starts on the first one.
    QCOMPARE(child<QTabWidget>(page.get(), "tabWidget")->currentIndex(), 0);
}

// Generates the main function, which creates the application object and runs the slots. The moc
// output is included below because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(tst_Sources)
#include "tst_sources.moc"
