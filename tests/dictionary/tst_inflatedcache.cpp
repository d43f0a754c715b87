// The cache of inflated data that every dictionary shares: items by owner,
// one budget of memory, data read once passing through without pushing out
// what is read again or is part of an index, and shared data that outlives
// its eviction.

#include "dictionary/inflatedcache.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using InflatedCache::Data;
using InflatedCache::Owner;

// An item of `size` bytes, each `fill`.
Data keepFilled(Owner const& owner, uint64_t item, size_t size, char fill) {
    std::shared_ptr<char[]> buffer = InflatedCache::newBuffer(size);
    std::memset(buffer.get(), fill, size);
    return owner.keep(item, std::move(buffer), size);
}

bool holds(Data const& data, size_t size, char fill) {
    if (!data || data.size() != size)
        return false;
    for (size_t i = 0; i < size; ++i)
        if (data.data()[i] != fill)
            return false;
    return true;
}

} // namespace

Q_DECLARE_METATYPE(InflatedCache::Reuse)

class TestInflatedCache : public QObject {
    Q_OBJECT

private slots:
    void itemsAreFoundByOwnerAndNumber();
    void budgetBoundsWhatIsHeld();
    void dataReadAgainOutlastsDataReadOnce_data();
    void dataReadAgainOutlastsDataReadOnce();
    void indexPartsLeaveRoomForData();
    void tooLargeItemIsNotKept();
    void heldDataOutlivesEviction();
    void ownerTakesItsItemsAlong();
    void threadsShareTheCache();
};

void TestInflatedCache::itemsAreFoundByOwnerAndNumber() {
    Owner first, second;
    keepFilled(first, 1, 100, 'a');
    keepFilled(second, 1, 50, 'b');
    QVERIFY(holds(first.find(1), 100, 'a'));
    QVERIFY(holds(second.find(1), 50, 'b'));
    QVERIFY(!first.find(2));

    keepFilled(first, 1, 10, 'c'); // in place of the older one
    QVERIFY(holds(first.find(1), 10, 'c'));
}

void TestInflatedCache::budgetBoundsWhatIsHeld() {
    Owner owner;
    size_t const item = InflatedCache::budget() / 16;
    for (uint64_t i = 0; i < 64; ++i)
        keepFilled(owner, i, item, char(i));
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
    // The newest are there, the oldest gone.
    QVERIFY(holds(owner.find(63), item, char(63)));
    QVERIFY(!owner.find(0));
}

// Items found again, and index parts from their first keeping, stay while a
// stream of items read once (the dictzip chunks of single lookups) passes
// through.
void TestInflatedCache::dataReadAgainOutlastsDataReadOnce_data() {
    QTest::addColumn<InflatedCache::Reuse>("reuse");
    QTest::addColumn<bool>("foundAgain");
    QTest::newRow("found again") << InflatedCache::Reuse::Unknown << true;
    QTest::newRow("index part kept once") << InflatedCache::Reuse::Likely << false;
}

void TestInflatedCache::dataReadAgainOutlastsDataReadOnce() {
    QFETCH(InflatedCache::Reuse, reuse);
    QFETCH(bool, foundAgain);
    Owner index(reuse), data;
    size_t const item = InflatedCache::budget() / 32;
    for (uint64_t i = 0; i < 8; ++i) {
        keepFilled(index, i, item, 'i');
        if (foundAgain)
            QVERIFY(index.find(i));
    }
    for (uint64_t i = 0; i < 200; ++i)
        keepFilled(data, i, item, 'd');
    for (uint64_t i = 0; i < 8; ++i)
        QVERIFY2(holds(index.find(i), item, 'i'), qPrintable(QString::number(i)));
    QVERIFY(!data.find(0));
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
}

// Index parts alone never fill the whole budget: data read once still finds
// room, and the oldest index parts go first.
void TestInflatedCache::indexPartsLeaveRoomForData() {
    Owner index(InflatedCache::Reuse::Likely), data;
    size_t const item = InflatedCache::budget() / 32;
    for (uint64_t i = 0; i < 40; ++i)
        keepFilled(index, i, item, 'i');
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
    QVERIFY(holds(index.find(39), item, 'i'));
    QVERIFY(!index.find(0));
    keepFilled(data, 1, item, 'd');
    keepFilled(data, 2, item, 'd');
    QVERIFY(holds(data.find(1), item, 'd'));
    QVERIFY(holds(data.find(2), item, 'd'));
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
}

void TestInflatedCache::tooLargeItemIsNotKept() {
    Owner owner;
    size_t const size = InflatedCache::budget() / 4 + 1;
    Data const data = keepFilled(owner, 7, size, 'x');
    QVERIFY(holds(data, size, 'x'));
    QVERIFY(!owner.find(7));
}

void TestInflatedCache::heldDataOutlivesEviction() {
    Owner owner;
    Data const held = keepFilled(owner, 0, 1000, 'h');
    size_t const item = InflatedCache::budget() / 8;
    for (uint64_t i = 1; i < 40; ++i)
        keepFilled(owner, i, item, 'o');
    QVERIFY(!owner.find(0));
    QVERIFY(holds(held, 1000, 'h'));
}

void TestInflatedCache::ownerTakesItsItemsAlong() {
    size_t const before = InflatedCache::bytesHeld();
    {
        Owner owner;
        keepFilled(owner, 0, 4096, 'a');
        keepFilled(owner, 1, 4096, 'b');
        QVERIFY(InflatedCache::bytesHeld() > before);
    }
    QVERIFY(InflatedCache::bytesHeld() <= before);
}

void TestInflatedCache::threadsShareTheCache() {
    Owner owner;
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (uint64_t i = 0; i < 2000; ++i) {
                uint64_t const item = (i * 7 + uint64_t(t)) % 300;
                char const fill = char(item);
                if (Data const found = owner.find(item)) {
                    if (!holds(found, 3000, fill))
                        ++wrong;
                } else {
                    keepFilled(owner, item, 3000, fill);
                }
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
}

QTEST_GUILESS_MAIN(TestInflatedCache)
#include "tst_inflatedcache.moc"
