#pragma once
// Inflated data kept for the next lookups: the chunks of article stores, the
// nodes of headword trees and the chunks of dictzip files of every
// dictionary, in one cache with one budget of memory, least recently used
// out first. Hundreds of dictionaries thus cost no more memory than a few.
//
// Each reader is an Owner and names its items by numbers of its own (a chunk
// number, a file offset). What find() and keep() hand out is shared and
// immutable: it stays valid for as long as the caller holds it, even after
// the cache has let it go. Thread-safe; every call holds the cache's lock
// only briefly.

#include <cstddef>
#include <cstdint>
#include <memory>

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

// The budget of the whole cache, in bytes: 8 MiB.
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
    explicit Owner(Reuse reuse = Reuse::Unknown);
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
};

} // namespace InflatedCache
