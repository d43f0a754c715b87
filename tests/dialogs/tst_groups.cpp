// The Groups page of the dictionary editor: its buttons and questions, the
// list of available dictionaries and the groups it gives back.

#include <QInputDialog>
#include <QPushButton>
#include <QtTest>

#include "dialogs/groups.h"
#include "listeddictionary.h"
#include "modal.h"

using namespace DialogTests;

namespace {

// What an input dialog asked, filled in when it is answered.
struct Asked {
    // Goes up by one for each input dialog answered, so a test can tell one question from none or
    // several. The strings below are overwritten each time and hold the latest dialog's texts.
    int count = 0;
    QString title;
    QString label;
    QString preset;
};

// Types `text` into the next input dialog and confirms it, or cancels it
// when `confirm` is false.
[[nodiscard]] Pending answerInput(Asked& asked, QString const& text, bool confirm = true) {
    // The handler keeps a reference to `asked`, so the caller's Asked has to outlive the returned
    // Pending. `text` and `confirm` are captured by value.
    return whenModal<QInputDialog>([&asked, text, confirm](QInputDialog* dialog) {
        ++asked.count;
        asked.title = dialog->windowTitle();
        asked.label = dialog->labelText();
        // Read before setTextValue() below, which would otherwise replace the text the page
        // offered with the one being typed.
        asked.preset = dialog->textValue();
        dialog->setTextValue(text);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Builds the stored groups in the given order. `nextId` is taken as passed and not checked against
// the ids, so callers pick one above the highest id in use, such as 3 for groups 1 and 2.
Config::Groups storedGroups(std::vector<Config::Group> const& groups, unsigned nextId) {
    Config::Groups stored;
    for (Config::Group const& group : groups)
        stored.push_back(group);
    stored.nextId = nextId;
    return stored;
}

// Replaces the selection with the given rows, counted in the list's own model. The rows are
// selected one after another in the order of `rows`, and since the Select flag doesn't clear, they
// add up.
void select(DictListWidget* list, QList<int> const& rows) {
    list->selectionModel()->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->getModel()->index(row), QItemSelectionModel::Select);
}

// Returns the raw tab texts from left to right. A literal ampersand shows up doubled here, because
// a tab reads a single one as the mark of a shortcut letter.
QStringList tabTexts(DictGroupsWidget* groups) {
    QStringList texts;
    for (int i = 0; i < groups->count(); ++i)
        texts.append(groups->tabText(i));
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot ending in `_data`
// supplies the rows for its namesake. Each test builds its own page, so they share just the fields
// at the bottom, which no test changes after initTestCase().
class tst_Groups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void groupButtonsNeedAGroup();
    void addGroupAsksForName_data();
    void addGroupAsksForName();
    void renameGroupOffersCurrentName_data();
    void renameGroupOffersCurrentName();
    void removeGroupAsksFirst_data();
    void removeGroupAsksFirst();
    void removeAllGroupsAsksFirst_data();
    void removeAllGroupsAsksFirst();

    void addToGroupAddsOnlyMissing_data();
    void addToGroupAddsOnlyMissing();
    void removeFromGroupRemovesSelectionAtOnce();
    void keysAddAndRemoveDictionaries();
    void dragsBetweenAvailableListAndGroups();

    void availableListFollowsOrder();
    void groupsComeBackWithNextId();

private:
    // Held for the life of the test object, because QTemporaryDir deletes its directory when
    // destroyed.
    std::unique_ptr<QTemporaryDir> home;
    // The tests refer to these dictionaries by the numbers 0 to 4.
    std::vector<sptr<Dictionary::Class>> all = numberedDictionaries(5);
    // The order the available list starts with. It differs from number order, so the two can be
    // told apart, and it leaves out 0 to give the tests a dictionary that isn't on the list.
    Config::Group const order = groupOf(0, QString(), {3, 1, 2, 4});
};

// Qt Test calls this once before the first test, and a failure here keeps the tests from running.
void tst_Groups::initTestCase() {
    home = temporaryHome();
    QVERIFY(home->isValid());
}

void tst_Groups::groupButtonsNeedAGroup() {
    Groups page(nullptr, all, Config::Groups(), order);
    auto* rename = child<QPushButton>(&page, "renameGroup");
    auto* remove = child<QPushButton>(&page, "removeGroup");
    auto* removeAll = child<QPushButton>(&page, "removeAllGroups");
    auto* groups = child<DictGroupsWidget>(&page, "groups");
    QCOMPARE(groups->count(), 0);
    QVERIFY(!rename->isEnabled() && !remove->isEnabled() && !removeAll->isEnabled());
    QVERIFY(child<QPushButton>(&page, "addGroup")->isEnabled());
    // The two arrow buttons stay enabled without a group. That matters below, since click() does
    // nothing on a disabled button and the clicks would then prove nothing.
    QVERIFY(child<QPushButton>(&page, "addDictsToGroup")->isEnabled());
    QVERIFY(child<QPushButton>(&page, "removeDictsFromGroup")->isEnabled());

    // ">" and "<" have no group to work on.
    select(child<DictListWidget>(&page, "dictionaries"), {0});
    child<QPushButton>(&page, "addDictsToGroup")->click();
    child<QPushButton>(&page, "removeDictsFromGroup")->click();
    QVERIFY(page.getGroups().empty());

    Asked asked;
    {
        // The answer is set up before the click, as the dialog needs it once it is open. The block
        // ends the Pending's life before the results are checked.
        Pending const answer = answerInput(asked, "New");
        child<QPushButton>(&page, "addGroup")->click();
    }
    QVERIFY(rename->isEnabled() && remove->isEnabled() && removeAll->isEnabled());

    Shown shown;
    {
        Pending const answer = answerMessageBox(shown, QMessageBox::Yes);
        remove->click();
    }
    // Removing the only group brings the page back to its starting state, with the three group
    // buttons disabled again.
    QCOMPARE(groups->count(), 0);
    QVERIFY(!rename->isEnabled() && !remove->isEnabled() && !removeAll->isEnabled());
}

void tst_Groups::addGroupAsksForName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("tabs");

    // The new tab is expected between "One" and "Two" because the test makes "One" current first:
    // a group goes in right after the current one, not at the end.
    QTest::newRow("named") << "Russian" << true << QStringList{"One", "Russian", "Two"};
    QTest::newRow("empty name") << "" << true << QStringList{"One", "", "Two"};
    QTest::newRow("ampersand") << "R&D" << true << QStringList{"One", "R&&D", "Two"};
    QTest::newRow("cancelled") << "Russian" << false << QStringList{"One", "Two"};
}

void tst_Groups::addGroupAsksForName() {
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QStringList, tabs);

    Groups page(nullptr, all, storedGroups({groupOf(1, "One", {1}), groupOf(2, "Two", {2})}, 3),
                order);
    auto* groups = child<DictGroupsWidget>(&page, "groups");
    groups->setCurrentIndex(0);

    Asked asked;
    {
        Pending const answer = answerInput(asked, typed, confirm);
        child<QPushButton>(&page, "addGroup")->click();
    }
    // One question is enough in each row: an empty name is accepted as it is and doesn't bring the
    // dialog up again.
    QCOMPARE(asked.count, 1);
    QCOMPARE(asked.title, QStringLiteral("Add group"));
    QCOMPARE(asked.label, QStringLiteral("Give a name for the new group:"));
    QVERIFY(asked.preset.isEmpty());
    QCOMPARE(tabTexts(groups), tabs);
    // Adding a group uses up id 3 and moves nextId to 4. Cancelling leaves it at 3.
    QCOMPARE(page.getGroups().nextId, confirm ? 4u : 3u);
    if (confirm) {
        QCOMPARE(groups->currentIndex(), 1);
        // The stored name is the one typed: "R&D" comes back with one ampersand, though its tab
        // text has two.
        QCOMPARE(page.getGroups().at(1).name, typed);
    }
}

void tst_Groups::renameGroupOffersCurrentName_data() {
    QTest::addColumn<bool>("confirm");
    // The name expected afterwards. Both rows type the same text, so a cancelled dialog must leave
    // "A & B" in place.
    QTest::addColumn<QString>("name");

    QTest::newRow("confirmed") << true << "Renamed & more";
    QTest::newRow("cancelled") << false << "A & B";
}

void tst_Groups::renameGroupOffersCurrentName() {
    QFETCH(bool, confirm);
    QFETCH(QString, name);

    Groups page(nullptr, all, storedGroups({groupOf(4, "A & B", {1, 2})}, 5), order);
    Asked asked;
    {
        Pending const answer = answerInput(asked, "Renamed & more", confirm);
        child<QPushButton>(&page, "renameGroup")->click();
    }
    QCOMPARE(asked.title, QStringLiteral("Rename group"));
    QCOMPARE(asked.label, QStringLiteral("Give a new name for the group:"));
    // The dialog offers the plain name, not the tab's form with the doubled ampersand.
    QCOMPARE(asked.preset, QStringLiteral("A & B"));
    // Id 4, the dictionaries and nextId 5 are the same on both sides, so only the name depends on
    // the row.
    QCOMPARE(page.getGroups(), storedGroups({groupOf(4, name, {1, 2})}, 5));
}

void tst_Groups::removeGroupAsksFirst_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("yes") << QMessageBox::Yes << QStringList{"One"};
    QTest::newRow("cancel") << QMessageBox::Cancel << QStringList{"One", "<i>Two</i>"};
}

void tst_Groups::removeGroupAsksFirst() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, tabs);

    Groups page(nullptr, all,
                storedGroups({groupOf(1, "One", {1}), groupOf(2, "<i>Two</i>", {2})}, 3), order);
    // The button acts on the current group, so this makes the second one the target.
    child<DictGroupsWidget>(&page, "groups")->setCurrentIndex(1);
    Shown shown;
    {
        Pending const answering = answerMessageBox(shown, answer);
        child<QPushButton>(&page, "removeGroup")->click();
    }
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QStringLiteral("Remove group"));
    // The name shows as it was typed, not as markup.
    QCOMPARE(
        shown.text,
        QStringLiteral("Are you sure you want to remove the group <b>&lt;i&gt;Two&lt;/i&gt;</b>?"));
    QCOMPARE(tabTexts(child<DictGroupsWidget>(&page, "groups")), tabs);
    // At least "One" is left whatever the answer, so there is still something to remove.
    QCOMPARE(child<QPushButton>(&page, "removeAllGroups")->isEnabled(), true);
}

void tst_Groups::removeAllGroupsAsksFirst_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("left");

    QTest::newRow("yes") << QMessageBox::Yes << 0;
    QTest::newRow("cancel") << QMessageBox::Cancel << 2;
}

void tst_Groups::removeAllGroupsAsksFirst() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, left);

    Groups page(nullptr, all, storedGroups({groupOf(1, "One", {1}), groupOf(2, "Two", {2})}, 3),
                order);
    Shown shown;
    {
        Pending const answering = answerMessageBox(shown, answer);
        child<QPushButton>(&page, "removeAllGroups")->click();
    }
    QCOMPARE(shown.title, QStringLiteral("Remove all groups"));
    QCOMPARE(shown.text, QStringLiteral("Are you sure you want to remove all the groups?"));
    QCOMPARE(child<DictGroupsWidget>(&page, "groups")->count(), left);
    QCOMPARE(child<QPushButton>(&page, "removeGroup")->isEnabled(), left > 0);
    // Stays 3 even when no group is left, so the ids of removed groups aren't handed out again.
    QCOMPARE(page.getGroups().nextId, 3u);
}

void tst_Groups::addToGroupAddsOnlyMissing_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("after");

    // The available list shows 3, 1, 2, 4; the group holds 2.
    QTest::newRow("missing ones, in loading order") << QList<int>{3, 0, 2} << QList<int>{2, 3, 4};
    // Row 2 of the available list is dictionary 2, which the group already holds, so nothing is
    // added twice.
    QTest::newRow("all present") << QList<int>{2} << QList<int>{2};
}

void tst_Groups::addToGroupAddsOnlyMissing() {
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, after);

    Groups page(nullptr, all, storedGroups({groupOf(1, "G", {2})}, 2), order);
    auto* available = child<DictListWidget>(&page, "dictionaries");
    select(available, selected);
    child<QPushButton>(&page, "addDictsToGroup")->click();
    // For the first row, the selected rows 3, 0 and 2 are dictionaries 4, 3 and 2. The group keeps
    // its 2 in front and gets 3 and 4 behind it, not in the order of selection.
    QCOMPARE(numbersOf(page.getGroups().front()), after);
    QCOMPARE(numbersOf(available->getCurrentDictionaries()), (QList<int>{3, 1, 2, 4}));
}

void tst_Groups::removeFromGroupRemovesSelectionAtOnce() {
    Groups page(nullptr, all, storedGroups({groupOf(1, "G", {4, 3, 2, 1})}, 2), order);
    auto* groups = child<DictGroupsWidget>(&page, "groups");
    // The group holds 4, 3, 2, 1, so rows 3 and 1 are dictionaries 1 and 3. They aren't adjacent,
    // so a removal that lost track of shifting rows would leave something other than 4, 2.
    groups->getCurrentSelectionModel()->select(groups->getCurrentModel()->index(3),
                                               QItemSelectionModel::Select);
    groups->getCurrentSelectionModel()->select(groups->getCurrentModel()->index(1),
                                               QItemSelectionModel::Select);
    Shown shown;
    {
        // No question is expected. The answer is there so that a message box, if one came up,
        // would be counted and closed rather than block the test.
        Pending const answering = answerMessageBox(shown, QMessageBox::Yes);
        child<QPushButton>(&page, "removeDictsFromGroup")->click();
        // Runs the event loop for a moment, so that a box opened late would still be counted.
        QTest::qWait(50);
    }
    QCOMPARE(shown.count, 0);
    QCOMPARE(numbersOf(page.getGroups().front()), (QList<int>{4, 2}));
}

void tst_Groups::keysAddAndRemoveDictionaries() {
    Groups page(nullptr, all, storedGroups({groupOf(1, "G", {})}, 2), order);
    page.show();
    // Shortcuts work only in the active window, so the keys have to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto* available = child<DictListWidget>(&page, "dictionaries");
    available->setFocus();
    select(available, {0, 1});

    // A button's shortcut clicks it a moment later, as the button shows.
    QTest::keyClick(page.windowHandle(), Qt::Key_Insert);
    // Polls, because the click comes after the key press. Rows 0 and 1 are dictionaries 3 and 1,
    // yet the group gets 1 before 3: additions follow loading order, not the order of the
    // available list.
    QTRY_COMPARE(numbersOf(page.getGroups().front()), (QList<int>{1, 3}));

    auto* groups = child<DictGroupsWidget>(&page, "groups");
    groups->getCurrentSelectionModel()->select(groups->getCurrentModel()->index(0),
                                               QItemSelectionModel::Select);
    // The list inside a group has the same object name as the available list, so the search starts
    // from the current tab and not from the page.
    groups->currentWidget()->findChild<DictListWidget*>("dictionaries")->setFocus();
    QTest::keyClick(page.windowHandle(), Qt::Key_Delete);
    QTRY_COMPARE(numbersOf(page.getGroups().front()), (QList<int>{3}));
    QCOMPARE(numbersOf(available->getCurrentDictionaries()), (QList<int>{3, 1, 2, 4}));
}

void tst_Groups::dragsBetweenAvailableListAndGroups() {
    Groups page(nullptr, all, storedGroups({groupOf(1, "One", {1, 2}), groupOf(2, "Two", {4})}, 3),
                order);
    auto* available = child<DictListWidget>(&page, "dictionaries");
    auto* groups = child<DictGroupsWidget>(&page, "groups");
    auto* one = groups->widget(0)->findChild<DictListWidget*>("dictionaries");
    auto* two = groups->widget(1)->findChild<DictListWidget*>("dictionaries");
    // Both lists are dereferenced below, so a failed lookup has to end the test here. The three
    // drags then build on each other, each starting from what the one before left.
    QVERIFY(one && two);

    // Out of the available list: a copy.
    QVERIFY(dragRows(*available, {0}, *one, 0));
    QCOMPARE(numbersOf(available->getCurrentDictionaries()), (QList<int>{3, 1, 2, 4}));
    // Dictionary 3, from row 0 of the available list, lands at row 0 of the group, ahead of 1 and
    // 2.
    QCOMPARE(numbersOf(one->getCurrentDictionaries()), (QList<int>{3, 1, 2}));

    // Onto the available list: out of the group, nothing added.
    QVERIFY(dragRows(*one, {1}, *available, 0));
    QCOMPARE(numbersOf(available->getCurrentDictionaries()), (QList<int>{3, 1, 2, 4}));
    // Row 1 of the group was dictionary 1. The available list already had it and doesn't show it
    // twice.
    QCOMPARE(numbersOf(one->getCurrentDictionaries()), (QList<int>{3, 2}));

    // From one group to another: moved.
    QVERIFY(dragRows(*one, {1}, *two, -1));
    QCOMPARE(numbersOf(page.getGroups().at(0)), (QList<int>{3}));
    // Row 1 of the first group is now dictionary 2. The drop row -1 names no position, and 2 ends
    // up after 4.
    QCOMPARE(numbersOf(page.getGroups().at(1)), (QList<int>{4, 2}));
}

void tst_Groups::availableListFollowsOrder() {
    Groups page(nullptr, all, Config::Groups(), order);
    auto* available = child<DictListWidget>(&page, "dictionaries");
    // Selects dictionary 1, which the first new order keeps and the second drops.
    select(available, {1});

    // Puts 0 in front of 1, which moves the selected dictionary from row 1 to row 2. One row must
    // still be selected afterwards.
    page.updateDictionaryOrder(groupOf(0, QString(), {3, 0, 1, 2, 4}));
    QCOMPARE(available->selectionModel()->selectedRows().size(), 1);

    page.updateDictionaryOrder(groupOf(0, QString(), {4, 3, 2}));
    QCOMPARE(numbersOf(available->getCurrentDictionaries()), (QList<int>{4, 3, 2}));
    // Dictionary 1 has left the list, and its selection must go with it instead of passing to
    // whatever now sits in its row.
    QVERIFY(available->selectionModel()->selectedRows().isEmpty());
}

void tst_Groups::groupsComeBackWithNextId() {
    Config::Groups const stored =
        storedGroups({groupOf(3, "One", {1, 0, 2}, "ru.png"), groupOf(7, "Two", {})}, 8);
    Groups page(nullptr, all, stored, order);
    // Differs from `stored` only in lacking dictionary 0, which `order` doesn't have either. The
    // remaining 1 and 2 keep the group's own order, the empty group survives, and the ids 3 and 7
    // aren't renumbered.
    Config::Groups const expected =
        storedGroups({groupOf(3, "One", {1, 2}, "ru.png"), groupOf(7, "Two", {})}, 8);
    QCOMPARE(page.getGroups(), expected);
    QCOMPARE(page.getGroups().nextId, 8u);
}

QTEST_MAIN(tst_Groups)
#include "tst_groups.moc"
