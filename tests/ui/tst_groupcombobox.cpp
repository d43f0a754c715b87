// The group combo box: its items from the runtime groups, the selection
// kept across a refill, selecting by group id, and Alt+G pressed on the
// display.

#include "support/desktop.h"
#include "ui/groupcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Leaving out the icon gives an empty string, which stands for a group without a picture.
Instances::Group group(unsigned id, QString const& name, QString const& icon = {}) {
    Instances::Group result(name);
    result.id = id;
    result.icon = icon;
    return result;
}

Instances::Groups groups(std::initializer_list<Instances::Group> list) {
    Instances::Groups result;
    for (Instances::Group const& one : list)
        result.push_back(one);
    return result;
}

// QIcon has no comparison of its own, so two icons are compared as the 16 by 16 images they draw.
// An icon that cannot draw gives a null image, and two null images are equal: a caller has to rule
// out null first.
QImage pictureOf(QIcon const& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

Instances::Groups const allAndEnglish =
    groups({group(Instances::allGroupId, "All", "gb.png"), group(2, "English")});

} // namespace

class tst_GroupComboBox : public QObject {
    Q_OBJECT

private slots:
    void emptyComboBoxHasGroupZero();
    void itemsShowTheGroups();
    void refillKeepsTheSelectedGroup_data();
    void refillKeepsTheSelectedGroup();
    void selectingByGroupId_data();
    void selectingByGroupId();
    void altGOpensTheListOnlyWhileVisible();
};

void tst_GroupComboBox::emptyComboBoxHasGroupZero() {
    GroupComboBox box(nullptr);
    // With no item there is no group to report, and the box answers 0.
    QCOMPARE(box.getCurrentGroup(), 0u);
    QCOMPARE(box.toolTip(), "Choose a Group (Alt+G)");
    QCOMPARE(box.sizeAdjustPolicy(), QComboBox::AdjustToContents);
}

void tst_GroupComboBox::itemsShowTheGroups() {
    GroupComboBox box(nullptr);
    box.fill(allAndEnglish);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), "All");
    QCOMPARE(box.itemText(1), "English");
    QCOMPARE(box.itemData(0).value<unsigned>(), Instances::allGroupId);
    QCOMPARE(box.itemData(1).value<unsigned>(), 2u);
    // Checked before the comparison below: were the flag missing from the resources, both pictures
    // would be null and would compare equal.
    QVERIFY(!pictureOf(box.itemIcon(0)).isNull());
    QCOMPARE(pictureOf(box.itemIcon(0)), pictureOf(QIcon(":/flags/gb.png")));
    QVERIFY(box.itemIcon(1).isNull());
}

void tst_GroupComboBox::refillKeepsTheSelectedGroup_data() {
    QTest::addColumn<unsigned>("selected");
    QTest::addColumn<unsigned>("afterRefill");
    // The refill moves English from index 1 to 2 and All from 0 to 1, so a box that kept the index
    // instead of the id would fail both of these rows.
    QTest::newRow("English stays") << 2u << 2u;
    QTest::newRow("All stays") << Instances::allGroupId << Instances::allGroupId;
    // Group 7 is in the first fill only. The second fill starts with group 3, so 3 is expected,
    // although All is there too.
    QTest::newRow("a group that is gone gives the first") << 7u << 3u;
}

void tst_GroupComboBox::refillKeepsTheSelectedGroup() {
    QFETCH(unsigned, selected);
    QFETCH(unsigned, afterRefill);
    GroupComboBox box(nullptr);
    box.fill(groups(
        {group(Instances::allGroupId, "All"), group(2, "English"), group(7, "German", "de.png")}));
    box.setCurrentGroup(selected);
    QCOMPARE(box.getCurrentGroup(), selected);

    // Watches only from here on, so that the change made by setCurrentGroup above is not counted.
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    box.fill(groups(
        {group(3, "Russian", "ru.png"), group(Instances::allGroupId, "All"), group(2, "English")}));
    QCOMPARE(box.getCurrentGroup(), afterRefill);
    // The index differs after the refill in each row: 1 to 2, 0 to 1, and 2 to 0. How many signals
    // the refill sends on the way is left open.
    QVERIFY(!changed.isEmpty());
}

void tst_GroupComboBox::selectingByGroupId_data() {
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<unsigned>("selected");
    QTest::newRow("an item's id") << 2u << 2u;
    // No item carries 5, so the selection lands on All, item 0 of this list.
    QTest::newRow("an id no item has") << 5u << Instances::allGroupId;
    QTest::newRow("zero") << 0u << Instances::allGroupId;
    QTest::newRow("the first of two items with one id") << 9u << 9u;
}

void tst_GroupComboBox::selectingByGroupId() {
    QFETCH(unsigned, id);
    QFETCH(unsigned, selected);
    GroupComboBox box(nullptr);
    box.fill(groups({group(Instances::allGroupId, "All"), group(2, "English"), group(9, "First"),
                     group(9, "Second")}));
    box.setCurrentGroup(id);
    QCOMPARE(box.getCurrentGroup(), selected);
    // Both items carry id 9, so the id cannot tell them apart; only the text shows that the first
    // one was taken.
    if (id == 9)
        QCOMPARE(box.currentText(), "First");
}

void tst_GroupComboBox::altGOpensTheListOnlyWhileVisible() {
    if (!TestSupport::haveProgram("xdotool"))
        QSKIP("xdotool is not installed");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new GroupComboBox(&window);
    layout->addWidget(box);
    box->fill(allAndEnglish);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The keys below go to whichever window has the focus, so the focus is set here and then
    // awaited on Qt's side as well.
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(window.winId())}));
    QTRY_VERIFY(window.isActiveWindow());

    // Only the box is hidden. Its window stays visible and active, so the key still reaches the
    // program.
    box->hide();
    QVERIFY(TestSupport::xdotool({"key", "alt+g"}));
    // Nothing signals that a list did not open, so the key gets a fixed time to arrive before the
    // check.
    QTest::qWait(200);
    QVERIFY(!box->view()->isVisible());

    box->show();
    QVERIFY(TestSupport::xdotool({"key", "alt+g"}));
    // The same key opens the list once the box is back, which also shows that the keys do arrive
    // in this window.
    QTRY_VERIFY(box->view()->isVisible());
}

QTEST_MAIN(tst_GroupComboBox)
#include "tst_groupcombobox.moc"
