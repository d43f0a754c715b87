// The dictionary editor over real loads: a dictd database in a folder and
// the transliteration sources. What it writes into the configuration on OK,
// on Cancel, on a rescan and when changed sources are accepted on leaving
// the Sources tab, and what it leaves alone.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "dialogs/editdictionaries.h"
#include "listeddictionary.h"
#include "loadedprogram.h"
#include "modal.h"

using namespace DialogTests;

namespace {

// The dictionaries of a load, by name.
struct Loaded {
    static constexpr char const* dictd = dictdName;
    static constexpr char const* russian = "Russian Transliteration";
    static constexpr char const* german = "German Transliteration";
};

// The first dictionary with that name wins. Ids are known only after a load, so the tests go by
// name and get the id from here.
Config::DictionaryRef refTo(std::vector<sptr<Dictionary::Class>> const& all, QString const& name) {
    for (auto const& dictionary : all)
        if (QString::fromStdString(dictionary->getName()) == name)
            return {QString::fromStdString(dictionary->getId()), name};
    // qFatal does not return, so no value is needed after it.
    qFatal("no dictionary %s loaded", qPrintable(name));
}

// This has the shape of a dictionary id but belongs to none of the dictionaries loaded here, so it
// resolves to nothing.
Config::DictionaryRef const notLoaded{"ffffffffffffffffffffffffffffffff", "Gone"};

QStringList namesOf(Config::Group const& group) {
    QStringList names;
    // These are the names as stored in the references, which may be older than the names of the
    // loaded dictionaries. The overload in loadedprogram.h asks the dictionaries themselves.
    for (Config::DictionaryRef const& ref : group.dictionaries)
        names.append(ref.name);
    return names;
}

// Everything the editor may write.
struct Written {
    Config::Paths paths;
    Config::SoundDirs sounddirs;
    bool russian;
    bool german;
    Config::Groups groups;
    Config::Group order;
    Config::Group inactive;

    // The members are copies, so a snapshot taken before the editor opens is not touched by what
    // the editor writes later.
    explicit Written(Config::Class const& cfg)
        : paths(cfg.paths)
        , sounddirs(cfg.sounddirs)
        , russian(cfg.transliteration.enableRussianTransliteration)
        , german(cfg.transliteration.enableGermanTransliteration)
        , groups(cfg.groups)
        , order(cfg.dictionaryOrder)
        , inactive(cfg.inactiveDictionaries) {}

    bool operator==(Written const& other) const {
        // Comparing two Config::Groups ignores nextId, so the counter is compared on its own;
        // without that a number used up by mistake would go unnoticed.
        return paths == other.paths && sounddirs == other.sounddirs && russian == other.russian &&
               german == other.german && groups == other.groups &&
               groups.nextId == other.groups.nextId && order == other.order &&
               inactive == other.inactive;
    }
};

// Clicks the button with that text on the next message box.
[[nodiscard]] Pending answerWith(Shown& shown, QString const& buttonText) {
    // `shown` is held by reference and must outlive the returned Pending. The text is copied,
    // because the timer fires after this function has returned.
    return whenModal<QMessageBox>([&shown, buttonText](QMessageBox* box) {
        ++shown.count;
        shown.title = box->windowTitle();
        shown.text = box->text();
        // The text must match exactly, including any "&" for a shortcut.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        // Without a matching button the box is still closed. Otherwise its event loop would keep
        // the test waiting for good, where now a later check can fail.
        box->reject();
    });
}

void clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    // A real click on the tab bar takes the same way as a user's, so the editor can ask its
    // question and refuse the change. Callers have to check currentIndex() to know whether the tab
    // did change.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

DictGroupsWidget* groupTabs(QWidget* dialog) {
    // Looked up afresh on each call, because accepted source changes and rescans replace the
    // pages. A pointer kept from before would refer to a page that is gone.
    return child<DictGroupsWidget>(dialog, "groups");
}

} // namespace

// Each test adjusts program->cfg where needed, opens the editor on it, works on the pages and ends
// with accept() or reject(). It then checks the configuration, the loaded dictionaries and two
// flags: sourcesChanged, set once sources were applied or rescanned, and groupsChanged, set when
// groups, order or inactive list were stored. The editor works directly on the members of
// `program`, so it must be destroyed before `program` is replaced.
class tst_EditDictionaries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formShowsThreePages();
    void okWithoutChangesStoresNothing_data();
    void okWithoutChangesStoresNothing();
    void addingAndRemovingGroupStoresNothing();
    void anyGroupEditStoresAllThree_data();
    void anyGroupEditStoresAllThree();
    void unloadedReferencesStayUntilGroupsChange();
    void rescanReloadsUnchangedSources();
    void leavingChangedSourcesAsks_data();
    void leavingChangedSourcesAsks();
    void okWritesPendingSources();
    void editsSurviveAcceptedSourceChange();
    void storedReferencesCountAgainAfterReload();
    void leavingDictionariesTabUpdatesAvailableList();
    void failedReloadKeepsStoredReferences();
    void noDictionariesAtStartKeepStoredReferences();

private:
    // One home folder serves the whole run, so a test that tampers with it has to put it right
    // before it ends.
    std::unique_ptr<QTemporaryDir> home;
    QTemporaryDir folder;
    // Declared after the folders and so destroyed before them: the dictionaries go first, then the
    // files they were loaded from.
    std::unique_ptr<Program> program;

    std::unique_ptr<EditDictionaries> openEditor();
};

void tst_EditDictionaries::initTestCase() {
    // HOME has to be set before the first load, which needs the index folder below it.
    home = temporaryHome();
    QVERIFY(home->isValid());
    QVERIFY(folder.isValid());
    copyDictdDatabase(folder.path());
}

// Every test starts from the dictd database and the Russian transliteration,
// loaded as the main window loads them, with one group holding both.
void tst_EditDictionaries::init() {
    program = std::make_unique<Program>();
    Config::Class& cfg = program->cfg;
    cfg.paths = {{folder.path(), false}};
    cfg.transliteration.enableRussianTransliteration = true;
    // A first load, because the references in the group below need ids that only loaded
    // dictionaries can give.
    program->load();
    QCOMPARE(namesOf(program->all), (QStringList{Loaded::dictd, Loaded::russian}));

    Config::Group group;
    group.id = 1;
    group.name = "Both";
    // Russian comes first here while the load puts dictd first, so a result in stored order can be
    // told from one in load order.
    group.dictionaries = {refTo(program->all, Loaded::russian), refTo(program->all, Loaded::dictd)};
    cfg.groups.push_back(group);
    // Id 1 was given by hand above, so the counter has to be moved past it.
    cfg.groups.nextId = 2;
    cfg.dictionaryOrder.dictionaries = {refTo(program->all, Loaded::russian),
                                        refTo(program->all, Loaded::dictd)};
    // The second load resolves the new group into runtimeGroups, which the first one left empty.
    program->load();
}

std::unique_ptr<EditDictionaries> tst_EditDictionaries::openEditor() {
    auto editor = std::make_unique<EditDictionaries>(nullptr, program->cfg, program->all,
                                                     program->runtimeGroups, program->network);
    editor->show();
    // Clicks on tabs need a window that is laid out and on screen. QVERIFY cannot be used here,
    // since it returns without a value on failure.
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qWarning("the editor was not shown");
    return editor;
}

void tst_EditDictionaries::formShowsThreePages() {
    auto editor = openEditor();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Dictionaries"));
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    // The other tests reach the pages by these positions: 0 Sources, 1 Dictionaries, 2 Groups.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("&Sources"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("&Dictionaries"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("&Groups"));
    QVERIFY(qobject_cast<Sources*>(tabs->widget(0)));
    QVERIFY(qobject_cast<OrderAndProps*>(tabs->widget(1)));
    QVERIFY(qobject_cast<Groups*>(tabs->widget(2)));
    QCOMPARE(tabs->currentIndex(), 0);
}

void tst_EditDictionaries::okWithoutChangesStoresNothing_data() {
    QTest::addColumn<bool>("outdated");

    QTest::newRow("stored values as the pages show them") << false;
    QTest::newRow("stored values naming missing dictionaries and old names") << true;
}

void tst_EditDictionaries::okWithoutChangesStoresNothing() {
    QFETCH(bool, outdated);

    Config::Class& cfg = program->cfg;
    // None of this can be seen on the pages, which show only loaded dictionaries. Whether the user
    // changed something therefore has to be judged by what the pages showed at the start; judged
    // against the stored values, every OK would count as an edit and drop these references.
    if (outdated) {
        cfg.groups.front().dictionaries.push_back(notLoaded);
        cfg.groups.front().dictionaries.front().name = "An old name";
        cfg.dictionaryOrder.dictionaries = {notLoaded};
        cfg.inactiveDictionaries.dictionaries = {notLoaded};
        // With one group the counter could be 2, so a value of 9 shows whether it is left alone or
        // worked out anew.
        cfg.groups.nextId = 9;
    }
    // Taken after the changes above, which are part of what has to survive.
    Written const before(cfg);
    // Copies the shared pointers, not the dictionaries. The comparison below thus demands the very
    // same objects, and a needless reload would fail it.
    auto const dictionaries = program->all;
    std::size_t const runtimeGroups = program->runtimeGroups.size();

    auto editor = openEditor();
    editor->accept();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(!editor->sourcesChanged);
    QVERIFY(!editor->groupsChanged);
    QVERIFY(Written(cfg) == before);
    QVERIFY(program->all == dictionaries);
    QCOMPARE(program->runtimeGroups.size(), runtimeGroups);
}

void tst_EditDictionaries::addingAndRemovingGroupStoresNothing() {
    Written const before(program->cfg);
    auto editor = openEditor();
    clickTab(child<QTabWidget>(editor.get(), "tabs"), 2);
    QCOMPARE(child<QTabWidget>(editor.get(), "tabs")->currentIndex(), 2);
    {
        // The answer must be waiting before the click, because click() does not return until the
        // dialog is closed. The block ends its wait right after.
        Pending const answer = whenModal<QInputDialog>([](QInputDialog* dialog) {
            dialog->setTextValue("Passing");
            dialog->accept();
        });
        child<QPushButton>(editor.get(), "addGroup")->click();
    }
    QCOMPARE(groupTabs(editor.get())->count(), 2);
    Shown shown;
    {
        Pending const answer = answerMessageBox(shown, QMessageBox::Yes);
        child<QPushButton>(editor.get(), "removeGroup")->click();
    }
    QCOMPARE(groupTabs(editor.get())->count(), 1);

    editor->accept();
    QVERIFY(!editor->groupsChanged);
    QVERIFY(Written(program->cfg) == before);
    // The removed group must not have used up a number in the stored counter.
    QCOMPARE(program->cfg.groups.nextId, 2u);
}

void tst_EditDictionaries::anyGroupEditStoresAllThree_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("groupNames");
    QTest::addColumn<QStringList>("firstGroup");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("inactive");

    // The stored order, Russian before dictd, which an edit elsewhere has to leave as it is.
    QStringList const both{Loaded::russian, Loaded::dictd};
    QTest::newRow("group renamed")
        << "rename" << QStringList{"Renamed"} << both << both << QStringList{};
    QTest::newRow("group icon changed")
        << "icon" << QStringList{"Both"} << both << both << QStringList{};
    QTest::newRow("dictionary taken out of the group")
        << "remove from group" << QStringList{"Both"} << QStringList{Loaded::dictd} << both
        << QStringList{};
    // The first group is now "Second", which has no dictionaries, hence the empty list.
    QTest::newRow("group tabs reordered")
        << "move tab" << QStringList{"Second", "Both"} << QStringList{} << both << QStringList{};
    // Row 0, Russian, is dropped below the last row, which leaves dictd first.
    QTest::newRow("order changed") << "reorder" << QStringList{"Both"} << both
                                   << QStringList{Loaded::dictd, Loaded::russian} << QStringList{};
    // The dictionary leaves the order for the inactive list, but the group that contains it keeps
    // it.
    QTest::newRow("dictionary made inactive")
        << "deactivate" << QStringList{"Both"} << both << QStringList{Loaded::dictd}
        << QStringList{Loaded::russian};
}

void tst_EditDictionaries::anyGroupEditStoresAllThree() {
    QFETCH(QString, edit);
    QFETCH(QStringList, groupNames);
    QFETCH(QStringList, firstGroup);
    QFETCH(QStringList, order);
    QFETCH(QStringList, inactive);

    Config::Class& cfg = program->cfg;
    // The second group has to be in the configuration before the editor opens and builds its tabs
    // from it.
    if (edit == "move tab") {
        Config::Group second;
        second.id = 2;
        second.name = "Second";
        cfg.groups.push_back(second);
        cfg.groups.nextId = 3;
    }
    auto editor = openEditor();
    DictGroupsWidget* groups = groupTabs(editor.get());
    auto* orderList = child<DictListWidget>(editor.get(), "dictionaryOrder");
    auto* inactiveList = child<DictListWidget>(editor.get(), "inactiveDictionaries");
    // The edits go to the widgets and their models directly, so the Groups or Dictionaries page
    // need not be the current one.
    if (edit == "rename")
        groups->renameCurrentGroup("Renamed");
    else if (edit == "icon")
        child<QComboBox>(groups->widget(0), "groupIcon")->setCurrentIndex(3);
    else if (edit == "remove from group") {
        // The button acts on the selection, and row 0 of the group is Russian, so dictd is what
        // remains.
        groups->getCurrentSelectionModel()->select(groups->getCurrentModel()->index(0),
                                                   QItemSelectionModel::Select);
        child<QPushButton>(editor.get(), "removeDictsFromGroup")->click();
    } else if (edit == "move tab")
        groups->tabBar()->moveTab(1, 0);
    else if (edit == "reorder")
        QVERIFY(dragRows(*orderList, {0}, *orderList, -1));
    else if (edit == "deactivate")
        QVERIFY(dragRows(*orderList, {0}, *inactiveList, 0));

    editor->accept();
    QVERIFY(editor->groupsChanged);
    QVERIFY(!editor->sourcesChanged);
    // Collected in stored order, so that moved tabs show up as well as new names.
    QStringList names;
    for (Config::Group const& group : cfg.groups)
        names.append(group.name);
    QCOMPARE(names, groupNames);
    QCOMPARE(namesOf(cfg.groups.front()), firstGroup);
    QCOMPARE(namesOf(cfg.dictionaryOrder), order);
    QCOMPARE(namesOf(cfg.inactiveDictionaries), inactive);
    // Which icon entry 3 stands for is left open; it only has to be stored as something.
    if (edit == "icon")
        QVERIFY(!cfg.groups.front().icon.isEmpty());
}

// A reference to a dictionary that is not loaded is only dropped once the
// user changes the groups, the order or the inactive list.
void tst_EditDictionaries::unloadedReferencesStayUntilGroupsChange() {
    Config::Class& cfg = program->cfg;
    cfg.groups.front().dictionaries.push_back(notLoaded);
    cfg.dictionaryOrder.dictionaries.push_back(notLoaded);

    {
        // The block destroys the first editor before the second opens, so the second starts from
        // what the first one stored.
        auto editor = openEditor();
        child<QCheckBox>(editor.get(), "enableGermanTransliteration")->click();
        editor->accept();
        QVERIFY(editor->sourcesChanged);
        QVERIFY(!editor->groupsChanged);
    }
    QVERIFY(cfg.transliteration.enableGermanTransliteration);
    QCOMPARE(namesOf(program->all), (QStringList{Loaded::dictd, Loaded::russian, Loaded::german}));
    // New sources alone do not touch the stored references, not even the one that resolves to
    // nothing.
    QCOMPARE(cfg.groups.front().dictionaries.back(), notLoaded);
    QCOMPARE(cfg.dictionaryOrder.dictionaries.back(), notLoaded);

    auto editor = openEditor();
    groupTabs(editor.get())->renameCurrentGroup("Renamed");
    editor->accept();
    QVERIFY(editor->groupsChanged);
    QCOMPARE(namesOf(cfg.groups.front()), (QStringList{Loaded::russian, Loaded::dictd}));
    // The missing reference is gone now that the lists are written. German is loaded but named in
    // neither list, so it is appended to the order: Russian, dictd, then German.
    QCOMPARE(namesOf(cfg.dictionaryOrder),
             (QStringList{Loaded::russian, Loaded::dictd, Loaded::german}));
    QVERIFY(cfg.inactiveDictionaries.dictionaries.empty());
}

void tst_EditDictionaries::rescanReloadsUnchangedSources() {
    Written const before(program->cfg);
    auto const dictionaries = program->all;
    // Without this, finding the list empty after the rescan would prove nothing.
    QVERIFY(!program->runtimeGroups.empty());

    auto editor = openEditor();
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    // Kept only to compare addresses; the page must not be used after the rescan.
    QWidget* const oldGroupsPage = tabs->widget(2);
    child<QPushButton>(editor.get(), "rescan")->click();

    QVERIFY(editor->sourcesChanged);
    // The runtime groups were resolved from the old dictionaries, so they are emptied. Whoever
    // opened the editor has to build them again, as Program::load does.
    QVERIFY(program->runtimeGroups.empty());
    QCOMPARE(namesOf(program->all), namesOf(dictionaries));
    // Same names but another object: the dictionaries were loaded anew although no source had
    // changed.
    QVERIFY(program->all.front() != dictionaries.front());
    QCOMPARE(tabs->count(), 3);
    QVERIFY(tabs->widget(2) != oldGroupsPage);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(groupTabs(editor.get())->count(), 1);

    editor->reject();
    // Cancelling cannot bring the old dictionaries back, so the flag stays set to tell the caller
    // about the reload.
    QVERIFY(editor->sourcesChanged);
    QVERIFY(!editor->groupsChanged);
    QVERIFY(Written(program->cfg) == before);
}

void tst_EditDictionaries::leavingChangedSourcesAsks_data() {
    QTest::addColumn<bool>("acceptChanges");
    QTest::newRow("accepted, then the editor cancelled") << true;
    QTest::newRow("not accepted") << false;
}

void tst_EditDictionaries::leavingChangedSourcesAsks() {
    QFETCH(bool, acceptChanges);

    Config::Class& cfg = program->cfg;
    auto const dictionaries = program->all;
    auto editor = openEditor();
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    // init() switched this on, so the click switches it off.
    child<QCheckBox>(editor.get(), "enableRussianTransliteration")->click();
    // The method compares the page with what is in effect and is true for edits still pending. The
    // member of similar name, checked below, turns true only when they have been applied.
    QVERIFY(editor->isSourcesChanged());

    Shown shown;
    {
        Pending const answer = answerWith(shown, acceptChanges ? "Accept" : "Cancel");
        // Returns only after the question has been answered, so the checks below see the outcome.
        clickTab(tabs, 2);
    }
    // One question and no more: if the editor puts the tab back, that must not ask a second time.
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QStringLiteral("Sources changed"));
    QCOMPARE(shown.text,
             QStringLiteral("Some sources were changed. Would you like to accept the changes?"));

    if (acceptChanges) {
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(editor->sourcesChanged);
        QVERIFY(!cfg.transliteration.enableRussianTransliteration);
        QCOMPARE(namesOf(program->all), QStringList{Loaded::dictd});
        QVERIFY(program->runtimeGroups.empty());
        // Back to the Sources tab and away again: nothing left to accept.
        Shown again;
        // Would answer a second question with Cancel, which would raise the count and keep the
        // Sources tab in front.
        Pending const answer = answerWith(again, "Cancel");
        clickTab(tabs, 0);
        clickTab(tabs, 1);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(again.count, 0);
    } else {
        // A refusal keeps the user on Sources with the box as he left it: the edit is neither
        // applied nor thrown away.
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!editor->sourcesChanged);
        QVERIFY(cfg.transliteration.enableRussianTransliteration);
        QVERIFY(program->all == dictionaries);
        QVERIFY(!child<QCheckBox>(editor.get(), "enableRussianTransliteration")->isChecked());
    }

    editor->reject();
    // Changes that were accepted outlast the cancelled editor, in the flag and in the
    // configuration alike.
    QCOMPARE(editor->sourcesChanged, acceptChanges);
    QVERIFY(!editor->groupsChanged);
    QCOMPARE(cfg.transliteration.enableRussianTransliteration, !acceptChanges);
    // The group keeps both references in either case, even when Russian is no longer loaded.
    QCOMPARE(program->cfg.groups.front().dictionaries.size(), size_t(2));
}

void tst_EditDictionaries::okWritesPendingSources() {
    auto editor = openEditor();
    child<QCheckBox>(editor.get(), "enableGermanTransliteration")->click();
    {
        Shown shown;
        // Declining leaves the edit pending, which is the state that OK has to deal with below.
        Pending const answer = answerWith(shown, "Cancel");
        clickTab(child<QTabWidget>(editor.get(), "tabs"), 1);
    }
    QVERIFY(!program->cfg.transliteration.enableGermanTransliteration);

    // OK applies pending sources without asking. No answer is waiting here, so a question at this
    // point would hold up the test.
    editor->accept();
    QVERIFY(editor->sourcesChanged);
    QVERIFY(!editor->groupsChanged);
    QVERIFY(program->cfg.transliteration.enableGermanTransliteration);
    QCOMPARE(namesOf(program->all), (QStringList{Loaded::dictd, Loaded::russian, Loaded::german}));
}

// Group and order edits made before the sources change are shown again by
// the rebuilt pages, without the dictionaries that are gone, and stored on OK.
void tst_EditDictionaries::editsSurviveAcceptedSourceChange() {
    auto editor = openEditor();
    groupTabs(editor.get())->renameCurrentGroup("Edited");
    auto* orderList = child<DictListWidget>(editor.get(), "dictionaryOrder");
    // The order is now dictd, Russian.
    QVERIFY(dragRows(*orderList, {0}, *orderList, -1));
    child<QCheckBox>(editor.get(), "enableRussianTransliteration")->click();
    child<QCheckBox>(editor.get(), "enableGermanTransliteration")->click();
    // Applies the sources directly, without the question that leaving the tab would bring, and
    // rebuilds the pages.
    editor->acceptChangedSources(true);

    QCOMPARE(groupTabs(editor.get())->getCurrentGroupName(), QStringLiteral("Edited"));
    QCOMPARE(namesOf(groupTabs(editor.get())->getCurrentModel()->getCurrentDictionaries()),
             QStringList{Loaded::dictd});
    // The list found earlier went away with its page, so it has to be looked up again.
    orderList = child<DictListWidget>(editor.get(), "dictionaryOrder");
    // From the edited order dictd, Russian, the unloaded Russian drops out and the new German is
    // added at the end.
    QCOMPARE(namesOf(orderList->getCurrentDictionaries()),
             (QStringList{Loaded::dictd, Loaded::german}));

    editor->accept();
    QVERIFY(editor->groupsChanged);
    QCOMPARE(program->cfg.groups.front().name, QStringLiteral("Edited"));
    QCOMPARE(namesOf(program->cfg.groups.front()), QStringList{Loaded::dictd});
    QCOMPARE(namesOf(program->cfg.dictionaryOrder), (QStringList{Loaded::dictd, Loaded::german}));
}

// A stored reference to a dictionary that was not loaded when the editor
// opened counts once a source change loads it.
void tst_EditDictionaries::storedReferencesCountAgainAfterReload() {
    Config::Class& cfg = program->cfg;
    cfg.transliteration.enableGermanTransliteration = true;
    // German is loaded only to learn its id for the references below; the second load drops it
    // again, which leaves them pointing at nothing.
    program->load();
    Config::DictionaryRef const german = refTo(program->all, Loaded::german);
    cfg.groups.front().dictionaries.push_back(german);
    cfg.inactiveDictionaries.dictionaries = {german};
    cfg.transliteration.enableGermanTransliteration = false;
    program->load();

    auto editor = openEditor();
    // Three references are stored, but only two have a loaded dictionary to show.
    QCOMPARE(groupTabs(editor.get())->getCurrentModel()->rowCount(), 2);
    child<QCheckBox>(editor.get(), "enableGermanTransliteration")->click();
    editor->acceptChangedSources(true);

    QCOMPARE(namesOf(groupTabs(editor.get())->getCurrentModel()->getCurrentDictionaries()),
             (QStringList{Loaded::russian, Loaded::dictd, Loaded::german}));
    // German is listed here because the stored inactive list names it. A new dictionary that no
    // list names would go to the end of the order.
    QCOMPARE(
        namesOf(
            child<DictListWidget>(editor.get(), "inactiveDictionaries")->getCurrentDictionaries()),
        QStringList{Loaded::german});

    editor->accept();
    // The pages show more than when the editor opened, but that comes from the reload and not from
    // the user, so it must not count as an edit.
    QVERIFY(!editor->groupsChanged);
    QCOMPARE(cfg.groups.front().dictionaries.back(), german);
}

void tst_EditDictionaries::leavingDictionariesTabUpdatesAvailableList() {
    auto editor = openEditor();
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    auto* orderList = child<DictListWidget>(editor.get(), "dictionaryOrder");
    auto* available = child<DictListWidget>(editor.get(), "dictionaries");
    QStringList const before = namesOf(available->getCurrentDictionaries());
    QCOMPARE(before, (QStringList{Loaded::russian, Loaded::dictd}));

    clickTab(tabs, 1);
    QVERIFY(dragRows(*orderList, {0}, *orderList, -1));
    // A change in the order does not reach the Groups page at once, only when the Dictionaries tab
    // is left.
    QCOMPARE(namesOf(available->getCurrentDictionaries()), before);
    clickTab(tabs, 2);
    QCOMPARE(namesOf(available->getCurrentDictionaries()),
             (QStringList{Loaded::dictd, Loaded::russian}));

    // Leaving the Groups or the Sources tab leaves the list alone.
    QVERIFY(dragRows(*orderList, {0}, *orderList, -1));
    // The order has just been turned back to Russian, dictd, so an update at the wrong moment
    // would show as a changed list.
    clickTab(tabs, 0);
    QCOMPARE(namesOf(available->getCurrentDictionaries()),
             (QStringList{Loaded::dictd, Loaded::russian}));
    clickTab(tabs, 2);
    QCOMPARE(namesOf(available->getCurrentDictionaries()),
             (QStringList{Loaded::dictd, Loaded::russian}));
}

// A rescan that fails leaves no dictionaries: the pages then show no
// references, and storing them would drop every stored one. A group edit
// made afterwards is stored with the stored references kept.
void tst_EditDictionaries::failedReloadKeepsStoredReferences() {
    Config::Class& cfg = program->cfg;
    // Gives the inactive list something to lose; after init() it is empty.
    cfg.inactiveDictionaries.dictionaries = {notLoaded};
    Written const before(cfg);

    auto editor = openEditor();
    // The index folder cannot be made while a file stands in its place.
    QString const indexFolder = home->filePath(".lexmora/index");
    // The folder exists from the earlier loads, and a file cannot be created while it holds the
    // name.
    QVERIFY(QDir(indexFolder).removeRecursively());
    QFile blocker(indexFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Shown shown;
    {
        Pending const answer = answerMessageBox(shown, QMessageBox::Ok);
        child<QPushButton>(editor.get(), "rescan")->click();
    }
    // Removed before any of the checks on the outcome. A failing check ends the test, and a file
    // left in the shared home folder would make the loads of later tests fail too.
    QVERIFY(QFile::remove(indexFolder));
    QCOMPARE(shown.title, QStringLiteral("Error loading dictionaries"));
    QVERIFY(program->all.empty());
    QCOMPARE(groupTabs(editor.get())->getCurrentModel()->rowCount(), 0);

    // Together with the new group this makes the groups count as edited, so OK has to store them
    // while the pages list no dictionaries at all.
    groupTabs(editor.get())->renameCurrentGroup("Renamed");
    groupTabs(editor.get())->addNewGroup("New");
    editor->accept();
    QVERIFY(editor->groupsChanged);
    QCOMPARE(cfg.groups.size(), size_t(2));
    QCOMPARE(cfg.groups.front().name, QStringLiteral("Renamed"));
    // The references return to their group although it was renamed, so the name cannot be what
    // links the two.
    QCOMPARE(cfg.groups.front().dictionaries, before.groups.front().dictionaries);
    QCOMPARE(cfg.groups.back().name, QStringLiteral("New"));
    // A group that was not stored before has no references to take over.
    QVERIFY(cfg.groups.back().dictionaries.empty());
    // The counter was 2, and the new group took that number.
    QCOMPARE(cfg.groups.nextId, 3u);
    QCOMPARE(cfg.dictionaryOrder, before.order);
    QCOMPARE(cfg.inactiveDictionaries, before.inactive);
}

// The same when the main window could load nothing before the editor opened.
void tst_EditDictionaries::noDictionariesAtStartKeepStoredReferences() {
    Config::Class& cfg = program->cfg;
    Written const before(cfg);
    // Only the loaded state is emptied. The configuration keeps its references, as it would after
    // a load that failed.
    program->all.clear();
    program->runtimeGroups.clear();

    auto editor = openEditor();
    groupTabs(editor.get())->addNewGroup("New");
    editor->accept();
    QVERIFY(editor->groupsChanged);
    QCOMPARE(cfg.groups.size(), size_t(2));
    // This group was not edited, so it must come back whole, with its id, name and icon besides
    // the references.
    QCOMPARE(cfg.groups.front(), before.groups.front());
    QCOMPARE(cfg.dictionaryOrder, before.order);
    QCOMPARE(cfg.inactiveDictionaries, before.inactive);
}

// Widgets need the QApplication that this macro creates, and with it a display or a Qt platform
// that stands in for one.
QTEST_MAIN(tst_EditDictionaries)
#include "tst_editdictionaries.moc"
