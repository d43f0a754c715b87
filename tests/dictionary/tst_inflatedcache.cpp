// The cache of inflated data that every dictionary shares: items by owner,
// one budget of memory that grows with the owners' extents, one order of
// eviction over all its locks, data read once passing through without
// pushing out what is read again or is part of an index, shared data that
// outlives its eviction, and reading a large index ahead.

#include "dictionary/inflatedcache.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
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
    void ownersGoingOneAfterAnotherTakeTheirItems_data();
    void ownersGoingOneAfterAnotherTakeTheirItems();
    void threadsShareTheCache();
    void budgetGrowsWithOwnersWithinCeiling();
    void oldestGoesFirstWhateverItsLock();
    void itemFoundAgainOutlastsOlderOnes();
    void readAheadStartsAtItsMiss_data();
    void readAheadStartsAtItsMiss();
    void readAheadLoadsEachItemOnce();
    void readAheadEndsAtAFailure();
    void readAheadLeavesAFullCacheAlone();
    void stoppedReadAheadHasNoThreadLeft();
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

void TestInflatedCache::ownersGoingOneAfterAnotherTakeTheirItems_data() {
    QTest::addColumn<int>("keptAfter");  // the going after which the last owner keeps more
    QTest::addColumn<int>("foundAfter"); // the going after which one of its items is found
    QTest::newRow("nothing between") << -1 << -1;
    QTest::newRow("kept after the first") << 0 << -1;
    QTest::newRow("kept after the second") << 1 << -1;
    QTest::newRow("kept after the fifth") << 4 << -1;
    QTest::newRow("found after the second") << -1 << 1;
}

// Owners that go one after another, with or without items kept or found
// in between, each take exactly their own items along, the last one's
// newest too.
void TestInflatedCache::ownersGoingOneAfterAnotherTakeTheirItems() {
    QFETCH(int, keptAfter);
    QFETCH(int, foundAfter);
    size_t const before = InflatedCache::bytesHeld();
    std::vector<std::unique_ptr<Owner>> owners;
    std::vector<size_t> added;
    for (int i = 0; i < 12; ++i) {
        owners.push_back(std::make_unique<Owner>(i % 2 ? InflatedCache::Reuse::Likely
                                                       : InflatedCache::Reuse::Unknown));
        size_t const start = InflatedCache::bytesHeld();
        for (uint64_t item = 0; item < 3; ++item)
            keepFilled(*owners.back(), item, 1000 + 100 * size_t(i) + item, char('a' + i));
        added.push_back(InflatedCache::bytesHeld() - start);
    }
    Owner const& last = *owners.back();
    for (int i = 0; i + 1 < int(owners.size()); ++i) {
        size_t const start = InflatedCache::bytesHeld();
        owners[size_t(i)].reset();
        QCOMPARE(InflatedCache::bytesHeld(), start - added[size_t(i)]);
        if (i == keptAfter) {
            size_t const keeping = InflatedCache::bytesHeld();
            keepFilled(last, 100, 500, 'z');
            added.back() += InflatedCache::bytesHeld() - keeping;
        }
        if (i == foundAfter)
            QVERIFY(last.find(0));
    }
    QCOMPARE(bool(last.find(100)), keptAfter >= 0);
    QVERIFY(holds(last.find(2), 1000 + 100 * 11 + 2, char('a' + 11)));
    owners.back().reset();
    QCOMPARE(InflatedCache::bytesHeld(), before);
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

void TestInflatedCache::budgetGrowsWithOwnersWithinCeiling() {
    size_t const base = InflatedCache::budget();
    QCOMPARE(base, size_t(8 << 20));
    {
        Owner index(InflatedCache::Reuse::Likely, 20 << 20);
        QCOMPARE(InflatedCache::budget(), base + (20 << 20));
        {
            Owner other(InflatedCache::Reuse::Likely, 30 << 20);
            QCOMPARE(InflatedCache::budget(), base + (50 << 20));
            Owner huge(InflatedCache::Reuse::Likely, uint64_t(1) << 40);
            QCOMPARE(InflatedCache::budget(), size_t(128 << 20));
        }
        QCOMPARE(InflatedCache::budget(), base + (20 << 20));
    }
    QCOMPARE(InflatedCache::budget(), base);
}

// Items lie behind different locks, but they leave in the one order of
// their keeping: the sixteen items that fit are the sixteen kept last.
void TestInflatedCache::oldestGoesFirstWhateverItsLock() {
    Owner owner;
    size_t const item = InflatedCache::budget() / 16 - 128; // 16 fit, overhead counted
    for (uint64_t i = 0; i < 40; ++i)
        keepFilled(owner, i * 7919, item, char(i));
    QVERIFY(InflatedCache::bytesHeld() <= InflatedCache::budget());
    for (uint64_t i = 0; i < 40; ++i)
        QVERIFY2(bool(owner.find(i * 7919)) == (i >= 24), qPrintable(QString::number(i)));
}

void TestInflatedCache::itemFoundAgainOutlastsOlderOnes() {
    Owner owner;
    size_t const item = InflatedCache::budget() / 16 - 128;
    for (uint64_t i = 0; i < 16; ++i)
        keepFilled(owner, i, item, char(i));
    QVERIFY(owner.find(3)); // now protected, and the most recently used
    for (uint64_t i = 16; i < 24; ++i)
        keepFilled(owner, i, item, char(i));
    QVERIFY(holds(owner.find(3), item, char(3)));
    // The eight that left are the oldest of the others.
    for (uint64_t i : {0, 1, 2, 4, 5, 6, 7, 8})
        QVERIFY2(!owner.find(i), qPrintable(QString::number(i)));
    for (uint64_t i = 9; i < 24; ++i)
        QVERIFY2(owner.find(i), qPrintable(QString::number(i)));
}

namespace {

// A read-ahead over `items` numbers whose loads are counted.
struct CountedReadAhead {
    CountedReadAhead(size_t items, uint64_t indexBytes, uint64_t minimum, unsigned misses)
        : loads(items)
        , readAhead(
              indexBytes,
              [items] {
                  std::vector<uint64_t> plan(items);
                  for (size_t i = 0; i < items; ++i)
                      plan[i] = i;
                  return plan;
              },
              [this](uint64_t item) {
                  ++running;
                  ++attempts;
                  struct Leaving {
                      std::atomic<int>& running;
                      ~Leaving() { --running; }
                  } const leaving{running};
                  if (failing)
                      throw std::runtime_error("damaged");
                  ++loads[item];
              },
              minimum, misses) {}

    size_t loaded() const {
        size_t count = 0;
        for (auto const& load : loads)
            count += load > 0;
        return count;
    }

    std::vector<std::atomic<int>> loads;
    std::atomic<int> running{0};
    std::atomic<int> attempts{0};
    bool failing = false; // every load throws
    InflatedCache::ReadAhead readAhead;
};

} // namespace

void TestInflatedCache::readAheadStartsAtItsMiss_data() {
    QTest::addColumn<quint64>("indexBytes");
    QTest::addColumn<quint64>("minimum");
    QTest::addColumn<uint>("misses");
    QTest::addColumn<uint>("missed");
    QTest::addColumn<bool>("reads");
    QTest::newRow("at its miss") << quint64(100) << quint64(100) << 3u << 3u << true;
    QTest::newRow("after it") << quint64(100) << quint64(100) << 3u << 10u << true;
    QTest::newRow("not before") << quint64(100) << quint64(100) << 3u << 2u << false;
    QTest::newRow("an index too small, never") << quint64(99) << quint64(100) << 1u << 50u << false;
    QTest::newRow("by default, from 8 MiB at the 32nd miss")
        << quint64(8 << 20) << quint64(InflatedCache::ReadAhead::defaultIndexBytes)
        << InflatedCache::ReadAhead::defaultMisses << 32u << true;
}

void TestInflatedCache::readAheadStartsAtItsMiss() {
    QFETCH(quint64, indexBytes);
    QFETCH(quint64, minimum);
    QFETCH(uint, misses);
    QFETCH(uint, missed);
    QFETCH(bool, reads);
    CountedReadAhead counted(50, indexBytes, minimum, misses);
    for (uint i = 0; i < missed; ++i)
        counted.readAhead.missed();
    counted.readAhead.wait();
    QCOMPARE(counted.loaded(), reads ? size_t(50) : size_t(0));
}

void TestInflatedCache::readAheadLoadsEachItemOnce() {
    CountedReadAhead counted(5000, 1, 1, 1);
    counted.readAhead.missed();
    counted.readAhead.missed(); // a later miss starts nothing more
    counted.readAhead.wait();
    for (size_t i = 0; i < counted.loads.size(); ++i)
        QVERIFY2(counted.loads[i] == 1, qPrintable(QString::number(i)));
}

// A load that throws (a damaged item) ends the reading: no thread tries a
// further item after its own or another's failure.
void TestInflatedCache::readAheadEndsAtAFailure() {
    CountedReadAhead counted(100000, 1, 1, 1);
    counted.failing = true;
    counted.readAhead.missed();
    counted.readAhead.wait();
    QCOMPARE(counted.loaded(), size_t(0));
    // One try on each reading thread at most: half the cores, at most eight.
    QVERIFY(counted.attempts >= 1);
    QVERIFY(counted.attempts <= 8);
}

void TestInflatedCache::readAheadLeavesAFullCacheAlone() {
    Owner data;
    size_t const item = InflatedCache::budget() / 16 - 128;
    for (uint64_t i = 0; i < 16; ++i)
        keepFilled(data, i, item, 'd');
    CountedReadAhead counted(100, 1, 1, 1);
    counted.readAhead.missed();
    counted.readAhead.wait();
    QCOMPARE(counted.loaded(), size_t(0));
}

void TestInflatedCache::stoppedReadAheadHasNoThreadLeft() {
    CountedReadAhead counted(2000000, 1, 1, 1);
    counted.readAhead.missed();
    counted.readAhead.stop();
    // Every thread has been waited for: none is inside a load.
    QCOMPARE(counted.running.load(), 0);
}

QTEST_GUILESS_MAIN(TestInflatedCache)
#include "tst_inflatedcache.moc"
