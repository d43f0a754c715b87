#pragma once
// The headword index of every file dictionary: a compressed B-tree inside the
// dictionary's index file.
//
// While a back-end indexes a dictionary it feeds every headword with the
// 32-bit address of its article into an IndexedWords collection, then calls
// buildIndex() once, which appends the tree to the index file and returns the
// IndexInfo the back-end keeps in its header. The tree is keyed by the folded
// form (Folding::apply) of every word start of every headword, so a headword
// of several words is found by any of them; the headword's own spelling
// travels with each entry. The layout on disk is described in btreeidx.cpp.
//
// A BtreeDictionary searches that tree: prefix and stemmed searches run as
// requests on the global thread pool, the exact lookup findArticles() on the
// caller's thread. The index file and its mutex belong to the derived
// back-end, which keeps them alive as long as the dictionary; this class reads
// the file only with positional reads, which need no lock. Index files are
// outside input: a damaged
// tree raises the exceptions below, which the searches turn into their error
// text, and is never read past its bounds.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/file.h"
#include "dictionary/inflatedcache.h"
#include "dictionary/mutex.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

namespace BtreeIndexing {

LX_DEF_EX(exIndexWasNotOpened, "The index wasn't opened", Dictionary::Ex)
LX_DEF_EX(exFailedToDecompressNode, "Failed to decompress a btree's node", Dictionary::Ex)
LX_DEF_EX(exCorruptedChainData, "Corrupted chain data in the leaf of a btree encountered",
          Dictionary::Ex)
// Raised by buildIndex() when zlib cannot compress a node (out of memory).
LX_DEF_EX(exFailedToCompressNode, "Failed to compress btree node", Dictionary::Ex)
// Raised by buildIndex() when a record would begin past what a 32-bit offset
// reaches, or a node or chain would outgrow its 32-bit size.
LX_DEF_EX(exIndexTooLarge, "The btree index would grow past 4 GiB", Dictionary::Ex)

// One occurrence of a key in a headword. `prefix` followed by `word` is the
// trimmed headword.
struct WordArticleLink {
    std::string word;        // UTF-8, from the word start to the headword's end
    std::string prefix;      // UTF-8, the headword before the word start
    uint32_t articleAddress; // the back-end's reference to the article

    WordArticleLink()
        : articleAddress(0) {}
    WordArticleLink(std::string word_, std::string prefix_, uint32_t articleAddress_)
        : word(std::move(word_))
        , prefix(std::move(prefix_))
        , articleAddress(articleAddress_) {}
};

// What buildIndex() returns and openIndex() takes back.
struct IndexInfo {
    uint32_t btreeMaxElements; // M: keys per internal node, most chains per leaf
    uint32_t rootOffset;       // file offset of the root node's record

    IndexInfo()
        : btreeMaxElements(0)
        , rootOffset(0) {}
    IndexInfo(uint32_t btreeMaxElements_, uint32_t rootOffset_)
        : btreeMaxElements(btreeMaxElements_)
        , rootOffset(rootOffset_) {}
};

// Headwords being indexed: folded key (UTF-8, compared byte by byte, which is
// code point order) to the chain of its links, in the order they were added.
// It reads as an ordered map. addWord() only notes its links, compactly (a
// few bytes of key and headword and 16 bytes a link); they are sorted at the
// first read after them, which costs far less than putting each link into
// place at once. buildIndex() writes the tree straight from the sorted
// notes; the map itself is made only when one of the map's operations below
// is used, and then holds every link. Used by one thread at a time.
class IndexedWords {
public:
    using Map = std::map<std::string, std::vector<WordArticleLink>>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    // Adds a link under the key of every word start of `headword` (leading
    // and trailing whitespace trimmed). A key's chain takes links from word
    // starts inside headwords only while it holds fewer than 1024 links.
    // A headword's cost is bounded: word starts count only within its first
    // 512 characters, and a link's word (and so its key) ends at most 512
    // characters after its start, so a headword of any length is indexed
    // in linear time and bounded memory; shorter ones are indexed in full.
    void addWord(std::wstring const& headword, uint32_t articleAddress);

    // Makes room for about `headwords` more headwords of `textBytes` bytes
    // of UTF-8 in all, so that noting them does not reallocate on the way.
    // A hint only: more or fewer may come.
    void reserve(size_t headwords, size_t textBytes);

    // The number of keys; does not make the map.
    size_t size() const;
    bool empty() const { return size() == 0; }

    // The map of keys and chains.
    iterator begin() { return settled().begin(); }
    iterator end() { return settled().end(); }
    const_iterator begin() const { return settled().begin(); }
    const_iterator end() const { return settled().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator find(std::string const& key) { return settled().find(key); }
    const_iterator find(std::string const& key) const { return settled().find(key); }
    mapped_type& operator[](std::string const& key) { return settled()[key]; }

private:
    friend IndexInfo buildIndex(IndexedWords const& indexedWords, File::Class& file);
    // The sorted notes as buildIndex() writes them (btreeidx.cpp).
    class NotedEntries;

    // A link noted by addWord(): its key as bytes of notedKeys; its
    // headword as bytes of notedText (the 4-byte little-endian article
    // address, then the UTF-8 of the headword's part that links use), the
    // prefix before `wordBegin`, the word from there to `wordEnd`. A word
    // start at the headword's first character has `wordBegin` 0.
    struct Noted {
        uint64_t keyBegin : 44;
        uint64_t keySize : 20;
        uint64_t textBegin : 38;
        uint64_t wordBegin : 13;
        uint64_t wordEnd : 13;
    };

    // Sorts what was noted since the last sort in with the rest.
    void sortNoted() const;
    // The map with every noted link in its chain.
    Map& settled() const;

    mutable Map map;
    mutable std::string notedText;
    mutable std::string notedKeys;
    mutable std::vector<Noted> noted;
    // The places in `noted` of the noted links in key order, those of one
    // key in the order noted.
    mutable std::vector<uint32_t> order;
    // Where in `order` each key's links begin.
    mutable std::vector<uint32_t> keyStarts;
};

// Writes the tree of `indexedWords` at the file's current position (open for
// writing, at its end) and leaves the file after the last record. Prints
// "Building a tree of M elements" to standard output. Throws the File
// exceptions, exFailedToCompressNode and exIndexTooLarge.
IndexInfo buildIndex(IndexedWords const& indexedWords, File::Class& file);

// The recursive step of buildIndex(): writes the subtree of the `count`
// entries starting at `nextIndex` (advanced past them) and returns the record
// offset of its top node. `lastLeafLinkOffset` is the position of the previous
// leaf's next-leaf field (0 before the first leaf) and is updated.
uint32_t buildBtreeNode(IndexedWords::const_iterator& nextIndex, size_t count, File::Class& file,
                        size_t maxElements, uint32_t& lastLeafLinkOffset);

class BtreeWordSearchRequest;

// A node of the tree as the searches read it: inflated, checked, and with
// the places of its parts found (the chains of a leaf, the keys of an
// internal node), once, when it was read from the file. It is shared with
// the cache of inflated data (inflatedcache.h), which keeps it for the next
// lookups, and stays valid, unchanged, for as long as it is held.
class Node {
public:
    Node() = default;
    explicit operator bool() const { return bool(record); }

    // The node data.
    char const* data() const { return decoded().bytes.get(); }
    size_t size() const { return decoded().size; }
    char const* end() const { return data() + size(); }
    // The word that followed the node's record in the file: a leaf's
    // next-leaf offset (0 where the file ended).
    uint32_t follower() const { return decoded().follower; }
    bool isInternal() const { return decoded().internal; }

    // A leaf's chains (none for an internal node): where chain i begins.
    size_t chainCount() const { return decoded().internal ? 0 : decoded().parts.size(); }
    char const* chain(size_t i) const { return data() + decoded().parts[i]; }

    // An internal node's keys (none for a leaf): where key i begins.
    size_t keyCount() const { return decoded().internal ? decoded().parts.size() : 0; }
    char const* key(size_t i) const { return data() + decoded().parts[i]; }

private:
    friend class BtreeDictionary;
    // A node as read from the index: its inflated data, the word that
    // followed its record in the file, and where its parts begin: the
    // chains of a leaf, the keys of an internal node. Immutable once made.
    // The searches ask for its parts a few dozen times a lookup, so these
    // accessors are inline.
    struct Decoded {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        uint32_t follower = 0;
        bool internal = false;
        std::vector<uint32_t> parts;
    };
    explicit Node(InflatedCache::Data record_)
        : record(std::move(record_)) {}
    Decoded const& decoded() const { return *reinterpret_cast<Decoded const*>(record.data()); }

    InflatedCache::Data record;
};

// The base of every indexed dictionary. Derived back-ends call openIndex()
// once their index file is open and its header read. Searches hold an sptr
// to the dictionary, so a dictionary must be owned by an sptr (std::make_shared).
//
// The index file is read with positional reads only (File::Class::readAt),
// which leave the file's position to the back-end's own reads under its
// mutex: this class never takes that mutex, and nodes are read, inflated,
// checked and searched by many threads at once. Inflated nodes stay in the
// cache of inflated data that every dictionary shares, whose budget grows
// with this index while it is open.
class BtreeDictionary : public Dictionary::Class {
public:
    BtreeDictionary(std::string const& id, std::vector<std::string> const& dictionaryFiles);

    // Headwords containing a word that begins with `word` (folded), in key order.
    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long maxResults) override;

    // Whole headwords that begin with `word` or with `word` shortened down to
    // `minLength` characters, at most `maxSuffixVariation` characters longer
    // than `word`.
    sptr<Dictionary::WordSearchRequest> stemmedMatch(std::wstring const& word, unsigned minLength,
                                                     unsigned maxSuffixVariation,
                                                     unsigned long maxResults) override;

    // Empty when the dictionary can be searched, else why not. A back-end
    // that opens its index late overrides it to finish that work. The string
    // stays valid after the call.
    virtual std::string const& ensureInitDone();

    // The links of the headwords equal to `word` under simple case folding,
    // each with the whole headword in `word` and an empty prefix, in chain
    // order. Runs on the caller's thread. Throws the exceptions of this module,
    // Utf8::exCantDecode and the File exceptions.
    std::vector<WordArticleLink> findArticles(std::wstring const& word);

protected:
    // Remembers the file and forgets any cached root. Reads the file's size
    // (putting its position back), with nothing else using the file yet.
    // The back-end's mutex of the file is not needed: the tree is read with
    // positional reads only.
    void openIndex(IndexInfo const& info, File::Class& indexFile, Mutex& indexFileMutex);

    // Finds the chain of the folded key `target`, or else the first chain
    // whose key is greater; null when there is none. The chain lies in
    // `leaf`, which holds the node (the root, when it is a leaf); `leafEnd`
    // points past that node's data and `nextLeaf` is the offset of the
    // following leaf (0 for none).
    char const* findChainOffsetExactOrPrefix(std::wstring const& target, bool& exactMatch,
                                             Node& leaf, uint32_t& nextLeaf, char const*& leafEnd);

    // The node whose record is at `offset`: from the cache of inflated
    // data, or read, inflated, checked and kept there.
    Node readNode(uint32_t offset);

    // The leaf at `offset`, with its next-leaf field in `nextLeaf`; throws
    // exCorruptedChainData unless it is a leaf with chains.
    Node readFollowingLeaf(uint32_t offset, uint32_t& nextLeaf);

    // The links of the chain at `ptr`, which must end by `end`; advances
    // `ptr` past the chain.
    std::vector<WordArticleLink> readChain(char const*& ptr, char const* end);

    // Keeps only the links whose whole headword equals `word` under simple
    // case folding, with the prefix moved into `word`.
    void antialias(std::wstring const& word, std::vector<WordArticleLink>& links);

    // Reads the tree's leaves ahead of the lookups once they keep missing
    // the cache (InflatedCache::ReadAhead: by default at the 32nd miss, for
    // an index file of 8 MiB or more). Called after openIndex(). A back-end
    // that calls it calls stopReadingAhead() first thing in its destructor,
    // since the reading uses its index file.
    void readAheadOnMisses(uint64_t minimumIndexBytes = InflatedCache::ReadAhead::defaultIndexBytes,
                           unsigned misses = InflatedCache::ReadAhead::defaultMisses);
    void stopReadingAhead();
    // Waits until the reading ahead, if it started, has ended by itself.
    void waitForReadingAhead();

    // When `e` says that the tree is damaged (a node that does not inflate,
    // a corrupt chain, a key that is not UTF-8, a read past the file's end),
    // invalidates the index file: its removal is reported once, naming the
    // dictionary, and the next load builds it again. The searches and
    // findArticles() do this themselves; the chunk store does the same for
    // its chunks.
    void invalidateIfDamaged(std::exception const& e);

private:
    friend class BtreeWordSearchRequest;

    std::vector<WordArticleLink> findArticlesOf(std::wstring const& word);
    // The root node, read at the first lookup and kept.
    Node const& root();
    // The record offsets of every leaf, read from the internal nodes.
    std::vector<uint64_t> leafOffsets();

    File::Class* indexFile;
    uint32_t btreeMaxElements;
    uint32_t rootOffset;
    std::atomic<bool> rootLoaded;
    Node rootNode;
    Mutex rootMutex;   // while the root is read
    uint64_t fileSize; // of indexFile, read by openIndex()
    // Nodes by record offset; a new owner for every index opened.
    std::unique_ptr<InflatedCache::Owner> nodeCache;
    std::unique_ptr<InflatedCache::ReadAhead> readAhead;
};

// A prefix or stemmed search, made with Dictionary::makePoolRequest, whose
// run() goes on the global thread pool. It keeps its dictionary alive, and
// being destroyed cancels it and waits for its job to end.
class BtreeWordSearchRequest : public Dictionary::PoolWordSearchRequest {
public:
    BtreeWordSearchRequest(sptr<BtreeDictionary> dictionary, std::wstring const& query,
                           unsigned minLength, int maxSuffixVariation, bool allowMiddleMatches,
                           unsigned long maxResults);

    // The job's body, called on the pool thread; lets no exception escape.
    void run();

private:
    void searchPass(std::wstring const& folded, size_t queryLength);
    bool appendMatches(std::vector<WordArticleLink> const& links, size_t keyLength,
                       size_t queryLength);

    sptr<BtreeDictionary> dictionary;
    std::wstring query;
    unsigned long maxResults;
    uint32_t minLength;
    int32_t maxSuffixVariation;
    bool allowMiddleMatches;
};

} // namespace BtreeIndexing
