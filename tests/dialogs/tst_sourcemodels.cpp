/*
 * Checks the table models behind the lists of dictionary sources through the general item model
 * interface: cells, headers, flags, edits, added and removed rows. Four flat models are built
 * together with fixed entries, and test rows pick one by name, so a single test body serves all of
 * them. The Hunspell model reads a folder, so its tests write dictionaries into temporary folders
 * before constructing it and compare its rows with a scan of the same folder. Signal spies confirm
 * that each accepted change is announced once and a refused one not at all.
 */
#include "dialogs/sources.h"

#include "hunspellfixture.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace DialogTests;

namespace {

// One model of each kind, two entries each; the second one is switched on
// (recursive, enabled) where the entries have a switch.
struct Models {
    // Has to stay the first member: it is built before the models that receive its address and
    // destroyed after them. A QObject parent that went first would delete its children, and these
    // are members, not heap objects.
    QWidget parent;
    // The flag is the recursive switch. Row 0 is off and row 1 on in each model with a switch, and
    // the toggle test relies on that pattern.
    PathsModel paths{&parent, {{"/dicts/a", false}, {"/dicts/b", true}}};
    SoundDirsModel soundDirs{&parent, {{"/sounds/a", "A"}, {"/sounds/b", "B"}}};
    // The fields are id, name, address and enabled. The ids are arbitrary but distinct, and no
    // column shows them.
    MediaWikisModel mediaWikis{&parent,
                               {{"11111111111111111111111111111111", "One", "http://one", false},
                                {"22222222222222222222222222222222", "Two", "http://two", true}}};
    WebSitesModel webSites{&parent,
                           {{"33333333333333333333333333333333", "Three", "http://three", false},
                            {"44444444444444444444444444444444", "Four", "http://four", true}}};

    // Rows hold a name because the models don't exist yet when the table is filled; each test run
    // then looks the name up in its own fresh set. The pointer belongs to the Models object and
    // ends with it. A name that matches none of the three tests gives webSites.
    QAbstractItemModel* byName(QString const& name) {
        if (name == "paths")
            return &paths;
        if (name == "soundDirs")
            return &soundDirs;
        if (name == "mediaWikis")
            return &mediaWikis;
        return &webSites;
    }
};

// Finds a dictionary's row by repeating the folder scan, so tests needn't assume an order of
// files. It works only if the folder is the one the model currently lists, since row numbers are
// used directly as positions in the scan. An unknown id gives -1, for which index() returns an
// invalid cell.
int rowOfId(HunspellDictsModel const& model, QString const& folder, QString const& id) {
    std::vector<HunspellMorpho::DataFiles> const found = HunspellMorpho::findDataFiles(folder);
    for (int row = 0; row < model.rowCount(); ++row)
        if (found[row].dictId == id)
            return row;
    return -1;
}

// Gives expected and passed check states the same form. Only the two plain states occur; the
// models have no partly checked cell.
QVariant checked(bool on) {
    return QVariant(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Tests up to the removal test use the fixed entries of Models. Those on new online sources start
// from empty lists, and the Hunspell ones each make their own folders, so the slots can run singly
// or in any order.
class tst_SourceModels : public QObject {
    Q_OBJECT

private slots:
    void modelsPassTheToolkitsConsistencyChecks();
    void flatTablesHaveRowsOnlyAtTheRoot_data();
    void flatTablesHaveRowsOnlyAtTheRoot();
    void cellsAnswerTheirFields_data();
    void cellsAnswerTheirFields();
    void headersAnswerInTheDisplayRoleOnly_data();
    void headersAnswerInTheDisplayRoleOnly();
    void flagsFollowWhatACellEdits_data();
    void flagsFollowWhatACellEdits();
    void checkCellsToggleWhateverTheValue_data();
    void checkCellsToggleWhateverTheValue();
    void textCellsTakeTheValue_data();
    void textCellsTakeTheValue();
    void refusedChangesChangeNothing_data();
    void refusedChangesChangeNothing();
    void addingAppendsTheLastRow();
    void removingDropsThatRow();
    void newOnlineSourcesAreDisabledWithATimeBasedId_data();
    void newOnlineSourcesAreDisabledWithATimeBasedId();
    void newOnlineSourcesMadeInDifferentMillisecondsDiffer();
    void hunspellListsTheFolderAndShowsEnabledIds();
    void hunspellKeepsTheOrderOfSwitchingOn();
    void hunspellIdEnabledTwiceNeedsTwoClicksOff();
    void hunspellFolderChangeKeepsTheEnabledIds();
};

void tst_SourceModels::modelsPassTheToolkitsConsistencyChecks() {
    QTemporaryDir folder;
    // The files are written before the model is constructed, so a scan made by the constructor
    // already finds them.
    writeHunspellDictionaries(folder.path(), {"aa", "bb"});
    Models models;
    QWidget parent;
    HunspellDictsModel hunspell(&parent, {folder.path(), {"bb"}});
    // The list type is spelt out because the five pointers have different classes, and deduction
    // would not settle on the common base.
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             &models.paths, &models.soundDirs, &models.mediaWikis, &models.webSites, &hunspell}) {
        // The constructor already runs the toolkit's checks on the model. In QtTest mode a
        // violation is recorded as a test failure instead of stopping the program.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A failed check returns only from the tester's own code, so the loop has to ask. Stopping
        // here keeps the first broken model from being buried under reports about the next.
        if (QTest::currentTestFailed())
            return;
    }
    models.paths.addNewPath("/x");
    models.mediaWikis.addNewWiki();
    hunspell.changePath(QString());
}

// The paths and sound lists have two columns; the online sources have three, because the enabled
// switch takes a column of its own before name and address.
void tst_SourceModels::flatTablesHaveRowsOnlyAtTheRoot_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("columns");
    QTest::newRow("paths") << "paths" << 2;
    QTest::newRow("soundDirs") << "soundDirs" << 2;
    QTest::newRow("mediaWikis") << "mediaWikis" << 3;
    QTest::newRow("webSites") << "webSites" << 3;
}

// Views treat every model as a possible tree. A table must therefore report no rows or columns
// below a cell, or a view could show its entries again as children.
void tst_SourceModels::flatTablesHaveRowsOnlyAtTheRoot() {
    QFETCH(QString, model);
    QFETCH(int, columns);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->columnCount(), columns);
    QModelIndex const cell = m->index(1, 0);
    QVERIFY(cell.isValid());
    QCOMPARE(m->rowCount(cell), 0);
    QCOMPARE(m->columnCount(cell), 0);
    QVERIFY(!m->parent(cell).isValid());
    // These are the first positions past the end: row 2 of two rows, then the column equal to the
    // column count. Both must give an invalid index, which setData() and flags() have to refuse
    // later.
    QVERIFY(!m->index(2, 0).isValid());
    QVERIFY(!m->index(0, columns).isValid());
    QVERIFY(!m->index(0, 0, cell).isValid());
}

// A text column gives the same text for display and editing and no check state; a switch column
// gives a check state and no text. An invalid QVariant stands for "no answer".
void tst_SourceModels::cellsAnswerTheirFields_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QVariant const none;
    QTest::newRow("path text") << "paths" << 0 << 0 << int(Qt::DisplayRole) << QVariant("/dicts/a");
    QTest::newRow("path edit text")
        << "paths" << 0 << 0 << int(Qt::EditRole) << QVariant("/dicts/a");
    QTest::newRow("path has no check") << "paths" << 0 << 0 << int(Qt::CheckStateRole) << none;
    QTest::newRow("recursive on") << "paths" << 1 << 1 << int(Qt::CheckStateRole) << checked(true);
    QTest::newRow("recursive off")
        << "paths" << 0 << 1 << int(Qt::CheckStateRole) << checked(false);
    QTest::newRow("recursive has no text") << "paths" << 1 << 1 << int(Qt::DisplayRole) << none;
    // Roles outside those three have no answer either, so views fall back to their own defaults.
    QTest::newRow("path tooltip") << "paths" << 0 << 0 << int(Qt::ToolTipRole) << none;
    QTest::newRow("sound path") << "soundDirs" << 1 << 0 << int(Qt::DisplayRole)
                                << QVariant("/sounds/b");
    QTest::newRow("sound name") << "soundDirs" << 1 << 1 << int(Qt::EditRole) << QVariant("B");
    QTest::newRow("sound no check") << "soundDirs" << 1 << 1 << int(Qt::CheckStateRole) << none;
    QTest::newRow("wiki enabled") << "mediaWikis" << 1 << 0 << int(Qt::CheckStateRole)
                                  << checked(true);
    QTest::newRow("wiki disabled")
        << "mediaWikis" << 0 << 0 << int(Qt::CheckStateRole) << checked(false);
    QTest::newRow("wiki enabled no text") << "mediaWikis" << 1 << 0 << int(Qt::DisplayRole) << none;
    QTest::newRow("wiki name") << "mediaWikis" << 0 << 1 << int(Qt::DisplayRole) << QVariant("One");
    QTest::newRow("wiki address") << "mediaWikis" << 0 << 2 << int(Qt::EditRole)
                                  << QVariant("http://one");
    QTest::newRow("site enabled") << "webSites" << 1 << 0 << int(Qt::CheckStateRole)
                                  << checked(true);
    QTest::newRow("site name") << "webSites" << 1 << 1 << int(Qt::EditRole) << QVariant("Four");
    QTest::newRow("site address") << "webSites" << 1 << 2 << int(Qt::DisplayRole)
                                  << QVariant("http://four");
    QTest::newRow("site address no check")
        << "webSites" << 1 << 2 << int(Qt::CheckStateRole) << none;
}

// Compares the values as QVariant and not as text, so a cell that answers with an empty string
// doesn't pass for one that gives no answer.
void tst_SourceModels::cellsAnswerTheirFields() {
    QFETCH(QString, model);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    QCOMPARE(m->data(m->index(row, column), role), expected);
}

// Orientation and role are passed as int, so no enum type has to be registered with the test data;
// the test casts the orientation back.
void tst_SourceModels::headersAnswerInTheDisplayRoleOnly_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QVariant const none;
    int const h = Qt::Horizontal;
    int const display = Qt::DisplayRole;
    QTest::newRow("paths 0") << "paths" << 0 << h << display << QVariant("Path");
    QTest::newRow("paths 1") << "paths" << 1 << h << display << QVariant("Recursive");
    // Section 2 is one past the last path column and -1 one before the first; both must be refused
    // instead of reading outside the titles.
    QTest::newRow("paths 2") << "paths" << 2 << h << display << none;
    QTest::newRow("paths -1") << "paths" << -1 << h << display << none;
    QTest::newRow("paths tooltip") << "paths" << 0 << h << int(Qt::ToolTipRole) << none;
    // The orientation is ignored: a vertical section 1 gets the title of column 1.
    QTest::newRow("paths vertical")
        << "paths" << 1 << int(Qt::Vertical) << display << QVariant("Recursive");
    QTest::newRow("sounds 0") << "soundDirs" << 0 << h << display << QVariant("Path");
    QTest::newRow("sounds 1") << "soundDirs" << 1 << h << display << QVariant("Name");
    QTest::newRow("wikis 0") << "mediaWikis" << 0 << h << display << QVariant("Enabled");
    QTest::newRow("wikis 1") << "mediaWikis" << 1 << h << display << QVariant("Name");
    QTest::newRow("wikis 2") << "mediaWikis" << 2 << h << display << QVariant("Address");
    QTest::newRow("wikis 3") << "mediaWikis" << 3 << h << display << none;
    QTest::newRow("sites 2") << "webSites" << 2 << h << display << QVariant("Address");
    // Only the display role has titles, so even the edit role, which the text cells do answer,
    // gets nothing here.
    QTest::newRow("sites edit role") << "webSites" << 2 << h << int(Qt::EditRole) << none;
}

void tst_SourceModels::headersAnswerInTheDisplayRoleOnly() {
    QFETCH(QString, model);
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Models models;
    QCOMPARE(models.byName(model)->headerData(section, Qt::Orientation(orientation), role),
             expected);
}

// The extra column holds what a cell has beyond being selectable and enabled. Switches are
// checkable but not editable, so a view opens no text editor on them.
void tst_SourceModels::flagsFollowWhatACellEdits_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("extra");
    // A path has no extra flag, so it can't be typed over. This agrees with the refused edit of
    // the same cell in refusedChangesChangeNothing_data().
    QTest::newRow("path") << "paths" << 0 << 0;
    QTest::newRow("recursive") << "paths" << 1 << int(Qt::ItemIsUserCheckable);
    QTest::newRow("sound path") << "soundDirs" << 0 << int(Qt::ItemIsEditable);
    QTest::newRow("sound name") << "soundDirs" << 1 << int(Qt::ItemIsEditable);
    QTest::newRow("wiki enabled") << "mediaWikis" << 0 << int(Qt::ItemIsUserCheckable);
    QTest::newRow("wiki name") << "mediaWikis" << 1 << int(Qt::ItemIsEditable);
    QTest::newRow("wiki address") << "mediaWikis" << 2 << int(Qt::ItemIsEditable);
    QTest::newRow("site enabled") << "webSites" << 0 << int(Qt::ItemIsUserCheckable);
    QTest::newRow("site address") << "webSites" << 2 << int(Qt::ItemIsEditable);
}

void tst_SourceModels::flagsFollowWhatACellEdits() {
    QFETCH(QString, model);
    QFETCH(int, column);
    QFETCH(int, extra);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    // Compares the complete set of flags, so a superfluous one fails just as a missing one does.
    QCOMPARE(int(m->flags(m->index(0, column))),
             int(Qt::ItemIsSelectable | Qt::ItemIsEnabled) | extra);
    // The area outside the cells reaches flags() as an invalid index and must get no flags at all.
    QCOMPARE(int(m->flags(QModelIndex())), int(Qt::NoItemFlags));
}

// The passed value is ignored and the switch just flips. "Checked" given to a switch that is on
// turns it off, and an invalid value works like any other.
void tst_SourceModels::checkCellsToggleWhateverTheValue_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("after");
    QTest::newRow("recursive on, Checked given") << "paths" << 1 << 1 << checked(true) << false;
    QTest::newRow("recursive off, Unchecked given") << "paths" << 0 << 1 << checked(false) << true;
    QTest::newRow("wiki on, Checked given") << "mediaWikis" << 1 << 0 << checked(true) << false;
    QTest::newRow("wiki off, no value") << "mediaWikis" << 0 << 0 << QVariant() << true;
    // Here the flip and the given value happen to agree. Together with the row for a switch that
    // is on, this tells a toggle from a plain assignment.
    QTest::newRow("site off, Checked given") << "webSites" << 0 << 0 << checked(true) << true;
    QTest::newRow("site on, Unchecked given") << "webSites" << 1 << 0 << checked(false) << false;
}

void tst_SourceModels::checkCellsToggleWhateverTheValue() {
    QFETCH(QString, model);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, after);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    // Created before the change and after the model, so it counts only what setData() emits.
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QModelIndex const cell = m->index(row, column);
    QVERIFY(m->setData(cell, value, Qt::CheckStateRole));
    QCOMPARE(m->data(cell, Qt::CheckStateRole), checked(after));
    QCOMPARE(changed.size(), 1);
    // The two arguments are the corners of the changed area. Both must be this cell, so a view
    // repaints no more than needed.
    QCOMPARE(changed[0][0].value<QModelIndex>(), cell);
    QCOMPARE(changed[0][1].value<QModelIndex>(), cell);
    // With two entries, 1 - row is the other one. It must keep its starting state: after a flip in
    // row 0 that is row 1, which is on, and after a flip in row 1 it is row 0, which is off.
    QCOMPARE(m->data(m->index(1 - row, column), Qt::CheckStateRole), checked(row == 0));
}

// Some rows use the display role and others the edit role, since setData() accepts text under
// either one.
void tst_SourceModels::textCellsTakeTheValue_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::newRow("sound path edit") << "soundDirs" << 0 << int(Qt::EditRole);
    QTest::newRow("sound name display") << "soundDirs" << 1 << int(Qt::DisplayRole);
    QTest::newRow("wiki name") << "mediaWikis" << 1 << int(Qt::EditRole);
    QTest::newRow("wiki address") << "mediaWikis" << 2 << int(Qt::EditRole);
    QTest::newRow("site name") << "webSites" << 1 << int(Qt::EditRole);
    QTest::newRow("site address") << "webSites" << 2 << int(Qt::DisplayRole);
}

void tst_SourceModels::textCellsTakeTheValue() {
    QFETCH(QString, model);
    QFETCH(int, column);
    QFETCH(int, role);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QModelIndex const cell = m->index(0, column);
    // The angle brackets and the ampersand must be stored literally, not escaped or read as
    // markup.
    QVERIFY(m->setData(cell, QString("<new> & value"), role));
    QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), QString("<new> & value"));
    QCOMPARE(m->data(m->index(1, column), Qt::DisplayRole),
             m->data(m->index(1, column), Qt::EditRole));
    // Counted before the second edit below, which emits a signal of its own.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>(), cell);
    QCOMPARE(changed[0][1].value<QModelIndex>(), cell);

    // A value that isn't text is converted: the number 42 is stored as the string "42", and the
    // typed comparison confirms that it is no longer a number.
    QVERIFY(m->setData(cell, 42, role));
    QCOMPARE(m->data(cell, Qt::EditRole), QVariant("42"));
}

// Each row pairs a cell with a role it doesn't take: text for a switch, a check state for text, a
// tooltip, or text for the path column.
void tst_SourceModels::refusedChangesChangeNothing_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::newRow("path cannot be typed") << "paths" << 0 << int(Qt::EditRole);
    QTest::newRow("path has no check") << "paths" << 0 << int(Qt::CheckStateRole);
    QTest::newRow("recursive has no text") << "paths" << 1 << int(Qt::EditRole);
    QTest::newRow("sound name has no check") << "soundDirs" << 1 << int(Qt::CheckStateRole);
    QTest::newRow("sound tooltip") << "soundDirs" << 0 << int(Qt::ToolTipRole);
    QTest::newRow("wiki enabled has no text") << "mediaWikis" << 0 << int(Qt::EditRole);
    QTest::newRow("wiki name has no check") << "mediaWikis" << 1 << int(Qt::CheckStateRole);
    QTest::newRow("site address has no check") << "webSites" << 2 << int(Qt::CheckStateRole);
}

void tst_SourceModels::refusedChangesChangeNothing() {
    QFETCH(QString, model);
    QFETCH(int, column);
    QFETCH(int, role);
    Models models;
    QAbstractItemModel* m = models.byName(model);
    // Snapshot of both roles across row 0, the row that is about to be edited. Taking every column
    // also catches an edit that is refused for its own cell but lands in a neighbour.
    QList<QVariant> before;
    for (int c = 0; c < m->columnCount(); ++c)
        for (int r : {Qt::DisplayRole, Qt::CheckStateRole})
            before << m->data(m->index(0, c), r);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QVERIFY(!m->setData(m->index(0, column), QString("typed"), role));
    // An invalid index has no row to look up, so it has to be turned down before any entry is
    // touched.
    QVERIFY(!m->setData(QModelIndex(), QString("typed"), role));
    QList<QVariant> after;
    for (int c = 0; c < m->columnCount(); ++c)
        for (int r : {Qt::DisplayRole, Qt::CheckStateRole})
            after << m->data(m->index(0, c), r);
    QCOMPARE(after, before);
    // Returning false isn't enough; a signal without a change would make views and listeners
    // refresh for nothing.
    QCOMPARE(changed.size(), 0);
}

// New entries go to the end, and those present keep their rows. Arguments 1 and 2 of rowsInserted
// are the first and last new row; with two entries before, both are 2.
void tst_SourceModels::addingAppendsTheLastRow() {
    Models models;
    QSignalSpy pathRows(&models.paths, &QAbstractItemModel::rowsInserted);
    // This path is in the list already. The model accepts duplicates, and the new entry starts as
    // not recursive like the first.
    models.paths.addNewPath("/dicts/a");
    QCOMPARE(pathRows.size(), 1);
    QCOMPARE(pathRows[0][1].toInt(), 2);
    QCOMPARE(pathRows[0][2].toInt(), 2);
    Config::Paths const expectedPaths{{"/dicts/a", false}, {"/dicts/b", true}, {"/dicts/a", false}};
    QCOMPARE(models.paths.getCurrentPaths(), expectedPaths);

    QSignalSpy soundRows(&models.soundDirs, &QAbstractItemModel::rowsInserted);
    models.soundDirs.addNewSoundDir("/media/Sounds", "Sounds");
    QCOMPARE(soundRows.size(), 1);
    QCOMPARE(models.soundDirs.getCurrentSoundDirs().back(),
             (Config::SoundDir{"/media/Sounds", "Sounds"}));
    QCOMPARE(models.soundDirs.rowCount(), 3);

    QSignalSpy wikiRows(&models.mediaWikis, &QAbstractItemModel::rowsInserted);
    models.mediaWikis.addNewWiki();
    QCOMPARE(wikiRows.size(), 1);
    QCOMPARE(wikiRows[0][1].toInt(), 2);
    // The old first entry is still in front, so the new one was not put before it.
    QCOMPARE(models.mediaWikis.getCurrentWikis().front().name, QString("One"));

    QSignalSpy siteRows(&models.webSites, &QAbstractItemModel::rowsInserted);
    models.webSites.addNewSite();
    QCOMPARE(siteRows.size(), 1);
    QCOMPARE(models.webSites.rowCount(), 3);
}

// Removes the first row in some models and the last in others, so neither end is treated
// specially. The survivor is then checked by content, since a count alone wouldn't show that the
// wrong entry went.
void tst_SourceModels::removingDropsThatRow() {
    Models models;
    QSignalSpy pathRows(&models.paths, &QAbstractItemModel::rowsRemoved);
    models.paths.removePath(0);
    QCOMPARE(pathRows.size(), 1);
    // Argument 1 of rowsRemoved is the first removed row. Views drop exactly that row, so it must
    // be the one requested.
    QCOMPARE(pathRows[0][1].toInt(), 0);
    QCOMPARE(models.paths.getCurrentPaths(), (Config::Paths{{"/dicts/b", true}}));

    models.soundDirs.removeSoundDir(1);
    QCOMPARE(models.soundDirs.getCurrentSoundDirs(), (Config::SoundDirs{{"/sounds/a", "A"}}));

    QSignalSpy wikiRows(&models.mediaWikis, &QAbstractItemModel::rowsRemoved);
    models.mediaWikis.removeWiki(1);
    QCOMPARE(wikiRows.size(), 1);
    QCOMPARE(wikiRows[0][1].toInt(), 1);
    QCOMPARE(models.mediaWikis.getCurrentWikis().size(), size_t(1));
    QCOMPARE(models.mediaWikis.getCurrentWikis()[0].name, QString("One"));

    models.webSites.removeSite(0);
    QCOMPARE(models.webSites.getCurrentWebSites().size(), size_t(1));
    QCOMPARE(models.webSites.getCurrentWebSites()[0].name, QString("Four"));
}

void tst_SourceModels::newOnlineSourcesAreDisabledWithATimeBasedId_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("MediaWiki") << "MediaWiki";
    QTest::newRow("WebSite") << "WebSite";
}

// The id is the MD5 digest of the local time of the addition, to the
// millisecond, after the kind's name: some millisecond between the moments
// before and after the call must give it.
void tst_SourceModels::newOnlineSourcesAreDisabledWithATimeBasedId() {
    QFETCH(QString, kind);
    QWidget parent;
    // Both lists start empty, so the last entry is certain to be the one just added.
    MediaWikisModel wikis(&parent, {});
    WebSitesModel sites(&parent, {});
    // The addition happens between this moment and the one taken after it, which bounds the search
    // further down. Moving either reading across the call could leave the right millisecond
    // outside.
    QDateTime const before = QDateTime::currentDateTime();
    QString id, name, url;
    // Starts as true so that the later check for false proves the value really came from the new
    // entry.
    bool enabled = true;
    if (kind == "MediaWiki") {
        wikis.addNewWiki();
        Config::MediaWiki const& added = wikis.getCurrentWikis().back();
        // Assigning one tie to another copies all four fields into the local strings and flag, so
        // both branches can share the checks below.
        std::tie(id, name, url, enabled) = std::tie(added.id, added.name, added.url, added.enabled);
    } else {
        sites.addNewSite();
        Config::WebSite const& added = sites.getCurrentWebSites().back();
        std::tie(id, name, url, enabled) = std::tie(added.id, added.name, added.url, added.enabled);
    }
    QDateTime const after = QDateTime::currentDateTime();

    // The digest must appear as 32 lower-case hex digits. Upper-case letters would also break the
    // comparison with toHex(), which writes lower case.
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
    QVERIFY(name.isEmpty());
    // A new source has no name and only the start of an address for the user to complete. Being
    // disabled keeps such an unfinished entry switched off until then.
    QCOMPARE(url, QString("http://"));
    QVERIFY(!enabled);

    bool madeFromTime = false;
    // Both ends are included, since the call may fall in the same millisecond as either reading.
    // If before and after are equal, the loop still makes one attempt.
    for (QDateTime t = before; t <= after && !madeFromTime; t = t.addMSecs(1)) {
        // The format must match the model's character for character, including the double quotes
        // around the kind; a different separator would change the whole digest.
        QByteArray const stamp = t.toString("\"" + kind + "\"dd.MM.yyyy hh:mm:ss.zzz").toUtf8();
        madeFromTime =
            QCryptographicHash::hash(stamp, QCryptographicHash::Md5).toHex() == id.toLatin1();
    }
    QVERIFY(madeFromTime);
}

void tst_SourceModels::newOnlineSourcesMadeInDifferentMillisecondsDiffer() {
    QWidget parent;
    MediaWikisModel wikis(&parent, {});
    WebSitesModel sites(&parent, {});
    wikis.addNewWiki();
    sites.addNewSite();
    // The id depends on the time to the millisecond, so two additions in quick succession could
    // get the same one. Three milliseconds guarantee a later stamp for the second pair.
    QTest::qSleep(3);
    wikis.addNewWiki();
    sites.addNewSite();
    QVERIFY(wikis.getCurrentWikis()[0].id != wikis.getCurrentWikis()[1].id);
    QVERIFY(sites.getCurrentWebSites()[0].id != sites.getCurrentWebSites()[1].id);
    // The kind's name is part of what is hashed.
    QVERIFY(wikis.getCurrentWikis()[0].id != sites.getCurrentWebSites()[0].id);
}

// The rows are the dictionaries found in the folder, in the order of the scan; the enabled ids
// only decide which boxes are ticked.
void tst_SourceModels::hunspellListsTheFolderAndShowsEnabledIds() {
    QTemporaryDir folder;
    writeHunspellDictionaries(folder.path(), {"aa", "bb", "cc"});
    QWidget parent;
    HunspellDictsModel model(&parent, {folder.path(), {"bb"}});
    std::vector<HunspellMorpho::DataFiles> const found =
        HunspellMorpho::findDataFiles(folder.path());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model.data(model.index(row, 1), Qt::DisplayRole).toString(), found[row].dictName);
        // A name has no edit text here, unlike the text cells of the flat models: it comes from
        // the files, so there is nothing to edit.
        QVERIFY(!model.data(model.index(row, 1), Qt::EditRole).isValid());
        QVERIFY(!model.data(model.index(row, 0), Qt::DisplayRole).isValid());
        // The tick is found by comparing ids, not names or positions, so only the row of "bb" may
        // be on.
        QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole),
                 checked(found[row].dictId == "bb"));
    }
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant("Enabled"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), QVariant("Name"));
    QCOMPARE(int(model.flags(model.index(0, 0))),
             int(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    // The name is neither editable nor checkable, and the two refused calls below confirm that
    // setData() agrees with the flags.
    QCOMPARE(int(model.flags(model.index(0, 1))), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    QVERIFY(!model.setData(model.index(0, 1), QString("renamed"), Qt::EditRole));
    QVERIFY(!model.setData(model.index(0, 1), QVariant(), Qt::CheckStateRole));
}

// The enabled list is an order chosen by the user, not a set sorted by row. Switching on appends
// an id, and switching off removes it without moving the others.
void tst_SourceModels::hunspellKeepsTheOrderOfSwitchingOn() {
    QTemporaryDir folder;
    writeHunspellDictionaries(folder.path(), {"aa", "bb"});
    QWidget parent;
    HunspellDictsModel model(&parent, {folder.path(), {}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Looked up by id because the order of a folder scan isn't assumed; the expected list holds
    // for either order of rows.
    QModelIndex const b = model.index(rowOfId(model, folder.path(), "bb"), 0);
    QModelIndex const a = model.index(rowOfId(model, folder.path(), "aa"), 0);
    // "bb" goes first on purpose. If the list followed names, it would come out as aa, bb.
    QVERIFY(model.setData(b, checked(true), Qt::CheckStateRole));
    QVERIFY(model.setData(a, checked(true), Qt::CheckStateRole));
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"bb", "aa"}));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0][0].value<QModelIndex>(), b);
    QCOMPARE(changed[0][1].value<QModelIndex>(), b);

    // "Checked" is given to a row that is on, and the row goes off: these boxes toggle like those
    // of the flat models. Only "bb" leaves the list.
    QVERIFY(model.setData(b, checked(true), Qt::CheckStateRole));
    QCOMPARE(model.data(b, Qt::CheckStateRole), checked(false));
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"aa"}));
}

// A stored list may name an id twice, and each click removes one occurrence, the last one first.
// From aa, xx, aa the first click leaves aa, xx with the box still ticked; the second leaves xx
// and clears it.
void tst_SourceModels::hunspellIdEnabledTwiceNeedsTwoClicksOff() {
    QTemporaryDir folder;
    writeHunspellDictionaries(folder.path(), {"aa"});
    QWidget parent;
    HunspellDictsModel model(&parent, {folder.path(), {"aa", "xx", "aa"}});
    QModelIndex const a = model.index(0, 0);
    QCOMPARE(model.data(a, Qt::CheckStateRole), checked(true));
    QVERIFY(model.setData(a, QVariant(), Qt::CheckStateRole));
    // The order tells which occurrence went: removing the first "aa" would leave xx, aa instead.
    // "xx" has no files in this folder, yet it stays enabled.
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"aa", "xx"}));
    QCOMPARE(model.data(a, Qt::CheckStateRole), checked(true));
    QVERIFY(model.setData(a, QVariant(), Qt::CheckStateRole));
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"xx"}));
    QCOMPARE(model.data(a, Qt::CheckStateRole), checked(false));
}

// The folder decides what is listed, the id list what is enabled, and changing the folder touches
// only the first. An id with no row at the moment keeps its place and is ticked again once a
// folder contains it.
void tst_SourceModels::hunspellFolderChangeKeepsTheEnabledIds() {
    QTemporaryDir first, second, empty;
    writeHunspellDictionaries(first.path(), {"aa"});
    writeHunspellDictionaries(second.path(), {"bb", "cc"});
    QWidget parent;
    // "cc" is enabled although the first folder lacks it, so only one row exists at this point.
    HunspellDictsModel model(&parent, {first.path(), {"aa", "cc"}});
    QCOMPARE(model.rowCount(), 1);

    // Watches only the folder changes, since the model is already complete. A new folder may
    // replace every row, so it has to be announced as one reset.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.changePath(second.path());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    // Indexes are made after the reset and with the second folder, because a reset invalidates the
    // earlier ones and rowOfId() must scan the folder now listed.
    QModelIndex const c = model.index(rowOfId(model, second.path(), "cc"), 0);
    QModelIndex const b = model.index(rowOfId(model, second.path(), "bb"), 0);
    QCOMPARE(model.data(c, Qt::CheckStateRole), checked(true));
    QCOMPARE(model.data(b, Qt::CheckStateRole), checked(false));
    // "aa" has no row in the second folder but remains in the list, ahead of "cc" as before.
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"aa", "cc"}));

    // A folder without dictionaries and a null path both give an empty list, and neither clears
    // the enabled ids. A user who mistypes a folder therefore loses no choices.
    model.changePath(empty.path());
    QCOMPARE(model.rowCount(), 0);
    model.changePath(QString());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.getEnabledDictionaries(), (std::vector<QString>{"aa", "cc"}));
}

// The models take a QWidget as parent, so a full QApplication is needed and not just a core one;
// this macro creates it.
QTEST_MAIN(tst_SourceModels)
#include "tst_sourcemodels.moc"
