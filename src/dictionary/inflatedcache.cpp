#include "dictionary/inflatedcache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <list>
#include <mutex>
#include <semaphore>
#include <unordered_map>

namespace InflatedCache {

namespace {

constexpr size_t baseBudget = ReadAhead::defaultIndexBytes;
constexpr size_t budgetCeiling = 128 << 20;
// What an item costs beyond its data: the shared block, the list node and
// the index entry, roughly.
constexpr size_t itemOverhead = 128;
// Items are spread over this many shards by their key, each with its own
// lock, so that lookups of many dictionaries on many threads seldom wait
// for one another.
constexpr size_t shardCount = 16;

struct Key {
    uint64_t owner;
    uint64_t item;
    bool operator==(Key const&) const = default;
};

struct KeyHash {
    size_t operator()(Key const& key) const {
        return std::hash<uint64_t>()(key.owner * 0x9E3779B97F4A7C15ull ^ key.item);
    }
};

struct Entry {
    Key key;
    Data data;
    size_t cost;
    bool isProtected;
    // When the item last came to the front of its list: found, kept or
    // moved to probation. Larger is later; no two are equal.
    uint64_t stamp;
};

using List = std::list<Entry>;

// One shard: its protected and probation items, each list most recent
// first, and their index. Everything in it is guarded by its mutex.
struct Shard {
    std::mutex mutex;
    List protectedItems;
    List probation;
    std::unordered_map<Key, List::iterator, KeyHash> index;
};

// A segmented LRU: new items go to probation; an item found again moves to
// the protected items, which hold up to three quarters of the budget, the
// least recently used of them going back to probation beyond that. Eviction
// takes the probation item kept or moved there longest ago first, and only
// then the least recently used protected one. Data read once and never
// again (the dictzip chunk of a single lookup) thus passes through without
// pushing out what lookups come back to (store chunks, tree nodes). Those
// are protected from the start: random lookups come back to a tree node only
// after many dictzip chunks have passed, too late for probation to hold it.
//
// The order is kept across shards by stamps from one clock: a shard's lists
// are in stamp order, so the oldest item anywhere is the oldest of the
// shards' last ones. Finding an item locks its shard only; keeping one, and
// the moves and evictions it causes, lock one shard at a time, never two.
// Used by one thread, the cache behaves exactly as one list would; threads
// at once may evict or demote an item that is a little younger than the
// oldest.
class Cache {
public:
    Data find(Key const& key) {
        Shard& shard = shardOf(key);
        Data found;
        bool promoted = false;
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto const entry = shard.index.find(key);
            if (entry == shard.index.end())
                return {};
            auto const item = entry->second;
            List& from = item->isProtected ? shard.protectedItems : shard.probation;
            if (!item->isProtected) {
                item->isProtected = true;
                protectedBytes += item->cost;
                promoted = true;
            }
            shard.protectedItems.splice(shard.protectedItems.begin(), from, item);
            item->stamp = ++clock;
            found = item->data;
        }
        if (promoted)
            demoteOverflow();
        return found;
    }

    void keep(Key const& key, Data const& data, bool isProtected) {
        size_t const cost = data.size() + itemOverhead;
        if (cost > budget() / 4)
            return;
        Shard& shard = shardOf(key);
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto const found = shard.index.find(key);
            if (found != shard.index.end())
                remove(shard, found->second);
            List& list = isProtected ? shard.protectedItems : shard.probation;
            list.push_front({key, data, cost, isProtected, ++clock});
            shard.index.emplace(key, list.begin());
            held += cost;
            if (isProtected)
                protectedBytes += cost;
        }
        if (isProtected)
            demoteOverflow();
        evictOverflow();
    }

    // Drops every item of `owner`. Finding them takes a walk through every
    // item of the cache; when owners go one after another with nothing kept
    // or found in between (the hundreds of indexes that close when the
    // program ends or the dictionaries are loaded anew), the walk that the
    // second of them makes notes the items of every owner, and the owners
    // after it look theirs up by key instead of walking again.
    void forget(uint64_t owner) {
        std::vector<Data> dropped;
        {
            std::lock_guard<std::mutex> lock(forgetting.mutex);
            // Every keep and every find moves the clock on; one that did
            // since the last walk may have kept an item that it did not see.
            uint64_t const seen = clock.load();
            bool const inRun = seen == forgetting.clock;
            if (inRun && forgetting.noted)
                dropNoted(owner, dropped);
            else
                dropWalking(owner, inRun, dropped);
            forgetting.clock = seen;
            if (forgetting.items.empty())
                forgetting.items = {};
        }
        // Let go outside the locks, lowest address first. The allocator
        // then merges the blocks into one free run that reaches the top of
        // its heap only with the last of them, and gives the memory back to
        // the system in one go; freed most recent first, as the lists hold
        // them, each block would reach the top at once and be given back on
        // its own, a system call (and on a busy process a flush of every
        // core's address cache) for each of the thousands of blocks that a
        // large index leaves.
        std::sort(dropped.begin(), dropped.end(), [](Data const& a, Data const& b) {
            return std::less<char const*>()(a.data(), b.data());
        });
        for (Data& data : dropped)
            data = Data();
        evictOverflow();
    }

    size_t bytes() const { return held; }

    size_t budget() const {
        return static_cast<size_t>(std::min<uint64_t>(
            budgetCeiling, baseBudget + extents.load(std::memory_order_relaxed)));
    }

    void addExtent(uint64_t bytes) { extents += bytes; }
    void removeExtent(uint64_t bytes) { extents -= bytes; }

private:
    Shard& shardOf(Key const& key) { return shards[KeyHash()(key) % shardCount]; }

    // Moves the items of `owner` into `dropped`, walking through every item
    // of the cache; with `note`, notes the items of every other owner in
    // place of what forgetting held. The caller holds forgetting's lock.
    void dropWalking(uint64_t owner, bool note, std::vector<Data>& dropped) {
        forgetting.items.clear();
        forgetting.noted = note;
        for (Shard& shard : shards) {
            std::lock_guard<std::mutex> lock(shard.mutex);
            for (List* list : {&shard.protectedItems, &shard.probation})
                for (auto item = list->begin(); item != list->end();) {
                    auto const next = std::next(item);
                    if (item->key.owner == owner) {
                        dropped.push_back(std::move(item->data));
                        remove(shard, item);
                    } else if (note) {
                        forgetting.items[item->key.owner].push_back(item->key.item);
                    }
                    item = next;
                }
        }
    }

    // Moves the items noted for `owner` into `dropped`, those of them not
    // evicted since. The caller holds forgetting's lock.
    void dropNoted(uint64_t owner, std::vector<Data>& dropped) {
        auto const noted = forgetting.items.find(owner);
        if (noted == forgetting.items.end())
            return;
        for (uint64_t const number : noted->second) {
            Key const key{owner, number};
            Shard& shard = shardOf(key);
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto const found = shard.index.find(key);
            if (found == shard.index.end())
                continue;
            dropped.push_back(std::move(found->second->data));
            remove(shard, found->second);
        }
        forgetting.items.erase(noted);
    }

    // The caller holds the shard's lock.
    void remove(Shard& shard, List::iterator item) {
        held -= item->cost;
        if (item->isProtected)
            protectedBytes -= item->cost;
        shard.index.erase(item->key);
        (item->isProtected ? shard.protectedItems : shard.probation).erase(item);
    }

    // The shard whose last item of `list` is the oldest, or null when the
    // lists are empty everywhere.
    Shard* oldest(List Shard::*list) {
        Shard* found = nullptr;
        uint64_t stamp = std::numeric_limits<uint64_t>::max();
        for (Shard& shard : shards) {
            std::lock_guard<std::mutex> lock(shard.mutex);
            List const& items = shard.*list;
            if (!items.empty() && items.back().stamp < stamp) {
                stamp = items.back().stamp;
                found = &shard;
            }
        }
        return found;
    }

    // Moves protected items past their share back to probation, least
    // recently used first.
    void demoteOverflow() {
        while (protectedBytes > budget() / 4 * 3) {
            Shard* const shard = oldest(&Shard::protectedItems);
            if (!shard)
                return;
            std::lock_guard<std::mutex> lock(shard->mutex);
            if (shard->protectedItems.empty())
                continue;
            auto const item = std::prev(shard->protectedItems.end());
            item->isProtected = false;
            item->stamp = ++clock;
            protectedBytes -= item->cost;
            shard->probation.splice(shard->probation.begin(), shard->protectedItems, item);
        }
    }

    // Evicts until the cache holds no more than its budget: probation
    // items first.
    void evictOverflow() {
        while (held > budget()) {
            Shard* shard = oldest(&Shard::probation);
            List Shard::*list = &Shard::probation;
            if (!shard) {
                shard = oldest(&Shard::protectedItems);
                list = &Shard::protectedItems;
            }
            if (!shard)
                return;
            std::lock_guard<std::mutex> lock(shard->mutex);
            List& items = shard->*list;
            if (!items.empty())
                remove(*shard, std::prev(items.end()));
        }
    }

    std::array<Shard, shardCount> shards;
    std::atomic<uint64_t> clock{0};
    // What forget() notes for the owners that go after it: the clock when
    // it last looked, and, once it has walked in a run of owners going, the
    // items of every owner left. Under its mutex, taken before a shard's.
    struct {
        std::mutex mutex;
        uint64_t clock = std::numeric_limits<uint64_t>::max();
        bool noted = false;
        std::unordered_map<uint64_t, std::vector<uint64_t>> items;
    } forgetting;
    std::atomic<size_t> held{0};
    std::atomic<size_t> protectedBytes{0};
    std::atomic<uint64_t> extents{0};
};

// Never destroyed: owners with static lifetimes may forget their items late.
Cache& cache() {
    static Cache* const instance = new Cache;
    return *instance;
}

std::atomic<uint64_t> nextOwner{1};

} // namespace

size_t budget() {
    return cache().budget();
}

size_t bytesHeld() {
    return cache().bytes();
}

Owner::Owner(Reuse reuse_, uint64_t extent_)
    : id(nextOwner++)
    , reuse(reuse_)
    , extent(extent_) {
    cache().addExtent(extent);
}

Owner::~Owner() {
    cache().removeExtent(extent);
    cache().forget(id);
}

Data Owner::find(uint64_t item) const {
    return cache().find({id, item});
}

std::shared_ptr<char[]> newBuffer(size_t size) {
    return std::make_shared_for_overwrite<char[]>(size);
}

Data Owner::keep(uint64_t item, std::shared_ptr<char[]> buffer, size_t size) const {
    Data const shared(std::move(buffer), size);
    cache().keep({id, item}, shared, reuse == Reuse::Likely);
    return shared;
}

namespace {

// How many items are read ahead at once, all indexes together: half the
// cores, at most eight. Each reading has as many threads, which take turns.
unsigned const readingThreads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
std::counting_semaphore<8> loadTurns(readingThreads);

// Whether the cache has room for more without evicting what it holds.
bool cacheHasRoom() {
    return bytesHeld() < budget() / 16 * 15;
}

} // namespace

ReadAhead::ReadAhead(uint64_t indexBytes, Plan plan_, Load load_, uint64_t minimumIndexBytes,
                     unsigned misses)
    : plan(std::move(plan_))
    , load(std::move(load_))
    , eligible(indexBytes >= minimumIndexBytes)
    , missesToStart(std::max(misses, 1u)) {}

ReadAhead::~ReadAhead() {
    stop();
}

void ReadAhead::missed() {
    if (!eligible || missCount.fetch_add(1, std::memory_order_relaxed) + 1 != missesToStart)
        return;
    std::lock_guard<std::mutex> lock(threadsMutex);
    if (stopping || !threads.empty())
        return;
    // Reading ahead is a help, never needed: without a thread there is none.
    try {
        threads.emplace_back([this] { run(); });
    } catch (...) {
    }
}

void ReadAhead::stop() {
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        stopping = true;
        ending.swap(threads);
    }
    for (std::thread& thread : ending)
        thread.join();
    // The helpers started by run() are joined by run() itself.
    std::lock_guard<std::mutex> lock(threadsMutex);
    stopping = false;
    missCount = 0;
}

void ReadAhead::wait() {
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        ending.swap(threads);
    }
    for (std::thread& thread : ending)
        thread.join();
}

void ReadAhead::run() {
    try {
        items = plan();
    } catch (...) {
        return;
    }
    nextItem = 0;
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < readingThreads; ++i)
            helpers.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer threads read.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

void ReadAhead::work() {
    for (;;) {
        loadTurns.acquire();
        struct Turn {
            ~Turn() { loadTurns.release(); }
        } const turn;
        size_t i;
        if (stopping || !cacheHasRoom() || (i = nextItem++) >= items.size())
            return;
        try {
            load(items[i]);
        } catch (...) {
            // A damaged item is reported by the lookup that meets it; the
            // reading ends here.
            nextItem = items.size();
        }
    }
}

} // namespace InflatedCache
