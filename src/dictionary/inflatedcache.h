#pragma once
// Inflated data kept for the next lookups: the chunks of article stores, the
// nodes of headword trees and the chunks of dictzip files of every
// dictionary, in one cache with one budget of memory, least recently used
// out first. Hundreds of dictionaries thus cost no more memory than a few.
// The budget grows with the indexes open (each owner may bring an extent,
// see Owner), within a fixed ceiling, so that one large dictionary's index
// can stay inflated as a whole.
//
// Each reader is an Owner and names its items by numbers of its own (a chunk
// number, a file offset). What find() and keep() hand out is shared and
// immutable: it stays valid for as long as the caller holds it, even after
// the cache has let it go. Thread-safe; the items are spread over several
// locks, each held only briefly, so that threads seldom wait for each other.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace InflatedCache {

// Bytes shared with the cache, immutable; empty (false) when nothing was found.
class Data {
public:
    Data() = default;
    explicit operator bool() const { return bool(bytes); }
    char const* data() const { return bytes.get(); }
    size_t size() const { return length; }

private:
    friend class Owner;
    Data(std::shared_ptr<char const[]> bytes_, size_t length_)
        : bytes(std::move(bytes_))
        , length(length_) {}

    std::shared_ptr<char const[]> bytes;
    size_t length = 0;
};

// A buffer of `size` bytes, left uninitialised, to inflate into and keep().
std::shared_ptr<char[]> newBuffer(size_t size);

// The budget of the whole cache, in bytes: 8 MiB and the extents of the
// owners alive, at most 128 MiB.
size_t budget();
// Bytes the cache holds now.
size_t bytesHeld();

// What an owner's items are: parts of an index (tree nodes, store chunks),
// which the next lookups are likely to need again, or data that a lookup
// reads once (a dictzip chunk), which has to be found again before it
// counts as worth keeping.
enum class Reuse { Likely, Unknown };

class Owner {
public:
    // `extent` is how many bytes the owner's items could take when all of
    // them were inflated; the budget grows by as much while the owner lives.
    explicit Owner(Reuse reuse = Reuse::Unknown, uint64_t extent = 0);
    // Drops every item of this owner.
    ~Owner();
    Owner(Owner const&) = delete;
    Owner& operator=(Owner const&) = delete;

    // The item, or null when the cache does not hold it.
    Data find(uint64_t item) const;

    // Keeps the first `size` bytes of `buffer` as the item (in place of an
    // older one) and returns them, shared. Data larger than a quarter of the
    // budget is returned but not kept, so that one item never empties the
    // cache of the others.
    Data keep(uint64_t item, std::shared_ptr<char[]> buffer, size_t size) const;

private:
    uint64_t id;
    Reuse reuse;
    uint64_t extent;
};

// Reads the items of a large index ahead of the lookups that will want them.
// Random lookups in an index that inflates to more than the cache's base
// budget miss on nearly every node and chunk until each has been read once,
// one miss at a time; once they have missed `misses` times, the rest of
// the index is read into the cache at once, on a few threads of its own,
// while the cache has room. An index too small to count is never read
// ahead: the lookups' own misses soon fill the cache with it.
class ReadAhead {
public:
    // The items to read, worked out on a reading thread; `load(item)` reads
    // one into the cache unless it is there, and is called on several
    // threads at once. Either may throw: the reading then stops.
    using Plan = std::function<std::vector<uint64_t>()>;
    using Load = std::function<void(uint64_t item)>;

    // By default, the reading starts at the 32nd miss of an index whose
    // file has at least the cache's base budget of bytes.
    static constexpr uint64_t defaultIndexBytes = 8 << 20;
    static constexpr unsigned defaultMisses = 32;

    // Reads ahead after `misses` misses, when the index's file has at
    // least `minimumIndexBytes` bytes (it has `indexBytes`).
    ReadAhead(uint64_t indexBytes, Plan plan, Load load,
              uint64_t minimumIndexBytes = defaultIndexBytes, unsigned misses = defaultMisses);
    // Stops the reading and waits for its threads.
    ~ReadAhead();
    ReadAhead(ReadAhead const&) = delete;
    ReadAhead& operator=(ReadAhead const&) = delete;

    // Counts a lookup's miss; the one that reaches the count starts the
    // reading. Thread-safe.
    void missed();

    // Stops the reading and waits for its threads. Reading may start anew
    // only after more misses.
    void stop();

    // Waits until the reading has ended by itself (for tests); returns at
    // once when it never started.
    void wait();

private:
    void run();
    void work();

    Plan plan;
    Load load;
    bool eligible;
    unsigned missesToStart;
    std::atomic<unsigned> missCount{0};
    std::atomic<bool> stopping{false};
    std::mutex threadsMutex;
    std::vector<std::thread> threads;
    std::vector<uint64_t> items;
    std::atomic<size_t> nextItem{0};
};

} // namespace InflatedCache
