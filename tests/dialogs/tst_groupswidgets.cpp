// The lists of dictionaries and the group tabs of the dictionary editor:
// what a row shows, how drags and drops move dictionaries between lists, and
// how the tabs give back the groups they show.

#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

#include "dialogs/groups_widgets.h"
#include "listeddictionary.h"

using namespace DialogTests;

using DragEntries = QList<QPair<int, QVariant>>;

namespace {

// Drag data in the lists' own format, as another program might send it:
// one entry per (row number, values by role).
QMimeData* dragData(DragEntries const& entries) {
    // Each entry is written as row, column and role map, the layout Qt's item models use for this
    // MIME type; the column is 0 because the lists have a single column. The display text is the
    // same for every entry, so a dictionary can be found through its id under EditRole alone.
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    for (auto const& [row, id] : entries) {
        QMap<int, QVariant> values;
        values[Qt::DisplayRole] = QStringLiteral("shown");
        values[Qt::EditRole] = id;
        stream << row << 0 << values;
    }
    // The data has no parent, so the caller owns it; the tests hold it in a unique_ptr until the
    // drop is done.
    auto* data = new QMimeData;
    data->setData("application/x-qabstractitemmodeldatalist", encoded);
    return data;
}

// Turns 1-based dictionary numbers into the shared dictionaries themselves: {2, 1} gives all[1],
// then all[0]. Order and repeats are kept, which the duplicate test relies on. A number of 0 or
// one past the end makes at() throw.
std::vector<sptr<Dictionary::Class>> pick(std::vector<sptr<Dictionary::Class>> const& all,
                                          QList<int> const& numbers) {
    std::vector<sptr<Dictionary::Class>> picked;
    for (int n : numbers)
        picked.push_back(all.at(n - 1));
    return picked;
}

// Rows count from 0, unlike the numbers pick() takes. The Select flag adds to the selection, so
// rows picked earlier in the loop stay selected, and the order of the list is the order of
// selecting.
void select(DictListWidget& list, QList<int> const& rows) {
    for (int row : rows)
        list.selectionModel()->select(list.getModel()->index(row), QItemSelectionModel::Select);
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data first to
// supply the rows for its namesake. The tests build their own models and widgets and share just
// the dictionaries in `all`, so a new test must not change those.
class tst_GroupsWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void rowShowsNameIconAndId();
    void toolTipSummarisesDictionary_data();
    void toolTipSummarisesDictionary();

    void dragMovesBetweenLists_data();
    void dragMovesBetweenLists();
    void dropFromOutsideKeepsOnlyLoadedDictionaries_data();
    void dropFromOutsideKeepsOnlyLoadedDictionaries();
    void dropOnListViewDropsDuplicatesAndUnknownRows();
    void readOnlySourceRefusesChanges();
    void currentRowFollowsInsertionsAndRemovals();

    void removeSelectedRowsRemovesExactlyThose();
    void addSelectedUniqueAppendsMissingInLoadingOrder_data();
    void addSelectedUniqueAppendsMissingInLoadingOrder();
    void filterDuplicatesKeepsFirstOccurrence();

    void groupNamesWithAmpersandsComeBackUnchanged_data();
    void groupNamesWithAmpersandsComeBackUnchanged();
    void groupIconIsChosenAmongFlags_data();
    void groupIconIsChosenAmongFlags();
    void groupShowsOnlyLoadedDictionaries();
    void movedTabsReorderGroups();
    void newGroupsTakeGrowingIds();
    void newGroupGoesAfterCurrentTab();
    void renamingKeepsTheId();
    void addingBeforePopulateDoesNothing();
    void currentGroupAccessorsWithoutTabs();

private:
    // Held as a member so that the directory lasts for the whole run; QTemporaryDir deletes it
    // when destroyed.
    std::unique_ptr<QTemporaryDir> home;
    // Dictionaries 1 to 6, the master list most tests pass to populate(). It is filled when the
    // test object is constructed, before initTestCase() runs.
    std::vector<sptr<Dictionary::Class>> all = numberedDictionaries(6);
};

// Runs once before the first test; if it fails, Qt Test skips the tests themselves.
void tst_GroupsWidgets::initTestCase() {
    home = temporaryHome();
    QVERIFY(home->isValid());
}

void tst_GroupsWidgets::rowShowsNameIconAndId() {
    DictListWidget list(nullptr);
    // Row 0 is now dictionary 2 and row 1 dictionary 1, so the checks below would notice rows
    // taken from the master list's order.
    list.populate(pick(all, {2, 1}), all);
    DictListModel& model = *list.getModel();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), nameOf(2));
    QCOMPARE(model.data(model.index(1), Qt::EditRole).toString(), idOf(1));
    QVERIFY(model.data(model.index(0), Qt::DecorationRole).canConvert<QIcon>());
    QVERIFY(!model.data(model.index(0), Qt::UserRole).isValid());
    // Row 5 is past the two rows; the model has to answer with an invalid value instead of reading
    // outside its list.
    QVERIFY(!model.data(model.index(5), Qt::DisplayRole).isValid());
    // Rows can be dragged but do not accept drops themselves. The invalid index stands for the
    // list as a whole and does, so a drop lands between rows and never replaces one.
    QCOMPARE(model.flags(model.index(0)),
             Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
}

void tst_GroupsWidgets::toolTipSummarisesDictionary_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<uint>("articles");
    QTest::addColumn<uint>("words");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("toolTip");

    // Spaces turn into &nbsp; throughout the expected texts, which keeps a tooltip line from being
    // wrapped.
    QTest::newRow("name only") << "My dict"
                               << ""
                               << "" << 0u << 0u << QStringList() << "<b>My&nbsp;dict</b>";
    QTest::newRow("one language") << "D"
                                  << "en"
                                  << "en" << 0u << 0u << QStringList() << "<b>D</b><br>English";
    QTest::newRow("language pair")
        << "D"
        << "en"
        << "de" << 0u << 0u << QStringList() << "<b>D</b><br>English&nbsp;-&nbsp;German";
    // The language line hangs on the source language: with a target alone it is left out
    // altogether.
    QTest::newRow("target without source") << "D"
                                           << ""
                                           << "de" << 0u << 0u << QStringList() << "<b>D</b>";
    // With both counts known the articles win: 12 articles and 30 words show as 12 entries. The
    // next row has no articles and falls back to the 30 words.
    QTest::newRow("articles counted")
        << "D"
        << ""
        << "" << 12u << 30u << QStringList() << "<b>D</b><br>12&nbsp;entries";
    QTest::newRow("words when no articles")
        << "D"
        << ""
        << "" << 0u << 30u << QStringList() << "<b>D</b><br>30&nbsp;entries";
    // Of several files just the first is named, after a rule that is absent when there are no
    // files.
    QTest::newRow("first file") << "D"
                                << ""
                                << "" << 0u << 0u
                                << QStringList{"/my dicts/d.ifo", "/my dicts/d.idx"}
                                << "<b>D</b><hr>/my&nbsp;dicts/d.ifo";
    QTest::newRow("everything") << "Big one"
                                << "ru"
                                << "en" << 5u << 0u << QStringList{"/d/big.dsl"}
                                << "<b>Big&nbsp;one</b><br>Russian&nbsp;-&nbsp;English"
                                   "<br>5&nbsp;entries<hr>/d/big.dsl";
    // Name and path go into rich text, so their markup has to be escaped to appear literally.
    // Escaping must come before the spaces are replaced; the other way round, &nbsp; itself would
    // become &amp;nbsp;.
    QTest::newRow("markup in name and path escaped")
        << "<i>A</i> & \"B\""
        << ""
        << "" << 0u << 0u << QStringList{"/d/<img src=x>.ifo"}
        << "<b>&lt;i&gt;A&lt;/i&gt;&nbsp;&amp;&nbsp;&quot;B&quot;</b>"
           "<hr>/d/&lt;img&nbsp;src=x&gt;.ifo";
}

void tst_GroupsWidgets::toolTipSummarisesDictionary() {
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(uint, articles);
    QFETCH(uint, words);
    QFETCH(QStringList, files);
    QFETCH(QString, toolTip);

    auto dictionary = std::make_shared<ListedDictionary>(idOf(1).toStdString(), name.toStdString());
    // A language of 0 means that none is known; an empty column maps to it here rather than going
    // through language().
    dictionary->from = from.isEmpty() ? 0 : language(from.toLatin1().constData());
    dictionary->to = to.isEmpty() ? 0 : language(to.toLatin1().constData());
    dictionary->articles = articles;
    dictionary->words = words;
    std::vector<std::string> fileNames;
    for (QString const& file : files)
        fileNames.push_back(file.toStdString());
    dictionary->setFiles(fileNames);

    // The one dictionary is both the content and the master list, so row 0 is the dictionary under
    // test.
    std::vector<sptr<Dictionary::Class>> const master{dictionary};
    DictListModel model(nullptr);
    model.populate(master, master);
    QCOMPARE(model.data(model.index(0), Qt::ToolTipRole).toString(), toolTip);
}

// `source`, `target` and the two results hold dictionary numbers from 1, while `dragged` and
// `dropRow` are rows from 0. A dropRow of -1 means below the last row.
void tst_GroupsWidgets::dragMovesBetweenLists_data() {
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<bool>("sameList");
    QTest::addColumn<QList<int>>("target");
    QTest::addColumn<bool>("targetReadOnly");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QList<int>>("sourceAfter");
    QTest::addColumn<QList<int>>("targetAfter");

    using L = QList<int>;
    QTest::newRow("to another list")
        << L{1, 2, 3} << L{0} << false << L{4} << false << 0 << L{2, 3} << L{1, 4};
    // Rows are named as 2, 0 but arrive as dictionaries 1, 3: the dragged rows keep their list
    // order, not the order in which they were selected.
    QTest::newRow("below the last row")
        << L{1, 2, 3} << L{2, 0} << false << L{4} << false << -1 << L{2} << L{4, 1, 3};
    // Dropping 1 at row 2 of {3, 1} gives {3, 1, 1} for a moment. The first occurrence is kept, so
    // the newcomer goes, yet the source loses its row all the same.
    QTest::newRow("duplicate below the existing one removed")
        << L{1, 2} << L{0} << false << L{3, 1} << false << 2 << L{2} << L{3, 1};
    // Here the newcomer lands first: {1, 3, 1} becomes {1, 3}, and the older entry is the one to
    // go.
    QTest::newRow("duplicate above the existing one replaces it")
        << L{1, 2} << L{0} << false << L{3, 1} << false << 0 << L{2} << L{1, 3};
    // The drop row is counted before the dragged row is taken out. Inserting at 3 gives {1, 2, 3,
    // 1, 4}, and removing old row 0 leaves {2, 3, 1, 4}. Both copies exist in between, so
    // duplicates must not be filtered inside one list before the removal.
    QTest::newRow("reorder down inside one list")
        << L{1, 2, 3, 4} << L{0} << true << L{} << false << 3 << L{2, 3, 1, 4} << L{};
    // Rows 1 and 3 hold 2 and 4. They are inserted at the top, which shifts the originals down by
    // two before these are removed.
    QTest::newRow("reorder up inside one list")
        << L{1, 2, 3, 4} << L{3, 1} << true << L{} << false << 0 << L{2, 4, 1, 3} << L{};
    QTest::newRow("to the end inside one list")
        << L{1, 2, 3} << L{0} << true << L{} << false << -1 << L{2, 3, 1} << L{};
    // The copy goes in before the original, giving {1, 2, 2, 3}, and removing the original
    // restores the old order.
    QTest::newRow("onto itself") << L{1, 2, 3} << L{1} << true << L{} << false << 1 << L{1, 2, 3}
                                 << L{};
    // Dropping on a read-only list is how a dictionary is taken out of a group: rows 0 and 2 leave
    // the source, and the target stays as it was.
    QTest::newRow("onto a read-only source: taken out, nothing added")
        << L{1, 2, 3} << L{0, 2} << false << L{4, 5} << true << 1 << L{2} << L{4, 5};
}

void tst_GroupsWidgets::dragMovesBetweenLists() {
    QFETCH(QList<int>, source);
    QFETCH(QList<int>, dragged);
    QFETCH(bool, sameList);
    QFETCH(QList<int>, target);
    QFETCH(bool, targetReadOnly);
    QFETCH(int, dropRow);
    QFETCH(QList<int>, sourceAfter);
    QFETCH(QList<int>, targetAfter);

    DictListWidget from(nullptr);
    DictListWidget to(nullptr);
    from.populate(pick(all, source), all);
    to.populate(pick(all, target), all);
    if (targetReadOnly)
        to.setAsSource();

    // For a move inside one list the same widget is both ends of the drag. `to` then takes no
    // part, which is why its content is compared just for the other rows.
    QVERIFY(dragRows(from, dragged, sameList ? from : to, dropRow));
    QCOMPARE(numbersOf(from.getCurrentDictionaries()), sourceAfter);
    if (!sameList)
        QCOMPARE(numbersOf(to.getCurrentDictionaries()), targetAfter);
}

void tst_GroupsWidgets::dropFromOutsideKeepsOnlyLoadedDictionaries_data() {
    QTest::addColumn<DragEntries>("entries");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QList<int>>("after");

    using E = DragEntries;
    // An id that no dictionary in the master list has.
    QVariant const unknown = QStringLiteral("ffffffffffffffffffffffffffffffff");
    // Dropping at row 1 puts both between 1 and 2, in the order of their entries.
    QTest::newRow("known ids") << E{{0, idOf(3)}, {1, idOf(4)}} << 1 << QList<int>{1, 3, 4, 2};
    QTest::newRow("unknown id left out")
        << E{{0, unknown}, {1, idOf(4)}, {2, unknown}} << 0 << QList<int>{4, 1, 2};
    QTest::newRow("only unknown ids") << E{{0, unknown}} << -1 << QList<int>{1, 2};
    // The entries come as rows 7 and 3 and are sorted by row number, so 4 (row 3) precedes 5 (row
    // 7). The gaps between the numbers leave no empty rows.
    QTest::newRow("rows keep the order of their numbers")
        << E{{7, idOf(5)}, {3, idOf(4)}} << -1 << QList<int>{1, 2, 4, 5};
    // Sorted, the rows are the lowest int, -1 and the highest int, hence 3, 5, 4. The numbers may
    // serve for ordering but not as offsets: the difference between the two extremes does not fit
    // an int.
    QTest::newRow("row numbers far out of range")
        << E{{-2147483647 - 1, idOf(3)}, {2147483647, idOf(4)}, {-1, idOf(5)}} << 2
        << QList<int>{1, 2, 3, 5, 4};
    QTest::newRow("no id at all") << E{{0, QVariant()}} << 0 << QList<int>{1, 2};
}

void tst_GroupsWidgets::dropFromOutsideKeepsOnlyLoadedDictionaries() {
    QFETCH(DragEntries, entries);
    QFETCH(int, dropRow);
    QFETCH(QList<int>, after);

    DictListModel model(nullptr);
    model.populate(pick(all, {1, 2}), all);
    std::unique_ptr<QMimeData> const data(dragData(entries));
    // The model is called directly, without a view. The drop reports success even when no id was
    // known and nothing was added.
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, dropRow, 0, QModelIndex()));
    QCOMPARE(numbersOf(model.getCurrentDictionaries()), after);
    // A null entry would make later calls through the pointer crash, so leaving one for an unknown
    // id is not acceptable.
    for (auto const& dictionary : model.getCurrentDictionaries())
        QVERIFY(dictionary);
}

// The drop as the list view receives it from another program: no source
// widget, so duplicates go; an unknown id leaves no empty row behind.
void tst_GroupsWidgets::dropOnListViewDropsDuplicatesAndUnknownRows() {
    DictListWidget list(nullptr);
    list.resize(200, 300);
    list.populate(pick(all, {1, 2, 3}), all);
    list.show();
    // The list must be on screen before its row rectangles and viewport are used for the drop
    // position.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // One dictionary already in the list, one unknown id and one new dictionary.
    std::unique_ptr<QMimeData> const data(dragData(
        {{0, idOf(3)}, {1, QStringLiteral("ffffffffffffffffffffffffffffffff")}, {2, idOf(6)}}));
    QRect const first = list.visualRect(list.getModel()->index(0));
    // One pixel below the upper edge of the first row counts as above that row, so the drop
    // inserts at row 0.
    QPoint const at(first.center().x(), first.top() + 1);
    // The events follow the order of a real drag, enter, move, drop, and go to the viewport, where
    // an item view receives them.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // 3 and 6 go in before 1, 2, 3; the older 3 at the end is then the duplicate and is removed.
    QCOMPARE(numbersOf(list.getCurrentDictionaries()), (QList<int>{3, 6, 1, 2}));
}

void tst_GroupsWidgets::readOnlySourceRefusesChanges() {
    DictListModel model(nullptr);
    model.populate(pick(all, {1, 2}), all);
    // A source list refuses insertion, removal and changes of a row in either role, each by
    // returning false, and its content stays the same.
    model.setAsSource();
    QVERIFY(!model.insertRows(0, 1));
    QVERIFY(!model.removeRows(0, 1));
    QVERIFY(!model.setData(model.index(0), idOf(3), Qt::EditRole));
    QVERIFY(!model.setData(model.index(0), QString(), Qt::DisplayRole));
    QCOMPARE(numbersOf(model.getCurrentDictionaries()), (QList<int>{1, 2}));

    // Before populate() there is neither a row nor a master list to look the id up in, so
    // setData() has to refuse.
    DictListModel unpopulated(nullptr);
    QVERIFY(!unpopulated.setData(unpopulated.index(0), idOf(1), Qt::EditRole));
}

void tst_GroupsWidgets::currentRowFollowsInsertionsAndRemovals() {
    DictListWidget list(nullptr);
    list.populate(pick(all, {1, 2, 3, 4}), all);
    DictListModel& model = *list.getModel();
    list.setCurrentIndex(model.index(2));
    // select() on the selection model leaves the current index alone, so the current row (2) and
    // the selected row (3) now differ and can be followed separately.
    list.selectionModel()->select(model.index(3), QItemSelectionModel::ClearAndSelect);

    // Removes dictionaries 2 and 3, the current row among them. The current row moves to the one
    // just above the gap, row 0, while the selection stays on dictionary 4, now row 1.
    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(list.currentIndex().row(), 0);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 1);

    std::unique_ptr<QMimeData> const data(dragData({{0, idOf(5)}}));
    // The list becomes {1, 5, 4}. The inserted row turns current, but the selection is not
    // touched: it follows dictionary 4 to row 2.
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    QCOMPARE(list.currentIndex().row(), 1);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list.selectionModel()->selectedRows().first().row(), 2);
}

void tst_GroupsWidgets::removeSelectedRowsRemovesExactlyThose() {
    DictListWidget list(nullptr);
    list.populate(pick(all, {1, 2, 3, 4, 5, 6}), all);
    QSignalSpy resets(list.getModel(), &QAbstractItemModel::modelReset);

    // An empty selection and a null selection model both leave the model alone, without even a
    // reset.
    list.getModel()->removeSelectedRows(list.selectionModel());
    list.getModel()->removeSelectedRows(nullptr);
    QCOMPARE(resets.size(), 0);

    // Rows 5 and 2 hold dictionaries 6 and 3. Taking out row 2 first would shift 6 to row 4, so a
    // removal by stale row numbers would miss it. Both go within a single reset.
    select(list, {5, 2});
    list.getModel()->removeSelectedRows(list.selectionModel());
    QCOMPARE(numbersOf(list.getCurrentDictionaries()), (QList<int>{1, 2, 4, 5}));
    QCOMPARE(resets.size(), 1);
}

void tst_GroupsWidgets::addSelectedUniqueAppendsMissingInLoadingOrder_data() {
    QTest::addColumn<QList<int>>("group");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("resets");

    using L = QList<int>;
    // In the list {5, 2, 1, 3, 6} below, rows 4, 0 and 1 hold 6, 5 and 2. The group has 2 already,
    // so 5 and 6 are appended, in that order although 6 was selected first.
    QTest::newRow("missing ones in loading order") << L{2} << L{4, 0, 1} << L{2, 5, 6} << 1;
    // Rows 1 and 0 hold 2 and 5, both present, so the model must not reset; a needless reset would
    // cost the view its selection.
    QTest::newRow("all present") << L{1, 5, 2} << L{1, 0} << L{1, 5, 2} << 0;
    QTest::newRow("nothing selected") << L{1} << L{} << L{1} << 0;
}

void tst_GroupsWidgets::addSelectedUniqueAppendsMissingInLoadingOrder() {
    QFETCH(QList<int>, group);
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, after);
    QFETCH(int, resets);

    DictListWidget available(nullptr);
    // Marked read-only before it is filled: populate() has to work on a source list too, as the
    // last check of this test confirms.
    available.setAsSource();
    available.populate(pick(all, {5, 2, 1, 3, 6}), all);
    select(available, selected);

    DictListWidget members(nullptr);
    members.populate(pick(all, group), all);
    // Created after populate(), so that it counts just the resets of the call under test.
    QSignalSpy spy(members.getModel(), &QAbstractItemModel::modelReset);
    members.getModel()->addSelectedUniqueFromModel(available.selectionModel());
    QCOMPARE(numbersOf(members.getCurrentDictionaries()), after);
    QCOMPARE(spy.size(), resets);
    QCOMPARE(numbersOf(available.getCurrentDictionaries()), (QList<int>{5, 2, 1, 3, 6}));
}

void tst_GroupsWidgets::filterDuplicatesKeepsFirstOccurrence() {
    DictListModel model(nullptr);
    // Repeats at rows 2 and 4 are to go, which leaves 3, 1, 2. The second call finds nothing to
    // remove and must not reset the model again.
    model.populate(pick(all, {3, 1, 3, 2, 1}), all);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.filterDuplicates();
    QCOMPARE(numbersOf(model.getCurrentDictionaries()), (QList<int>{3, 1, 2}));
    QCOMPARE(resets.size(), 1);
    model.filterDuplicates();
    QCOMPARE(resets.size(), 1);
}

// QTabBar takes a single & as the mark of a shortcut letter, so names are stored in the tab with
// each & doubled and halved again when read.
void tst_GroupsWidgets::groupNamesWithAmpersandsComeBackUnchanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tabText");

    QTest::newRow("plain") << "Russian"
                           << "Russian";
    QTest::newRow("one ampersand") << "R&D"
                                   << "R&&D";
    QTest::newRow("two in a row") << "A&&B"
                                  << "A&&&&B";
    QTest::newRow("only an ampersand") << "&"
                                       << "&&";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_GroupsWidgets::groupNamesWithAmpersandsComeBackUnchanged() {
    QFETCH(QString, name);
    QFETCH(QString, tabText);

    DictGroupsWidget groups(nullptr);
    Config::Groups stored;
    stored.push_back(groupOf(1, name, {1}));
    groups.populate(stored, all);
    QCOMPARE(groups.tabText(0), tabText);
    QCOMPARE(groups.getCurrentGroupName(), name);
    QCOMPARE(groups.makeGroups().front().name, name);

    // The new tab goes after tab 0 and becomes current, so the renaming below works on tab 1.
    groups.addNewGroup(name);
    QCOMPARE(groups.tabText(1), tabText);
    groups.renameCurrentGroup(name + "&");
    // The name is escaped afresh, not added to the tab text: R&D& has to show as R&&D&&.
    QCOMPARE(groups.tabText(1), tabText + "&&");
    QCOMPARE(groups.makeGroups().at(1).name, name + "&");
}

void tst_GroupsWidgets::groupIconIsChosenAmongFlags_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("icon");

    // The entry's text is the file name without its extension and with a capital first letter;
    // what is stored and given back is the file name itself.
    QTest::newRow("flag") << "ru.png"
                          << "Ru"
                          << "ru.png";
    QTest::newRow("none") << ""
                          << "None"
                          << "";
    // An icon that is not among the flags falls back to None, and the group then comes back with
    // an empty icon.
    QTest::newRow("no such flag") << "zz.png"
                                  << "None"
                                  << "";
}

void tst_GroupsWidgets::groupIconIsChosenAmongFlags() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, icon);

    DictGroupWidget group(nullptr, all, groupOf(3, "G", {1, 2}, stored));
    auto* combo = group.findChild<QComboBox*>("groupIcon");
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(group.makeGroup().icon, icon);
    QCOMPARE(group.makeGroup().id, 3u);
    // A single group widget leaves the name empty; DictGroupsWidget::makeGroups() supplies it.
    QVERIFY(group.makeGroup().name.isEmpty());

    // "None" and then every compiled-in flag picture.
    QCOMPARE(combo->itemText(0), QStringLiteral("None"));
    QCOMPARE(combo->count(), 1 + int(QDir(":/flags/").entryList(QDir::Files).size()));
    // Without this, missing flag resources would go unnoticed: an empty directory would satisfy
    // the check above with 1 == 1.
    QVERIFY(combo->count() > 200);
    // The item data holds the file name. findData() gives -1 for a missing entry, and 0 is None,
    // so a real flag must be above 0.
    int const german = combo->findData(QStringLiteral("de.png"));
    QVERIFY(german > 0);
    QCOMPARE(combo->itemText(german), QStringLiteral("De"));
    QVERIFY(!combo->itemIcon(german).isNull());
}

void tst_GroupsWidgets::groupShowsOnlyLoadedDictionaries() {
    // Reference 0 belongs to no loaded dictionary. It is neither shown nor given back, so making
    // the group again drops it.
    DictGroupWidget group(nullptr, all, groupOf(1, "G", {3, 0, 1}));
    QCOMPARE(numbersOf(group.getList()->getCurrentDictionaries()), (QList<int>{3, 1}));
    Config::Group const made = group.makeGroup();
    QCOMPARE(made.dictionaries, (std::vector<Config::DictionaryRef>{refOf(3), refOf(1)}));
}

void tst_GroupsWidgets::movedTabsReorderGroups() {
    DictGroupsWidget groups(nullptr);
    Config::Groups stored;
    stored.push_back(groupOf(1, "One", {1}));
    stored.push_back(groupOf(2, "Two", {2}));
    stored.push_back(groupOf(3, "Three", {3}));
    stored.nextId = 4;
    groups.populate(stored, all);

    // One, Two, Three becomes Two, Three, One. The groups are read in tab order, and id and
    // dictionaries must travel with their tab.
    groups.tabBar()->moveTab(0, 2);
    Config::Groups const made = groups.makeGroups();
    QCOMPARE(made.size(), size_t(3));
    QCOMPARE(made[0].name, QStringLiteral("Two"));
    QCOMPARE(made[2].id, 1u);
    QCOMPARE(numbersOf(made[2]), QList<int>{1});
    QCOMPARE(made.nextId, 4u);
}

void tst_GroupsWidgets::newGroupsTakeGrowingIds() {
    DictGroupsWidget groups(nullptr);
    Config::Groups stored;
    // New groups take their ids from the stored nextId: A gets 5, B gets 6, and the counter ends
    // at 7.
    stored.nextId = 5;
    groups.populate(stored, all);

    groups.addNewGroup("A");
    groups.addNewGroup("B");
    Config::Groups made = groups.makeGroups();
    QCOMPARE(made.size(), size_t(2));
    QCOMPARE(made[0].id, 5u);
    QCOMPARE(made[1].id, 6u);
    QVERIFY(made[1].dictionaries.empty());
    QVERIFY(made[1].icon.isEmpty());

    groups.removeCurrentGroup();
    groups.removeAllGroups();
    made = groups.makeGroups();
    QVERIFY(made.empty());
    // Removing the groups does not lower the counter, so the id of a deleted group is not handed
    // out again.
    QCOMPARE(made.nextId, 7u);
}

void tst_GroupsWidgets::newGroupGoesAfterCurrentTab() {
    DictGroupsWidget groups(nullptr);
    Config::Groups stored;
    stored.push_back(groupOf(1, "One", {}));
    stored.push_back(groupOf(2, "Two", {}));
    stored.nextId = 3;
    groups.populate(stored, all);
    // Makes the first tab current, so that inserting after the current tab differs from appending:
    // the new one gets index 1 and Two moves to 2.
    groups.setCurrentIndex(0);

    groups.addNewGroup("New");
    QCOMPARE(groups.currentIndex(), 1);
    QCOMPARE(groups.tabText(1), QStringLiteral("New"));
    QCOMPARE(groups.makeGroups().at(2).name, QStringLiteral("Two"));
}

void tst_GroupsWidgets::renamingKeepsTheId() {
    DictGroupsWidget groups(nullptr);
    Config::Groups stored;
    stored.push_back(groupOf(7, "Old", {2, 1}, "de.png"));
    groups.populate(stored, all);
    groups.renameCurrentGroup("New");
    Config::Group const made = groups.makeGroups().front();
    // The expected group differs from the stored one in its name alone.
    QCOMPARE(made, groupOf(7, "New", {2, 1}, "de.png"));
}

// Until populate() has supplied the dictionaries a group has nothing to refer to, so the call is
// ignored and uses up no id: nextId stays 1.
void tst_GroupsWidgets::addingBeforePopulateDoesNothing() {
    DictGroupsWidget groups(nullptr);
    groups.addNewGroup("A");
    QCOMPARE(groups.count(), 0);
    QCOMPARE(groups.makeGroups().nextId, 1u);
}

void tst_GroupsWidgets::currentGroupAccessorsWithoutTabs() {
    DictGroupsWidget groups(nullptr);
    groups.populate(Config::Groups(), all);
    // isNull() is stricter than isEmpty(): a string that is merely empty would fail here.
    QVERIFY(groups.getCurrentGroupName().isNull());
    QVERIFY(!groups.getCurrentModel());
    QVERIFY(!groups.getCurrentSelectionModel());
    // With no current tab, renaming and removing have to do nothing instead of reaching for a page
    // that does not exist.
    groups.renameCurrentGroup("X");
    groups.removeCurrentGroup();
    QCOMPARE(groups.count(), 0);
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_GroupsWidgets)
#include "tst_groupswidgets.moc"
