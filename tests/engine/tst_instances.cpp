// Runtime groups: stored groups resolved against the loaded dictionaries by
// id and by name, turned back into stored groups, names kept current, and
// the dictionary order completed for "All".

#include <QtTest>

#include "engine/instances.h"
#include "fakedictionary.h"

using Fake = FakeDictionary::Dictionary;
using Dictionaries = std::vector<sptr<Dictionary::Class>>;

namespace {

// "N:Name" gives a dictionary with the id idOf(N) and that display name.
Dictionaries loaded(QStringList const& specs) {
    Dictionaries result;
    // Everything before the first colon is the number and everything after it the name, so "2:"
    // gives idOf(2) with an empty name, and a name may itself hold colons.
    for (QString const& spec : specs)
        result.push_back(
            std::make_shared<Fake>(FakeDictionary::idOf(spec.section(':', 0, 0).toInt()),
                                   spec.section(':', 1).toStdString()));
    return result;
}

// "N:Name" gives a reference to idOf(N) stored with that name.
Config::Group stored(QStringList const& specs) {
    Config::Group group;
    // The group's own fields are fixed and differ from those of a group made from a name alone (id
    // 0, no icon), so a test can see whether they are carried over.
    group.id = 7;
    group.name = "Seven";
    group.icon = "ru.png";
    for (QString const& spec : specs)
        group.dictionaries.push_back(
            {QString::fromStdString(FakeDictionary::idOf(spec.section(':', 0, 0).toInt())),
             spec.section(':', 1)});
    return group;
}

// Positions in `all` of the group's dictionaries.
QList<int> positions(Instances::Group const& group, Dictionaries const& all) {
    QList<int> result;
    // Compared by pointer, not by id, so that two dictionaries sharing an id can be told apart. A
    // dictionary missing from `all` gives all.size(), because std::find then returns end(); that
    // position matches no expected list.
    for (sptr<Dictionary::Class> const& dictionary : group.dictionaries)
        result << int(std::find(all.begin(), all.end(), dictionary) - all.begin());
    return result;
}

} // namespace

// Holds no state: the slots build their dictionaries and groups from the helpers above and do not
// depend on one another. QtTest runs a slot ending in _data first and then repeats its partner
// once per row.
class InstancesTest : public QObject {
    Q_OBJECT

private slots:
    void resolving_data();
    void resolving();
    void resolvedGroupKeepsItsIdNameAndIcon();
    void configGroupNamesEveryDictionary();
    void findGroup();
    void updateNamesTakesCurrentNames();
    void updateNamesCoversTheWholeConfiguration();
    void complementingTheOrder_data();
    void complementingTheOrder();
};

void InstancesTest::resolving_data() {
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<QStringList>("dictionaries");
    // The expected numbers are positions in the loading order, listed in the order of the
    // references.
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("by id") << QStringList{"2:", "1:"} << QStringList{"1:One", "2:Two"}
                           << QList<int>{1, 0};
    // Id 9 is not loaded, so the lookup falls back on the name "Two", which sits at position 1.
    QTest::newRow("moved dictionary found by its name")
        << QStringList{"9:Two"} << QStringList{"1:One", "2:Two"} << QList<int>{1};
    QTest::newRow("unknown id without a name is dropped")
        << QStringList{"9:", "1:"} << QStringList{"1:One"} << QList<int>{0};
    QTest::newRow("unknown id and unknown name are dropped")
        << QStringList{"9:Nine"} << QStringList{"1:One"} << QList<int>{};
    // The id points at position 1 and the name at position 0, so the result tells which of them
    // was tried first.
    QTest::newRow("the id wins over the name")
        << QStringList{"2:One"} << QStringList{"1:One", "2:Two"} << QList<int>{1};
    // Twins are settled in opposite ways: by id the later one wins, here position 1, while by
    // name, in the next row, the earlier one wins, position 0.
    QTest::newRow("shared id: the last loaded one")
        << QStringList{"1:"} << QStringList{"1:First", "1:Second"} << QList<int>{1};
    QTest::newRow("shared name: the first loaded one")
        << QStringList{"9:Same"} << QStringList{"1:Same", "2:Same"} << QList<int>{0};
    // The two references lead to the same dictionary, one of them without a name; the group keeps
    // both instead of merging them.
    QTest::newRow("listed twice, there twice")
        << QStringList{"1:", "1:One"} << QStringList{"1:One"} << QList<int>{0, 0};
    // The unaccented "Cestina" at position 0 must not match, and the accented name has to survive
    // the change between QString and std::string.
    QTest::newRow("names compared as UTF-8")
        << QStringList{"9:Čeština"} << QStringList{"1:Cestina", "2:Čeština"} << QList<int>{1};
}

void InstancesTest::resolving() {
    QFETCH(QStringList, references);
    QFETCH(QStringList, dictionaries);
    QFETCH(QList<int>, expected);

    Dictionaries const all = loaded(dictionaries);
    // The group must be resolved against the very list that positions() searches: a second call of
    // loaded() would make other objects, and no pointer would be found.
    QCOMPARE(positions(Instances::Group(stored(references), all), all), expected);
}

void InstancesTest::resolvedGroupKeepsItsIdNameAndIcon() {
    Instances::Group const group(stored({}), {});
    QCOMPARE(group.id, 7u);
    QCOMPARE(group.name, QString("Seven"));
    QCOMPARE(group.icon, QString("ru.png"));

    // A group made from a name alone starts with id 0, no icon and no dictionaries; whoever makes
    // it sets the id afterwards, as findGroup() does below.
    Instances::Group const named("Plain");
    QCOMPARE(named.id, 0u);
    QCOMPARE(named.name, QString("Plain"));
    QVERIFY(named.icon.isEmpty());
    QVERIFY(named.dictionaries.empty());
}

void InstancesTest::configGroupNamesEveryDictionary() {
    Dictionaries const all = loaded({"1:Čeština", "2:Two"});
    // The second reference carries an outdated name but is found by its id, so the group written
    // back must show the dictionary's current name instead of the stored one.
    Instances::Group group(stored({"2:", "1:old name"}), all);
    Config::Group const config = group.makeConfigGroup();
    QCOMPARE(config.id, 7u);
    QCOMPARE(config.name, QString("Seven"));
    QCOMPARE(config.icon, QString("ru.png"));
    QCOMPARE(config.dictionaries.size(), size_t(2));
    QCOMPARE(config.dictionaries[0].id, QString::fromStdString(FakeDictionary::idOf(2)));
    QCOMPARE(config.dictionaries[0].name, QString("Two"));
    QCOMPARE(config.dictionaries[1].name, QString("Čeština"));
}

void InstancesTest::findGroup() {
    Instances::Groups groups;
    groups.emplace_back("first");
    // Two groups share id 3 on purpose: the search must stop at the first.
    groups.back().id = 3;
    groups.emplace_back("second");
    groups.back().id = 3;
    groups.emplace_back("all");
    groups.back().id = Instances::allGroupId;

    // Comparing addresses shows that the result points at the element inside `groups`, not at a
    // copy.
    QCOMPARE(groups.findGroup(3), &groups[0]);
    QCOMPARE(groups.findGroup(Instances::allGroupId), &groups[2]);
    QVERIFY(!groups.findGroup(4));
    // The same lookup through a const reference. The help group was not added, so a null pointer
    // is expected even for this predefined id.
    Instances::Groups const& constant = groups;
    QCOMPARE(constant.findGroup(3), &groups[0]);
    QVERIFY(!constant.findGroup(Instances::helpGroupId));
}

void InstancesTest::updateNamesTakesCurrentNames() {
    // Two dictionaries share id 2. The name comes from the last one loaded, the same choice as
    // when a reference is resolved by id.
    Dictionaries const all = loaded({"1:One renamed", "2:Two", "2:Two again"});
    Config::Group group = stored({"1:One", "2:", "9:Gone"});
    Instances::updateNames(group, all);
    QCOMPARE(group.dictionaries[0].name, QString("One renamed"));
    QCOMPARE(group.dictionaries[1].name, QString("Two again"));
    // Id 9 is not loaded, so its old name stays; it is what could still find the dictionary later.
    QCOMPARE(group.dictionaries[2].name, QString("Gone"));

    // The new name then finds the dictionary when its id has changed.
    Dictionaries const moved = loaded({"5:One renamed"});
    group.dictionaries[0].id = "not loaded";
    QCOMPARE(positions(Instances::Group(group, moved), moved), QList<int>{0});
}

void InstancesTest::updateNamesCoversTheWholeConfiguration() {
    Dictionaries const all = loaded({"1:New"});
    Config::Class cfg;
    // The order, the inactive list and two ordinary groups start with the same outdated name, so a
    // place that the update skips shows up as "Old".
    cfg.dictionaryOrder = stored({"1:Old"});
    cfg.inactiveDictionaries = stored({"1:Old"});
    cfg.groups.push_back(stored({"1:Old"}));
    cfg.groups.push_back(stored({"1:Old"}));
    Instances::updateNames(cfg, all);
    QCOMPARE(cfg.dictionaryOrder.dictionaries[0].name, QString("New"));
    QCOMPARE(cfg.inactiveDictionaries.dictionaries[0].name, QString("New"));
    QCOMPARE(cfg.groups[0].dictionaries[0].name, QString("New"));
    QCOMPARE(cfg.groups[1].dictionaries[0].name, QString("New"));
}

void InstancesTest::complementingTheOrder_data() {
    QTest::addColumn<QStringList>("dictionaries");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("inactive");
    QTest::addColumn<QList<int>>("expected");

    // The order gives b and d, positions 1 and 3. Of the rest, c is inactive, so just a, position
    // 0, is appended.
    QTest::newRow("unordered ones at the end, inactive ones left out")
        << QStringList{"1:a", "2:b", "3:c", "4:d"} << QStringList{"2:", "4:"} << QStringList{"3:"}
        << QList<int>{1, 3, 0};
    QTest::newRow("empty order: loading order")
        << QStringList{"1:a", "2:b"} << QStringList{} << QStringList{} << QList<int>{0, 1};
    // Neither twin is in the order when the call starts, so both are appended: adding the first
    // must not make the second count as present. The inactive b stays out.
    QTest::newRow("every id counted as before the call")
        << QStringList{"1:a", "1:a again", "2:b"} << QStringList{} << QStringList{"2:"}
        << QList<int>{0, 1};
    // "1:" resolves to the last twin, position 1. The other one has the same id and therefore
    // counts as ordered already, so nothing is appended.
    QTest::newRow("an ordered id covers its twin")
        << QStringList{"1:a", "1:a again"} << QStringList{"1:"} << QStringList{} << QList<int>{1};
}

void InstancesTest::complementingTheOrder() {
    QFETCH(QStringList, dictionaries);
    QFETCH(QStringList, order);
    QFETCH(QStringList, inactive);
    QFETCH(QList<int>, expected);

    Dictionaries const all = loaded(dictionaries);
    // Not const, because the order is completed in place; the inactive dictionaries are handed
    // over as a resolved group too.
    Instances::Group group(stored(order), all);
    Instances::complementDictionaryOrder(group, Instances::Group(stored(inactive), all), all);
    QCOMPARE(positions(group, all), expected);
}

// Nothing here needs a window, so the test runs with a QCoreApplication.
QTEST_GUILESS_MAIN(InstancesTest)
#include "tst_instances.moc"
