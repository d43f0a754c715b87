// The Dictionaries page of the dictionary editor: the order and the inactive
// list it shows and gives back, moving dictionaries between them, and the
// description of the dictionary clicked.

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

#include "dialogs/orderandprops.h"
#include "listeddictionary.h"

using namespace DialogTests;

namespace {

// Builds a group of references with id 0 and no name, the same form in which the page gives its
// lists back, so results can be compared with it directly.
Config::Group refsOf(std::vector<int> const& numbers) {
    return groupOf(0, QString(), numbers);
}

// Clicks the middle of a row, counted from 0. The rectangle is in viewport coordinates, so the
// click goes to the viewport; the page has to be shown first, or the rows have no dependable
// place.
void clickRow(DictListWidget* list, int row) {
    QRect const rect = list->visualRect(list->getModel()->index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

// The tests reach the page's lists and labels by object name, so renaming a widget in the form
// breaks them. Each test builds a page of its own from the shared dictionaries.
class tst_OrderAndProps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void listsShowStoredOrderCompleted_data();
    void listsShowStoredOrderCompleted();
    void listsComeBackWithCurrentNames();
    void draggingToInactiveAndBack();

    void descriptionStartsEmpty();
    void clickDescribesDictionary_data();
    void clickDescribesDictionary();
    void descriptionStaysUntilNextClick();

private:
    std::unique_ptr<QTemporaryDir> home;
    // Dictionaries 1 to 5. A test that needs another one works on a copy of this vector.
    std::vector<sptr<Dictionary::Class>> all = numberedDictionaries(5);
};

void tst_OrderAndProps::initTestCase() {
    home = temporaryHome();
    QVERIFY(home->isValid());
}

void tst_OrderAndProps::listsShowStoredOrderCompleted_data() {
    QTest::addColumn<Config::Group>("order");
    QTest::addColumn<Config::Group>("inactive");
    QTest::addColumn<QList<int>>("shownOrder");
    QTest::addColumn<QList<int>>("shownInactive");

    using L = QList<int>;
    QTest::newRow("nothing stored") << refsOf({}) << refsOf({}) << L{1, 2, 3, 4, 5} << L{};
    // Stored order first, then what neither list mentions, in loading order: 4, 2 are stored, 3 is
    // inactive, so 1 and 5 follow.
    QTest::newRow("new dictionaries at the end")
        << refsOf({4, 2}) << refsOf({3}) << L{4, 2, 1, 5} << L{3};
    // Reference 0 stands for a dictionary that is not loaded and vanishes from both lists, even
    // when it is repeated.
    QTest::newRow("references to dictionaries not loaded left out")
        << refsOf({0, 5, 0}) << refsOf({0, 1}) << L{5, 2, 3, 4} << L{1};

    // The id fits no dictionary but the name is that of number 3, so the reference is resolved by
    // name and 3 keeps its place at the front.
    Config::Group byName = refsOf({});
    byName.dictionaries.push_back({"0123456789abcdef0123456789abcdef", nameOf(3)});
    QTest::newRow("found by stored name") << byName << refsOf({}) << L{3, 1, 2, 4, 5} << L{};
}

void tst_OrderAndProps::listsShowStoredOrderCompleted() {
    QFETCH(Config::Group, order);
    QFETCH(Config::Group, inactive);
    QFETCH(QList<int>, shownOrder);
    QFETCH(QList<int>, shownInactive);

    OrderAndProps page(nullptr, order, inactive, all);
    auto* orderList = child<DictListWidget>(&page, "dictionaryOrder");
    auto* inactiveList = child<DictListWidget>(&page, "inactiveDictionaries");
    QCOMPARE(numbersOf(orderList->getCurrentDictionaries()), shownOrder);
    QCOMPARE(numbersOf(inactiveList->getCurrentDictionaries()), shownInactive);
    // What the page gives back has to match what its lists show, including the dictionaries it
    // added itself.
    QCOMPARE(numbersOf(page.getCurrentDictionaryOrder()), shownOrder);
    QCOMPARE(numbersOf(page.getCurrentInactiveDictionaries()), shownInactive);
}

void tst_OrderAndProps::listsComeBackWithCurrentNames() {
    // Id, group name and an outdated dictionary name are set on purpose: the first two must not
    // come back, and the last must be replaced by the dictionary's present name.
    Config::Group order = refsOf({2});
    order.id = 9;
    order.name = "kept nowhere";
    order.dictionaries.front().name = "An old name";
    OrderAndProps page(nullptr, order, refsOf({1}), all);

    Config::Group const current = page.getCurrentDictionaryOrder();
    QCOMPARE(current.id, 0u);
    QVERIFY(current.name.isEmpty());
    QVERIFY(current.icon.isEmpty());
    // Dictionary 1 is inactive and stays out; 3, 4 and 5 were added behind the stored 2.
    QCOMPARE(current.dictionaries,
             (std::vector<Config::DictionaryRef>{refOf(2), refOf(3), refOf(4), refOf(5)}));
    QCOMPARE(page.getCurrentInactiveDictionaries(), refsOf({1}));
}

void tst_OrderAndProps::draggingToInactiveAndBack() {
    OrderAndProps page(nullptr, refsOf({}), refsOf({5}), all);
    auto* orderList = child<DictListWidget>(&page, "dictionaryOrder");
    auto* inactiveList = child<DictListWidget>(&page, "inactiveDictionaries");

    // The order is 1, 2, 3, 4, so rows 1 and 2 are dictionaries 2 and 3; dropped at row 0, they
    // come before 5.
    QVERIFY(dragRows(*orderList, {1, 2}, *inactiveList, 0));
    QCOMPARE(numbersOf(page.getCurrentDictionaryOrder()), (QList<int>{1, 4}));
    QCOMPARE(numbersOf(page.getCurrentInactiveDictionaries()), (QList<int>{2, 3, 5}));

    // Row 1 of the inactive list is now 3. It goes in at row 1 of the order, between 1 and 4.
    QVERIFY(dragRows(*inactiveList, {1}, *orderList, 1));
    QCOMPARE(numbersOf(page.getCurrentDictionaryOrder()), (QList<int>{1, 3, 4}));
    QCOMPARE(numbersOf(page.getCurrentInactiveDictionaries()), (QList<int>{2, 5}));
}

void tst_OrderAndProps::descriptionStartsEmpty() {
    OrderAndProps page(nullptr, refsOf({}), refsOf({}), all);
    // Nothing has been clicked yet, so the box is disabled and its fields are blank.
    QVERIFY(!child<QGroupBox>(&page, "dictionaryInformation")->isEnabled());
    QVERIFY(child<QLabel>(&page, "dictionaryName")->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>(&page, "dictionaryFileList")->toPlainText().isEmpty());
}

void tst_OrderAndProps::clickDescribesDictionary_data() {
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<uint>("articles");
    QTest::addColumn<uint>("words");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<QString>("fileList");

    // Unlike the tooltip, the description lists every file, each followed by a line break, and
    // shows articles and words separately.
    QTest::newRow("file dictionary")
        << false << "en"
        << "de" << 1200u << 1350u << QStringList{"/d/a.ifo", "/d/a.idx"}
        << "<img src=\":/flags/en.png\"> English"
        << "<img src=\":/flags/de.png\"> German"
        << "/d/a.ifo\n/d/a.idx\n";
    QTest::newRow("online source without files or counts") << true << ""
                                                           << "" << 0u << 0u << QStringList() << ""
                                                           << ""
                                                           << "";
    // For a code without a language name the text stays empty, with no flag either, while the
    // other language is still described.
    QTest::newRow("language without a name") << false << "qq"
                                             << "ru" << 0u << 7u << QStringList{"/s/x.dsl"} << ""
                                             << "<img src=\":/flags/ru.png\"> Russian"
                                             << "/s/x.dsl\n";
}

void tst_OrderAndProps::clickDescribesDictionary() {
    QFETCH(bool, inactive);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(uint, articles);
    QFETCH(uint, words);
    QFETCH(QStringList, files);
    QFETCH(QString, fromText);
    QFETCH(QString, toText);
    QFETCH(QString, fileList);

    // Id 7 is outside the shared five, so it cannot clash with them. The name contains markup to
    // show that the label does not interpret it.
    auto described = std::make_shared<ListedDictionary>(idOf(7).toStdString(), "Described <b>");
    described->from = from.isEmpty() ? 0 : language(from.toLatin1().constData());
    described->to = to.isEmpty() ? 0 : language(to.toLatin1().constData());
    described->articles = articles;
    described->words = words;
    std::vector<std::string> fileNames;
    for (QString const& file : files)
        fileNames.push_back(file.toStdString());
    described->setFiles(fileNames);
    std::vector<sptr<Dictionary::Class>> dictionaries = all;
    // Placed second in the copy, so with no stored order it appears at row 1. When it is inactive
    // it is the single entry of the other list, hence row 0 in the click below.
    dictionaries.insert(dictionaries.begin() + 1, described);

    OrderAndProps page(nullptr, refsOf({}), inactive ? refsOf({7}) : refsOf({}), dictionaries);
    page.resize(600, 580);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* list =
        child<DictListWidget>(&page, inactive ? "inactiveDictionaries" : "dictionaryOrder");
    clickRow(list, inactive ? 0 : 1);

    QVERIFY(child<QGroupBox>(&page, "dictionaryInformation")->isEnabled());
    auto* name = child<QLabel>(&page, "dictionaryName");
    QCOMPARE(name->text(), QStringLiteral("Described <b>"));
    // Plain text is what keeps the <b> in the name visible; with automatic detection QLabel could
    // take it for formatting.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    // Counts of 0 are shown as "0", not left blank.
    QCOMPARE(child<QLabel>(&page, "dictionaryTotalArticles")->text(), QString::number(articles));
    QCOMPARE(child<QLabel>(&page, "dictionaryTotalWords")->text(), QString::number(words));
    QCOMPARE(child<QLabel>(&page, "dictionaryTranslatesFrom")->text(), fromText);
    QCOMPARE(child<QLabel>(&page, "dictionaryTranslatesTo")->text(), toText);
    QCOMPARE(child<QPlainTextEdit>(&page, "dictionaryFileList")->toPlainText(), fileList);

    // An invalid index stands for a click on no dictionary and must disable the box and clear the
    // fields filled above. The slot is called by name through the meta-object, which works
    // whatever its access level and returns false if no such slot exists.
    QVERIFY(QMetaObject::invokeMethod(&page, "on_dictionaryOrder_clicked",
                                      Q_ARG(QModelIndex, QModelIndex())));
    QVERIFY(!child<QGroupBox>(&page, "dictionaryInformation")->isEnabled());
    QVERIFY(name->text().isEmpty());
    QVERIFY(child<QLabel>(&page, "dictionaryTranslatesFrom")->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>(&page, "dictionaryFileList")->toPlainText().isEmpty());
}

void tst_OrderAndProps::descriptionStaysUntilNextClick() {
    OrderAndProps page(nullptr, refsOf({}), refsOf({}), all);
    page.resize(600, 580);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* orderList = child<DictListWidget>(&page, "dictionaryOrder");
    auto* inactiveList = child<DictListWidget>(&page, "inactiveDictionaries");
    auto* name = child<QLabel>(&page, "dictionaryName");

    clickRow(orderList, 2);
    QCOMPARE(name->text(), nameOf(3));
    // Moves the described dictionary 3 to the inactive list. The drag alone must not change the
    // description, which follows clicks.
    QVERIFY(dragRows(*orderList, {2}, *inactiveList, -1));
    QCOMPARE(name->text(), nameOf(3));

    // Dictionary 3 is the sole inactive entry, so this click describes it again, now from the
    // other list. The click after it shows that the order list still takes over.
    clickRow(inactiveList, 0);
    QCOMPARE(name->text(), nameOf(3));
    clickRow(orderList, 0);
    QCOMPARE(name->text(), nameOf(1));
}

QTEST_MAIN(tst_OrderAndProps)
#include "tst_orderandprops.moc"
