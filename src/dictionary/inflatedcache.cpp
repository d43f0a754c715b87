#include "dictionary/inflatedcache.h"

#include <atomic>
#include <list>
#include <mutex>
#include <unordered_map>

namespace InflatedCache {

namespace {

constexpr size_t budgetBytes = 8 << 20;
// What an item costs beyond its data: the shared block, the list node and
// the index entry, roughly.
constexpr size_t itemOverhead = 128;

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
    bool isProtected;
};

// A segmented LRU: new items go to a probation list; an item found again
// moves to the protected list, which holds up to three quarters of the
// budget. Eviction takes probation items first. Data read once and never
// again (the dictzip chunk of a single lookup) thus passes through without
// pushing out what lookups come back to (store chunks, tree nodes). Those
// are protected from the start: random lookups come back to a tree node only
// after many dictzip chunks have passed, too late for probation to hold it.
class Cache {
public:
    Data find(Key const& key) {
        std::lock_guard<std::mutex> lock(mutex);
        auto const found = index.find(key);
        if (found == index.end())
            return {};
        auto const entry = found->second;
        if (!entry->isProtected) {
            entry->isProtected = true;
            protectedBytes += costOf(*entry);
            if (entry == protectedEnd)
                protectedEnd = std::next(entry);
        }
        entries.splice(entries.begin(), entries, entry);
        demoteOverflow();
        return entry->data;
    }

    void keep(Key const& key, Data const& data, bool isProtected) {
        size_t const cost = data.size() + itemOverhead;
        if (cost > budgetBytes / 4)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        auto const found = index.find(key);
        if (found != index.end())
            remove(found->second);
        if (isProtected) {
            entries.push_front({key, data, true});
            protectedBytes += cost;
            index.emplace(key, entries.begin());
            held += cost;
            demoteOverflow();
        } else {
            // Probation items stand after the protected ones.
            auto const entry = entries.insert(protectedEnd, {key, data, false});
            protectedEnd = entry;
            index.emplace(key, entry);
            held += cost;
        }
        while (held > budgetBytes)
            remove(victim());
    }

    void forget(uint64_t owner) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto entry = entries.begin(); entry != entries.end();) {
            auto const next = std::next(entry);
            if (entry->key.owner == owner)
                remove(entry);
            entry = next;
        }
    }

    size_t bytes() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }

private:
    static size_t costOf(Entry const& entry) { return entry.data.size() + itemOverhead; }

    // The least recently used probation item, else the least recently used
    // protected one.
    std::list<Entry>::iterator victim() { return std::prev(entries.end()); }

    // Moves protected items past their share back to probation.
    void demoteOverflow() {
        while (protectedBytes > budgetBytes / 4 * 3) {
            auto const last = std::prev(protectedEnd);
            last->isProtected = false;
            protectedBytes -= costOf(*last);
            protectedEnd = last;
        }
    }

    void remove(std::list<Entry>::iterator entry) {
        held -= costOf(*entry);
        if (entry->isProtected)
            protectedBytes -= costOf(*entry);
        if (entry == protectedEnd)
            protectedEnd = std::next(entry);
        index.erase(entry->key);
        entries.erase(entry);
    }

    std::mutex mutex;
    // Protected items, most recently used first, then probation items, most
    // recently kept or demoted first; protectedEnd is the first probation one.
    std::list<Entry> entries;
    std::list<Entry>::iterator protectedEnd = entries.end();
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
    size_t held = 0;
    size_t protectedBytes = 0;
};

// Never destroyed: owners with static lifetimes may forget their items late.
Cache& cache() {
    static Cache* const instance = new Cache;
    return *instance;
}

std::atomic<uint64_t> nextOwner{1};

} // namespace

size_t budget() {
    return budgetBytes;
}

size_t bytesHeld() {
    return cache().bytes();
}

Owner::Owner(Reuse reuse_)
    : id(nextOwner++)
    , reuse(reuse_) {}

Owner::~Owner() {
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

} // namespace InflatedCache
