/*
 * Converts Babylon glossaries into index files and serves articles, synonyms, icons and embedded
 * files from them. buildIndex() drains a Babylon reader: each entry becomes a block in chunked
 * storage, its words go to a B-tree with the block's address, and embedded files are compressed
 * into the same output through the ResourceHandler callback. BglDictionary then opens the finished
 * index, and its pool requests find addresses in the B-tree and read the blocks behind them. All
 * reads share one file handle and so one file position, which is why seeking and reading happen
 * under indexFileMutex once the constructor is done.
 */
#include "formats/bgl.h"

#include "dictionary/btreeidx.h"
#include "dictionary/chunkedstorage.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/warnings.h"
#include "formats/articlesuffix.h"
#include "formats/bgl_babylon.h"
#include "text/folding.h"
#include "text/langcoder.h"
#include "text/utf8.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QString>

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

// Layout of a Babylon index file. All integers are unsigned 32-bit
// little-endian.
//
//   0   header, fifteen u32 words:
//        0 signature "BGLX"        4 format version (18)
//        8 extra version 1 (5)    12 extra version 2 (2)
//       16 article count          20 word count (1 + alternates per entry)
//       24 offset of the chunk table of the article store
//       28 B-tree node size       32 offset of the B-tree root
//       36 offset of the resource list
//       40 number of resources in it
//       44 source language id     48 target language id
//       52 block address of the icon
//       56 icon size in bytes, 0 without an icon
//  60   u32 title length T, T bytes of the title (UTF-8): the dictionary's name
//  64+T the article store (chunkedstorage.h), then the B-tree (btreeidx.h),
//       then the resource list. Its blocks: the icon's raw image first when
//       there is one, then one per entry: headword, 0, displayed headword
//       (possibly empty), 0, definition HTML, 0. The B-tree holds the
//       addresses of the entry blocks.
//
// Resource records lie between the store's chunks, written where the file
// ended when the glossary's reader met them:
//   u32 size of the file, u32 size S of its compressed form, S bytes of zlib
//   data (one-shot compression, default level)
// Resource list: per resource, in glossary order, u32 name length N, N bytes
// of the name, u32 file offset of its record. The name is the glossary's raw
// bytes; a name that reads differently in UTF-8 (as the articles show it) is
// listed a second time in that form, pointing to the same record.
//
// The header is written last, over 60 zero bytes, so that an interrupted
// build leaves an index that the next load rebuilds.

namespace Bgl {

namespace {

constexpr uint32_t signature = 0x584C4742; // "BGLX" read as a little-endian word
// isCurrent() compares these three with the words stored in an index. A change to the layout, or
// to the text stored in it, needs one of them raised, or indexes already on disk would be read
// with the wrong meaning.
constexpr uint32_t formatVersion = 18;
constexpr uint32_t extraVersion1 = 5;
constexpr uint32_t extraVersion2 = 2;
// Fifteen words of four bytes; it has to grow together with BglIndexHeader::fields().
constexpr size_t headerSize = 60;
// Deflate packs at most 1032 bytes into one.
constexpr uint64_t maxInflateRatio = 1032;

// Gives the current position as an offset that fits the index's 32-bit words. Throwing here
// abandons the build while the header on disk is still zeros, so a truncated offset never ends up
// in an index that looks complete.
uint32_t position32(File::Class& file) {
    long position = file.tell();
    if (position < 0 || uint64_t(position) > 0xFFFFFFFFu)
        throw exIndexTooLarge();
    return uint32_t(position);
}

// Measures the file by seeking to its end, then puts the position back so that a caller can go on
// reading where it was. It moves the shared position meanwhile, so a loaded dictionary's requests
// must hold the index file mutex. A failed tell gives 0.
uint64_t sizeOf(File::Class& file) {
    long here = file.tell();
    file.seekEnd(0);
    long end = file.tell();
    file.seek(here);
    return end < 0 ? 0 : uint64_t(end);
}

// The header in memory. Every word starts at zero, so writing a fresh object yields the 60 zero
// bytes that hold the place until the build succeeds.
struct BglIndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t extraVersion1 = 0;
    uint32_t extraVersion2 = 0;
    uint32_t articleCount = 0;
    uint32_t wordCount = 0;
    uint32_t chunksOffset = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
    uint32_t resourceListOffset = 0;
    uint32_t resourcesCount = 0;
    uint32_t langFrom = 0;
    uint32_t langTo = 0;
    uint32_t iconAddress = 0;
    uint32_t iconSize = 0;

    // The order of this list is the order of the words on disk, for reading and writing alike.
    // Moving an entry changes the file format; word i lies at byte 4 * i, so chunksOffset, the
    // seventh, is at 24.
    std::array<uint32_t*, 15> fields() {
        return {&signature,       &formatVersion,      &extraVersion1,  &extraVersion2,
                &articleCount,    &wordCount,          &chunksOffset,   &btreeMaxElements,
                &btreeRootOffset, &resourceListOffset, &resourcesCount, &langFrom,
                &langTo,          &iconAddress,        &iconSize};
    }

    void fromBytes(char const* bytes) {
        size_t offset = 0;
        for (uint32_t* field : fields()) {
            *field = File::getU32(bytes + offset);
            offset += 4;
        }
    }

    std::array<char, headerSize> toBytes() {
        std::array<char, headerSize> bytes{};
        size_t offset = 0;
        for (uint32_t* field : fields()) {
            File::putU32(bytes.data() + offset, *field);
            offset += 4;
        }
        return bytes;
    }

    // The Bgl:: prefix is needed: inside the struct the bare names mean the members, and each
    // would be compared with itself.
    bool isCurrent() const {
        return signature == Bgl::signature && formatVersion == Bgl::formatVersion &&
               extraVersion1 == Bgl::extraVersion1 && extraVersion2 == Bgl::extraVersion2;
    }
};

// Compares plain byte values, independent of the locale. Bytes of multi-byte UTF-8 characters
// never match, so trimming cannot cut such a character in half.
bool isspace_c(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Works byte by byte, so multi-byte UTF-8 letters are not folded as characters. The cast matters
// because std::tolower is undefined for negative values other than EOF, which a signed char can
// hold.
std::string lowerBytes(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts the extension in any letter case, for example "A.BGL".
bool hasBglExtension(std::string const& name) {
    if (name.size() < 4)
        return false;
    return lowerBytes(name.substr(name.size() - 4)) == ".bgl";
}

// Stores the embedded files of a glossary in the index being written.
class ResourceHandler : public Babylon::ResourceHandler {
public:
    ResourceHandler(File::Class& indexFile_, Babylon const& reader_)
        : indexFile(indexFile_)
        , reader(reader_) {}

    // Called back from Babylon::readEntry() while buildIndex() is in its entry loop. The record
    // goes straight to the index file at its current position; only the name and offset stay in
    // memory, to be written as the resource list at the end.
    void handleBabylonResource(std::string const& name, char const* data,
                               unsigned int size) override {
        // compressBound() gives the worst-case size, so even data that does not shrink fits.
        // packedSize enters compress() as the room available and leaves it as the bytes used.
        std::vector<unsigned char> packed(compressBound(size));
        uLongf packedSize = uLongf(packed.size());
        if (compress(packed.data(), &packedSize, reinterpret_cast<Bytef const*>(data), size) !=
            Z_OK) {
            std::fprintf(stderr, "Failed to compress the body of resource %s, dropping it.\n",
                         name.c_str());
            return;
        }
        // Taken before the two size words are written, because loadRecord() seeks to this offset
        // and expects to find them there.
        uint32_t offset = position32(indexFile);
        resources.emplace_back(name, offset);
        // Articles are converted to UTF-8 before they are stored, so a link in one spells the file
        // name in that form. Listing both spellings lets either find the record without storing
        // the body twice.
        std::string shown = reader.targetTextToUtf8(name);
        if (!shown.empty() && shown != name)
            resources.emplace_back(shown, offset);
        File::writeU32(indexFile, size);
        File::writeU32(indexFile, uint32_t(packedSize));
        indexFile.write(packed.data(), packedSize);
    }

    std::vector<std::pair<std::string, uint32_t>> const& list() const { return resources; }

private:
    File::Class& indexFile;
    Babylon const& reader;
    std::vector<std::pair<std::string, uint32_t>> resources;
};

// A file too short to hold a header counts as bad, and so does the zero header of a build that did
// not finish.
bool indexIsOldOrBad(std::string const& indexFile) {
    File::Class file(indexFile, "rb");
    char bytes[headerSize];
    if (file.readRecords(bytes, headerSize, 1) != 1)
        return true;
    BglIndexHeader header;
    header.fromBytes(bytes);
    return !header.isCurrent();
}

// Adds one headword or alternate that leads to the article at articleAddress. The word is changed
// in place, so the caller must already have stored the original. Words beginning with "/" are left
// out of the B-tree, though their article remains reachable through its other words.
void addEntryToIndex(std::string& word, uint32_t articleAddress,
                     BtreeIndexing::IndexedWords& indexedWords, std::vector<wchar_t>& buffer,
                     Warnings::Limiter& warnings) {
    trimWs(word);
    if (!word.empty() && word[0] == '/')
        return;
    // The marker goes so that all homonyms share one key: "bank$1$" and "bank$2$" are both indexed
    // as "bank". The second trim is for "bank $2$", which leaves "bank " behind.
    if (!word.empty() && word.back() == '$') {
        word = removePostfix(word);
        trimWs(word);
    }
    // UTF-8 never decodes to more characters than it has bytes, so the byte length plus one is
    // always enough room. The buffer is the caller's and only grows, which spares an allocation
    // for each word.
    if (buffer.size() < word.size() + 1)
        buffer.resize(word.size() + 1);
    long decoded = Utf8::decode(word.data(), word.size(), buffer.data());
    if (decoded < 0) {
        if (warnings.admit())
            std::fprintf(stderr, "Failed to decode utf8 of headword %s, skipping it.\n",
                         word.c_str());
        return;
    }
    indexedWords.addWord(std::wstring(buffer.data(), size_t(decoded)), articleAddress);
}

// Builds the index of one glossary; false when the glossary is not one.
bool buildIndex(std::string const& glossary, std::string const& id,
                std::string const& indexFileName, Dictionary::Initializing& initializing) {
    Babylon reader(glossary);
    if (!reader.open())
        return false;
    std::string sourceCharset, targetCharset;
    // This first pass collects title, languages, charsets and icon from the whole glossary and
    // then rewinds it. It has to come before the entry loop, since converting entries depends on
    // the charsets found here.
    if (!reader.read(sourceCharset, targetCharset)) {
        std::fprintf(stderr, "Failed to start reading from %s, skipping it\n", glossary.c_str());
        return false;
    }
    std::string const title = Dictionary::nameForDisplay(reader.title());
    initializing.indexingDictionary(title);

    File::Class indexFile(indexFileName, "wb");
    BglIndexHeader header;
    // Reserves the header's place; the real values are known only after everything else has been
    // written.
    indexFile.write(header.toBytes().data(), headerSize);
    File::writeU32(indexFile, uint32_t(title.size()));
    indexFile.write(title.data(), title.size());

    BtreeIndexing::IndexedWords indexedWords;
    ChunkedStorage::Writer chunks(indexFile);
    ResourceHandler resources(indexFile, reader);
    // Must be set before the first readEntry(), which copies the prefix into definitions wherever
    // they refer to an embedded file.
    reader.setResourcePrefix("bres://" + id + "/");

    if (!reader.iconData().empty()) {
        header.iconAddress = chunks.startNewBlock();
        chunks.addToBlock(reader.iconData().data(), reader.iconData().size());
        header.iconSize = uint32_t(reader.iconData().size());
    }

    std::vector<wchar_t> buffer;
    Warnings::Limiter decodeWarnings(stderr, glossary);
    for (;;) {
        bgl_article article = reader.readEntry(&resources);
        // readEntry() skips entries without a headword itself, so an empty one here can only mean
        // that the glossary has ended.
        if (article.headword.empty())
            break;
        uint32_t address = chunks.startNewBlock();
        // The extra byte is the terminating zero of c_str(), by which loadArticle() later splits
        // the block. Conversion to UTF-8 has already cut each text at its first zero, so none of
        // them contains a separator of its own.
        for (std::string const* text :
             {&article.headword, &article.displayedHeadword, &article.definition})
            chunks.addToBlock(text->c_str(), text->size() + 1);
        // Comes after the block is stored, because it strips the homonym marker from the headword,
        // and the article request needs that marker for headings and order.
        addEntryToIndex(article.headword, address, indexedWords, buffer, decodeWarnings);
        for (std::string& alternate : article.alternates)
            addEntryToIndex(alternate, address, indexedWords, buffer, decodeWarnings);
        ++header.articleCount;
        // Counts the words the glossary lists, including those addEntryToIndex() leaves out, so
        // the total can exceed the number of B-tree entries.
        header.wordCount += uint32_t(1 + article.alternates.size());
    }

    // finish() gives the offset of the chunk table. No entry may be added to the store after this,
    // and the B-tree follows it in the file.
    header.chunksOffset = chunks.finish();
    std::printf("Writing index...");
    BtreeIndexing::IndexInfo info = BtreeIndexing::buildIndex(indexedWords, indexFile);
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;

    header.resourceListOffset = position32(indexFile);
    for (auto const& [name, offset] : resources.list()) {
        File::writeU32(indexFile, uint32_t(name.size()));
        indexFile.write(name.data(), name.size());
        File::writeU32(indexFile, offset);
    }
    // Called only for its check: it throws if the list itself pushed the file beyond 32-bit
    // offsets, before a valid header is written.
    position32(indexFile);
    header.resourcesCount = uint32_t(resources.list().size());

    header.signature = signature;
    header.formatVersion = formatVersion;
    header.extraVersion1 = extraVersion1;
    header.extraVersion2 = extraVersion2;
    header.langFrom = LangCoder::findIdForLanguage(Utf8::decode(reader.sourceLanguage()));
    header.langTo = LangCoder::findIdForLanguage(Utf8::decode(reader.targetLanguage()));

    // Writing the signature and versions is what makes the index acceptable to indexIsOldOrBad(),
    // so nothing that can still fail the build should move below this point.
    indexFile.rewind();
    indexFile.write(header.toBytes().data(), headerSize);
    indexFile.close();
    return true;
}

class BglDictionary;

// Finds the main headwords of articles that the word reaches through an alternate. It holds the
// dictionary by shared pointer, as the other requests do, so the dictionary outlives a job still
// waiting in the pool.
class BglHeadwordsRequest : public Dictionary::PoolWordSearchRequest {
public:
    BglHeadwordsRequest(std::wstring const& word_, sptr<BglDictionary> dict_)
        : word(word_)
        , dict(std::move(dict_)) {}

    void run();

private:
    std::wstring word;
    sptr<BglDictionary> dict;
};

class BglArticleRequest : public Dictionary::PoolDataRequest {
public:
    BglArticleRequest(std::wstring const& word_, std::vector<std::wstring> const& alts_,
                      sptr<BglDictionary> dict_)
        : word(word_)
        , alts(alts_)
        , dict(std::move(dict_)) {}

    void run();

private:
    std::string articleHtml();

    std::wstring word;
    std::vector<std::wstring> alts;
    sptr<BglDictionary> dict;
};

// Serves one embedded file by name. It is a friend of the dictionary because it walks the index
// file directly instead of going through the B-tree or the chunk store.
class BglResourceRequest : public Dictionary::PoolDataRequest {
public:
    BglResourceRequest(std::string const& name, sptr<BglDictionary> dict_)
        : resourceName(name)
        , dict(std::move(dict_)) {}

    void run();

private:
    void search();
    void loadRecord(uint32_t offset, uint64_t size);

    std::string resourceName;
    sptr<BglDictionary> dict;
};

// A loaded glossary. The constructor reads header and title without locking, as no request can
// exist yet; from then on the file is shared between pool threads.
class BglDictionary : public BtreeIndexing::BtreeDictionary {
public:
    BglDictionary(std::string const& id, std::string const& indexFileName,
                  std::string const& glossaryFileName)
        : BtreeDictionary(id, std::vector<std::string>{glossaryFileName})
        , indexFile(indexFileName, "rb")
        , header(readHeader(indexFile))
        , dictionaryName(Dictionary::nameForDisplay(readTitle(indexFile)))
        , chunks(indexFile, header.chunksOffset)
        , iconLoaded(header.iconSize == 0) {
        // The B-tree reads through the same file handle as the articles and resources, so it is
        // given the same mutex.
        openIndex(BtreeIndexing::IndexInfo(header.btreeMaxElements, header.btreeRootOffset),
                  indexFile, indexFileMutex);
    }

    std::string getName() override { return dictionaryName; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return header.articleCount; }
    uint32_t getWordCount() override { return header.wordCount; }
    uint32_t getLangFrom() const override { return header.langFrom; }
    uint32_t getLangTo() const override { return header.langTo; }
    QIcon getIcon() override;

    sptr<Dictionary::WordSearchRequest> findHeadwordsForSynonym(std::wstring const& word) override {
        return Dictionary::makePoolRequest<BglHeadwordsRequest>(word, self());
    }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override {
        return Dictionary::makePoolRequest<BglArticleRequest>(word, alts, self());
    }

    sptr<Dictionary::DataRequest> getResource(std::string const& name) override {
        return Dictionary::makePoolRequest<BglResourceRequest>(name, self());
    }

    // Reads one article block; takes the index file mutex.
    void loadArticle(uint32_t address, std::string& headword, std::string& displayedHeadword,
                     std::string& text);

private:
    friend class BglResourceRequest;

    // Reads from the current position, so it has to be the first read after the file is opened.
    static BglIndexHeader readHeader(File::Class& file) {
        char bytes[headerSize];
        file.read(bytes, headerSize);
        BglIndexHeader header;
        header.fromBytes(bytes);
        return header;
    }

    static std::string readTitle(File::Class& file) {
        uint64_t size = sizeOf(file);
        file.seek(long(headerSize));
        uint32_t length = File::readU32(file);
        // Checked before the string is allocated, so a damaged length cannot ask for up to 4 GiB
        // of memory.
        if (length > size - headerSize - 4)
            file.refuse(exCorruptedIndex());
        std::string title(length, '\0');
        file.read(title.data(), length);
        return title;
    }

    // Works only for a dictionary owned by a shared pointer, which makeDictionaries() ensures with
    // std::make_shared.
    sptr<BglDictionary> self() {
        return std::static_pointer_cast<BglDictionary>(shared_from_this());
    }

    QIcon loadIcon();

    // The declaration order matters, since members are initialised in it: the file must be open
    // before the header is read, and the header must be read before chunks uses chunksOffset.
    Mutex indexFileMutex;
    File::Class indexFile;
    BglIndexHeader header;
    std::string dictionaryName;
    ChunkedStorage::Reader chunks;
    QIcon icon;
    // Starts out true when the index has no icon, so getIcon() goes straight to the built-in one.
    bool iconLoaded;
};

void BglDictionary::loadArticle(uint32_t address, std::string& headword,
                                std::string& displayedHeadword, std::string& text) {
    InflatedCache::Data chunk;
    size_t left = 0;
    char const* p;
    {
        // Only fetching the block needs the file. The lock ends before the texts are split, so
        // other requests can read in the meantime.
        Mutex::Lock lock(indexFileMutex);
        p = chunks.getBlock(address, chunk, left);
    }
    // Takes the three zero-terminated texts in the order buildIndex() wrote them. With 14 bytes
    // left holding "cat", an empty displayed headword and "<i>x</i>", left goes from 14 to 10, 9
    // and 0. A text without its zero inside the remaining bytes means a damaged index.
    for (std::string* out : {&headword, &displayedHeadword, &text}) {
        auto end = static_cast<char const*>(std::memchr(p, 0, left));
        if (!end)
            indexFile.refuse(exCorruptedIndex());
        out->assign(p, size_t(end - p));
        left -= size_t(end - p) + 1;
        p = end + 1;
    }
}

QIcon BglDictionary::getIcon() {
    if (!iconLoaded) {
        // Set before the attempt, so an icon that fails to load is reported once and not tried
        // again on each call.
        iconLoaded = true;
        try {
            icon = loadIcon();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "Failed to load the icon of %s: %s\n", dictionaryName.c_str(),
                         e.what());
        }
    }
    return icon.isNull() ? QIcon(QStringLiteral(":/icons/icon32_bgl.png")) : icon;
}

QIcon BglDictionary::loadIcon() {
    QImage image;
    {
        Mutex::Lock lock(indexFileMutex);
        std::vector<char> chunk;
        size_t left = 0;
        char const* data = chunks.getBlock(header.iconAddress, chunk, left);
        if (header.iconSize > left)
            indexFile.refuse(exCorruptedIndex());
        image = QImage::fromData(reinterpret_cast<uchar const*>(data), int(header.iconSize));
    }
    if (image.isNull())
        return {};
    // Centres the image on a transparent square so that it keeps its proportions. A 32 by 20 icon
    // gives a side of 32 and is drawn at x 0, y 6.
    int side = std::max(image.width(), image.height());
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        // The inner block ends the painter before the square is converted to a pixmap.
        QPainter painter(&square);
        painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    }
    return QIcon(QPixmap::fromImage(square));
}

void BglHeadwordsRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        // The B-tree holds headwords and alternates alike, so a link may lead to an article whose
        // own headword is different.
        auto links = dict->findArticles(word);
        std::wstring folded = Folding::applySimpleCaseOnly(word);
        for (auto const& link : links) {
            if (isCancelled())
                break;
            std::string headword, displayedHeadword, text;
            dict->loadArticle(link.articleAddress, headword, displayedHeadword, text);
            std::wstring h = Utf8::decode(removePostfix(headword));
            // Reports only headwords that differ by more than case. If "colour" is an alternate of
            // "color", looking up "colour" adds "color", while looking up "Color" adds nothing for
            // that article.
            if (Folding::applySimpleCaseOnly(h) != folded)
                addMatch(Dictionary::WordMatch(h, 0));
        }
    } catch (std::exception const& e) {
        setErrorString(QString::fromUtf8(e.what()));
    }
    finish();
}

void BglArticleRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::string result = articleHtml();
        // An empty page leaves hasAnyData unset, so the request finishes without data instead of
        // with an empty article.
        if (!result.empty()) {
            Mutex::Lock lock(dataMutex);
            data.assign(result.begin(), result.end());
            hasAnyData = true;
            finish();
            return;
        }
    } catch (std::exception const& e) {
        setErrorString(QString::fromUtf8(e.what()));
    }
    finish();
}

// The articles of the word first, then those of other headwords, each group
// in the order of their headwords; empty when there are none or the request
// was cancelled.
std::string BglArticleRequest::articleHtml() {
    auto links = dict->findArticles(word);
    for (auto const& alt : alts) {
        auto more = dict->findArticles(alt);
        links.insert(links.end(), more.begin(), more.end());
    }
    std::wstring folded = Folding::applySimpleCaseOnly(word);

    using Group = std::multimap<std::wstring, std::pair<std::string, std::string>>;
    Group mainArticles, otherArticles;
    std::set<uint32_t> taken;
    for (auto const& link : links) {
        if (isCancelled())
            return {};
        // An article is often found several times, through its headword, its alternates and the
        // words in alts. Its block address identifies it, so it is loaded and shown once.
        if (!taken.insert(link.articleAddress).second)
            continue;
        std::string headword, displayedHeadword, text;
        dict->loadArticle(link.articleAddress, headword, displayedHeadword, text);
        // Grouping and sorting use the stored headword, while the displayed one serves only as
        // heading. The sort key keeps the homonym marker, so "bank$1$" precedes "bank$2$"; markers
        // compare as text, which puts "bank$10$" before "bank$2$". Equal keys stay in the order
        // they were found.
        bool isMain = Folding::applySimpleCaseOnly(Utf8::decode(removePostfix(headword))) == folded;
        std::string heading = displayedHeadword.empty() ? headword : displayedHeadword;
        (isMain ? mainArticles : otherArticles)
            .emplace(Folding::applySimpleCaseOnly(Utf8::decode(headword)),
                     std::make_pair(std::move(heading), std::move(text)));
    }

    std::string result;
    for (Group const* group : {&mainArticles, &otherArticles})
        for (auto const& [key, article] : *group) {
            result += "<h3>" + postfixToSuperscript(article.first) + "</h3>" + article.second;
            result += Article::closingSuffix;
        }
    replaceCharsetEntities(result);
    return result;
}

void BglResourceRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        search();
        // search() has already finished the request, so only an exception leads to the finish()
        // below.
        return;
    } catch (std::exception const& e) {
        setErrorString(QString::fromUtf8(e.what()));
    }
    finish();
}

// Walks the resource list under the index file mutex and finishes the
// request while still holding it.
void BglResourceRequest::search() {
    // Names are matched regardless of case, and the first match in the list wins. The lock spans
    // the whole walk because every step depends on where the previous read left the file.
    std::string wanted = lowerBytes(resourceName);
    Mutex::Lock lock(dict->indexFileMutex);
    File::Class& file = dict->indexFile;
    uint64_t size = sizeOf(file);
    file.seek(long(dict->header.resourceListOffset));
    for (uint32_t i = 0; i < dict->header.resourcesCount && !isCancelled(); ++i) {
        uint32_t length = File::readU32(file);
        if (length > size - uint64_t(file.tell()))
            file.refuse(exCorruptedIndex());
        std::string name(length, '\0');
        file.read(name.data(), length);
        // Read even when the name does not match, since this is what moves the file on to the next
        // entry.
        uint32_t offset = File::readU32(file);
        if (lowerBytes(name) == wanted) {
            loadRecord(offset, size);
            // Required after loadRecord(), which has moved the file position away from the list.
            break;
        }
    }
    finish();
}

// Expects the caller to hold the index file mutex, and takes dataMutex on top of it. Code that
// takes both must keep this order or risk a deadlock.
void BglResourceRequest::loadRecord(uint32_t offset, uint64_t size) {
    File::Class& file = dict->indexFile;
    file.seek(long(offset));
    uint32_t unpackedSize = File::readU32(file);
    uint32_t packedSize = File::readU32(file);
    if (packedSize > size - uint64_t(file.tell()))
        file.refuse(exCorruptedIndex());
    if (unpackedSize > Dictionary::maxResourceSize) {
        std::printf("Resource %s is larger than any served, ignoring it.\n", resourceName.c_str());
        return;
    }
    Mutex::Lock lock(dataMutex);
    // Rejects an impossible size before memory is set aside for it. A record of 100 packed bytes
    // may claim at most 100 * 1032 + 64 = 103264 unpacked ones. The product is computed in 64 bits
    // because it can exceed 32.
    bool sound = uint64_t(unpackedSize) <= uint64_t(packedSize) * maxInflateRatio + 64;
    if (sound) {
        std::vector<unsigned char> packed(packedSize);
        file.read(packed.data(), packedSize);
        data.resize(unpackedSize);
        uLongf got = unpackedSize;
        // uncompress() also returns Z_OK when the data ends up shorter than the buffer, so the
        // length it reports has to be compared as well.
        sound = uncompress(reinterpret_cast<Bytef*>(data.data()), &got, packed.data(),
                           packedSize) == Z_OK &&
                got == unpackedSize;
    }
    if (!sound) {
        // Undoes the resize, so that no half-filled buffer stays behind as the answer.
        data.clear();
        std::printf("Failed to decompress resource %s, ignoring it.\n", resourceName.c_str());
        return;
    }
    hasAnyData = true;
}

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    for (std::string const& name : fileNames) {
        if (!hasBglExtension(name))
            continue;
        // The try block sits inside the loop so that one failing glossary costs only itself.
        try {
            File::regularFileSize(name);
            std::vector<std::string> files{name};
            std::string id = Dictionary::makeDictionaryId(files);
            std::string indexFile = indicesDir + id;
            // The evaluation order counts: the stored header is looked at only if
            // needToRebuildIndex() sees no reason to rebuild, and buildIndex() runs only if one of
            // the two asks for it. When it returns false, no dictionary is made for the name.
            if ((Dictionary::needToRebuildIndex(files, indexFile) || indexIsOldOrBad(indexFile)) &&
                !buildIndex(name, id, indexFile, initializing))
                continue;
            dictionaries.push_back(std::make_shared<BglDictionary>(id, indexFile, name));
        } catch (std::exception const& e) {
            std::fprintf(stderr, "Babylon glossary %s failed to load and is skipped: %s\n",
                         name.c_str(), e.what());
        }
    }
    return dictionaries;
}

void trimWs(std::string& text) {
    size_t start = 0;
    while (start < text.size() && isspace_c(text[start]))
        ++start;
    // Text that is nothing but white space becomes empty; past this point text[start] is known to
    // be a character to keep.
    if (start == text.size()) {
        text.clear();
        return;
    }
    size_t end = text.size();
    while (end > start && isspace_c(text[end - 1]))
        --end;
    text = text.substr(start, end - start);
}

std::string removePostfix(std::string const& headword) {
    if (headword.size() < 2 || headword.back() != '$')
        return headword;
    // Scans backwards from the byte before the final "$". For "ab$7$" i goes from 3 to 2, finds
    // the opening "$" and keeps the first 2 bytes. A headword that is all marker, such as "$7$",
    // gives an empty string.
    size_t i = headword.size() - 2;
    if (headword[i] == '$')
        return headword.substr(0, i);
    if (!isDigit(headword[i]))
        return headword;
    while (isDigit(headword[i])) {
        // Stops "12$", which has no opening "$", from taking the unsigned index below zero.
        if (i == 0)
            return headword;
        --i;
    }
    return headword[i] == '$' ? headword.substr(0, i) : headword;
}

std::string postfixToSuperscript(std::string const& heading) {
    if (heading.empty() || heading.back() != '$')
        return heading;
    // digits ends up at the first digit of the marker. In "word$3$" last is 6 and digits is 5, so
    // the base is the 4 bytes before the opening "$" and the number is 6 - 5 = 1 digit long.
    size_t last = heading.size() - 1;
    size_t digits = last;
    while (digits > 0 && isDigit(heading[digits - 1]))
        --digits;
    if (digits == 0 || heading[digits - 1] != '$')
        return heading;
    std::string base = heading.substr(0, digits - 1);
    if (last - digits > 2)
        return base;
    return base + "<sup>" + heading.substr(digits, last - digits) + "</sup>";
}

void replaceCharsetEntities(std::string& text) {
    // Inverted greediness makes the repetitions match as little as possible. The body may hold
    // nothing but hexadecimal numbers with their semicolons, so a charset element containing other
    // text is left alone.
    static QRegularExpression const outer(
        QStringLiteral("<\\s*charset\\s+c\\s*=\\s*[\"']?t[\"']?\\s*>"
                       "((?:\\s*[0-9a-fA-F]+\\s*;\\s*)*)<\\s*/\\s*charset\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::InvertedGreedinessOption |
            QRegularExpression::UseUnicodePropertiesOption);
    static QRegularExpression const inner(QStringLiteral("\\s*([0-9a-fA-F]+)\\s*;"),
                                          QRegularExpression::UseUnicodePropertiesOption);

    QString result = QString::fromUtf8(text.data(), qsizetype(text.size()));
    qsizetype position = 0;
    for (;;) {
        QRegularExpressionMatch match = outer.match(result, position);
        if (!match.hasMatch())
            break;
        QString replacement;
        // Each number becomes one reference: "0259;00E6;" inside the element turns into
        // "&#x0259;&#x00E6;". An element without numbers is simply removed.
        auto numbers = inner.globalMatch(match.captured(1));
        while (numbers.hasNext())
            replacement += QStringLiteral("&#x") + numbers.next().captured(1) + ';';
        // The search resumes where the replacement begins, because offsets into the old text no
        // longer hold once its length has changed.
        position = match.capturedStart();
        result.replace(position, match.capturedLength(), replacement);
    }
    // Everything from the first zero character on is dropped, so the result can be handled as a
    // zero-terminated string.
    qsizetype zero = result.indexOf(QChar(0));
    if (zero >= 0)
        result.truncate(zero);
    QByteArray utf8 = result.toUtf8();
    text.assign(utf8.constData(), size_t(utf8.size()));
}

} // namespace Bgl
