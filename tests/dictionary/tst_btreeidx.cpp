// The headword index: how headwords become keys and links, the exact layout
// of the tree, prefix, stemmed and exact search, and damaged trees reported
// as an error text, never a crash.

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThreadPool>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "dictionary/btreeidx.h"
#include "dictionary/file.h"
#include "text/utf8.h"
#include "text/wstring_qt.h"

#include "support/bareindex.h"
#include "support/outputcapture.h"

using BtreeIndexing::IndexedWords;
using BtreeIndexing::IndexInfo;

namespace {

// Test data is written as QString, while addWord() and the searches take std::wstring; the text
// goes through this helper unless it is an L"" literal.
std::wstring wide(QString const& text) {
    return lx::toWString(text);
}

// The length is passed along, so a zero byte inside the string does not end it early.
QString fromUtf8(std::string const& bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Low byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03 02 01.
QByteArray le32(uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// The caller must make sure that four bytes are there at `offset`, as memcpy checks nothing. Each
// byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does not
// overflow an int.
uint32_t u32At(QByteArray const& bytes, qsizetype offset) {
    unsigned char b[4];
    std::memcpy(b, bytes.constData() + offset, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// compressBound() gives the worst case to allocate; compress() then sets `size` to the bytes it
// really wrote, and the buffer is cut to that. singleHeadwordLayout() compares such a stream byte
// for byte with the index, so the level has to stay the default one that compress() uses.
QByteArray deflated(QByteArray const& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<Bytef const*>(raw.constData()), uLong(raw.size()));
    out.resize(qsizetype(size));
    return out;
}

// A file that can't be opened reads as empty.
QByteArray readAll(QString const& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One node record of an index file, parsed on its own terms.
struct Node {
    // The inflated node. It starts with the number of chains in a leaf, or with 0xFFFFFFFF in an
    // internal node, where the offsets of the children follow and then the keys. child() therefore
    // means something for an internal node only.
    QByteArray data;
    uint32_t packedSize = 0;
    bool isLeaf = false;
    uint32_t nextLeaf = 0;

    uint32_t count() const { return u32At(data, 0); }
    uint32_t child(uint32_t i) const { return u32At(data, 4 + 4 * i); }
};

// A record is the raw size, the packed size and the zlib stream, and after a leaf also the offset
// of the next leaf. That link stands outside the stream, so it can be set after the leaf was
// compressed.
Node nodeAt(QByteArray const& file, uint32_t offset) {
    Node node;
    uint32_t const rawSize = u32At(file, offset);
    node.packedSize = u32At(file, offset + 4);
    node.data.resize(rawSize);
    uLongf size = rawSize;
    uncompress(reinterpret_cast<Bytef*>(node.data.data()), &size,
               reinterpret_cast<Bytef const*>(file.constData() + offset + 8), node.packedSize);
    // The first number tells the kinds of node apart. It has to be known before the link is read,
    // because an internal node has no four bytes after its stream.
    node.isLeaf = node.count() != 0xFFFFFFFF;
    if (node.isLeaf)
        node.nextLeaf = u32At(file, offset + 8 + node.packedSize);
    return node;
}

// The words of the chains of a leaf, one list per chain.
QList<QStringList> chainsOf(Node const& leaf) {
    QList<QStringList> chains;
    // Skips the number of chains. From here on `at` moves over the whole leaf without a break.
    qsizetype at = 4;
    for (uint32_t i = 0; i < leaf.count(); ++i) {
        // A chain starts with its length in bytes, which doesn't count the four bytes of the
        // length itself. For "ab" with an empty prefix it says 8: three for the word, one for the
        // prefix, four for the address.
        qsizetype const end = at + 4 + u32At(leaf.data, at);
        QStringList words;
        for (at += 4; at < end;) {
            // Made from a bare pointer, the QByteArray ends at the first zero byte, which is just
            // where the word ends.
            QByteArray const word(leaf.data.constData() + at);
            words << QString::fromUtf8(word);
            at += word.size() + 1;
            // Steps over the prefix, its zero byte and the four bytes of the article address, to
            // the next word of the chain.
            at += QByteArray(leaf.data.constData() + at).size() + 1 + 4;
        }
        chains << words;
    }
    return chains;
}

// The address of a headword is its position in the list, from 0 up. The exact lookups rely on
// this: "Cafe" is the sixth word of `vocabulary` and is found as Cafe@5.
IndexedWords wordsOf(QStringList const& headwords) {
    IndexedWords words;
    uint32_t address = 0;
    for (QString const& headword : headwords)
        words.addWord(wide(headword), address++);
    return words;
}

// Numbers run from 0 to count - 1. Zero padding in the format keeps the list in the order of its
// keys, so it can be compared directly with what a walk through the tree gives. The suffix is
// appended afterwards and is not read as a format.
QStringList numbered(char const* format, int count, char const* suffix = "") {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QString::asprintf(format, i) + suffix;
    return words;
}

// What buildIndex printed to standard output while `work` ran.
QByteArray standardOutputOf(std::function<void()> const& work) {
    // The capture has to be in place before `work` runs and is read while it still exists.
    TestSupport::OutputCapture capture(stdout);
    work();
    return capture.text();
}

// Sixteen bytes, so the first node lies at offset 16. No node can then lie at offset 0, which in a
// leaf means that no leaf follows.
QByteArray const header = "INDEX HEADER 16B";

// The root offset and the node size are not written to the file by this helper, so the returned
// IndexInfo is needed to open the index. The file is closed first, so that whoever reads it by its
// path sees all of it.
IndexInfo writeIndex(std::string const& path, IndexedWords const& words) {
    File::Class file(path, "wb");
    file.write(header.constData(), size_t(header.size()));
    IndexInfo const info = BtreeIndexing::buildIndex(words, file);
    file.close();
    return info;
}

// A dictionary over an index file that holds nothing but a header and a tree.
class IndexedDictionary : public TestSupport::BareIndex {
public:
    // Blocks on `gate` when one is set, then reports `notReady`.
    std::string const& ensureInitDone() override {
        // Takes one permit per call, so a single release() lets a single call through. The thread
        // that waits here is the one running the search.
        if (gate)
            gate->acquire();
        return notReady;
    }

    // Empty while the dictionary is ready; otherwise the text that a search gives as its error.
    std::string notReady;
    // Not owned. It must outlive the searches that wait on it, and is set back to null once they
    // are done.
    QSemaphore* gate = nullptr;
};

// The file has the same name each time, so a later call in the same directory overwrites the index
// of an earlier one.
sptr<IndexedDictionary> dictionaryOf(QTemporaryDir const& dir, QStringList const& headwords) {
    std::string const path = dir.filePath("index").toStdString();
    IndexInfo const info = writeIndex(path, wordsOf(headwords));
    auto dictionary = std::make_shared<IndexedDictionary>();
    dictionary->open(path, info);
    return dictionary;
}

// What a search left behind, copied out so that it can be checked after the request is gone.
// `words` stays empty if the search did not finish.
struct Outcome {
    bool finished = false;
    QStringList words;
    QString error;
};

Outcome outcomeOf(sptr<Dictionary::WordSearchRequest> const& request) {
    // Waits for the whole global pool, not for this request alone. Whatever blocks a pool thread
    // has to be released before this is called, or it waits forever.
    QThreadPool::globalInstance()->waitForDone();
    Outcome outcome;
    outcome.finished = request->isFinished();
    if (outcome.finished)
        for (Dictionary::WordMatch const& match : request->getAllMatches())
            outcome.words << lx::toQString(match.word);
    outcome.error = request->getErrorString();
    return outcome;
}

// The order counts twice: the position of a word is its article address, and words with the same
// key stand in their chain in this order. "Cafe", "CAFE" and "Café" share the key "cafe", and so
// does the second word of "Le Cafe".
QStringList const vocabulary = {
    "New York-City", "walk", "walked",  "walking", "walkietalkie", "Cafe",
    "CAFE",          "Café", "Le Cafe", "-word",   "zebra",
};

// Index files made by hand, for the damaged-tree cases.
struct CraftedIndex {
    // Starts with the header, as a real index does, so the first node added lies at offset 16.
    QByteArray bytes = header;

    // Appends a record and returns its offset. Nodes can name only offsets already known, so
    // children are added before their parent, unless a bad offset is wanted.
    uint32_t addNode(QByteArray const& data) {
        uint32_t const offset = uint32_t(bytes.size());
        QByteArray const packed = deflated(data);
        bytes += le32(uint32_t(data.size())) + le32(uint32_t(packed.size())) + packed;
        return offset;
    }
    // The link is the last thing in a leaf record, which linkLeafBefore() depends on.
    uint32_t addLeaf(QByteArray const& data, uint32_t nextLeaf) {
        uint32_t const offset = addNode(data);
        bytes += le32(nextLeaf);
        return offset;
    }
    // Points the leaf record just before `offset` at `target`.
    void linkLeafBefore(uint32_t offset, uint32_t target) {
        // Records follow one another without a gap, so the four bytes before a record are the link
        // of the leaf in front of it. With leaf a followed by leaf b, passing b's offset changes
        // the link of a.
        QByteArray const next = le32(target);
        bytes.replace(offset - 4, 4, next);
    }
};

// Gives every word an empty prefix and the address 7. The chain of "ab" is the length 8 followed
// by "ab", two zero bytes and 07 00 00 00.
QByteArray chainOf(QList<QByteArray> const& words) {
    QByteArray links;
    for (QByteArray const& word : words)
        links += word + '\0' + '\0' + le32(7);
    return le32(uint32_t(links.size())) + links;
}

// Takes finished chains and does not look into them, so a damaged one can be put in as it is. An
// empty list gives the four bytes of a zero count, not an empty array.
QByteArray leafOf(QList<QByteArray> const& chains) {
    QByteArray data = le32(uint32_t(chains.size()));
    for (QByteArray const& chain : chains)
        data += chain;
    return data;
}

// A sound node has one child more than it has keys. Nothing here enforces that, nor that the
// number of keys fits the node size given to the reader, as some of the damaged cases need it
// otherwise.
QByteArray internalOf(QList<uint32_t> const& children, QList<QByteArray> const& keys) {
    QByteArray data = le32(0xFFFFFFFF);
    for (uint32_t child : children)
        data += le32(child);
    for (QByteArray const& key : keys)
        data += key + '\0';
    return data;
}

} // namespace

// Each test writes an index from a list of headwords, then either parses the file with the helpers
// above or searches it through an IndexedDictionary. Qt Test runs a slot ending in _data first and
// the slot of the same name once for each of its rows.
class TestBtreeIdx : public QObject {
    Q_OBJECT

private slots:
    void headwordsBecomeLinks_data();
    void headwordsBecomeLinks();
    void innerWordLinksStopAt1024();
    void longHeadwordsAreBounded_data();
    void longHeadwordsAreBounded();
    void hugeHeadwordCostsLittle();
    void emptyTreeLayout();
    void singleHeadwordLayout();
    void nodeSizeFollowsKeyCount_data();
    void nodeSizeFollowsKeyCount();
    void treeShape_data();
    void treeShape();
    void treeIsTheSameWhicheverWayLeavesArePacked();
    void treeFromNotesIsTheTreeOfTheMap_data();
    void treeFromNotesIsTheTreeOfTheMap();
    void indexPastFourGibIsRefused();
    void prefixSearch_data();
    void prefixSearch();
    void stemmedSearch_data();
    void stemmedSearch();
    void searchesCrossLeaves_data();
    void searchesCrossLeaves();
    void chainTakenWholePastLimit();
    void exactLookupFiltersBySimpleCase_data();
    void exactLookupFiltersBySimpleCase();
    void emptyIndexFindsNothing();
    void unopenedIndexIsAnError();
    void unreadyDictionaryReportsWhy();
    void cancelledSearchFinishesEmpty_data();
    void cancelledSearchFinishesEmpty();
    void searchKeepsDictionaryAlive();
    void concurrentSearchesAgree();
    void damagedTreeGivesErrorText_data();
    void damagedTreeGivesErrorText();
    void cachedNodesGiveTheLinksOfAFreshRead();
    void nodesAreReadAgainOnceEvicted();
    void treeDamagedAfterItsNodesWereKept();
    void readAheadKeepsEveryLeaf();
    void dictionaryMayGoWhileReadingAhead();

private:
    // Shared by all tests and removed at the end. Files stay in it from test to test, so each test
    // writes the file it is about to read.
    QTemporaryDir dir;
};

void TestBtreeIdx::headwordsBecomeLinks_data() {
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<QStringList>("links"); // key|word|prefix in map and chain order
    QTest::newRow("every word start")
        << QStringList{"New York-City"}
        << QStringList{"city|City|New York-", "newyorkcity|New York-City|",
                       "yorkcity|York-City|New "};
    // The blank between the words is dropped from the key "newyork" but kept in the word, which is
    // what gets shown.
    QTest::newRow("outer whitespace trimmed, inner kept")
        << QStringList{" \tNew York \n"} << QStringList{"newyork|New York|", "york|York|New "};
    QTest::newRow("only whitespace") << QStringList{"  \t "} << QStringList{};
    QTest::newRow("only punctuation") << QStringList{"-.,!"} << QStringList{};
    // Punctuation starts no word, so the hyphen goes into the prefix. The link then looks like one
    // of an inner word, though it stands for the whole headword.
    QTest::newRow("leading hyphen") << QStringList{"-word"} << QStringList{"word|word|-"};
    // Within a chain, links keep the order in which the headwords were added; the spelling has no
    // say.
    QTest::newRow("same key, own spellings")
        << QStringList{"Café", "cafe"} << QStringList{"cafe|Café|", "cafe|cafe|"};
}

void TestBtreeIdx::headwordsBecomeLinks() {
    QFETCH(QStringList, headwords);
    QFETCH(QStringList, links);
    QStringList found;
    for (auto const& [key, chain] : wordsOf(headwords))
        for (BtreeIndexing::WordArticleLink const& link : chain)
            found << fromUtf8(key) + '|' + fromUtf8(link.word) + '|' + fromUtf8(link.prefix);
    QCOMPARE(found, links);
}

void TestBtreeIdx::innerWordLinksStopAt1024() {
    // Each of the 1100 headwords would add a link with a prefix such as "h0000 " under "common";
    // the last 76 find the chain full.
    IndexedWords words = wordsOf(numbered("h%04d", 1100, " common"));
    QCOMPARE(words["common"].size(), size_t(1024));

    // The hyphen is a prefix, so this link counts as one of an inner word and is turned away.
    words.addWord(L"-common", 1);
    QCOMPARE(words["common"].size(), size_t(1024));
    // A headword that begins with its word has an empty prefix and is taken past the limit, or it
    // could not be found at all.
    words.addWord(L"Common", 2);
    QCOMPARE(words["common"].size(), size_t(1025));
    QCOMPARE(words["common"].back().word, std::string("Common"));
}

void TestBtreeIdx::longHeadwordsAreBounded_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QStringList>("links"); // key|word|prefix in map and chain order
    // The first word is cut to 512 characters: 300 x, a blank and 211 y. The second starts at 301,
    // so 512 characters from there reach past the end, and it keeps its " z".
    QString const xs(300, 'x');
    QString const ys(300, 'y');
    // Word starts only within the first 512 characters (z at 602 is none),
    // words cut after 512 characters from their start.
    QTest::newRow("cut word, late start left out")
        << xs + ' ' + ys + " z"
        << QStringList{xs + ys.left(211) + '|' + xs + ' ' + ys.left(211) + '|',
                       ys + "z|" + ys + " z|" + xs + ' '};
    // A cut that falls just after a blank drops it, as trimming would; yy
    // starts at 512, too late.
    QTest::newRow("cut after a blank")
        << QString(511, 'x') + " yy"
        << QStringList{QString(511, 'x') + '|' + QString(511, 'x') + '|'};
    // 509 x, a blank and two y make exactly 512 characters. Nothing is cut, and "yy" starts at
    // 510, still early enough for a link of its own.
    QTest::newRow("512 characters indexed in full")
        << QString(509, 'x') + " yy"
        << QStringList{QString(509, 'x') + "yy|" + QString(509, 'x') + " yy|",
                       "yy|yy|" + QString(509, 'x') + ' '};
}

void TestBtreeIdx::longHeadwordsAreBounded() {
    QFETCH(QString, headword);
    QFETCH(QStringList, links);
    QStringList found;
    for (auto const& [key, chain] : wordsOf({headword}))
        for (BtreeIndexing::WordArticleLink const& link : chain)
            found << fromUtf8(key) + '|' + fromUtf8(link.word) + '|' + fromUtf8(link.prefix);
    QCOMPARE(found, links);
}

// A megabyte of one-letter words: 256 word starts, none holding more than
// 512 characters of word and 512 of prefix, instead of half a million links
// holding the rest of the headword each.
void TestBtreeIdx::hugeHeadwordCostsLittle() {
    QString headword;
    // A letter and a blank take two characters, so words start at 0, 2, 4 and so on up to 510, the
    // last start below 512. That gives 256 starts, and the longest prefix has 510 characters.
    for (int i = 0; headword.size() < (1 << 20); ++i)
        headword += QString(QChar('a' + i % 26)) + ' ';
    IndexedWords const words = wordsOf({headword});
    size_t links = 0;
    for (auto const& [key, chain] : words)
        for (BtreeIndexing::WordArticleLink const& link : chain) {
            ++links;
            QVERIFY(fromUtf8(link.word).size() <= 512);
            QVERIFY(fromUtf8(link.prefix).size() < 512);
        }
    QCOMPARE(links, size_t(256));
}

void TestBtreeIdx::emptyTreeLayout() {
    std::string const path = dir.filePath("empty").toStdString();
    IndexInfo const info = writeIndex(path, IndexedWords());
    QByteArray const file = readAll(QString::fromStdString(path));

    // The smallest node size, used however few keys there are.
    QCOMPARE(info.btreeMaxElements, 64u);
    QCOMPARE(info.rootOffset, uint32_t(header.size()));
    Node const root = nodeAt(file, info.rootOffset);
    // Even without words there is a root: a leaf that holds only a zero count. A search can then
    // open and descend the tree as usual.
    QCOMPARE(root.data, le32(0));
    QCOMPARE(root.nextLeaf, 0u);
    // The root record ends the file: two sizes of four bytes each, the stream and the four bytes
    // of the link.
    QCOMPARE(file.size(), header.size() + 8 + root.packedSize + 4);
}

void TestBtreeIdx::singleHeadwordLayout() {
    IndexedWords words;
    words.addWord(L"ab", 7);
    std::string const path = dir.filePath("ab").toStdString();
    IndexInfo const info = writeIndex(path, words);
    QByteArray const file = readAll(QString::fromStdString(path));

    // One chain, of 8 bytes: "ab" with its zero byte, the zero byte of an empty prefix, and the
    // address 7. With the two leading numbers that makes the raw size of 16 expected below.
    QByteArray const data = QByteArray::fromHex("01000000"
                                                "08000000"
                                                "616200"
                                                "00"
                                                "07000000");
    QByteArray const packed = deflated(data);
    QCOMPARE(file.mid(info.rootOffset),
             le32(16) + le32(uint32_t(packed.size())) + packed + le32(0));
}

// The rows fit the whole part of the square root of the number of keys, plus one, but at least 64.
// So 4095 gives 63 + 1 = 64, 4096 gives 64 + 1 = 65, and 5000 gives 70 + 1 = 71.
void TestBtreeIdx::nodeSizeFollowsKeyCount_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<uint>("nodeSize");
    QTest::newRow("none") << 0 << 64u;
    QTest::newRow("4095 keys") << 4095 << 64u;
    QTest::newRow("4096 keys") << 4096 << 65u;
    QTest::newRow("5000 keys") << 5000 << 71u;
}

void TestBtreeIdx::nodeSizeFollowsKeyCount() {
    QFETCH(int, keys);
    QFETCH(uint, nodeSize);
    IndexedWords const words = wordsOf(numbered("k%05d", keys));
    IndexInfo info;
    // The node size is also printed, so the line is caught here and checked along with the
    // returned value.
    QByteArray const printed =
        standardOutputOf([&] { info = writeIndex(dir.filePath("size").toStdString(), words); });
    QCOMPARE(info.btreeMaxElements, nodeSize);
    QCOMPARE(printed,
             QByteArray("Building a tree of ") + QByteArray::number(nodeSize) + " elements\n");
}

void TestBtreeIdx::treeShape_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("leaves");
    QTest::addColumn<int>("fewestChains");
    QTest::addColumn<int>("mostChains");
    // Up to as many keys as the node size fit into one leaf.
    QTest::newRow("64 keys, one leaf") << 64 << 1 << 64 << 64;
    // One key too many for a leaf, so the root becomes an internal node with 64 + 1 children, and
    // 65 keys leave one for each.
    QTest::newRow("65 keys, a leaf each") << 65 << 65 << 1 << 1;
    // A node size of 71 gives 72 leaves. 5000 / 72 is a little over 69, so 32 leaves hold 70
    // chains and the other 40 hold 69.
    QTest::newRow("5000 keys") << 5000 << 72 << 69 << 70;
}

void TestBtreeIdx::treeShape() {
    QFETCH(int, keys);
    QFETCH(int, leaves);
    QFETCH(int, fewestChains);
    QFETCH(int, mostChains);
    std::string const path = dir.filePath("shape").toStdString();
    IndexInfo const info = writeIndex(path, wordsOf(numbered("k%05d", keys)));
    QByteArray const file = readAll(QString::fromStdString(path));
    Node const root = nodeAt(file, info.rootOffset);
    // The root is written after its children, so its record is the last in the file. Only a leaf
    // has the four bytes of the link behind it.
    QCOMPARE(file.size(), qsizetype(info.rootOffset) + 8 + root.packedSize + (root.isLeaf ? 4 : 0));

    QList<uint32_t> leafOffsets;
    QStringList keysOfRoot;
    if (root.isLeaf) {
        leafOffsets << info.rootOffset;
    } else {
        // An internal node has m keys and m + 1 children. With these numbers of keys the tree has
        // two levels at most, so the children of the root are the leaves.
        uint32_t const m = info.btreeMaxElements;
        for (uint32_t i = 0; i <= m; ++i)
            leafOffsets << root.child(i);
        // The keys start after the 0xFFFFFFFF mark and the m + 1 offsets of four bytes each. Every
        // key ends in a zero byte, so the split gives one empty piece at the end.
        for (QByteArray const& key : root.data.mid(4 + 4 * (m + 1)).split('\0'))
            keysOfRoot << QString::fromUtf8(key);
        QCOMPARE(keysOfRoot.takeLast(), QString()); // after the last key's zero byte
        QCOMPARE(keysOfRoot.size(), qsizetype(m));
    }
    QCOMPARE(leafOffsets.size(), leaves);

    QStringList all;
    for (qsizetype i = 0; i < leafOffsets.size(); ++i) {
        Node const leaf = nodeAt(file, leafOffsets[i]);
        QVERIFY(leaf.isLeaf);
        QVERIFY(int(leaf.count()) >= fewestChains && int(leaf.count()) <= mostChains);
        // The links run through the leaves in key order, which lets a search go on from leaf to
        // leaf without returning to the root. The last one is 0.
        QCOMPARE(leaf.nextLeaf, i + 1 < leafOffsets.size() ? leafOffsets[i + 1] : 0u);
        QList<QStringList> const chains = chainsOf(leaf);
        // Key i - 1 of the root is the first key of leaf i, so a word equal to it belongs to the
        // right. Word and key can be compared here because "k00001" and the like fold to
        // themselves.
        if (i > 0)
            QCOMPARE(chains.first().first(), keysOfRoot[i - 1]);
        for (QStringList const& chain : chains)
            all << chain;
    }
    // Read from left to right, the leaves give back each word once and in order.
    QCOMPARE(all, numbered("k%05d", keys));
}

// buildIndex() compresses the leaves up front on several threads; the file
// must be the one that writing node after node with buildBtreeNode() gives.
void TestBtreeIdx::treeIsTheSameWhicheverWayLeavesArePacked() {
    IndexedWords const words = wordsOf(numbered("w%05d", 20000));
    std::string const packedFirst = dir.filePath("packed-first").toStdString();
    IndexInfo const info = writeIndex(packedFirst, words);

    std::string const oneByOne = dir.filePath("one-by-one").toStdString();
    File::Class file(oneByOne, "wb");
    file.write(header.constData(), size_t(header.size()));
    // buildBtreeNode() moves this iterator over the words it writes; having reached the end is the
    // proof that none was left out.
    IndexedWords::const_iterator next = words.begin();
    uint32_t lastLeafLinkOffset = 0;
    // Given the node size that buildIndex() chose, as another size would divide the words into
    // other leaves.
    uint32_t const rootOffset = BtreeIndexing::buildBtreeNode(
        next, words.size(), file, info.btreeMaxElements, lastLeafLinkOffset);
    file.close();

    QCOMPARE(rootOffset, info.rootOffset);
    QVERIFY(next == words.end());
    QVERIFY(readAll(QString::fromStdString(packedFirst)) ==
            readAll(QString::fromStdString(oneByOne)));
}

// buildIndex() writes the tree straight from what addWord() noted, without
// making the map; the file must be the one the map gives.
void TestBtreeIdx::treeFromNotesIsTheTreeOfTheMap_data() {
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<QStringList>("later"); // noted after the keys were counted
    // 3000 different headwords with many keys in common: "word0" to "word39" are the second word
    // of 75 headwords each, so long chains are built up from notes that lie far apart.
    QStringList several;
    for (int i = 0; i < 3000; ++i)
        several << QString::asprintf("%c%c word%d", 'a' + i % 26, 'a' + i / 26 % 26, i % 40);
    QTest::newRow("words of several words") << several << QStringList{};
    QTest::newRow("one key, many spellings")
        << QStringList{"Café", "cafe", "CAFE", "Le Cafe", "café au lait", "-cafe"} << QStringList{};
    // 1100 links from inner words, and headwords of that key after the
    // first 1024: only those whose first word it is are taken.
    QTest::newRow("chain past 1024 inner links")
        << numbered("h%04d", 1100, " common") + QStringList{"common", "-common", "Common ground"}
        << QStringList{};
    // A combining accent without a letter. Whatever is made of its empty key, both ways have to
    // make the same of it.
    QTest::newRow("a key that folds to nothing")
        << QStringList{QString::fromUtf8("\u0301"), "a", "b"} << QStringList{};
    // "abcdefgh" is just eight bytes long and the start of longer keys, so the order has to be
    // decided beyond the eighth byte. "abcdefgh ij" has the same key as "abcdefghij" and has to
    // join its chain; "abcdefgg" differs in the eighth byte.
    QTest::newRow("keys that share their first eight bytes")
        << QStringList{"abcdefghij", "abcdefgh", "abcdefghi", "abcdefgh ij", "abcdefgg"}
        << QStringList{};
    // The later notes bring 300 new keys and "zz", and one more headword for the chain of "x",
    // which already has its 1024 inner links. A count made before them must not be used when the
    // tree is written.
    QTest::newRow("notes after counting")
        << numbered("k%05d", 5000, " x") << numbered("k%05d", 300) + QStringList{"x", "zz"};
}

void TestBtreeIdx::treeFromNotesIsTheTreeOfTheMap() {
    QFETCH(QStringList, headwords);
    QFETCH(QStringList, later);
    // Counts the keys between the two batches and returns that count, so that words are added
    // after size() has already been asked.
    auto const noted = [&](IndexedWords& words) {
        uint32_t address = 0;
        for (QString const& headword : headwords)
            words.addWord(wide(headword), address++);
        size_t const keys = words.size();
        for (QString const& headword : later)
            words.addWord(wide(headword), address++);
        return keys;
    };
    IndexedWords fromNotes, fromMap;
    size_t const keysFromNotes = noted(fromNotes);
    // Both objects go through the same calls. From here on the one difference between them is
    // whether the map is made.
    QCOMPARE(noted(fromMap), keysFromNotes);
    QVERIFY(fromMap.begin() != fromMap.end()); // makes the map
    // Only size() may be called on `fromNotes` before its index is written. Iterating over it here
    // would make its map as well, and the comparison below would show nothing.
    QCOMPARE(fromNotes.size(), fromMap.size());

    std::string const notesPath = dir.filePath("from-notes").toStdString();
    std::string const mapPath = dir.filePath("from-map").toStdString();
    IndexInfo const notesInfo = writeIndex(notesPath, fromNotes);
    IndexInfo const mapInfo = writeIndex(mapPath, fromMap);
    QCOMPARE(notesInfo.rootOffset, mapInfo.rootOffset);
    QCOMPARE(notesInfo.btreeMaxElements, mapInfo.btreeMaxElements);
    QVERIFY(readAll(QString::fromStdString(notesPath)) == readAll(QString::fromStdString(mapPath)));
}

void TestBtreeIdx::indexPastFourGibIsRefused() {
    File::Class file(dir.filePath("huge").toStdString(), "wb");
    try {
        // The first offset that no longer fits into the 32 bits of a node offset. Seeking there
        // writes nothing, so the file takes up hardly any space where sparse files are supported.
        file.seek(0x100000000L);
    } catch (File::Ex const&) {
        QSKIP("this file system cannot hold a sparse file past 4 GiB");
    }
    QVERIFY_THROWS_EXCEPTION(BtreeIndexing::exIndexTooLarge,
                             BtreeIndexing::buildIndex(wordsOf({"ab"}), file));
}

void TestBtreeIdx::prefixSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // A match is the whole headword, prefix and word put together again, even if the query met an
    // inner word.
    QTest::newRow("a middle word") << "york" << QStringList{"New York-City"};
    QTest::newRow("the first word") << "new" << QStringList{"New York-City"};
    QTest::newRow("the last word") << "CITY" << QStringList{"New York-City"};
    // These four share one chain and come in the order they were added.
    QTest::newRow("one chain, every spelling")
        << "CAF" << QStringList{"Cafe", "CAFE", "Café", "Le Cafe"};
    // Chains come in key order: "walkie..." stands before "walkin...", as e comes before n.
    QTest::newRow("consecutive chains")
        << "walk" << QStringList{"walk", "walked", "walkietalkie", "walking"};
    // The query is folded in the same way as the headwords, so its hyphen is dropped and the key
    // "word" is found.
    QTest::newRow("punctuation in the query") << "-wo" << QStringList{"-word"};
    QTest::newRow("after every key") << "zz" << QStringList{};
    // The descent ends at a place where keys follow, but none that starts with the query, so the
    // search must end there and not take the next one.
    QTest::newRow("between keys") << "walkz" << QStringList{};
}

void TestBtreeIdx::prefixSearch() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    auto const dictionary = dictionaryOf(dir, vocabulary);
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(wide(query), 40));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.words, expected);
}

void TestBtreeIdx::stemmedSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<uint>("minLength");
    QTest::addColumn<uint>("maxSuffixVariation");
    QTest::addColumn<QStringList>("expected");
    // The query is shortened by one letter per pass: "walking", "walkin", "walki", "walk". The
    // first three find "walking", the last one also "walk" and "walked". "walkietalkie" has 12
    // letters, more than the 7 + 3 allowed. Matches found again in a later pass are listed again.
    QTest::newRow("four passes, long keys left out")
        << "walking" << 3u << 3u
        << QStringList{"walking", "walking", "walking", "walk", "walked", "walking"};
    // Unlike a prefix search, this one leaves out links whose prefix holds a word; "york" has only
    // "New " before it.
    QTest::newRow("no middle words") << "york" << 3u << 3u << QStringList{};
    // The prefix "-" holds no letters, so the headword counts as whole. It is found twice, for
    // "word" and for "wor".
    QTest::newRow("a leading hyphen folds to nothing")
        << "word" << 3u << 3u << QStringList{"-word", "-word"};
    QTest::newRow("whole headwords only")
        << "Cafe" << 3u << 3u << QStringList{"Cafe", "CAFE", "Café", "Cafe", "CAFE", "Café"};
    // The largest unsigned value lifts the limit on the length, and the query is not shortened.
    QTest::newRow("no variation limit, one pass")
        << "walk" << 3u << uint(-1) << QStringList{"walk", "walked", "walkietalkie", "walking"};
    // The allowed length is counted from the full query, not from the shortened one: "walking" has
    // 4 + 3 letters and is still found in the pass for "wal".
    QTest::newRow("limit of three, two passes")
        << "walk" << 3u << 3u
        << QStringList{"walk", "walked", "walking", "walk", "walked", "walking"};
    // Two letters are already below the minimum, so there is nothing to shorten. The limit still
    // holds: "walk" has two letters more than the query, "walked" four.
    QTest::newRow("shorter than the minimum, one pass") << "wa" << 3u << 3u << QStringList{"walk"};
}

void TestBtreeIdx::stemmedSearch() {
    QFETCH(QString, query);
    QFETCH(uint, minLength);
    QFETCH(uint, maxSuffixVariation);
    QFETCH(QStringList, expected);
    auto const dictionary = dictionaryOf(dir, vocabulary);
    Outcome const outcome =
        outcomeOf(dictionary->stemmedMatch(wide(query), minLength, maxSuffixVariation, 30));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.words, expected);
}

void TestBtreeIdx::searchesCrossLeaves_data() {
    // 3 + 197 keys: 65 leaves of three or four chains; the "b" keys begin
    // in the second leaf, so a search for "b" descends into the first leaf
    // and continues in the next.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("maxResults");
    QTest::addColumn<QStringList>("expected");
    // From "b000" to "b196"; "b19" below therefore finds the last seven, from position 190 on.
    QStringList const bs = numbered("b%03d", 197);
    QTest::newRow("every leaf") << "b" << 1000 << bs;
    QTest::newRow("stops at the limit") << "b" << 40 << bs.mid(0, 40);
    QTest::newRow("inside the tree") << "b19" << 1000 << bs.mid(190);
    QTest::newRow("first leaf only") << "a" << 1000 << QStringList{"a0", "a1", "a2"};
}

void TestBtreeIdx::searchesCrossLeaves() {
    QFETCH(QString, query);
    QFETCH(int, maxResults);
    QFETCH(QStringList, expected);
    auto const dictionary =
        dictionaryOf(dir, QStringList{"a0", "a1", "a2"} + numbered("b%03d", 197));
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(wide(query), maxResults));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.words, expected);
    // The last match is also looked up exactly, which descends from the root to its leaf instead
    // of walking along the links.
    QCOMPARE(dictionary->findArticles(wide(expected.last())).size(), size_t(1));
}

void TestBtreeIdx::chainTakenWholePastLimit() {
    // One chain that holds 1024 links, the most that inner words may add, and after it a chain for
    // "commons", which the query would match too.
    auto const dictionary = dictionaryOf(dir, numbered("h%04d", 1100, " common") << "commons");
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(L"common", 40));
    QCOMPARE(outcome.error, QString());
    // The limit of 40 is looked at between chains and not within one. The first chain is therefore
    // given whole, and the next one is not begun.
    QCOMPARE(outcome.words.size(), 1024);
    QCOMPARE(outcome.words.first(), QString("h0000 common"));
    QVERIFY(!outcome.words.contains("commons"));
}

void TestBtreeIdx::exactLookupFiltersBySimpleCase_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected"); // word@address
    // The key "cafe" leads to four links. "Café" drops out for its accent and "Le Cafe" for the
    // word in front.
    QTest::newRow("letter case only") << "cafe" << QStringList{"Cafe@5", "CAFE@6"};
    QTest::newRow("diacritics count") << "CAFÉ" << QStringList{"Café@7"};
    QTest::newRow("whole headword with its prefix") << "le cafe" << QStringList{"Le Cafe@8"};
    // The lookup goes by the key "word" and then compares the whole headword, prefix included, so
    // the hyphen has to be in the query.
    QTest::newRow("leading hyphen") << "-Word" << QStringList{"-word@9"};
    QTest::newRow("hyphen missing") << "word" << QStringList{};
    // The key "city" belongs to the last word of "New York-City", which as a whole is not the word
    // asked for.
    QTest::newRow("key exists, no headword") << "city" << QStringList{};
    QTest::newRow("no such key") << "walker" << QStringList{};
}

void TestBtreeIdx::exactLookupFiltersBySimpleCase() {
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    auto const dictionary = dictionaryOf(dir, vocabulary);
    QStringList found;
    for (BtreeIndexing::WordArticleLink const& link : dictionary->findArticles(wide(word))) {
        // A link that is returned has its prefix already joined to its word: "-word" comes back as
        // one piece, not as "-" and "word".
        QVERIFY(link.prefix.empty());
        found << fromUtf8(link.word) + '@' + QString::number(link.articleAddress);
    }
    QCOMPARE(found, expected);
}

void TestBtreeIdx::emptyIndexFindsNothing() {
    auto const dictionary = dictionaryOf(dir, {});
    QVERIFY(dictionary->findArticles(L"a").empty());
    Outcome const prefix = outcomeOf(dictionary->prefixMatch(L"a", 40));
    // Six letters and a minimum of three make for several passes, each of which meets the empty
    // root.
    Outcome const stemmed = outcomeOf(dictionary->stemmedMatch(L"abcdef", 3, 3, 30));
    for (Outcome const& outcome : {prefix, stemmed}) {
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.words, QStringList());
    }
}

void TestBtreeIdx::unopenedIndexIsAnError() {
    auto const dictionary = std::make_shared<IndexedDictionary>();
    // A direct lookup throws to its caller. A search runs on a pool thread, where nobody could
    // catch the exception, so the same failure has to arrive as the error text of the request.
    QVERIFY_THROWS_EXCEPTION(BtreeIndexing::exIndexWasNotOpened, dictionary->findArticles(L"a"));
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(L"a", 40));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, QString("The index wasn't opened"));
}

void TestBtreeIdx::unreadyDictionaryReportsWhy() {
    auto const dictionary = dictionaryOf(dir, vocabulary);
    // Not plain ASCII, so the text also has to come through the conversion to QString unchanged.
    dictionary->notReady = "Unpacking the dictionary failed: ü";
    Outcome const prefix = outcomeOf(dictionary->prefixMatch(L"walk", 40));
    Outcome const stemmed = outcomeOf(dictionary->stemmedMatch(L"walking", 3, 3, 30));
    for (Outcome const& outcome : {prefix, stemmed}) {
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, QString("Unpacking the dictionary failed: ü"));
        QCOMPARE(outcome.words, QStringList());
    }
}

void TestBtreeIdx::cancelledSearchFinishesEmpty_data() {
    QTest::addColumn<bool>("beforeTheJobStarts");
    QTest::newRow("before the job starts") << true;
    QTest::newRow("before the first chain") << false;
}

void TestBtreeIdx::cancelledSearchFinishesEmpty() {
    QFETCH(bool, beforeTheJobStarts);
    auto const dictionary = dictionaryOf(dir, vocabulary);
    QThreadPool* const pool = QThreadPool::globalInstance();
    int const threads = pool->maxThreadCount();
    QSemaphore gate;
    if (beforeTheJobStarts) {
        // Hold the only pool thread so that the search waits in the queue.
        pool->setMaxThreadCount(1);
        pool->start([&gate] { gate.acquire(); });
    } else {
        // Here the search may start but gets no further than ensureInitDone(), before it has read
        // anything from the tree.
        dictionary->gate = &gate;
    }

    auto const request = dictionary->prefixMatch(L"walk", 40);
    // Cancelled while it is certain that the search has found nothing yet. The gate opens only
    // after this, and it has to open before outcomeOf() waits for the pool.
    request->cancel();
    gate.release();
    Outcome const outcome = outcomeOf(request);
    // The pool belongs to the whole process, so later tests would run on one thread without this.
    pool->setMaxThreadCount(threads);
    dictionary->gate = nullptr;

    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.words, QStringList());
}

void TestBtreeIdx::searchKeepsDictionaryAlive() {
    auto dictionary = dictionaryOf(dir, vocabulary);
    // Watches the dictionary without keeping it alive.
    std::weak_ptr<IndexedDictionary> const watch = dictionary;
    auto request = dictionary->prefixMatch(L"walk", 40);
    // Drops the only reference held by the test while the search may still be running; from here
    // on the request alone keeps the dictionary.
    dictionary.reset();

    Outcome const outcome = outcomeOf(request);
    QCOMPARE(outcome.words.size(), 4);
    // The request holds the dictionary for as long as it exists itself, even after the search has
    // finished.
    QVERIFY(!watch.expired());
    request.reset();
    QVERIFY(watch.expired());
}

void TestBtreeIdx::concurrentSearchesAgree() {
    // The first searches race to load the root and the leaves; every one
    // reads the file at once with the others and finds the same words.
    auto const dictionary =
        dictionaryOf(dir, QStringList{"a0", "a1", "a2"} + numbered("b%03d", 197));
    std::vector<sptr<Dictionary::WordSearchRequest>> requests;
    // All are started before the first result is looked at. Even numbers are stemmed searches, odd
    // ones prefix searches, so both kinds run side by side.
    for (int i = 0; i < 64; ++i)
        requests.push_back(i % 2 ? dictionary->prefixMatch(L"b1", 1000)
                                 : dictionary->stemmedMatch(L"b123", 3, 3, 30));
    // "b1" matches "b100" to "b196", the last 97 words.
    QStringList const prefixed = numbered("b%03d", 197).mid(100);
    // The pass for "b123" finds one word, the pass for "b12" all ten from "b120" to "b129", so
    // "b123" is listed twice. The minimum of three letters ends it there.
    QStringList const stemmed = QStringList{"b123"} + numbered("b12%d", 10);
    for (size_t i = 0; i < requests.size(); ++i) {
        Outcome const outcome = outcomeOf(requests[i]);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.words, i % 2 ? prefixed : stemmed);
    }
}

void TestBtreeIdx::damagedTreeGivesErrorText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("maxElements");
    QTest::addColumn<uint>("rootOffset");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<QString>("error");
    // Given for sizes, offsets and counts that don't fit the data. The second text is for a stream
    // that can't be inflated to just the size its record states.
    QString const corrupted = "Corrupted chain data in the leaf of a btree encountered";
    QString const inflating = "Failed to decompress a btree's node";

    QByteArray const ab = leafOf({chainOf({"ab"})});
    {
        CraftedIndex index;
        uint32_t const root = index.addLeaf(ab, 0);
        QByteArray const good = index.bytes;
        // Changes four bytes in a copy of the sound file. In the record at `root` the raw size
        // lies at +0, the packed size at +4 and the stream starts at +8.
        auto patched = [&](int at, uint32_t value) {
            QByteArray bytes = good;
            bytes.replace(at, 4, le32(value));
            return bytes;
        };
        QTest::newRow("root past the file")
            << good << 64u << 100000u << "ab" << QStringList{} << corrupted;
        QTest::newRow("packed size past the file")
            << patched(root + 4, 0x7FFFFFFF) << 64u << root << "ab" << QStringList{} << corrupted;
        // The first text is expected, not the one for inflating: a size this large has to be
        // refused before a buffer is allocated for it.
        QTest::newRow("raw size no stream inflates to")
            << patched(root, 0xFFFFFF00) << 64u << root << "ab" << QStringList{} << corrupted;
        // The stream is intact and gives 16 bytes where the record claims 17.
        QTest::newRow("raw size differs") << patched(root, uint32_t(ab.size() + 1)) << 64u << root
                                          << "ab" << QStringList{} << inflating;
        // Leaves the first byte of the stream as it is and overwrites the four after it.
        QTest::newRow("garbled stream")
            << patched(root + 9, 0x5A5A5A5A) << 64u << root << "ab" << QStringList{} << inflating;
        // Takes off the four bytes of the link and the last four of the stream, so the packed size
        // points past the end of the file.
        QTest::newRow("truncated record")
            << good.left(good.size() - 8) << 64u << root << "ab" << QStringList{} << corrupted;
    }
    auto singleLeaf = [](QByteArray const& data) {
        CraftedIndex index;
        index.addLeaf(data, 0);
        return index.bytes;
    };
    uint32_t const first = uint32_t(header.size());
    // Claims 1000 chains in a node that ends right after the count.
    QTest::newRow("more chains than bytes")
        << singleLeaf(le32(1000)) << 64u << first << "ab" << QStringList{} << corrupted;
    // The chain claims 100 bytes where two are left.
    QTest::newRow("chain past its leaf") << singleLeaf(le32(1) + le32(100) + "ab") << 64u << first
                                         << "ab" << QStringList{} << corrupted;
    // The length is right, but no zero byte comes before the end of the chain; a plain string read
    // would run on past the buffer.
    QTest::newRow("word without its zero byte") << singleLeaf(leafOf({le32(6) + "abcdef"})) << 64u
                                                << first << "ab" << QStringList{} << corrupted;
    // Word and prefix are complete, but only two of the four bytes of the address follow. The size
    // is given because the literal has zero bytes in it.
    QTest::newRow("address cut short")
        << singleLeaf(leafOf({le32(6) + QByteArray("ab\0\0\7\0", 6)})) << 64u << first << "ab"
        << QStringList{} << corrupted;
    // A search tells the key of a chain from its first word, and this chain has none.
    QTest::newRow("empty chain") << singleLeaf(leafOf({le32(0), chainOf({"ab"})})) << 64u << first
                                 << "a" << QStringList{} << corrupted;
    // The byte 0xFF occurs nowhere in UTF-8, so no key can be made from the word.
    QTest::newRow("word not UTF-8")
        << singleLeaf(leafOf({chainOf({"\xff"})})) << 64u << first << "ab" << QStringList{}
        << QString::fromUtf8("Can't decode the given string from Utf8: \xff");
    {
        CraftedIndex index;
        // A node size of 1 means two children and one key, so the second key is one too many. Read
        // with a size of 64, the same node would need 65 offsets, 260 bytes, but is 16 bytes long
        // altogether.
        uint32_t const root = index.addNode(internalOf({first, first}, {"m", "n"}));
        QTest::newRow("more keys than the node size")
            << index.bytes << 1u << root << "ab" << QStringList{} << corrupted;
        QTest::newRow("child offsets past the node")
            << index.bytes << 64u << root << "ab" << QStringList{} << corrupted;
    }
    {
        CraftedIndex index;
        uint32_t const leaf = index.addLeaf(ab, 0);
        // The keys of an internal node are compared during the descent, so a bad one is met before
        // any leaf is read.
        uint32_t const root = index.addNode(internalOf({leaf, leaf}, {"\xff"}));
        QTest::newRow("key of an internal node not UTF-8")
            << index.bytes << 1u << root << "ab" << QStringList{}
            << QString::fromUtf8("Can't decode the given string from Utf8: \xff");
    }
    {
        CraftedIndex index;
        // This node is itself the first in the file, so both children lead back to it, and a
        // descent without a bound would go on forever.
        uint32_t const root = index.addNode(internalOf({first, first}, {"m"}));
        QTest::newRow("child that is its own parent")
            << index.bytes << 1u << root << "ab" << QStringList{} << corrupted;
    }
    // Two leaves under an internal root: "a" in the first, "b" in the second.
    auto twoLeaves = [&](QByteArray const& second, bool loop) {
        CraftedIndex index;
        uint32_t const a = index.addLeaf(leafOf({chainOf({"a"})}), 0);
        uint32_t const b = index.addLeaf(second, 0);
        uint32_t const root = index.addNode(internalOf({a, b}, {"b"}));
        // Sets the link of the first leaf: to itself for a loop, otherwise to the second leaf as
        // in a sound tree.
        index.linkLeafBefore(b, loop ? a : b);
        // Without data for a second leaf, the link of the first is turned to the root, which is an
        // internal node.
        if (second.isEmpty())
            index.linkLeafBefore(b, root);
        return std::make_pair(index.bytes, root);
    };
    auto const [looping, loopingRoot] = twoLeaves(leafOf({chainOf({"b"})}), true);
    QTest::newRow("next leaf that loops back")
        << looping << 1u << loopingRoot << "a" << QStringList{} << corrupted;
    // leafOf({}) is a zero count of four bytes, so this is a leaf without chains and not the empty
    // array that stands for the third case. Only the root of an empty tree may look like this.
    auto const [empty, emptyRoot] = twoLeaves(leafOf({}), false);
    QTest::newRow("next leaf without chains")
        << empty << 1u << emptyRoot << "a" << QStringList{"a"} << corrupted;
    auto const [internal, internalRoot] = twoLeaves({}, false);
    QTest::newRow("next node not a leaf")
        << internal << 1u << internalRoot << "a" << QStringList{"a"} << corrupted;
}

void TestBtreeIdx::damagedTreeGivesErrorText() {
    QFETCH(QByteArray, file);
    QFETCH(uint, maxElements);
    QFETCH(uint, rootOffset);
    QFETCH(QString, query);
    QFETCH(QStringList, matches);
    QFETCH(QString, error);
    QString const path = dir.filePath("damaged");
    {
        // The inner block closes the file, and with that flushes it, before the dictionary opens
        // it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
    }
    auto const dictionary = std::make_shared<IndexedDictionary>();
    dictionary->open(path.toStdString(), IndexInfo(maxElements, rootOffset));

    // Set up before the first search, so that the reports of all three lookups below are counted
    // together.
    TestSupport::OutputCapture errors(stderr);
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(wide(query), 40));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.words, matches);
    QCOMPARE(outcome.error, error);

    Outcome const stemmed = outcomeOf(dictionary->stemmedMatch(wide(query), 1, 3, 30));
    QVERIFY(stemmed.finished);
    // The exact text is left open, since by now the damage has been met once and shorter queries
    // may take another path through the tree.
    QVERIFY(!stemmed.error.isEmpty());
    try {
        // May throw or return nothing, depending on the damage; what matters is that it comes
        // back.
        dictionary->findArticles(wide(query));
    } catch (std::exception const&) {
    }

    // The damage is reported once, naming the dictionary, and the index file
    // removed so that the next load builds it again.
    QByteArray const reported = errors.text();
    QCOMPARE(reported.count("The index of the dictionary \"bare index\" is damaged ("), 1);
    QVERIFY(reported.endsWith("); it will be built again at the next load.\n"));
    QVERIFY(!QFile::exists(path));
}

namespace {

// Every match of a prefix search for each query and the exact links of each,
// as one list of lines.
QStringList everythingFound(sptr<IndexedDictionary> const& dictionary, QStringList const& queries) {
    QStringList found;
    for (QString const& query : queries) {
        Outcome const outcome = outcomeOf(dictionary->prefixMatch(wide(query), 1000));
        // Ends in a blank if there is no error, which a comparison with a line written by hand has
        // to include.
        found << query + " > " + outcome.words.join('|') + " " + outcome.error;
        for (BtreeIndexing::WordArticleLink const& link : dictionary->findArticles(wide(query)))
            found << query + " = " + fromUtf8(link.word) + " " +
                         QString::number(link.articleAddress);
    }
    return found;
}

// Pushes every other item out of the cache of inflated data.
void floodTheCache() {
    InflatedCache::Owner flood(InflatedCache::Reuse::Likely);
    // 32 items of an eighth of the budget each come to four times the budget, so what was kept
    // before has no room left.
    size_t const item = InflatedCache::budget() / 8;
    for (uint64_t i = 0; i < 32; ++i)
        flood.keep(i, InflatedCache::newBuffer(item), item);
}

// Enough for 72 leaves under one root, of 69 or 70 words each.
QStringList const severalLeaves = numbered("k%05d", 5000);
// A mix of prefixes with many matches, single words including the last one, and "k05", "zz" and
// "k4", which lie after every key and find nothing.
QStringList const someQueries = {"k0", "k00001", "k01234", "k02", "k04999", "k05", "zz", "k4"};

} // namespace

// Nodes kept in the cache, with their chains found once, give what reading
// them from the file gives.
void TestBtreeIdx::cachedNodesGiveTheLinksOfAFreshRead() {
    std::string const path = dir.filePath("index").toStdString();
    IndexInfo const info = writeIndex(path, wordsOf(severalLeaves));
    auto const dictionary = std::make_shared<IndexedDictionary>();
    dictionary->open(path, info);
    // The first round reads the nodes from the file and fills the cache; the second one, below,
    // has to give the same lines from it.
    QStringList const first = everythingFound(dictionary, someQueries);
    QVERIFY(first.contains("k01234 = k01234 1234"));
    // Exactly 1000 words start with "k02", as many as everythingFound() asks for, so none is cut
    // off. The blank at the end stands before an empty error.
    QVERIFY(first.contains("k02 > " + numbered("k%05d", 5000).mid(2000, 1000).join('|') + " "));
    QCOMPARE(everythingFound(dictionary, someQueries), first);

    // Another dictionary over the same file has a cache of its own.
    auto const fresh = std::make_shared<IndexedDictionary>();
    fresh->open(path, info);
    QCOMPARE(everythingFound(fresh, someQueries), first);
}

void TestBtreeIdx::nodesAreReadAgainOnceEvicted() {
    // Losing a node from the cache must cost no more than another read: the answers before and
    // after are compared line by line.
    auto const dictionary = dictionaryOf(dir, severalLeaves);
    QStringList const first = everythingFound(dictionary, someQueries);
    floodTheCache();
    QCOMPARE(everythingFound(dictionary, someQueries), first);
}

// The cache holds what was read: a tree damaged on disk afterwards is met
// only where a node has to be read again, and then reported, never trusted.
void TestBtreeIdx::treeDamagedAfterItsNodesWereKept() {
    auto const dictionary = dictionaryOf(dir, severalLeaves);
    QStringList const first = everythingFound(dictionary, {"k01234"});
    {
        QFile file(dir.filePath("index"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        qsizetype const size = file.size();
        // Leaves the header and the two sizes of the first record, as well as the last 16 bytes of
        // the file. The length stays the same, so the damage shows only in what is read.
        QVERIFY(file.seek(header.size() + 8));
        file.write(QByteArray(size - header.size() - 8 - 16, 'X'));
    }
    TestSupport::OutputCapture errors(stderr);
    // The root and the one leaf this word needs are still in the cache, so the file is not read
    // and the answer doesn't change.
    QCOMPARE(everythingFound(dictionary, {"k01234"}), first);

    floodTheCache();
    // With the cache flooded, the root has to come from the file again, and there the damage is
    // met.
    Outcome const outcome = outcomeOf(dictionary->prefixMatch(L"k01234", 40));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.words.isEmpty());
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(errors.text().contains("is damaged"));
}

void TestBtreeIdx::readAheadKeepsEveryLeaf() {
    auto const dictionary = dictionaryOf(dir, severalLeaves);
    // Set before any lookup, so that the queries that follow set off the reading ahead.
    dictionary->readAheadAt(1);
    QStringList const first = everythingFound(dictionary, someQueries);
    // The file must not be emptied before this returns, or leaves still on their way would be
    // missing.
    dictionary->waitForReadingAhead();

    // Every leaf is in the cache now: none has to be read from the file,
    // which holds nothing any more.
    QString const path = dir.filePath("index");
    // Any read from here on would fail, so every answer below has to come from memory.
    QVERIFY(QFile(path).resize(0));
    QStringList everyWord;
    // A leaf holds at least 69 words, so every seventh word touches each leaf several times.
    for (int i = 0; i < severalLeaves.size(); i += 7)
        everyWord << severalLeaves[i];
    for (QString const& word : everyWord) {
        std::vector<BtreeIndexing::WordArticleLink> const links =
            dictionary->findArticles(wide(word));
        QCOMPARE(links.size(), size_t(1));
        QCOMPARE(fromUtf8(links.front().word), word);
    }
    QCOMPARE(everythingFound(dictionary, someQueries), first);
}

void TestBtreeIdx::dictionaryMayGoWhileReadingAhead() {
    // How far the reading ahead has come when the dictionary goes differs from run to run, so it
    // is tried several times. There is nothing to compare: the test passes if no round crashes or
    // hangs.
    for (int round = 0; round < 5; ++round) {
        auto dictionary = dictionaryOf(dir, severalLeaves);
        dictionary->readAheadAt(1);
        // The result doesn't matter; the lookup is there to set off the reading ahead.
        dictionary->findArticles(L"k00100");
        dictionary.reset();
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBtreeIdx)
#include "tst_btreeidx.moc"
