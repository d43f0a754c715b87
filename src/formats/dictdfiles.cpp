#include "formats/dictdfiles.h"

#include <QIcon>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

#include "dictionary/btreeidx.h"
#include "dictionary/dictzip.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/warnings.h"
#include "text/folding.h"
#include "text/fsencoding.h"
#include "text/htmlescape.h"
#include "text/langcoder.h"
#include "text/utf8.h"

// Our index file of one dictd database. All numbers are unsigned 32-bit
// little-endian.
//
//   offset  size  field
//        0     4  signature: the bytes "DCDX"
//        4     4  formatVersion: 8
//        8     4  articleCount: lines of the text index that were indexed
//       12     4  btreeMaxElements: node size of the headword B-tree
//       16     4  btreeRootOffset: file offset of the B-tree's root
//       20     4  langFrom: source language id, 0 when none was found
//       24     4  langTo: target language id, 0 when none was found
//       28        the B-tree (btreeidx.h). The address stored with each
//                 headword is the byte offset of its line in the text index;
//                 there is no article storage.
//
// The header is first written as zeros and filled in last, so a build that
// stops half-way leaves a file the next load rebuilds.

namespace DictdFiles {
namespace {

constexpr char indexSignature[4] = {'D', 'C', 'D', 'X'};
constexpr uint32_t currentFormatVersion = 8;
constexpr size_t headerSize = 28;

// Lines of the text index are read through a buffer of this size: a longer
// line comes back in pieces of at most one byte less.
constexpr int lineBufferSize = 16384;

struct DictdIndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t articleCount = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
    uint32_t langFrom = 0;
    uint32_t langTo = 0;
};

uint32_t signatureWord() {
    return File::getU32(indexSignature);
}

DictdIndexHeader headerFromBytes(char const (&bytes)[headerSize]) {
    DictdIndexHeader header;
    uint32_t* fields[] = {&header.signature,       &header.formatVersion,
                          &header.articleCount,    &header.btreeMaxElements,
                          &header.btreeRootOffset, &header.langFrom,
                          &header.langTo};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = File::getU32(bytes + 4 * i);
    return header;
}

void headerToBytes(DictdIndexHeader const& header, char (&bytes)[headerSize]) {
    uint32_t const fields[] = {
        header.signature,       header.formatVersion, header.articleCount, header.btreeMaxElements,
        header.btreeRootOffset, header.langFrom,      header.langTo};
    for (size_t i = 0; i < std::size(fields); ++i)
        File::putU32(bytes + 4 * i, fields[i]);
}

DictdIndexHeader readHeader(File::Class& file) {
    char bytes[headerSize];
    file.rewind();
    file.read(bytes, headerSize);
    return headerFromBytes(bytes);
}

// The next line of `file` without its line end, or false at the end of the
// file. The line stops at its first zero byte, if it holds one.
bool readLine(File::Class& file, std::vector<char>& buffer, std::string& line) {
    buffer.resize(lineBufferSize);
    if (!file.gets(buffer.data(), lineBufferSize, true))
        return false;
    line.assign(buffer.data());
    return true;
}

// The next line of the text index while it is indexed, as readLine gives
// it, or false at the end of the file. A line longer than readLine can read
// whole is consumed to its end and reported by `tooLong`, so that its tail
// never reads as a line of its own. `offset` is moved past the line, so
// that the offset of every line is known without asking the stream.
bool readIndexLine(File::Class& file, std::string& line, bool& tooLong, long& offset) {
    constexpr size_t maxLength = lineBufferSize - 1;
    FILE* const stream = file.file();
    line.clear();
    int c = getc_unlocked(stream);
    if (c == EOF)
        return false;
    size_t length = 0;       // bytes before the newline
    size_t carriageRuns = 0; // carriage returns ending them so far
    bool zeroSeen = false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(stream)) {
        ++length;
        carriageRuns = c == '\r' ? carriageRuns + 1 : 0;
        if (c == 0)
            zeroSeen = true;
        else if (!zeroSeen && line.size() < maxLength)
            line += static_cast<char>(c);
    }
    offset += static_cast<long>(length) + (c == '\n');
    // Carriage returns before the line end are no part of the line.
    tooLong = length - carriageRuns > maxLength;
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

struct DictDataCloser {
    void operator()(dict_data* data) const { dict_data_close(data); }
};

struct MallocFree {
    void operator()(char* p) const { std::free(p); }
};

class DictdDictionary : public BtreeIndexing::BtreeDictionary {
public:
    DictdDictionary(std::string const& id, std::string const& indexFile,
                    std::vector<std::string> const& dictionaryFiles);

    std::string getName() override { return nameFromFileName(getDictionaryFiles()[0]); }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return idxHeader.articleCount; }
    uint32_t getWordCount() override { return idxHeader.articleCount; }
    QIcon getIcon() override { return QIcon(":/icons/icon32_dictd.png"); }
    uint32_t getLangFrom() const override { return idxHeader.langFrom; }
    uint32_t getLangTo() const override { return idxHeader.langTo; }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;

private:
    std::string const& dataFileName() const { return getDictionaryFiles()[1]; }
    // The HTML of the article whose text-index line starts at `lineOffset`.
    std::string articleAt(uint32_t lineOffset);

    Mutex idxMutex;
    File::Class idx;
    File::Class dictdIndexFile;
    DictdIndexHeader idxHeader;
    std::unique_ptr<dict_data, DictDataCloser> dz;
};

DictdDictionary::DictdDictionary(std::string const& id, std::string const& indexFile,
                                 std::vector<std::string> const& dictionaryFiles)
    : BtreeIndexing::BtreeDictionary(id, dictionaryFiles)
    , idx(indexFile, "rb")
    , dictdIndexFile(dictionaryFiles[0], "rb")
    , idxHeader(readHeader(idx))
    , dz(dict_data_open(dictionaryFiles[1].c_str(), 0)) {
    if (!dz)
        throw exCantReadFile(dataFileName());
    openIndex(BtreeIndexing::IndexInfo(idxHeader.btreeMaxElements, idxHeader.btreeRootOffset), idx,
              idxMutex);
}

std::string DictdDictionary::articleAt(uint32_t lineOffset) {
    std::vector<char> buffer;
    std::string line;
    dictdIndexFile.seek(lineOffset);
    if (!readLine(dictdIndexFile, buffer, line))
        throw exFailedToReadLineFromIndex();

    size_t const firstTab = line.find('\t');
    if (firstTab == std::string::npos)
        throw exMalformedIndexFileLine();
    size_t const secondTab = line.find('\t', firstTab + 1);
    if (secondTab == std::string::npos)
        throw exMalformedIndexFileLine();

    uint32_t const offset = decodeBase64(line.substr(firstTab + 1, secondTab - firstTab - 1));
    uint32_t const size = decodeBase64(line.substr(secondTab + 1));

    std::unique_ptr<char, MallocFree> data(
        dict_data_read_(dz.get(), offset, size, nullptr, nullptr));
    if (!data)
        throw exCantReadFile(dataFileName());

    return "<div class=\"dictd_article\">" + Html::preformat(std::string(data.get())) + "</div>";
}

sptr<Dictionary::DataRequest> DictdDictionary::getArticle(std::wstring const& word,
                                                          std::vector<std::wstring> const& alts) {
    try {
        std::vector<BtreeIndexing::WordArticleLink> links = findArticles(word);
        for (std::wstring const& alt : alts) {
            std::vector<BtreeIndexing::WordArticleLink> altLinks = findArticles(alt);
            links.insert(links.end(), altLinks.begin(), altLinks.end());
        }

        std::wstring const wordCaseFolded = Folding::applySimpleCaseOnly(word);

        // Keyed by the headword under simple case folding; a multimap keeps
        // articles of equal keys in the order they were found.
        std::multimap<std::wstring, std::string> mainArticles;
        std::multimap<std::wstring, std::string> alternateArticles;
        std::set<uint32_t> articlesSeen;

        for (BtreeIndexing::WordArticleLink const& link : links) {
            if (!articlesSeen.insert(link.articleAddress).second)
                continue;
            std::string article = articleAt(link.articleAddress);
            std::wstring key = Folding::applySimpleCaseOnly(Utf8::decode(link.word));
            auto& articles = key == wordCaseFolded ? mainArticles : alternateArticles;
            articles.emplace(std::move(key), std::move(article));
        }

        if (mainArticles.empty() && alternateArticles.empty())
            return std::make_shared<Dictionary::DataRequestInstant>(false);

        std::string result;
        for (auto const& articles : {&mainArticles, &alternateArticles})
            for (auto const& [key, article] : *articles)
                result += article;

        auto request = std::make_shared<Dictionary::DataRequestInstant>(true);
        request->getData().assign(result.begin(), result.end());
        return request;
    } catch (std::exception const& e) {
        auto request = std::make_shared<Dictionary::DataRequestInstant>(false);
        request->setErrorString(QString::fromLocal8Bit(e.what()));
        return request;
    }
}

bool isTextIndexName(std::string const& name) {
    if (name.size() <= 5)
        return false;
    std::string_view const suffix = std::string_view(name).substr(name.size() - 6);
    return std::equal(suffix.begin(), suffix.end(), ".index", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The index file can serve as it is: newer than the dictionary's files, and
// with our signature and format version.
bool indexIsCurrent(std::vector<std::string> const& dictionaryFiles, std::string const& indexFile) {
    if (Dictionary::needToRebuildIndex(dictionaryFiles, indexFile))
        return false;
    try {
        File::Class idx(indexFile, "rb");
        DictdIndexHeader const header = readHeader(idx);
        return header.signature == signatureWord() && header.formatVersion == currentFormatVersion;
    } catch (File::Ex const&) {
        return false;
    }
}

std::pair<uint32_t, uint32_t> languagesOf(std::string const& textIndexName) {
    auto languages = LangCoder::findIdsForFilename(QString::fromLocal8Bit(textIndexName));
    if (!languages.first || !languages.second)
        languages =
            LangCoder::findIdsForFilename(QString::fromUtf8(nameFromFileName(textIndexName)));
    return languages;
}

void buildIndexFile(std::string const& textIndexName, std::string const& indexFile,
                    Dictionary::Initializing& initializing) {
    initializing.indexingDictionary(nameFromFileName(textIndexName));

    File::Class idx(indexFile, "wb");
    char bytes[headerSize] = {};
    idx.write(bytes, headerSize);

    File::Class textIndex(textIndexName, "rb");
    BtreeIndexing::IndexedWords indexedWords;
    DictdIndexHeader header;
    std::string line;
    std::vector<wchar_t> decoded;
    uint32_t undecodable = 0;
    Warnings::Limiter tabWarnings(stdout, textIndexName);
    Warnings::Limiter lengthWarnings(stdout, textIndexName);
    long offset = 0;
    for (;;) {
        long const lineOffset = offset;
        bool tooLong;
        if (!readIndexLine(textIndex, line, tooLong, offset))
            break;
        if (tooLong) {
            if (lengthWarnings.admit())
                std::printf("Warning: a line longer than %d bytes, skipping it: %.80s...\n",
                            lineBufferSize - 1, line.c_str());
        } else if (std::count(line.begin(), line.end(), '\t') == 2) {
            // A headword that is not UTF-8 is left out; the rest are sound.
            size_t const headwordSize = line.find('\t');
            decoded.resize(headwordSize);
            long const length = Utf8::decode(line.data(), headwordSize, decoded.data());
            if (length < 0) {
                ++undecodable;
            } else {
                indexedWords.addWord(std::wstring(decoded.data(), size_t(length)),
                                     static_cast<uint32_t>(lineOffset));
                ++header.articleCount;
            }
        } else if (tabWarnings.admit()) {
            std::printf("Warning: incorrect amount of tabs in a line, skipping: %s\n",
                        line.c_str());
        }
        if (textIndex.eof())
            break;
    }
    if (undecodable)
        std::printf(
            "Warning: %u headwords of %s are not valid UTF-8 and were left out of the index\n",
            undecodable, textIndexName.c_str());

    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(indexedWords, idx);
    std::tie(header.langFrom, header.langTo) = languagesOf(textIndexName);
    header.signature = signatureWord();
    header.formatVersion = currentFormatVersion;
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;

    headerToBytes(header, bytes);
    idx.rewind();
    idx.write(bytes, headerSize);
    // Closed here rather than by the destructor, so that a failed last write
    // (a full disk) fails this dictionary instead of leaving a bad index.
    idx.close();
}

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    for (std::string const& textIndexName : fileNames) {
        if (!isTextIndexName(textIndexName))
            continue;
        try {
            // The name up to and including the dot before "index".
            std::string const stem = textIndexName.substr(0, textIndexName.size() - 5);
            std::string dataName;
            if (!tryPossibleName(stem + "dict", dataName) &&
                !tryPossibleName(stem + "dict.dz", dataName))
                continue;

            // Our index names lines by 32-bit offsets in the text index.
            if (File::regularFileSize(textIndexName) > UINT32_MAX)
                throw exTextIndexTooLarge(textIndexName);
            File::regularFileSize(dataName);

            std::vector<std::string> const dictionaryFiles{textIndexName, dataName};
            std::string const id = Dictionary::makeDictionaryId(dictionaryFiles);
            std::string const indexFile = indicesDir + id;

            if (!indexIsCurrent(dictionaryFiles, indexFile))
                buildIndexFile(textIndexName, indexFile, initializing);

            dictionaries.push_back(
                std::make_shared<DictdDictionary>(id, indexFile, dictionaryFiles));
        } catch (std::exception const& e) {
            std::fprintf(stderr, "Dictd dictionary reading failed: %s, error: %s\n",
                         textIndexName.c_str(), e.what());
        }
    }
    return dictionaries;
}

uint32_t decodeBase64(std::string const& text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t value = 0;
    for (char const c : text) {
        if (c == '\0')
            break;
        size_t const digit = alphabet.find(c);
        if (digit == std::string_view::npos)
            throw exInvalidBase64();
        // A number too long for 32 bits would otherwise wrap around and name
        // another range of the data file.
        if (value > (UINT32_MAX - digit) / 64)
            throw exInvalidBase64();
        value = value * 64 + static_cast<uint32_t>(digit);
    }
    return value;
}

std::string nameFromFileName(std::string const& name) {
    if (name.empty())
        return {};
    size_t const separator = name.rfind(FsEncoding::separator());
    std::string fileName = separator == std::string::npos ? name : name.substr(separator + 1);
    size_t const dot = fileName.rfind('.');
    if (dot != std::string::npos)
        fileName.erase(dot);
    return Utf8::encode(FsEncoding::decode(fileName));
}

bool tryPossibleName(std::string const& name, std::string& found) {
    if (!File::exists(name.c_str()))
        return false;
    found = name;
    return true;
}

} // namespace DictdFiles
