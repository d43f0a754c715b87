// StarDict dictionaries.
//
// The files of one dictionary share the base name of its ".ifo" file (the
// name without its last three letters, so the base keeps its dot):
//   description    the ".ifo" file itself, text
//   headword list  idx, idx.gz, idx.dz, IDX, IDX.GZ, IDX.DZ (first found)
//   data file      dict, dict.dz, DICT, dict.DZ
//   synonym list   syn, syn.gz, syn.dz, SYN, SYN.GZ, SYN.DZ (optional)
// Anything else beside them (caches such as ".idx.oft" that other programs
// leave there) is never looked at.
//
// Headword list record, repeated to the end of the decompressed list:
//   variable       headword, UTF-8, ending with a zero byte
//   4              article offset in the data file, big-endian
//   4              article size in the data file, big-endian
// Records are numbered from 0 in file order.
//
// Synonym list record, repeated to the end of the list:
//   variable       synonym, UTF-8, ending with a zero byte
//   4              number of the headword record it names, big-endian
//
// Index file, every integer 32-bit unsigned little-endian:
//   0    4         signature "SIDX"
//   4    4         format version, 11
//   8    4         offset of the chunk table of the article blocks
//   12   4         B-tree node size
//   16   4         offset of the B-tree root
//   20   4         word count declared by the ".ifo"
//   24   4         synonym count declared by the ".ifo"
//   28   4         book name size, b
//   32   4         field-type sequence size, s
//   36   4         source language id, 0 when unknown
//   40   4         target language id, 0 when unknown
//   44   b         book name, UTF-8, no terminator
//   44+b s         field-type sequence (the ".ifo" sametypesequence)
//   then           the chunk store of the article blocks, one per headword
//                  record in record order:
//                    4         article offset, little-endian
//                    4         article size, little-endian
//                    variable  headword bytes as in the list, zero-terminated
//   then           the B-tree of headwords and synonyms, each leading to the
//                  block of its record
// The header is written last, over 44 zero bytes, so that an interrupted
// build leaves a file that the next load rebuilds.

#include "formats/stardict.h"
#include "formats/articlesuffix.h"

#include "formats/xdxf2html.h"
#include "text/folding.h"
#include "text/htmlescape.h"
#include "text/langcoder.h"
#include "text/utf8.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <strings.h>
#include <tuple>
#include <utility>

#include <zlib.h>

namespace Stardict {

namespace {

constexpr uint32_t signature = 0x58444953; // "SIDX"
constexpr uint32_t currentFormatVersion = 11;
constexpr size_t headerSize = 44;
constexpr size_t headerWords = headerSize / 4;

// A list is read whole into memory; past this size no index could hold its
// records anyway, so a list that is larger, or inflates further, is refused
// before it can exhaust memory.
constexpr uint64_t maxListSize = std::numeric_limits<uint32_t>::max();
// An ".ifo" is a few lines of text; a file far larger is none.
constexpr uint64_t maxIfoSize = 1 << 20;

uint32_t getBigEndian(char const* in) {
    unsigned char b[4];
    std::memcpy(b, in, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

void writeHeader(File::Class& file, IndexHeader const& h) {
    uint32_t const words[headerWords] = {
        h.signature, h.formatVersion, h.chunksOffset, h.btreeMaxElements,     h.btreeRootOffset,
        h.wordCount, h.synWordCount,  h.bookNameSize, h.sameTypeSequenceSize, h.langFrom,
        h.langTo};
    char bytes[headerSize];
    for (size_t i = 0; i < headerWords; ++i)
        File::putU32(bytes + 4 * i, words[i]);
    file.write(bytes, headerSize);
}

IndexHeader headerFromBytes(char const* bytes) {
    IndexHeader h;
    uint32_t* const fields[headerWords] = {
        &h.signature,        &h.formatVersion,   &h.chunksOffset,
        &h.btreeMaxElements, &h.btreeRootOffset, &h.wordCount,
        &h.synWordCount,     &h.bookNameSize,    &h.sameTypeSequenceSize,
        &h.langFrom,         &h.langTo};
    for (size_t i = 0; i < headerWords; ++i)
        *fields[i] = File::getU32(bytes + 4 * i);
    return h;
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The position in `line` just after `head` when `line` starts with it.
char const* beginsWith(char const* head, char const* line) {
    size_t const length = std::strlen(head);
    return std::strncmp(line, head, length) == 0 ? line + length : nullptr;
}

// The number that sscanf's "%u" reads from `value`.
uint32_t readNumber(char const* value, char const* line) {
    unsigned number = 0;
    if (std::sscanf(value, "%u", &number) != 1)
        throw exBadFieldInIfo(line);
    return number;
}

// The whole decompressed content of a list followed by one zero byte.
std::vector<char> readList(std::string const& fileName) {
    uint64_t const fileSize = File::regularFileSize(fileName);
    if (fileSize > maxListSize)
        throw exListTooLarge(fileName);
    gzFile const stream = gzopen(fileName.c_str(), "rb");
    if (!stream)
        throw exCantReadFile(fileName);
    struct Closer {
        gzFile stream;
        ~Closer() { gzclose(stream); }
    } const closer{stream};

    constexpr unsigned step = 65536;
    std::vector<char> content;
    // A plain list holds as many bytes as its file, a compressed one more:
    // room for the file's bytes (and the last step, and the zero) spares a
    // plain list every copy on the way.
    content.reserve(static_cast<size_t>(fileSize) + step + 1);
    for (;;) {
        if (content.size() + step > maxListSize)
            throw exListTooLarge(fileName);
        size_t const used = content.size();
        content.resize(used + step);
        int const got = gzread(stream, content.data() + used, step);
        if (got < 0)
            throw exCantReadFile(fileName);
        content.resize(used + static_cast<size_t>(got));
        if (static_cast<unsigned>(got) < step)
            break;
    }
    content.push_back(0);
    return content;
}

// The smallest headword record: an empty word's zero byte, offset and size.
constexpr size_t minIdxRecordSize = 9;

// Whether the index file must be (re)built.
bool indexIsStale(std::vector<std::string> const& dictFiles, std::string const& indexFile) {
    if (Dictionary::needToRebuildIndex(dictFiles, indexFile))
        return true;
    File::Class idx(indexFile, "rb");
    char bytes[headerSize];
    if (idx.readRecords(bytes, headerSize, 1) != 1)
        return true;
    IndexHeader const header = headerFromBytes(bytes);
    return header.signature != signature || header.formatVersion != currentFormatVersion;
}

std::pair<uint32_t, uint32_t> findLanguages(std::string const& dictFileName,
                                            std::string const& bookName) {
    std::pair<uint32_t, uint32_t> langs =
        LangCoder::findIdsForFilename(QString::fromLatin1(dictFileName.c_str()));
    if (!langs.first || !langs.second)
        langs = LangCoder::findIdsForFilename(QString::fromLatin1(bookName.c_str()));
    return langs;
}

// Builds the index file of one dictionary from its lists.
void buildIndexFile(std::string const& ifoFileName, std::string const& idxFileName,
                    std::string const& dictFileName, std::string const& synFileName,
                    std::string const& indexFile, Dictionary::Initializing& initializing) {
    if (File::regularFileSize(ifoFileName) > maxIfoSize)
        throw exNotAnIfoFile();
    File::Class ifoFile(ifoFileName, "r");
    Ifo const ifo(ifoFile);

    if (ifo.idxoffsetbits == 64)
        throw ex64BitsNotSupported();
    if (!ifo.dicttype.empty())
        throw exDicttypeNotSupported();

    bool readSynonyms = false;
    if (!synFileName.empty()) {
        if (ifo.synwordcount)
            readSynonyms = true;
        else
            printf("Warning: ignoring .syn file %s, since there's no synwordcount in .ifo "
                   "specified\n",
                   synFileName.c_str());
    } else if (ifo.synwordcount)
        throw exNoSynFile(ifoFileName);

    printf("bookname = %s\n", ifo.bookname.c_str());
    printf("wordcount = %u\n", ifo.wordcount);
    initializing.indexingDictionary(Dictionary::nameForDisplay(ifo.bookname));

    File::Class idx(indexFile, "wb");
    char const zeros[headerSize] = {};
    idx.write(zeros, headerSize);
    idx.write(ifo.bookname.data(), ifo.bookname.size());
    idx.write(ifo.sametypesequence.data(), ifo.sametypesequence.size());

    // Nothing else is written to the file until the store is finished.
    ChunkedStorage::Writer chunks(idx, ChunkedStorage::Writer::Compression::Background);
    BtreeIndexing::IndexedWords indexedWords;

    if (readSynonyms) {
        std::vector<uint32_t> articleOffsets;
        handleIdxSynFile(idxFileName, indexedWords, chunks, &articleOffsets, false, ifo.wordcount);
        handleIdxSynFile(synFileName, indexedWords, chunks, &articleOffsets, true);
    } else
        handleIdxSynFile(idxFileName, indexedWords, chunks, nullptr, false, ifo.wordcount);

    IndexHeader header;
    header.chunksOffset = chunks.finish();
    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(indexedWords, idx);

    header.signature = signature;
    header.formatVersion = currentFormatVersion;
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;
    header.wordCount = ifo.wordcount;
    header.synWordCount = ifo.synwordcount;
    header.bookNameSize = static_cast<uint32_t>(ifo.bookname.size());
    header.sameTypeSequenceSize = static_cast<uint32_t>(ifo.sametypesequence.size());
    std::tie(header.langFrom, header.langTo) = findLanguages(dictFileName, ifo.bookname);

    idx.rewind();
    writeHeader(idx, header);
    idx.close();
}

} // namespace

bool tryPossibleName(std::string const& name, std::string& found) {
    if (!File::exists(name))
        return false;
    found = name;
    return true;
}

namespace {

// The first of `suffixes` under which a companion of `base` exists.
bool findCompanion(std::string const& base, std::vector<char const*> const& suffixes,
                   std::string& found) {
    for (char const* suffix : suffixes)
        if (tryPossibleName(base + suffix, found))
            return true;
    return false;
}

} // namespace

void findCorrespondingFiles(std::string const& ifoFileName, std::string& idxFileName,
                            std::string& dictFileName, std::string& synFileName) {
    std::string const base(ifoFileName, 0, ifoFileName.size() - 3);

    if (!findCompanion(base, {"idx", "idx.gz", "idx.dz", "IDX", "IDX.GZ", "IDX.DZ"}, idxFileName))
        throw exNoIdxFile(ifoFileName);
    if (!findCompanion(base, {"dict", "dict.dz", "DICT", "dict.DZ"}, dictFileName))
        throw exNoDictFile(ifoFileName);
    if (!findCompanion(base, {"syn", "syn.gz", "syn.dz", "SYN", "SYN.GZ", "SYN.DZ"}, synFileName))
        synFileName.clear();
}

Ifo::Ifo(File::Class& ifoFile) {
    if (ifoFile.gets(true) != "StarDict's dict ifo file")
        throw exNotAnIfoFile();
    if (!beginsWith("version=", ifoFile.gets(true).c_str()))
        throw exNotAnIfoFile();

    std::vector<char> buffer(16384);
    for (;;) {
        char const* line;
        try {
            line = ifoFile.gets(buffer.data(), static_cast<int>(buffer.size()), true);
        } catch (File::exReadError&) {
            break;
        }
        if (!line)
            break;

        char const* value;
        if ((value = beginsWith("bookname=", line)))
            bookname = value;
        else if ((value = beginsWith("wordcount=", line)))
            wordcount = readNumber(value, line);
        else if ((value = beginsWith("synwordcount=", line)))
            synwordcount = readNumber(value, line);
        else if ((value = beginsWith("idxfilesize=", line)))
            idxfilesize = readNumber(value, line);
        else if ((value = beginsWith("idxoffsetbits=", line))) {
            idxoffsetbits = readNumber(value, line);
            if (idxoffsetbits != 32 && idxoffsetbits != 64)
                throw exBadFieldInIfo(line);
        } else if ((value = beginsWith("sametypesequence=", line)))
            sametypesequence = value;
        else if ((value = beginsWith("dicttype=", line)))
            dicttype = value;
    }
}

void handleIdxSynFile(std::string const& fileName, BtreeIndexing::IndexedWords& indexedWords,
                      ChunkedStorage::Writer& chunks, std::vector<uint32_t>* articleOffsets,
                      bool isSynFile, uint32_t expectedRecords) {
    std::vector<char> content = readList(fileName);
    char const* ptr = content.data();
    char const* const end = content.data() + content.size() - 1; // the appended zero

    if (!isSynFile) {
        size_t const records = std::min<size_t>(expectedRecords, content.size() / minIdxRecordSize);
        if (articleOffsets)
            articleOffsets->reserve(records);
        // Every record but its offset and size is a headword.
        indexedWords.reserve(records, content.size() - 1 - 8 * records);
    }

    size_t const tailSize = isSynFile ? 4 : 8;
    std::vector<wchar_t> decoded;
    uint32_t undecodable = 0;
    while (ptr < end) {
        size_t const wordSize = std::strlen(ptr); // stops at the appended zero at the latest
        if (static_cast<size_t>(end - ptr) < wordSize + 1 + tailSize)
            throw exSuddenEndOfFile(fileName);
        std::string const word(ptr, wordSize);
        ptr += wordSize + 1;

        uint32_t address;
        if (isSynFile) {
            uint32_t const record = getBigEndian(ptr);
            if (!articleOffsets || record >= articleOffsets->size())
                throw exIncorrectOffset(fileName);
            address = (*articleOffsets)[record];
        } else {
            char block[8];
            File::putU32(block, getBigEndian(ptr));
            File::putU32(block + 4, getBigEndian(ptr + 4));
            address = chunks.startNewBlock();
            if (articleOffsets)
                articleOffsets->push_back(address);
            chunks.addToBlock(block, sizeof(block));
            chunks.addToBlock(word.c_str(), word.size() + 1);
        }
        ptr += tailSize;

        // A headword that is not UTF-8 is left out of the index (its record
        // keeps its number for the synonyms); the rest of the list is sound.
        decoded.resize(word.size());
        long const length = Utf8::decode(word.data(), word.size(), decoded.data());
        if (length < 0) {
            ++undecodable;
            continue;
        }
        indexedWords.addWord(std::wstring(decoded.data(), static_cast<size_t>(length)), address);
    }

    // Counting the keys sorts the headwords: the list's memory is theirs now.
    std::vector<char>().swap(content);
    if (undecodable)
        printf("Warning: %u headwords of %s are not valid UTF-8 and were left out of the index\n",
               undecodable, fileName.c_str());
    printf("%u entires made\n", static_cast<unsigned>(indexedWords.size()));
}

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;

    for (std::string const& name : fileNames) {
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".ifo") != 0)
            continue;

        try {
            std::string idxFileName, dictFileName, synFileName;
            findCorrespondingFiles(name, idxFileName, dictFileName, synFileName);

            std::vector<std::string> dictFiles{name, idxFileName, dictFileName};
            if (!synFileName.empty())
                dictFiles.push_back(synFileName);
            for (std::string const& file : dictFiles)
                File::regularFileSize(file);

            std::string const id = Dictionary::makeDictionaryId(dictFiles);
            std::string const indexFile = indicesDir + id;

            if (indexIsStale(dictFiles, indexFile))
                buildIndexFile(name, idxFileName, dictFileName, synFileName, indexFile,
                               initializing);

            dictionaries.push_back(std::make_shared<StardictDictionary>(id, indexFile, dictFiles));
        } catch (std::exception& e) {
            fprintf(stderr, "Stardict's dictionary reading failed: %s, error: %s\n", name.c_str(),
                    e.what());
        }
    }

    return dictionaries;
}

// ----- The dictionary ------------------------------------------------------

namespace {

// Text of an exception as a request's error text.
QString messageOf(std::exception const& e) {
    return QString::fromUtf8(e.what());
}

// The articles of a word and its alternates, assembled on the thread pool.
class StardictArticleRequest : public Dictionary::PoolDataRequest {
public:
    StardictArticleRequest(sptr<StardictDictionary> dict_, std::wstring const& word_,
                           std::vector<std::wstring> const& alts_)
        : word(word_)
        , alts(alts_)
        , dict(std::move(dict_)) {}

    void run();

private:
    std::string page(); // empty when no article was found; may stop when cancelled

    std::wstring word;
    std::vector<std::wstring> alts;
    sptr<StardictDictionary> dict;
};

// The main headwords of the articles a word reaches through its synonyms.
class StardictHeadwordsRequest : public Dictionary::PoolWordSearchRequest {
public:
    StardictHeadwordsRequest(sptr<StardictDictionary> dict_, std::wstring const& word_)
        : word(word_)
        , dict(std::move(dict_)) {}

    void run();

private:
    std::wstring word;
    sptr<StardictDictionary> dict;
};

std::string StardictArticleRequest::page() {
    std::vector<BtreeIndexing::WordArticleLink> links = dict->findArticles(word);
    for (std::wstring const& alt : alts) {
        std::vector<BtreeIndexing::WordArticleLink> const altLinks = dict->findArticles(alt);
        links.insert(links.end(), altLinks.begin(), altLinks.end());
    }

    std::wstring const folded = Folding::applySimpleCaseOnly(word);

    // Folded headword to (headword, article); equal keys keep their order.
    using Articles = std::multimap<std::wstring, std::pair<std::string, std::string>>;
    Articles mainArticles, alternateArticles;
    std::set<uint32_t> taken;

    for (BtreeIndexing::WordArticleLink const& link : links) {
        if (isCancelled())
            return {};
        if (!taken.insert(link.articleAddress).second)
            continue;

        std::string headword, articleText;
        dict->loadArticle(link.articleAddress, headword, articleText);
        std::wstring const foldedHeadword = Folding::applySimpleCaseOnly(Utf8::decode(headword));
        Articles& group = foldedHeadword == folded ? mainArticles : alternateArticles;
        group.emplace(foldedHeadword, std::make_pair(std::move(headword), std::move(articleText)));
    }

    std::string result;
    for (Articles const* group : {&mainArticles, &alternateArticles})
        for (auto const& [key, article] : *group) {
            result += "<h3>" + article.first + "</h3>" + article.second;
            result += Article::closingSuffix;
        }
    return result;
}

void StardictArticleRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::string const result = page();
        if (result.empty()) {
            finish();
            return;
        }
        Mutex::Lock lock(dataMutex);
        data.assign(result.begin(), result.end());
        hasAnyData = true;
        finish();
    } catch (std::exception& e) {
        setErrorString(messageOf(e));
        finish();
    }
}

void StardictHeadwordsRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::vector<BtreeIndexing::WordArticleLink> const links = dict->findArticles(word);
        std::wstring const folded = Folding::applySimpleCaseOnly(word);

        for (BtreeIndexing::WordArticleLink const& link : links) {
            if (isCancelled())
                break;
            std::string headword, articleText;
            dict->loadArticle(link.articleAddress, headword, articleText);
            std::wstring const decoded = Utf8::decode(headword);
            if (Folding::applySimpleCaseOnly(decoded) != folded)
                addMatch(Dictionary::WordMatch(decoded, 0));
        }
    } catch (std::exception& e) {
        setErrorString(messageOf(e));
    }
    finish();
}

} // namespace

StardictDictionary::StardictDictionary(std::string const& id, std::string const& indexFile,
                                       std::vector<std::string> const& dictionaryFiles)
    : BtreeIndexing::BtreeDictionary(id, dictionaryFiles)
    , indexFileName(indexFile)
    , idx(indexFile, "rb")
    , idxHeader(readHeader())
    , bookName(Dictionary::nameForDisplay(loadString(idxHeader.bookNameSize)))
    , sameTypeSequence(loadString(idxHeader.sameTypeSequenceSize))
    , chunks(idx, idxHeader.chunksOffset) {
    if (dictionaryFiles.size() < 3)
        throw exCantReadFile(indexFile);
    dz.reset(dict_data_open(dictionaryFiles[2].c_str(), 0));
    if (!dz)
        throw exCantReadFile(dictionaryFiles[2]);

    openIndex(BtreeIndexing::IndexInfo(idxHeader.btreeMaxElements, idxHeader.btreeRootOffset), idx,
              idxMutex);
    readAheadOnMisses();
}

StardictDictionary::~StardictDictionary() {
    // The tree's reading ahead uses the index file.
    stopReadingAhead();
}

QIcon StardictDictionary::getIcon() {
    return QIcon(":/icons/icon32_stardict.png");
}

IndexHeader StardictDictionary::readHeader() {
    char bytes[headerSize];
    idx.read(bytes, headerSize);
    return headerFromBytes(bytes);
}

std::string StardictDictionary::loadString(uint32_t size) {
    long const here = idx.tell();
    idx.seekEnd(0);
    long const fileSize = idx.tell();
    idx.seek(here);
    if (here < 0 || fileSize < here || static_cast<unsigned long>(fileSize - here) < size)
        throw File::exReadError();

    std::string result(size, '\0');
    idx.read(result.data(), size);
    return result;
}

sptr<Dictionary::WordSearchRequest>
StardictDictionary::findHeadwordsForSynonym(std::wstring const& word) {
    return Dictionary::makePoolRequest<StardictHeadwordsRequest>(
        std::static_pointer_cast<StardictDictionary>(shared_from_this()), word);
}

sptr<Dictionary::DataRequest>
StardictDictionary::getArticle(std::wstring const& word, std::vector<std::wstring> const& alts) {
    return Dictionary::makePoolRequest<StardictArticleRequest>(
        std::static_pointer_cast<StardictDictionary>(shared_from_this()), word, alts);
}

void StardictDictionary::loadArticle(uint32_t address, std::string& headword,
                                     std::string& articleText) {
    uint32_t articleOffset, articleSize;
    {
        // The store reads with positional reads and needs no lock.
        InflatedCache::Data chunk;
        size_t bytesLeft = 0;
        char const* const block = chunks.getBlock(address, chunk, bytesLeft);
        // Offset, size and at least the headword's zero byte.
        if (bytesLeft < 9 || !std::memchr(block + 8, 0, bytesLeft - 8)) {
            idx.invalidate("an article block runs past its chunk");
            throw exCantReadFile(indexFileName);
        }
        articleOffset = File::getU32(block);
        articleSize = File::getU32(block + 4);
        headword = block + 8;
    }

    char* bytes;
    {
        Mutex::Lock lock(dzMutex);
        bytes = dict_data_read_(dz.get(), articleOffset, articleSize, nullptr, nullptr);
    }
    if (!bytes)
        throw exCantReadFile(dictionaryFiles[2]);
    std::unique_ptr<char, decltype(&free)> const owned(bytes, &free);

    articleText = articleHtml(headword, bytes, articleSize);
}

std::string StardictDictionary::articleHtml(std::string const& headword, char const* ptr,
                                            uint32_t size) const {
    std::string html;
    size_t left = size;

    auto malformed = [&] {
        fprintf(stderr, "Warning: malformed entry for the word %s encountered.\n",
                headword.c_str());
    };
    auto nonAlpha = [&](char type) {
        fprintf(stderr, "Warning: non-alpha entry type 0x%x for the word %s encountered.\n",
                static_cast<unsigned>(static_cast<unsigned char>(type)), headword.c_str());
    };

    if (!sameTypeSequence.empty()) {
        size_t const count = sameTypeSequence.size();
        for (size_t i = 0; i < count; ++i) {
            char const type = sameTypeSequence[i];
            bool const last = i + 1 == count;
            if (!last && !left) {
                fprintf(stderr, "Warning: short entry for the word %s encountered.\n",
                        headword.c_str());
                break;
            }
            size_t fieldSize;
            if (isLower(type)) {
                if (last)
                    fieldSize = left;
                else {
                    char const* const zero = static_cast<char const*>(std::memchr(ptr, 0, left));
                    if (!zero) {
                        malformed();
                        break;
                    }
                    fieldSize = static_cast<size_t>(zero - ptr);
                }
                html += handleResource(type, ptr, static_cast<uint32_t>(fieldSize));
                ptr += fieldSize;
                left -= fieldSize;
                if (!last) {
                    ++ptr;
                    --left;
                }
            } else if (!isUpper(type)) {
                nonAlpha(type);
                break;
            } else {
                if (last)
                    fieldSize = left;
                else {
                    if (left < 4) {
                        malformed();
                        break;
                    }
                    fieldSize = getBigEndian(ptr);
                    ptr += 4;
                    left -= 4;
                }
                if (fieldSize > left) {
                    malformed();
                    break;
                }
                html += handleResource(type, ptr, static_cast<uint32_t>(fieldSize));
                ptr += fieldSize;
                left -= fieldSize;
            }
        }
        return html;
    }

    while (left) {
        char const type = *ptr;
        if (isLower(type)) {
            char const* const zero = static_cast<char const*>(std::memchr(ptr + 1, 0, left - 1));
            if (!zero) {
                malformed();
                break;
            }
            size_t const fieldSize = static_cast<size_t>(zero - (ptr + 1));
            html += handleResource(type, ptr + 1, static_cast<uint32_t>(fieldSize));
            ptr += fieldSize + 2;
            left -= fieldSize + 2;
        } else if (isUpper(type)) {
            if (left < 5) {
                malformed();
                break;
            }
            size_t const fieldSize = getBigEndian(ptr + 1);
            if (fieldSize > left - 5) {
                malformed();
                break;
            }
            html += handleResource(type, ptr + 5, static_cast<uint32_t>(fieldSize));
            ptr += fieldSize + 5;
            left -= fieldSize + 5;
        } else {
            nonAlpha(type);
            break;
        }
    }
    return html;
}

std::string StardictDictionary::handleResource(char type, char const* data, uint32_t size) {
    std::string const text(data, size);
    auto block = [](char const* cssClass, std::string const& body) {
        return std::string("<div class=\"") + cssClass + "\">" + body + "</div>";
    };

    switch (type) {
    case 'x':
        return Xdxf2Html::convert(text);
    case 'h':
        return block("sdct_h", text);
    case 'g':
        return block("sdct_g", text);
    case 'm':
        return block("sdct_m", Html::preformat(text));
    case 'l': {
        std::string const utf8 =
            QString::fromLocal8Bit(data, static_cast<qsizetype>(size)).toUtf8().toStdString();
        return block("sdct_l", Html::preformat(std::string(utf8.c_str())));
    }
    case 'k':
        return block("sdct_k", Html::escape(text));
    case 'n':
        return block("sdct_n", Html::escape(text));
    case 'r':
        return block("sdct_r", Html::escape(text));
    case 't':
        return block("sdct_t", Html::escape(text));
    case 'w':
        return block("sdct_w", Html::escape(text));
    case 'y':
        return block("sdct_y", Html::escape(text));
    case 'P':
        return "<div class=\"sdct_P\">(an embedded picture file)</div>";
    case 'W':
        return "<div class=\"sdct_W\">(an embedded .wav file)</div>";
    }

    if (isLower(type))
        return std::string("<b>Unknown textual entry type ") + type + ":</b> " +
               Html::escape(text) + "<br>";
    if (isUpper(type))
        return std::string("<b>Unknown blob entry type ") + type + "</b><br>";
    return {};
}

} // namespace Stardict
