// The B-tree on disk. Every integer is 32-bit unsigned little-endian; every
// offset is an absolute offset in the index file.
//
// Node record, at the offset a parent, an index header or a previous leaf
// names:
//   0   4          raw size: the number of bytes of the node data
//   4   4          packed size
//   8   packed     the node data as one zlib stream (compress(), default level)
//   8+packed  4    leaves only: the record offset of the next leaf in key
//                  order, 0 for the last leaf
//
// Node data of an internal node with M keys (M is not stored in the node: it
// comes from the index header):
//   0   4          0xFFFFFFFF
//   4   4 * (M+1)  record offsets of children 0 to M
//   4M+8  ...      keys 0 to M - 1, each its UTF-8 bytes and a zero byte
// Key i is the key of the first chain of child i + 1: the keys of child i are
// less than key i, those of child i + 1 greater than or equal to it.
//
// Node data of a leaf:
//   0   4          the number of chains (0 only in the root of an empty tree)
//   4   ...        the chains, in ascending key order
//
// Chain:
//   0   4          the number of bytes of the links that follow
//   4   ...        the links in the order they were added, each the `word`
//                  bytes and a zero byte, the `prefix` bytes and a zero byte,
//                  then the 4-byte article address
// A leaf stores no keys: a chain's key is the folded form of its first link's
// word.
//
// Children are written before their parent, so the leaves are in key order,
// every child lies before its parent, every leaf before the next one, and the
// root is the last record. The reader relies on that order to refuse loops.

#include "dictionary/btreeidx.h"

#include "dictionary/inflate.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

#include <zlib.h>

#include "text/folding.h"
#include "text/utf8.h"

namespace BtreeIndexing {

namespace {

constexpr uint32_t internalNodeMarker = 0xFFFFFFFF;
// A chain takes links from word starts inside headwords only below this size.
constexpr size_t maxChainLinksFromInnerWords = 1024;
// Every word start of a headword adds a link holding the rest of the
// headword, so a long headword of short words would cost time and memory in
// the square of its length. Word starts are therefore indexed only within a
// headword's first characters, and a link's word is cut after as many
// characters from its start: one headword then costs at most a few hundred
// kilobytes, whatever its length. Real headwords stay well inside both
// bounds (the longest in Debian's dictionaries have under 300 characters)
// and are indexed in full.
constexpr size_t maxWordStartPosition = 512;
constexpr size_t maxLinkWordLength = 512;
// No zlib stream inflates to more than 1032 times its own size.
constexpr uint64_t maxInflateRatio = 1032;

void appendU32(std::vector<char>& out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                     static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Building

// The file's current position, which must fit a 32-bit offset.
uint32_t offsetHere(File::Class& file) {
    long position = file.tell();
    if (position < 0 || static_cast<unsigned long>(position) > std::numeric_limits<uint32_t>::max())
        throw exIndexTooLarge();
    return static_cast<uint32_t>(position);
}

uint32_t checkedSize(uint64_t size) {
    if (size > std::numeric_limits<uint32_t>::max())
        throw exIndexTooLarge();
    return static_cast<uint32_t>(size);
}

// One node's data compressed as one zlib stream, with its raw size: what a
// record holds.
struct PackedNode {
    uint32_t rawSize = 0;
    std::vector<char> packed;
};

PackedNode packNode(std::vector<char> const& data) {
    PackedNode node;
    node.rawSize = checkedSize(data.size());
    uLongf packedSize = compressBound(node.rawSize);
    node.packed.resize(packedSize);
    if (compress(reinterpret_cast<Bytef*>(node.packed.data()), &packedSize,
                 reinterpret_cast<Bytef const*>(data.data()), node.rawSize) != Z_OK) {
        std::fputs("Failed to compress btree node.\n", stderr);
        throw exFailedToCompressNode();
    }
    node.packed.resize(packedSize);
    return node;
}

// Writes the node record; returns its offset.
uint32_t writeNodeRecord(File::Class& file, PackedNode const& node) {
    uint32_t offset = offsetHere(file);
    File::writeU32(file, node.rawSize);
    File::writeU32(file, static_cast<uint32_t>(node.packed.size()));
    file.write(node.packed.data(), node.packed.size());
    return offset;
}

// A chain's byte count, then its links.
class ChainWriter {
public:
    explicit ChainWriter(std::vector<char>& out_)
        : out(out_)
        , start(out_.size()) {
        appendU32(out, 0);
    }
    void add(std::string_view word, std::string_view prefix, uint32_t articleAddress) {
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(0);
        out.insert(out.end(), prefix.begin(), prefix.end());
        out.push_back(0);
        appendU32(out, articleAddress);
    }
    void finish() { File::putU32(out.data() + start, checkedSize(out.size() - start - 4)); }

private:
    std::vector<char>& out;
    size_t start;
};

// The entries of a map's range, in key order.
class MapEntries {
public:
    MapEntries(IndexedWords::const_iterator first, size_t count) {
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i, ++first)
            entries.push_back(first);
    }
    std::string_view key(size_t entry) const { return entries[entry]->first; }
    void appendLeaf(size_t first, size_t count, std::vector<char>& out) const {
        appendU32(out, static_cast<uint32_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            ChainWriter chain(out);
            for (WordArticleLink const& link : entries[i]->second)
                chain.add(link.word, link.prefix, link.articleAddress);
            chain.finish();
        }
    }

private:
    std::vector<IndexedWords::const_iterator> entries;
};

// How many entries each child of an internal node over `count` entries
// takes: M children of d(k) - d(k-1) entries, d(k) = count * k / (M + 1),
// and the rest in the last one.
std::vector<size_t> childCounts(size_t count, size_t maxElements) {
    std::vector<size_t> counts;
    counts.reserve(maxElements + 1);
    uint64_t done = 0;
    for (size_t k = 1; k <= maxElements; ++k) {
        uint64_t upTo = uint64_t(count) * k / (maxElements + 1);
        counts.push_back(static_cast<size_t>(upTo - done));
        done = upTo;
    }
    counts.push_back(static_cast<size_t>(count - done));
    return counts;
}

// Gives the packed leaf of the `count` entries from `first`.
using LeafSource = std::function<PackedNode(size_t first, size_t count)>;

// Writes trees of the entries of `Entries`: key(i) is the key of entry i,
// appendLeaf(first, count, out) appends the data of the leaf of those
// entries.
template <class Entries>
class TreeWriter {
public:
    TreeWriter(Entries const& entries_, File::Class& file_, size_t maxElements_, LeafSource leaves_)
        : entries(entries_)
        , file(file_)
        , maxElements(maxElements_)
        , leaves(std::move(leaves_)) {}

    // Writes the subtree of the `count` entries from `first` and returns
    // the record offset of its top node. `lastLeafLinkOffset` is the
    // position of the previous leaf's next-leaf field (0 before the first
    // leaf) and is updated.
    uint32_t subtree(size_t first, size_t count, uint32_t& lastLeafLinkOffset) {
        if (count > maxElements)
            return internalNode(first, count, lastLeafLinkOffset);
        return leaf(first, count, lastLeafLinkOffset);
    }

private:
    uint32_t leaf(size_t first, size_t count, uint32_t& lastLeafLinkOffset) {
        uint32_t offset = writeNodeRecord(file, leaves(first, count));
        uint32_t linkOffset = offsetHere(file);
        File::writeU32(file, 0);

        if (lastLeafLinkOffset) {
            long end = file.tell();
            file.seek(lastLeafLinkOffset);
            File::writeU32(file, offset);
            file.seek(end);
        }
        lastLeafLinkOffset = linkOffset;
        return offset;
    }

    uint32_t internalNode(size_t first, size_t count, uint32_t& lastLeafLinkOffset) {
        std::vector<uint32_t> children;
        std::vector<char> keys;
        size_t next = first;
        for (size_t childCount : childCounts(count, maxElements)) {
            if (!children.empty()) {
                std::string_view const key = entries.key(next);
                keys.insert(keys.end(), key.begin(), key.end());
                keys.push_back(0);
            }
            children.push_back(subtree(next, childCount, lastLeafLinkOffset));
            next += childCount;
        }

        std::vector<char> data;
        data.reserve(4 + 4 * children.size() + keys.size());
        appendU32(data, internalNodeMarker);
        for (uint32_t child : children)
            appendU32(data, child);
        data.insert(data.end(), keys.begin(), keys.end());
        return writeNodeRecord(file, packNode(data));
    }

    Entries const& entries;
    File::Class& file;
    size_t maxElements;
    LeafSource leaves;
};

// The first entry and entry count of every leaf of the subtree, in the order
// a TreeWriter writes them.
void collectLeaves(size_t first, size_t count, size_t maxElements,
                   std::vector<std::pair<size_t, size_t>>& leaves) {
    if (count <= maxElements) {
        leaves.emplace_back(first, count);
        return;
    }
    for (size_t childCount : childCounts(count, maxElements)) {
        collectLeaves(first, childCount, maxElements, leaves);
        first += childCount;
    }
}

// Compressing the leaves is most of the work of writing a tree: it is done
// for all of them up front on a few threads of our own, and the tree is then
// written in its usual order from the packed leaves, byte for byte as if
// each had been compressed when it was written.
template <class Entries>
std::vector<PackedNode> packLeaves(Entries const& entries, size_t count, size_t maxElements) {
    std::vector<std::pair<size_t, size_t>> leaves;
    collectLeaves(0, count, maxElements, leaves);

    std::vector<PackedNode> packed(leaves.size());
    std::atomic<size_t> nextLeaf = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        std::vector<char> data;
        for (size_t i; (i = nextLeaf++) < leaves.size();) {
            try {
                data.clear();
                entries.appendLeaf(leaves[i].first, leaves[i].second, data);
                packed[i] = packNode(data);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                nextLeaf = leaves.size();
            }
        }
    };
    size_t const threads =
        std::min<size_t>({leaves.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::thread> workers;
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return packed;
}

// Writes the tree of the `count` entries from `first` (the first entry, when
// its key is empty, left out) and returns what the header keeps.
template <class Entries>
IndexInfo writeTree(Entries const& entries, size_t count, File::Class& file) {
    size_t first = 0;
    if (count && entries.key(0).empty()) {
        first = 1;
        --count;
    }

    size_t maxElements = static_cast<size_t>(std::sqrt(static_cast<double>(count))) + 1;
    maxElements = std::clamp<size_t>(maxElements, 64, 2048);
    std::printf("Building a tree of %u elements\n", static_cast<unsigned>(maxElements));

    struct Shifted {
        Entries const& entries;
        size_t first;
        std::string_view key(size_t entry) const { return entries.key(first + entry); }
        void appendLeaf(size_t from, size_t count, std::vector<char>& out) const {
            entries.appendLeaf(first + from, count, out);
        }
    } const shifted{entries, first};

    std::vector<PackedNode> packed = packLeaves(shifted, count, maxElements);
    size_t leavesWritten = 0;
    TreeWriter<Shifted> writer(shifted, file, maxElements,
                               [&](size_t, size_t) { return std::move(packed[leavesWritten++]); });
    uint32_t lastLeafLinkOffset = 0;
    uint32_t rootOffset = writer.subtree(0, count, lastLeafLinkOffset);
    return IndexInfo(static_cast<uint32_t>(maxElements), rootOffset);
}

} // namespace

uint32_t buildBtreeNode(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                        size_t maxElements, uint32_t& lastLeafLinkOffset) {
    MapEntries const entries(nextIndex, count);
    TreeWriter<MapEntries> writer(entries, file, maxElements, [&](size_t first, size_t count) {
        std::vector<char> data;
        entries.appendLeaf(first, count, data);
        return packNode(data);
    });
    uint32_t const offset = writer.subtree(0, count, lastLeafLinkOffset);
    std::advance(nextIndex, count);
    return offset;
}

namespace {

// Searching

// Decodes the UTF-8 of a key into `out`. A search decodes a few dozen
// keys, each into the same string, whose room is then taken only once.
void decodeKeyInto(char const* bytes, size_t size, std::wstring& out) {
    out.resize(size);
    long const length = Utf8::decode(bytes, size, out.data());
    if (length < 0)
        throw Utf8::exCantDecode(std::string(bytes, size));
    out.resize(static_cast<size_t>(length));
}

// The key of the chain at `chain`: the folded form of its first link's word,
// decoded into `decoded` first.
std::wstring chainKey(char const* chain, char const* end, std::wstring& decoded) {
    uint32_t size = File::getU32(chain);
    char const* word = chain + 4;
    char const* wordEnd =
        static_cast<char const*>(std::memchr(word, 0, std::min<size_t>(size, end - word)));
    if (!wordEnd)
        throw exCorruptedChainData();
    decodeKeyInto(word, wordEnd - word, decoded);
    return Folding::apply(decoded);
}

// The offsets of the chains of a leaf's data, checked to fill it exactly.
std::vector<uint32_t> leafChains(char const* leaf, size_t size) {
    if (size < 4)
        throw exCorruptedChainData();
    uint32_t count = File::getU32(leaf);
    if (count == internalNodeMarker || count > (size - 4) / 4)
        throw exCorruptedChainData();

    std::vector<uint32_t> chains;
    chains.reserve(count);
    char const* ptr = leaf + 4;
    char const* end = leaf + size;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - ptr < 4 || File::getU32(ptr) > static_cast<size_t>(end - ptr - 4))
            throw exCorruptedChainData();
        chains.push_back(static_cast<uint32_t>(ptr - leaf));
        ptr += 4 + File::getU32(ptr);
    }
    if (ptr != end)
        throw exCorruptedChainData();
    return chains;
}

// The offsets of the keys of an internal node of `maxElements` keys, after
// checking its layout: M + 1 children, then M keys, the last ending the node.
std::vector<uint32_t> internalKeys(char const* node, size_t size, uint32_t maxElements) {
    uint64_t keysStart = 4 + 4 * (uint64_t(maxElements) + 1);
    if (maxElements == 0 || size <= keysStart || node[size - 1] != 0)
        throw exCorruptedChainData();
    std::vector<uint32_t> keys;
    keys.reserve(maxElements);
    for (char const* key = node + keysStart; key != node + size;) {
        keys.push_back(static_cast<uint32_t>(key - node));
        key = static_cast<char const*>(std::memchr(key, 0, node + size - key)) + 1;
    }
    if (keys.size() != maxElements)
        throw exCorruptedChainData();
    return keys;
}

} // namespace

namespace {

// The child of the internal node whose keys `target` falls among: a binary
// search over the key area done on byte positions, decoding each key it
// compares into `decoded`.
uint32_t childFor(Node const& node, uint32_t maxElements, std::wstring const& target,
                  std::wstring& decoded) {
    char const* const data = node.data();
    char const* windowBegin = data + 4 + 4 * (size_t(maxElements) + 1);
    char const* windowEnd = node.end();
    // The number of the key that begins at or before `at`.
    auto const keyAt = [&node](char const* at) {
        size_t first = 0, count = node.keyCount();
        while (count > 1) {
            size_t const half = count / 2;
            if (node.key(first + half) <= at) {
                first += half;
                count -= half;
            } else {
                count = half;
            }
        }
        return first;
    };
    size_t index;
    int comparison;
    for (;;) {
        index = keyAt(windowBegin + (windowEnd - windowBegin) / 2);
        char const* const key = node.key(index);
        char const* keyEnd = static_cast<char const*>(std::memchr(key, 0, windowEnd - key));
        decodeKeyInto(key, keyEnd - key, decoded);
        comparison = target.compare(decoded);
        if (comparison == 0)
            break;
        if (comparison < 0) {
            if (key == windowBegin)
                break;
            windowEnd = key;
        } else {
            if (keyEnd + 1 == windowEnd)
                break;
            windowBegin = keyEnd + 1;
        }
    }
    return File::getU32(data + 4 + 4 * (comparison < 0 ? index : index + 1));
}

} // namespace

void IndexedWords::addWord(std::wstring const& headword, uint32_t articleAddress) {
    auto isSeparator = [](wchar_t ch) { return Folding::isWhitespace(ch) || Folding::isPunct(ch); };

    wchar_t const* begin = headword.data();
    wchar_t const* end = begin + headword.size();
    while (begin != end && Folding::isWhitespace(*begin))
        ++begin;
    while (end != begin && Folding::isWhitespace(end[-1]))
        --end;

    // Word starts are taken only this far into the headword, and no link's
    // word reaches further than this beyond its start.
    size_t const length = static_cast<size_t>(end - begin);
    wchar_t const* const startsEnd = begin + std::min(length, maxWordStartPosition);
    wchar_t const* const usedEnd =
        begin + std::min(length, maxWordStartPosition + maxLinkWordLength);

    // UTF-8 encodes code point by code point, so every link's word and
    // prefix are slices of the encoding of the headword's used part (at most
    // 4 * 1024 bytes); the walk keeps the byte offsets of each word start and
    // word end beside their positions. The encoding goes into notedText
    // after the article address, once the headword has a word start.
    size_t const textBegin = notedText.size();
    bool headwordNoted = false;
    size_t encodedSize = 0;
    auto const noteHeadword = [&] {
        size_t const used = static_cast<size_t>(usedEnd - begin);
        notedText.resize(textBegin + 4 + 4 * used);
        File::putU32(notedText.data() + textBegin, articleAddress);
        encodedSize = Utf8::encode(begin, used, notedText.data() + textBegin + 4);
        notedText.resize(textBegin + 4 + encodedSize);
        headwordNoted = true;
    };
    struct Position {
        wchar_t const* at;
        size_t byte;
        void advanceTo(wchar_t const* to) {
            for (; at != to; ++at) {
                auto const c = static_cast<unsigned int>(*at);
                byte += c <= 0x7F ? 1 : c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
            }
        }
    } start{begin, 0}, cut{begin, 0};

    wchar_t const* wordStart = begin;
    for (;;) {
        wordStart = std::find_if_not(wordStart, startsEnd, isSeparator);
        if (wordStart == startsEnd)
            return;
        wchar_t const* wordEnd = wordStart + std::min<size_t>(end - wordStart, maxLinkWordLength);
        while (Folding::isWhitespace(wordEnd[-1]))
            --wordEnd;
        if (!headwordNoted) {
            // Beyond what the notes' fields hold no index could be written.
            if (notedText.size() >> 37 || notedKeys.size() >> 43)
                throw exIndexTooLarge();
            noteHeadword();
        }
        start.advanceTo(wordStart);
        size_t wordEndByte = encodedSize;
        if (wordEnd != usedEnd) {
            cut.advanceTo(wordEnd);
            wordEndByte = cut.byte;
        }

        size_t const keyBegin = notedKeys.size();
        Folding::applyToUtf8(wordStart, wordEnd, notedKeys);
        Noted entry;
        entry.keyBegin = keyBegin;
        entry.keySize = notedKeys.size() - keyBegin;
        entry.textBegin = textBegin;
        entry.wordBegin = start.byte;
        entry.wordEnd = wordEndByte;
        noted.push_back(entry);

        wordStart = std::find_if(wordStart, startsEnd, isSeparator);
    }
}

void IndexedWords::reserve(size_t headwords, size_t textBytes) {
    noted.reserve(noted.size() + headwords);
    notedText.reserve(notedText.size() + 4 * headwords + textBytes);
    notedKeys.reserve(notedKeys.size() + textBytes);
}

void IndexedWords::sortNoted() const {
    if (order.size() == noted.size())
        return;
    if (noted.size() > std::numeric_limits<uint32_t>::max())
        throw exIndexTooLarge();
    auto const keyOf = [this](uint32_t index) {
        Noted const& entry = noted[index];
        return std::string_view(notedKeys).substr(entry.keyBegin, entry.keySize);
    };

    // Sorted on the keys' first eight bytes (which order the keys as their
    // bytes do), then each run of equal first bytes on the whole keys and
    // the order noted. Links noted after an earlier sort are sorted in with
    // the others.
    std::vector<std::pair<uint64_t, uint32_t>> heads(noted.size());
    for (size_t i = 0; i < noted.size(); ++i) {
        std::string_view const key = keyOf(static_cast<uint32_t>(i));
        uint64_t head = 0;
        for (size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
        heads[i] = {head, static_cast<uint32_t>(i)};
    }
    std::sort(heads.begin(), heads.end());
    keyStarts.clear();
    for (auto run = heads.begin(); run != heads.end();) {
        auto const runEnd = std::find_if(
            run, heads.end(), [&](auto const& entry) { return entry.first != run->first; });
        if (runEnd - run > 1)
            std::sort(run, runEnd, [&](auto const& a, auto const& b) {
                int const byKey = keyOf(a.second).compare(keyOf(b.second));
                return byKey != 0 ? byKey < 0 : a.second < b.second;
            });
        // Keys shorter than eight bytes are whole in the head; longer ones
        // are told apart here.
        for (auto it = run; it != runEnd; ++it)
            if (it == run || keyOf(it->second) != keyOf(std::prev(it)->second))
                keyStarts.push_back(static_cast<uint32_t>(it - heads.begin()));
        run = runEnd;
    }
    order.resize(heads.size());
    std::transform(heads.begin(), heads.end(), order.begin(),
                   [](auto const& entry) { return entry.second; });
}

size_t IndexedWords::size() const {
    if (!map.empty())
        return settled().size();
    sortNoted();
    return keyStarts.size();
}

// The sorted notes, key by key: what buildIndex() writes a tree from
// without making the map.
class IndexedWords::NotedEntries {
public:
    explicit NotedEntries(IndexedWords const& words_)
        : words(words_) {}

    size_t size() const { return words.keyStarts.size(); }
    std::string_view key(size_t entry) const {
        Noted const& first = words.noted[words.order[words.keyStarts[entry]]];
        return std::string_view(words.notedKeys).substr(first.keyBegin, first.keySize);
    }
    void appendLeaf(size_t first, size_t count, std::vector<char>& out) const {
        appendU32(out, static_cast<uint32_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            uint32_t const* const begin = words.order.data() + words.keyStarts[i];
            uint32_t const* const end = i + 1 < words.keyStarts.size()
                                            ? words.order.data() + words.keyStarts[i + 1]
                                            : words.order.data() + words.order.size();
            ChainWriter chain(out);
            std::string_view const text = words.notedText;
            size_t taken = 0;
            for (uint32_t const* link = begin; link != end; ++link) {
                Noted const& entry = words.noted[*link];
                // A chain takes the first 1024 links, and after those only
                // links whose word start is the headword's first character.
                if (taken < maxChainLinksFromInnerWords || entry.wordBegin == 0) {
                    std::string_view const headword = text.substr(entry.textBegin + 4);
                    chain.add(headword.substr(entry.wordBegin, entry.wordEnd - entry.wordBegin),
                              headword.substr(0, entry.wordBegin),
                              File::getU32(text.data() + entry.textBegin));
                    ++taken;
                }
            }
            chain.finish();
        }
    }

private:
    IndexedWords const& words;
};

IndexedWords::Map& IndexedWords::settled() const {
    if (noted.empty())
        return map;
    sortNoted();

    // Into the map, in key order: each chain takes its links as they would
    // have come one by one.
    NotedEntries const entries(*this);
    Map::iterator current = map.end();
    std::string_view const text = notedText;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view const key = entries.key(i);
        bool const last = map.empty() || std::string_view(map.rbegin()->first) < key;
        current = last ? map.try_emplace(map.end(), std::string(key))
                       : map.try_emplace(std::string(key)).first;
        std::vector<WordArticleLink>& chain = current->second;
        uint32_t const* const begin = order.data() + keyStarts[i];
        uint32_t const* const end = i + 1 < keyStarts.size() ? order.data() + keyStarts[i + 1]
                                                             : order.data() + order.size();
        // A chain that already held links (put there through the map) goes
        // on counting from them.
        size_t count = chain.size();
        for (uint32_t const* link = begin; link != end; ++link) {
            Noted const& entry = noted[*link];
            if (count < maxChainLinksFromInnerWords || entry.wordBegin == 0) {
                std::string_view const headword = text.substr(entry.textBegin + 4);
                chain.emplace_back(
                    std::string(headword.substr(entry.wordBegin, entry.wordEnd - entry.wordBegin)),
                    std::string(headword.substr(0, entry.wordBegin)),
                    File::getU32(text.data() + entry.textBegin));
                ++count;
            }
        }
    }
    std::vector<Noted>().swap(noted);
    std::vector<uint32_t>().swap(order);
    std::vector<uint32_t>().swap(keyStarts);
    std::string().swap(notedText);
    std::string().swap(notedKeys);
    return map;
}

IndexInfo buildIndex(IndexedWords const& indexedWords, File::Class& file) {
    if (!indexedWords.map.empty()) {
        IndexedWords::Map const& map = indexedWords.settled();
        return writeTree(MapEntries(map.begin(), map.size()), map.size(), file);
    }
    indexedWords.sortNoted();
    IndexedWords::NotedEntries const entries(indexedWords);
    return writeTree(entries, entries.size(), file);
}

BtreeDictionary::BtreeDictionary(std::string const& id,
                                 std::vector<std::string> const& dictionaryFiles)
    : Dictionary::Class(id, dictionaryFiles)
    , indexFile(nullptr)
    , btreeMaxElements(0)
    , rootOffset(0)
    , rootLoaded(false)
    , fileSize(0) {}

void BtreeDictionary::openIndex(IndexInfo const& info, File::Class& file, Mutex&) {
    file.onInvalidated([this](std::string const& what) {
        std::fprintf(stderr,
                     "The index of the dictionary \"%s\" is damaged (%s); it will be built again "
                     "at the next load.\n",
                     getName().c_str(), what.c_str());
    });
    indexFile = &file;
    btreeMaxElements = info.btreeMaxElements;
    rootOffset = info.rootOffset;
    readAhead.reset();
    rootLoaded = false;
    rootNode = Node();

    long const position = file.tell();
    file.seekEnd(0);
    long const size = file.tell();
    file.seek(position);
    fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    // The nodes and chunks of an index inflate to some two to three times
    // its file: while it is open, the cache may hold as much more.
    nodeCache =
        std::make_unique<InflatedCache::Owner>(InflatedCache::Reuse::Likely, fileSize / 2 * 5);
}

std::string const& BtreeDictionary::ensureInitDone() {
    static std::string const empty;
    return empty;
}

Node BtreeDictionary::readNode(uint32_t offset) {
    if (InflatedCache::Data found = nodeCache->find(offset))
        return Node(std::move(found));
    if (readAhead)
        readAhead->missed();

    // Positional reads, which need no lock: the sizes, then the packed
    // bytes and the word after them (a leaf's next-leaf offset, 0 where the
    // file ends).
    if (uint64_t(offset) + 8 > fileSize)
        throw exCorruptedChainData();
    char sizes[8];
    if (indexFile->readAt(sizes, 8, offset) != 8)
        throw File::exReadError();
    uint32_t const rawSize = File::getU32(sizes);
    uint32_t const packedSize = File::getU32(sizes + 4);
    // Sizes that no real node can have are refused before anything is
    // allocated.
    if (packedSize > fileSize - offset - 8 || rawSize > packedSize * maxInflateRatio)
        throw exCorruptedChainData();
    size_t const readSize = size_t(packedSize) + 4;
    auto const packed = std::make_unique_for_overwrite<char[]>(readSize);
    size_t const got = indexFile->readAt(packed.get(), readSize, uint64_t(offset) + 8);
    if (got < packedSize)
        throw File::exReadError();
    uint32_t const follower = got == readSize ? File::getU32(packed.get() + packedSize) : 0;

    auto decoded = std::make_shared<Node::Decoded>();
    decoded->bytes = std::make_unique_for_overwrite<char[]>(rawSize);
    decoded->size = rawSize;
    decoded->follower = follower;
    if (!Inflate::zlibStream(packed.get(), packedSize, decoded->bytes.get(), rawSize))
        throw exFailedToDecompressNode();
    char const* const data = decoded->bytes.get();
    decoded->internal = rawSize >= 4 && File::getU32(data) == internalNodeMarker;
    decoded->parts = decoded->internal ? internalKeys(data, rawSize, btreeMaxElements)
                                       : leafChains(data, rawSize);
    decoded->parts.shrink_to_fit();

    // The cache keeps the whole node, its parts and its bookkeeping, which
    // it counts as bytes of its own.
    size_t const cost = sizeof(Node::Decoded) + rawSize + 4 * decoded->parts.size();
    Node::Decoded* const object = decoded.get();
    return Node(nodeCache->keep(
        offset, std::shared_ptr<char[]>(std::move(decoded), reinterpret_cast<char*>(object)),
        cost));
}

Node BtreeDictionary::readFollowingLeaf(uint32_t offset, uint32_t& nextLeaf) {
    Node leaf = readNode(offset);
    if (leaf.isInternal() || leaf.chainCount() == 0)
        throw exCorruptedChainData();
    uint32_t const next = leaf.follower();
    if (next && next <= offset)
        throw exCorruptedChainData();
    nextLeaf = next;
    return leaf;
}

void BtreeDictionary::readAheadOnMisses(uint64_t minimumIndexBytes, unsigned misses) {
    readAhead = std::make_unique<InflatedCache::ReadAhead>(
        fileSize, [this] { return leafOffsets(); },
        [this](uint64_t offset) { readNode(static_cast<uint32_t>(offset)); }, minimumIndexBytes,
        misses);
}

void BtreeDictionary::stopReadingAhead() {
    if (readAhead)
        readAhead->stop();
}

void BtreeDictionary::waitForReadingAhead() {
    if (readAhead)
        readAhead->wait();
}

std::vector<uint64_t> BtreeDictionary::leafOffsets() {
    // Level by level from the root: each internal node names its children,
    // every one before it in the file.
    std::vector<uint64_t> level{rootOffset};
    for (;;) {
        std::vector<uint64_t> children;
        for (uint64_t const offset : level) {
            Node const node = offset == rootOffset ? root() : readNode(uint32_t(offset));
            if (!node.isInternal()) {
                if (offset == level.front())
                    return level;
                throw exCorruptedChainData();
            }
            for (uint32_t i = 0; i <= btreeMaxElements; ++i) {
                uint32_t const child = File::getU32(node.data() + 4 + 4 * size_t(i));
                if (child >= offset)
                    throw exCorruptedChainData();
                children.push_back(child);
            }
        }
        level = std::move(children);
    }
}

Node const& BtreeDictionary::root() {
    if (!rootLoaded.load(std::memory_order_acquire)) {
        Mutex::Lock lock(rootMutex);
        if (!rootLoaded.load(std::memory_order_relaxed)) {
            rootNode = readNode(rootOffset);
            rootLoaded.store(true, std::memory_order_release);
        }
    }
    return rootNode;
}

char const* BtreeDictionary::findChainOffsetExactOrPrefix(std::wstring const& target,
                                                          bool& exactMatch, Node& leaf,
                                                          uint32_t& nextLeaf,
                                                          char const*& leafEnd) {
    if (!indexFile)
        throw exIndexWasNotOpened();

    exactMatch = false;
    leaf = root();
    uint32_t nodeOffset = rootOffset;
    // Every key the search compares is decoded into this one string.
    std::wstring decoded;
    while (leaf.isInternal()) {
        uint32_t child = childFor(leaf, btreeMaxElements, target, decoded);
        if (child >= nodeOffset)
            throw exCorruptedChainData();
        leaf = readNode(child);
        nodeOffset = child;
    }

    nextLeaf = 0;
    if (nodeOffset != rootOffset) {
        nextLeaf = leaf.follower();
        if (nextLeaf && nextLeaf <= nodeOffset)
            throw exCorruptedChainData();
    }
    leafEnd = leaf.end();

    size_t const chains = leaf.chainCount();
    if (chains == 0) {
        if (nodeOffset == rootOffset)
            return nullptr;
        throw exCorruptedChainData();
    }

    size_t windowBegin = 0;
    size_t windowEnd = chains;
    for (;;) {
        size_t middle = windowBegin + (windowEnd - windowBegin) / 2;
        int comparison = target.compare(chainKey(leaf.chain(middle), leafEnd, decoded));
        if (comparison == 0) {
            exactMatch = true;
            return leaf.chain(middle);
        }
        if (comparison < 0) {
            if (middle == windowBegin)
                return leaf.chain(middle);
            windowEnd = middle;
        } else if (middle + 1 < windowEnd) {
            windowBegin = middle + 1;
        } else if (middle + 1 < chains) {
            return leaf.chain(middle + 1);
        } else if (nextLeaf) {
            leaf = readFollowingLeaf(nextLeaf, nextLeaf);
            leafEnd = leaf.end();
            return leaf.chain(0);
        } else {
            return nullptr;
        }
    }
}

std::vector<WordArticleLink> BtreeDictionary::readChain(char const*& ptr, char const* end) {
    if (end - ptr < 4)
        throw exCorruptedChainData();
    uint32_t size = File::getU32(ptr);
    ptr += 4;
    if (size == 0 || size > static_cast<size_t>(end - ptr))
        throw exCorruptedChainData();
    char const* chainEnd = ptr + size;

    std::vector<WordArticleLink> links;
    while (ptr != chainEnd) {
        char const* wordEnd = static_cast<char const*>(std::memchr(ptr, 0, chainEnd - ptr));
        if (!wordEnd)
            throw exCorruptedChainData();
        char const* prefix = wordEnd + 1;
        char const* prefixEnd = static_cast<char const*>(std::memchr(prefix, 0, chainEnd - prefix));
        if (!prefixEnd || chainEnd - prefixEnd - 1 < 4)
            throw exCorruptedChainData();
        links.emplace_back(std::string(ptr, wordEnd), std::string(prefix, prefixEnd),
                           File::getU32(prefixEnd + 1));
        ptr = prefixEnd + 5;
    }
    return links;
}

void BtreeDictionary::antialias(std::wstring const& word, std::vector<WordArticleLink>& links) {
    std::wstring const wanted = Folding::applySimpleCaseOnly(word);
    for (size_t i = links.size(); i--;) {
        WordArticleLink& link = links[i];
        if (Folding::applySimpleCaseOnly(Utf8::decode(link.prefix + link.word)) != wanted) {
            links.erase(links.begin() + i);
        } else if (!link.prefix.empty()) {
            link.word.insert(0, link.prefix);
            link.prefix.clear();
        }
    }
}

void BtreeDictionary::invalidateIfDamaged(std::exception const& e) {
    bool const damaged = dynamic_cast<exFailedToDecompressNode const*>(&e) ||
                         dynamic_cast<exCorruptedChainData const*>(&e) ||
                         dynamic_cast<Utf8::exCantDecode const*>(&e) ||
                         dynamic_cast<File::exReadError const*>(&e);
    if (damaged && indexFile)
        indexFile->invalidate(e.what());
}

std::vector<WordArticleLink> BtreeDictionary::findArticles(std::wstring const& word) {
    try {
        return findArticlesOf(word);
    } catch (std::exception const& e) {
        invalidateIfDamaged(e);
        throw;
    }
}

std::vector<WordArticleLink> BtreeDictionary::findArticlesOf(std::wstring const& word) {
    bool exactMatch;
    Node leaf;
    uint32_t nextLeaf;
    char const* leafEnd;
    char const* chain =
        findChainOffsetExactOrPrefix(Folding::apply(word), exactMatch, leaf, nextLeaf, leafEnd);

    std::vector<WordArticleLink> links;
    if (chain && exactMatch) {
        links = readChain(chain, leafEnd);
        antialias(word, links);
    }
    return links;
}

sptr<Dictionary::WordSearchRequest> BtreeDictionary::prefixMatch(std::wstring const& word,
                                                                 unsigned long maxResults) {
    return Dictionary::makePoolRequest<BtreeWordSearchRequest>(
        std::static_pointer_cast<BtreeDictionary>(shared_from_this()), word, 0u, -1, true,
        maxResults);
}

sptr<Dictionary::WordSearchRequest> BtreeDictionary::stemmedMatch(std::wstring const& word,
                                                                  unsigned minLength,
                                                                  unsigned maxSuffixVariation,
                                                                  unsigned long maxResults) {
    return Dictionary::makePoolRequest<BtreeWordSearchRequest>(
        std::static_pointer_cast<BtreeDictionary>(shared_from_this()), word, minLength,
        static_cast<int32_t>(maxSuffixVariation), false, maxResults);
}

BtreeWordSearchRequest::BtreeWordSearchRequest(sptr<BtreeDictionary> dictionary_,
                                               std::wstring const& query_, unsigned minLength_,
                                               int maxSuffixVariation_, bool allowMiddleMatches_,
                                               unsigned long maxResults_)
    : dictionary(std::move(dictionary_))
    , query(query_)
    , maxResults(maxResults_)
    , minLength(minLength_)
    , maxSuffixVariation(maxSuffixVariation_)
    , allowMiddleMatches(allowMiddleMatches_) {}

void BtreeWordSearchRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::string const& notReady = dictionary->ensureInitDone();
        if (!notReady.empty()) {
            setErrorString(QString::fromUtf8(notReady.data(), qsizetype(notReady.size())));
            finish();
            return;
        }

        std::wstring folded = Folding::apply(query);
        size_t const queryLength = folded.size();
        size_t chops = 0;
        if (maxSuffixVariation >= 0 && queryLength >= minLength)
            chops = std::min<size_t>(queryLength - minLength, size_t(maxSuffixVariation));

        for (;;) {
            searchPass(folded, queryLength);
            if (!chops || isCancelled())
                break;
            folded.pop_back();
            --chops;
        }
    } catch (std::exception& e) {
        dictionary->invalidateIfDamaged(e);
        setErrorString(QString::fromUtf8(e.what()));
    }
    finish();
}

void BtreeWordSearchRequest::searchPass(std::wstring const& folded, size_t queryLength) {
    bool exactMatch;
    Node leaf;
    uint32_t nextLeaf;
    char const* leafEnd;
    char const* chain =
        dictionary->findChainOffsetExactOrPrefix(folded, exactMatch, leaf, nextLeaf, leafEnd);
    if (!chain)
        return;

    for (;;) {
        if (isCancelled())
            return;
        std::vector<WordArticleLink> links = dictionary->readChain(chain, leafEnd);
        std::wstring key = Folding::apply(Utf8::decode(links.front().word));
        if (key.size() < folded.size() || key.compare(0, folded.size(), folded) != 0)
            return;
        if (appendMatches(links, key.size(), queryLength))
            return;

        if (chain == leafEnd) {
            if (!nextLeaf)
                return;
            leaf = dictionary->readFollowingLeaf(nextLeaf, nextLeaf);
            chain = leaf.chain(0);
            leafEnd = leaf.end();
        }
    }
}

bool BtreeWordSearchRequest::appendMatches(std::vector<WordArticleLink> const& links,
                                           size_t keyLength, size_t queryLength) {
    std::vector<Dictionary::WordMatch> found;
    bool const lengthFits =
        maxSuffixVariation < 0 || int64_t(keyLength) - int64_t(queryLength) <= maxSuffixVariation;
    for (WordArticleLink const& link : links) {
        bool const startFits =
            allowMiddleMatches || Folding::apply(Utf8::decode(link.prefix)).empty();
        if (lengthFits && startFits)
            found.emplace_back(Utf8::decode(link.prefix + link.word), 0);
    }

    Mutex::Lock lock(dataMutex);
    matches.insert(matches.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    return matches.size() >= maxResults;
}

} // namespace BtreeIndexing
