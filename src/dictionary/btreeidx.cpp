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

// Compresses `data` and writes it as a node record; returns the record's offset.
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

uint32_t writeNodeRecord(File::Class& file, PackedNode const& node) {
    uint32_t offset = offsetHere(file);
    File::writeU32(file, node.rawSize);
    File::writeU32(file, static_cast<uint32_t>(node.packed.size()));
    file.write(node.packed.data(), node.packed.size());
    return offset;
}

void appendChain(std::vector<char>& out, std::vector<WordArticleLink> const& chain) {
    uint64_t size = 0;
    for (WordArticleLink const& link : chain)
        size += link.word.size() + link.prefix.size() + 6;
    appendU32(out, checkedSize(size));
    for (WordArticleLink const& link : chain) {
        out.insert(out.end(), link.word.begin(), link.word.end());
        out.push_back(0);
        out.insert(out.end(), link.prefix.begin(), link.prefix.end());
        out.push_back(0);
        appendU32(out, link.articleAddress);
    }
}

// The data of the leaf holding the chains of the `count` entries at `first`.
std::vector<char> leafData(IndexedWords::const_iterator first, size_t count) {
    std::vector<char> data;
    appendU32(data, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i, ++first)
        appendChain(data, first->second);
    return data;
}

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

// Gives the packed leaf of the `count` entries at `next` and moves `next`
// past them.
using LeafSource = std::function<PackedNode(IndexedWords::const_iterator& next, size_t count)>;

PackedNode packLeafHere(IndexedWords::const_iterator& next, size_t count) {
    PackedNode node = packNode(leafData(next, count));
    std::advance(next, count);
    return node;
}

uint32_t writeSubtree(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                      size_t maxElements, uint32_t& lastLeafLinkOffset, LeafSource const& leaves);

uint32_t writeLeaf(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                   uint32_t& lastLeafLinkOffset, LeafSource const& leaves) {
    uint32_t offset = writeNodeRecord(file, leaves(nextIndex, count));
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

uint32_t writeInternalNode(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                           size_t maxElements, uint32_t& lastLeafLinkOffset,
                           LeafSource const& leaves) {
    std::vector<uint32_t> children;
    std::vector<char> keys;
    for (size_t childCount : childCounts(count, maxElements)) {
        if (!children.empty()) {
            keys.insert(keys.end(), nextIndex->first.begin(), nextIndex->first.end());
            keys.push_back(0);
        }
        children.push_back(
            writeSubtree(nextIndex, childCount, file, maxElements, lastLeafLinkOffset, leaves));
    }

    std::vector<char> data;
    data.reserve(4 + 4 * children.size() + keys.size());
    appendU32(data, internalNodeMarker);
    for (uint32_t child : children)
        appendU32(data, child);
    data.insert(data.end(), keys.begin(), keys.end());
    return writeNodeRecord(file, packNode(data));
}

uint32_t writeSubtree(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                      size_t maxElements, uint32_t& lastLeafLinkOffset, LeafSource const& leaves) {
    if (count > maxElements)
        return writeInternalNode(nextIndex, count, file, maxElements, lastLeafLinkOffset, leaves);
    return writeLeaf(nextIndex, count, file, lastLeafLinkOffset, leaves);
}

// The first entry and entry count of every leaf of the subtree, in the order
// writeSubtree() writes them.
void collectLeaves(IndexedWords::const_iterator& next, size_t count, size_t maxElements,
                   std::vector<std::pair<IndexedWords::const_iterator, size_t>>& leaves) {
    if (count <= maxElements) {
        leaves.emplace_back(next, count);
        std::advance(next, count);
        return;
    }
    for (size_t childCount : childCounts(count, maxElements))
        collectLeaves(next, childCount, maxElements, leaves);
}

// Compressing the leaves is most of the work of writing a tree: it is done
// for all of them up front on a few threads of our own, and the tree is then
// written in its usual order from the packed leaves, byte for byte as if
// each had been compressed when it was written.
struct PackedLeaves {
    std::vector<PackedNode> packed;
    // Where each leaf's entries end: the start of the next leaf's.
    std::vector<IndexedWords::const_iterator> ends;
};

PackedLeaves packLeaves(IndexedWords::const_iterator first, size_t count, size_t maxElements) {
    std::vector<std::pair<IndexedWords::const_iterator, size_t>> leaves;
    collectLeaves(first, count, maxElements, leaves);
    std::vector<IndexedWords::const_iterator> ends;
    ends.reserve(leaves.size());
    for (size_t i = 1; i < leaves.size(); ++i)
        ends.push_back(leaves[i].first);
    ends.push_back(first);

    std::vector<PackedNode> packed(leaves.size());
    std::atomic<size_t> nextLeaf = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (size_t i; (i = nextLeaf++) < leaves.size();) {
            try {
                packed[i] = packNode(leafData(leaves[i].first, leaves[i].second));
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
    return {std::move(packed), std::move(ends)};
}

} // namespace

uint32_t buildBtreeNode(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                        size_t maxElements, uint32_t& lastLeafLinkOffset) {
    return writeSubtree(nextIndex, count, file, maxElements, lastLeafLinkOffset, packLeafHere);
}

namespace {

// Searching

// The chains of a leaf's data, checked to fill it exactly.
std::vector<char const*> leafChains(char const* leaf, size_t size) {
    if (size < 4)
        throw exCorruptedChainData();
    uint32_t count = File::getU32(leaf);
    if (count == internalNodeMarker || count > (size - 4) / 4)
        throw exCorruptedChainData();

    std::vector<char const*> chains;
    chains.reserve(count);
    char const* ptr = leaf + 4;
    char const* end = leaf + size;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - ptr < 4 || File::getU32(ptr) > static_cast<size_t>(end - ptr - 4))
            throw exCorruptedChainData();
        chains.push_back(ptr);
        ptr += 4 + File::getU32(ptr);
    }
    if (ptr != end)
        throw exCorruptedChainData();
    return chains;
}

std::wstring decodeKey(char const* bytes, size_t size) {
    std::vector<wchar_t> buffer(size);
    long length = Utf8::decode(bytes, size, buffer.data());
    if (length < 0)
        throw Utf8::exCantDecode(std::string(bytes, size));
    return std::wstring(buffer.data(), static_cast<size_t>(length));
}

// The key of the chain at `chain`: the folded form of its first link's word.
std::wstring chainKey(char const* chain, char const* end) {
    uint32_t size = File::getU32(chain);
    char const* word = chain + 4;
    char const* wordEnd =
        static_cast<char const*>(std::memchr(word, 0, std::min<size_t>(size, end - word)));
    if (!wordEnd)
        throw exCorruptedChainData();
    return Folding::apply(decodeKey(word, wordEnd - word));
}

// Checks the layout of an internal node of `maxElements` keys.
void checkInternalNode(std::vector<char> const& node, uint32_t maxElements) {
    uint64_t keysStart = 4 + 4 * (uint64_t(maxElements) + 1);
    if (maxElements == 0 || node.size() <= keysStart || node.back() != 0 ||
        uint64_t(std::count(node.begin() + keysStart, node.end(), 0)) != maxElements)
        throw exCorruptedChainData();
}

// The child of the internal node `node` whose keys `target` falls among.
uint32_t childFor(std::vector<char> const& node, uint32_t maxElements, std::wstring const& target) {
    char const* area = node.data() + 4 + 4 * (size_t(maxElements) + 1);
    char const* windowBegin = area;
    char const* windowEnd = node.data() + node.size();
    char const* key;
    int comparison;
    for (;;) {
        key = windowBegin + (windowEnd - windowBegin) / 2;
        while (key > windowBegin && key[-1] != 0)
            --key;
        char const* keyEnd = static_cast<char const*>(std::memchr(key, 0, windowEnd - key));
        comparison = target.compare(decodeKey(key, keyEnd - key));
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
    size_t index = std::count(area, key, 0);
    return File::getU32(node.data() + 4 + 4 * (comparison < 0 ? index : index + 1));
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
    // word end beside their positions.
    std::string encoded = Utf8::encode(std::wstring(begin, usedEnd));
    size_t const encodedSize = encoded.size();
    uint32_t headwordIndex = 0;
    bool headwordNoted = false;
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
        start.advanceTo(wordStart);
        size_t wordEndByte = encodedSize;
        if (wordEnd != usedEnd) {
            cut.advanceTo(wordEnd);
            wordEndByte = cut.byte;
        }

        if (!headwordNoted) {
            headwordIndex = static_cast<uint32_t>(notedHeadwords.size());
            notedHeadwords.push_back({std::move(encoded), articleAddress});
            headwordNoted = true;
        }
        size_t const keyBegin = notedKeys.size();
        Folding::applyToUtf8(wordStart, wordEnd, notedKeys);
        noted.push_back({keyBegin, static_cast<uint32_t>(notedKeys.size() - keyBegin),
                         headwordIndex, static_cast<uint16_t>(start.byte),
                         static_cast<uint16_t>(wordEndByte), wordStart == begin});

        wordStart = std::find_if(wordStart, startsEnd, isSeparator);
    }
}

IndexedWords::Map& IndexedWords::settled() const {
    if (noted.empty())
        return map;
    auto const keyOf = [this](Noted const& entry) {
        return std::string_view(notedKeys).substr(entry.keyBegin, entry.keySize);
    };

    // The noted links in key order, those of one key in the order they were
    // noted: sorted on the keys' first eight bytes (which order the keys as
    // their bytes do, a shorter key padded with zeros), then each run of
    // equal first bytes on the whole keys and the order noted.
    std::vector<std::pair<uint64_t, uint32_t>> order(noted.size());
    for (size_t i = 0; i < noted.size(); ++i) {
        std::string_view const key = keyOf(noted[i]);
        uint64_t head = 0;
        for (size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
        order[i] = {head, static_cast<uint32_t>(i)};
    }
    std::sort(order.begin(), order.end());
    for (auto run = order.begin(); run != order.end();) {
        auto const runEnd = std::find_if(
            run, order.end(), [&](auto const& entry) { return entry.first != run->first; });
        if (runEnd - run > 1)
            std::sort(run, runEnd, [&](auto const& a, auto const& b) {
                int const byKey = keyOf(noted[a.second]).compare(keyOf(noted[b.second]));
                return byKey != 0 ? byKey < 0 : a.second < b.second;
            });
        run = runEnd;
    }

    // Into the map, in key order: each chain takes its links as they would
    // have come one by one.
    Map::iterator current = map.end();
    for (auto const& [head, index] : order) {
        Noted const& entry = noted[index];
        std::string_view const key = keyOf(entry);
        if (current == map.end() || current->first != key) {
            bool const last = map.empty() || std::string_view(map.rbegin()->first) < key;
            current = last ? map.try_emplace(map.end(), std::string(key))
                           : map.try_emplace(std::string(key)).first;
        }
        std::vector<WordArticleLink>& chain = current->second;
        if (chain.size() < maxChainLinksFromInnerWords || entry.headwordStart) {
            NotedHeadword const& headword = notedHeadwords[entry.headword];
            chain.emplace_back(
                headword.text.substr(entry.wordBegin, entry.wordEnd - entry.wordBegin),
                headword.text.substr(0, entry.wordBegin), headword.articleAddress);
        }
    }
    std::vector<Noted>().swap(noted);
    std::vector<NotedHeadword>().swap(notedHeadwords);
    std::string().swap(notedKeys);
    return map;
}

IndexInfo buildIndex(IndexedWords const& indexedWords, File::Class& file) {
    IndexedWords::const_iterator nextIndex = indexedWords.begin();
    size_t count = indexedWords.size();
    if (count && nextIndex->first.empty()) {
        ++nextIndex;
        --count;
    }

    size_t maxElements = static_cast<size_t>(std::sqrt(static_cast<double>(count))) + 1;
    maxElements = std::clamp<size_t>(maxElements, 64, 2048);
    std::printf("Building a tree of %u elements\n", static_cast<unsigned>(maxElements));

    PackedLeaves leaves = packLeaves(nextIndex, count, maxElements);
    size_t leavesWritten = 0;
    auto packedLeaf = [&](IndexedWords::const_iterator& next, size_t) {
        next = leaves.ends[leavesWritten];
        return std::move(leaves.packed[leavesWritten++]);
    };
    uint32_t lastLeafLinkOffset = 0;
    uint32_t rootOffset =
        writeSubtree(nextIndex, count, file, maxElements, lastLeafLinkOffset, packedLeaf);
    return IndexInfo(static_cast<uint32_t>(maxElements), rootOffset);
}

BtreeDictionary::BtreeDictionary(std::string const& id,
                                 std::vector<std::string> const& dictionaryFiles)
    : Dictionary::Class(id, dictionaryFiles)
    , indexFileMutex(nullptr)
    , indexFile(nullptr)
    , btreeMaxElements(0)
    , rootOffset(0)
    , rootLoaded(false)
    , fileSize(0) {}

void BtreeDictionary::openIndex(IndexInfo const& info, File::Class& file, Mutex& mutex) {
    file.onInvalidated([this](std::string const& what) {
        std::fprintf(stderr,
                     "The index of the dictionary \"%s\" is damaged (%s); it will be built again "
                     "at the next load.\n",
                     getName().c_str(), what.c_str());
    });
    indexFile = &file;
    indexFileMutex = &mutex;
    btreeMaxElements = info.btreeMaxElements;
    rootOffset = info.rootOffset;
    rootLoaded = false;
    rootNode.clear();
    fileSize = 0;
    nodeCache = std::make_unique<InflatedCache::Owner>(InflatedCache::Reuse::Likely);
}

std::string const& BtreeDictionary::ensureInitDone() {
    static std::string const empty;
    return empty;
}

uint64_t BtreeDictionary::indexFileSize() {
    if (!fileSize) {
        indexFile->seekEnd(0);
        long size = indexFile->tell();
        fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    }
    return fileSize;
}

InflatedCache::Data BtreeDictionary::nodeRecord(uint32_t offset) {
    if (InflatedCache::Data found = nodeCache->find(offset))
        return found;
    uint64_t size = indexFileSize();
    if (uint64_t(offset) + 8 > size)
        throw exCorruptedChainData();
    indexFile->seek(offset);
    uint32_t rawSize = File::readU32(*indexFile);
    uint32_t packedSize = File::readU32(*indexFile);
    // Sizes that no real node can have are refused before anything is allocated.
    if (packedSize > size - offset - 8 || rawSize > packedSize * maxInflateRatio)
        throw exCorruptedChainData();

    std::vector<char> packed(packedSize);
    indexFile->read(packed.data(), packed.size());
    // The node data, then the word that follows the record: a leaf's
    // next-leaf offset (0 where the file ends).
    std::shared_ptr<char[]> node = InflatedCache::newBuffer(size_t(rawSize) + 4);
    if (!Inflate::zlibStream(packed.data(), packed.size(), node.get(), rawSize))
        throw exFailedToDecompressNode();
    if (indexFile->readRecords(node.get() + rawSize, 4, 1) != 1)
        File::putU32(node.get() + rawSize, 0);
    return nodeCache->keep(offset, std::move(node), size_t(rawSize) + 4);
}

void BtreeDictionary::readNode(uint32_t offset, std::vector<char>& out) {
    uint32_t follower;
    readNode(offset, out, follower);
}

void BtreeDictionary::readNode(uint32_t offset, std::vector<char>& out, uint32_t& follower) {
    InflatedCache::Data const record = nodeRecord(offset);
    size_t const rawSize = record.size() - 4;
    out.assign(record.data(), record.data() + rawSize);
    follower = File::getU32(record.data() + rawSize);
}

void BtreeDictionary::readFollowingLeaf(uint32_t offset, std::vector<char>& leaf,
                                        uint32_t& nextLeaf) {
    uint32_t next;
    readNode(offset, leaf, next);
    if (leafChains(leaf.data(), leaf.size()).empty())
        throw exCorruptedChainData();
    if (next && next <= offset)
        throw exCorruptedChainData();
    nextLeaf = next;
}

char const* BtreeDictionary::findChainOffsetExactOrPrefix(std::wstring const& target,
                                                          bool& exactMatch, std::vector<char>& leaf,
                                                          uint32_t& nextLeaf,
                                                          char const*& leafEnd) {
    if (!indexFile)
        throw exIndexWasNotOpened();
    Mutex::Lock lock(*indexFileMutex);

    exactMatch = false;
    if (!rootLoaded) {
        readNode(rootOffset, rootNode);
        if (rootNode.size() >= 4 && File::getU32(rootNode.data()) == internalNodeMarker)
            checkInternalNode(rootNode, btreeMaxElements);
        rootLoaded = true;
    }

    std::vector<char> const* node = &rootNode;
    uint32_t nodeOffset = rootOffset;
    uint32_t follower = 0;
    while (node->size() >= 4 && File::getU32(node->data()) == internalNodeMarker) {
        uint32_t child = childFor(*node, btreeMaxElements, target);
        if (child >= nodeOffset)
            throw exCorruptedChainData();
        readNode(child, leaf, follower);
        if (leaf.size() >= 4 && File::getU32(leaf.data()) == internalNodeMarker)
            checkInternalNode(leaf, btreeMaxElements);
        node = &leaf;
        nodeOffset = child;
    }

    bool isRoot = node == &rootNode;
    nextLeaf = 0;
    if (!isRoot) {
        nextLeaf = follower;
        if (nextLeaf && nextLeaf <= nodeOffset)
            throw exCorruptedChainData();
    }
    leafEnd = node->data() + node->size();

    std::vector<char const*> chains = leafChains(node->data(), node->size());
    if (chains.empty()) {
        if (isRoot)
            return nullptr;
        throw exCorruptedChainData();
    }

    size_t windowBegin = 0;
    size_t windowEnd = chains.size();
    for (;;) {
        size_t middle = windowBegin + (windowEnd - windowBegin) / 2;
        int comparison = target.compare(chainKey(chains[middle], leafEnd));
        if (comparison == 0) {
            exactMatch = true;
            return chains[middle];
        }
        if (comparison < 0) {
            if (middle == windowBegin)
                return chains[middle];
            windowEnd = middle;
        } else if (middle + 1 < windowEnd) {
            windowBegin = middle + 1;
        } else if (middle + 1 < chains.size()) {
            return chains[middle + 1];
        } else if (nextLeaf) {
            readFollowingLeaf(nextLeaf, leaf, nextLeaf);
            leafEnd = leaf.data() + leaf.size();
            return leaf.data() + 4;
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
    std::vector<char> leaf;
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
    std::vector<char> leaf;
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
            Mutex::Lock lock(*dictionary->indexFileMutex);
            dictionary->readFollowingLeaf(nextLeaf, leaf, nextLeaf);
            chain = leaf.data() + 4;
            leafEnd = leaf.data() + leaf.size();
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
