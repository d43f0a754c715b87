// DSL dictionaries.
//
// The files of one dictionary, for a data file NAME.dsl or NAME.dsl.dz:
//   abbreviations  NAME_abrv.dsl, NAME_abrv.dsl.dz, NAME_ABRV.DSL,
//                  NAME_ABRV.DSL.DZ, NAME_ABRV.DSL.dz (the first found)
//   icon           NAME.bmp
//   resources      beside the data file, in the folder DATAFILE.files, or in
//                  the archive DATAFILE.files.zip, looked for in that order
//
// Index file, every integer 32-bit unsigned little-endian:
//   0    4         signature "DSLX"
//   4    4         format version, 17
//   8    4         encoding of the data file (Dsl::Details::DslEncoding)
//   12   4         offset of the chunk table
//   16   4         1 when there is an abbreviation block, else 0
//   20   4         block address of the abbreviation block (0 when none)
//   24   4         B-tree node size
//   28   4         offset of the B-tree root
//   32   4         number of articles
//   36   4         number of headword spellings indexed
//   40   4         language id of "#INDEX_LANGUAGE", 0 when unknown
//   44   4         language id of "#CONTENTS_LANGUAGE", 0 when unknown
//   48   4         name length, n
//   52   n         the "#NAME" value, UTF-8, no terminator
//   then           the chunk store:
//                    the abbreviation block, when there is one, first:
//                      4         number of abbreviations
//                      then per abbreviation, in ascending byte order of
//                      the key: 4 key length, the key (UTF-8), 4 value
//                      length, the value (UTF-8 plain text)
//                    one article block per article:
//                      4         offset of its first headword line in the
//                                decompressed data file
//                      4         its size in bytes, up to the next article's
//                                first headword line or the end of the file
//   then           the B-tree of every spelling of every headword line, each
//                  leading to the block of its article
// The header is written last, over 48 zero bytes, so that an interrupted
// build leaves a file that the next load rebuilds.

#include "formats/dsl.h"
#include "formats/indexheader.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <strings.h>
#include <utility>

#include "dictionary/audiolink.h"
#include "dictionary/filetype.h"
#include "dictionary/warnings.h"
#include "text/folding.h"
#include "text/fsencoding.h"
#include "text/htmlescape.h"
#include "text/utf8.h"
#include "text/wstring_qt.h"

namespace Dsl {

using Details::ArticleDom;
using Details::DslEncoding;
using Details::DslScanner;

namespace {

constexpr char indexSignature[4] = {'D', 'S', 'L', 'X'};
constexpr uint32_t currentFormatVersion = 17;
constexpr size_t headerSize = 48;

LX_DEF_EX_STR(exCantReadFile, "Can't read file", Dictionary::Ex)

DslIndexHeader readHeader(File::Class& file) {
    DslIndexHeader h;
    IndexHeader::read(file, {&h.signature, &h.formatVersion, &h.dslEncoding, &h.chunksOffset,
                             &h.hasAbrv, &h.abrvAddress, &h.btreeMaxElements, &h.btreeRootOffset,
                             &h.articleCount, &h.wordCount, &h.langFrom, &h.langTo});
    return h;
}

void writeHeader(File::Class& file, DslIndexHeader const& h) {
    IndexHeader::write(file, {h.signature, h.formatVersion, h.dslEncoding, h.chunksOffset,
                              h.hasAbrv, h.abrvAddress, h.btreeMaxElements, h.btreeRootOffset,
                              h.articleCount, h.wordCount, h.langFrom, h.langTo});
}

bool endsWithIgnoringCase(std::string const& text, char const* ending) {
    size_t const length = std::strlen(ending);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, ending) == 0;
}

void addU32(ChunkedStorage::Writer& chunks, uint32_t value) {
    char bytes[4];
    File::putU32(bytes, value);
    chunks.addToBlock(bytes, sizeof(bytes));
}

void addString(ChunkedStorage::Writer& chunks, std::string const& text) {
    addU32(chunks, static_cast<uint32_t>(text.size()));
    chunks.addToBlock(text.data(), text.size());
}

bool isHeadwordLine(std::wstring const& line) {
    return !line.empty() && !isDslWs(line[0]);
}

// The lines of a file being indexed, each read up to
// Details::maxHeadwordLineLength characters, so that building an index
// takes the same memory whatever the length of the file's lines: bodies are
// only passed over, and a headword is indexed only so far. A line that is
// used and was cut is warned about once for the file.
class LineReader {
public:
    LineReader(DslScanner& scanner_, std::string const& fileName_)
        : scanner(scanner_)
        , fileName(fileName_)
        , cutLines(stderr, fileName_, 1) {}

    bool next(std::wstring& line, uint32_t& offset) {
        return scanner.readNextLine(line, offset, Details::maxHeadwordLineLength);
    }

    // Called for a line that is used: warns when it was cut.
    void used() {
        if (scanner.lastLineWasCut() && cutLines.admit())
            fprintf(stderr,
                    "Warning: a line of %s is longer than %zu characters; only its first %zu are "
                    "used.\n",
                    fileName.c_str(), Details::maxHeadwordLineLength,
                    Details::maxHeadwordLineLength);
    }

private:
    DslScanner& scanner;
    std::string const& fileName;
    Warnings::Limiter cutLines;
};

// Reads the abbreviations of `fileName` into a new block and returns its
// address.
uint32_t indexAbbreviations(std::string const& fileName, ChunkedStorage::Writer& chunks) {
    DslScanner scanner(fileName);
    LineReader lines(scanner, fileName);
    std::map<std::string, std::string> abbreviations;

    std::wstring line;
    uint32_t offset;
    bool more = lines.next(line, offset);
    for (;;) {
        while (more && !isHeadwordLine(line))
            more = lines.next(line, offset);
        if (!more)
            break;

        std::vector<std::wstring> keys;
        bool bodyFollows = true;
        for (;;) {
            lines.used();
            Details::processUnsortedParts(line, true);
            if (!keys.empty())
                Details::expandTildes(line, keys.front());
            Details::expandOptionalParts(line, keys);
            if (!lines.next(line, offset) || line.empty()) {
                bodyFollows = false;
                break;
            }
            if (isDslWs(line[0]))
                break;
        }
        if (!bodyFollows) {
            fprintf(stderr, "Warning: premature end of file %s\n", fileName.c_str());
            break;
        }

        lines.used();
        std::wstring body = line.substr(std::min(line.find_first_not_of(L" \t"), line.size()));
        Details::expandTildes(body, keys.front());
        std::string const value = Utf8::encode(ArticleDom(body).root.renderAsText());
        for (std::wstring& key : keys) {
            Details::unescapeDsl(key);
            abbreviations[Utf8::encode(Folding::trimWhitespace(key))] = value;
        }
        more = lines.next(line, offset);
    }

    uint32_t const address = chunks.startNewBlock();
    addU32(chunks, static_cast<uint32_t>(abbreviations.size()));
    for (auto const& [key, value] : abbreviations) {
        addString(chunks, key);
        addString(chunks, value);
        printf("%s:%s\n", key.c_str(), value.c_str());
    }
    return address;
}

// Reads the articles of the data file into blocks and the index being built.
void indexArticles(DslScanner& scanner, std::string const& fileName, ChunkedStorage::Writer& chunks,
                   BtreeIndexing::IndexedWords& indexedWords, DslIndexHeader& header) {
    LineReader lines(scanner, fileName);
    Warnings::Limiter garbage(stderr, fileName);
    Warnings::Limiter zeroCharacters(stderr, fileName, 1);
    std::wstring line;
    uint32_t offset = 0;
    bool more = lines.next(line, offset);
    while (more) {
        if (line.empty()) {
            more = lines.next(line, offset);
            continue;
        }
        if (isDslWs(line[0])) {
            if (line.find_first_not_of(L" \t", 1) != std::wstring::npos && garbage.admit())
                fprintf(stderr, "Warning: garbage string in %s at offset 0x%X\n", fileName.c_str(),
                        offset);
            more = lines.next(line, offset);
            continue;
        }

        uint32_t const articleOffset = offset;
        std::vector<std::wstring> variants;
        lines.used();
        Details::processUnsortedParts(line, true);
        Details::expandOptionalParts(line, variants);

        for (;;) {
            if (!lines.next(line, offset)) {
                fprintf(stderr, "Warning: premature end of file %s\n", fileName.c_str());
                return;
            }
            if (!isHeadwordLine(line))
                break;
            lines.used();
            printf("Alt headword: %s\n", Utf8::encode(line).c_str());
            Details::processUnsortedParts(line, true);
            Details::expandTildes(line, variants.front());
            Details::expandOptionalParts(line, variants);
        }

        uint32_t const address = chunks.startNewBlock();
        addU32(chunks, articleOffset);
        // Identical spellings (of "colo(u)r" and "color", or of a line of
        // unmatched parentheses) are one link: the article would be read
        // once for each.
        std::set<std::wstring> indexed;
        for (std::wstring& variant : variants) {
            Details::unescapeDsl(variant);
            if (Details::cutAtZeroCharacter(variant) && zeroCharacters.admit())
                fprintf(stderr,
                        "Warning: a headword in %s holds a zero character; it is indexed up to "
                        "it.\n",
                        fileName.c_str());
            if (indexed.insert(variant).second)
                indexedWords.addWord(variant, address);
        }
        ++header.articleCount;
        header.wordCount += static_cast<uint32_t>(indexed.size());

        // The body, empty lines included, up to the next headword line.
        while ((more = lines.next(line, offset)) && !isHeadwordLine(line)) {
        }
        addU32(chunks, offset - articleOffset);
    }
}

void buildIndexFile(DslScanner& scanner, std::string const& dataFile, std::string const& abrvFile,
                    std::string const& indexFile) {
    std::string const dictionaryName = Utf8::encode(scanner.getHeaderName());

    File::Class idx(indexFile, "wb");
    char const zeros[headerSize] = {};
    idx.write(zeros, headerSize);
    File::writeU32(idx, static_cast<uint32_t>(dictionaryName.size()));
    idx.write(dictionaryName.data(), dictionaryName.size());

    ChunkedStorage::Writer chunks(idx);
    BtreeIndexing::IndexedWords indexedWords;
    DslIndexHeader header;

    if (!abrvFile.empty()) {
        try {
            header.abrvAddress = indexAbbreviations(abrvFile, chunks);
            header.hasAbrv = 1;
        } catch (std::exception const& e) {
            fprintf(stderr, "Error reading abrv file %s: %s. Skipping it.\n", abrvFile.c_str(),
                    e.what());
        }
    }

    indexArticles(scanner, dataFile, chunks, indexedWords, header);

    header.chunksOffset = chunks.finish();
    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(indexedWords, idx);

    header.signature = IndexHeader::signatureWord(indexSignature);
    header.formatVersion = currentFormatVersion;
    header.dslEncoding = static_cast<uint32_t>(scanner.getEncoding());
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;
    header.langFrom = Details::dslLanguageToId(scanner.getIndexLanguage());
    header.langTo = Details::dslLanguageToId(scanner.getContentsLanguage());

    writeHeader(idx, header);
    idx.close();
}

bool isRegularFile(std::string const& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The abbreviation file of the dictionary whose data file, without its
// extension, is `base`; empty when there is none. A folder, FIFO or device
// of such a name is no abbreviation file: reading it could fail or block,
// and the dictionary would be lost for it.
std::string findAbbreviationFile(std::string const& base) {
    for (char const* suffix :
         {"_abrv.dsl", "_abrv.dsl.dz", "_ABRV.DSL", "_ABRV.DSL.DZ", "_ABRV.DSL.dz"})
        if (isRegularFile(base + suffix))
            return base + suffix;
    return {};
}

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;

    for (std::string const& fileName : fileNames) {
        size_t extension;
        if (endsWithIgnoringCase(fileName, ".dsl"))
            extension = 4;
        else if (endsWithIgnoringCase(fileName, ".dsl.dz"))
            extension = 7;
        else
            continue;
        std::string const base = fileName.substr(0, fileName.size() - extension);
        if (base.size() > 4 && endsWithIgnoringCase(base, "_abrv"))
            continue;

        try {
            std::vector<std::string> dictFiles{fileName};
            std::string const abrvFile = findAbbreviationFile(base);
            if (!abrvFile.empty())
                dictFiles.push_back(abrvFile);
            // Never a folder, device or FIFO, which reading could block on.
            for (std::string const& file : dictFiles)
                File::regularFileSize(file);

            std::string const id = Dictionary::makeDictionaryId(dictFiles);
            std::string const indexFile = indicesDir + id;

            if (!IndexHeader::isCurrent(dictFiles, indexFile, headerSize,
                                        IndexHeader::signatureWord(indexSignature),
                                        currentFormatVersion)) {
                DslScanner scanner(fileName);
                if (scanner.getHeaderName() == L"Abbrev")
                    continue;
                std::string const name =
                    Dictionary::nameForDisplay(Utf8::encode(scanner.getHeaderName()));
                initializing.indexingDictionary(name);
                printf("Dictionary name: %s\n", name.c_str());
                buildIndexFile(scanner, fileName, abrvFile, indexFile);
            }

            dictionaries.push_back(std::make_shared<DslDictionary>(id, indexFile, dictFiles));
        } catch (std::exception const& e) {
            fprintf(stderr, "DSL dictionary reading failed: %s, error: %s\n", fileName.c_str(),
                    e.what());
        }
    }

    return dictionaries;
}

// ----- The dictionary ------------------------------------------------------

// Runs the deferred initialisation on the pool; the dictionary waits for it
// to end before it is destroyed.
class DslDeferredInitRunnable : public QRunnable {
public:
    DslDeferredInitRunnable(DslDictionary& dictionary_, QSemaphore& ended_)
        : dictionary(dictionary_)
        , ended(ended_) {}
    ~DslDeferredInitRunnable() override {
        LX_TSAN_RELEASE(&ended);
        ended.release();
    }

    void run() override {
        LX_TSAN_ACQUIRE(this);
        dictionary.doDeferredInit();
    }

private:
    DslDictionary& dictionary;
    QSemaphore& ended;
};

namespace {

// The articles of a word and its alternates, built on the thread pool.
class DslArticleRequest : public Dictionary::PoolDataRequest {
public:
    DslArticleRequest(std::wstring const& word_, std::vector<std::wstring> const& alts_,
                      sptr<DslDictionary> dict_)
        : word(word_)
        , alts(alts_)
        , dict(std::move(dict_)) {}

    void run();

private:
    void buildArticles();

    std::wstring word;
    std::vector<std::wstring> alts;
    sptr<DslDictionary> dict;
};

void DslArticleRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::string const& notReady = dict->ensureInitDone();
        if (!notReady.empty())
            setErrorString(QString::fromStdString(notReady));
        else
            buildArticles();
    } catch (std::exception const& e) {
        setErrorString(QString::fromUtf8(e.what()));
    } catch (...) {
        setErrorString(QStringLiteral("Unknown error"));
    }
    finish();
}

void DslArticleRequest::buildArticles() {
    std::vector<BtreeIndexing::WordArticleLink> links = dict->findArticles(word);
    for (std::wstring const& alt : alts) {
        std::vector<BtreeIndexing::WordArticleLink> const altLinks = dict->findArticles(alt);
        links.insert(links.end(), altLinks.begin(), altLinks.end());
    }

    // Every article is matched against the word itself, so the headword line
    // it is shown under depends on the article alone: one article comes
    // once, however many links (through alternative writings, or from an
    // index that holds identical spellings) lead to it, and is read once.
    std::set<uint32_t> shown;
    std::wstring const folded = Folding::applySimpleCaseOnly(word);

    for (BtreeIndexing::WordArticleLink const& link : links) {
        if (isCancelled())
            return;
        if (!shown.insert(link.articleAddress).second)
            continue;
        std::wstring tildeValue, displayedHeadword, articleText;
        unsigned headwordIndex = 0;
        dict->loadArticle(link.articleAddress, folded, tildeValue, displayedHeadword, headwordIndex,
                          articleText);

        Details::expandTildes(articleText, tildeValue);
        std::string html = "<span class=\"dsl_article\"><div class=\"dsl_headwords\">" +
                           dict->dslToHtml(std::move(displayedHeadword)) +
                           "</div><div class=\"dsl_definition\">";
        {
            std::string const body = dict->dslToHtml(std::move(articleText));
            html.reserve(html.size() + body.size() + 13);
            html += body;
        }
        html += "</div></span>";
        appendData(html.data(), html.size());
    }
}

} // namespace

ResourceBudget::ResourceBudget(uint64_t capacity_)
    : capacity(capacity_) {}

bool ResourceBudget::reserve(uint64_t bytes, std::function<bool()> const& cancelled) {
    if (bytes > capacity)
        return false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock<std::mutex> lock(mutex);
    while (capacity - held < bytes) {
        if (cancelled() || std::chrono::steady_clock::now() >= deadline)
            return false;
        freed.wait_for(lock, std::chrono::milliseconds(50));
    }
    held += bytes;
    return true;
}

bool ResourceBudget::tryReserve(uint64_t bytes) {
    std::lock_guard<std::mutex> const lock(mutex);
    if (capacity - held < bytes)
        return false;
    held += bytes;
    return true;
}

void ResourceBudget::release(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> const lock(mutex);
        held -= bytes;
    }
    freed.notify_all();
}

namespace {

// The bytes of a dictionary's budget that one request holds, given back
// when it is destroyed.
class BudgetShare {
public:
    explicit BudgetShare(ResourceBudget& budget_)
        : budget(budget_) {}
    ~BudgetShare() { resize(0); }

    BudgetShare(BudgetShare const&) = delete;
    BudgetShare& operator=(BudgetShare const&) = delete;

    // Takes `bytes` more, waiting for them as the budget says.
    bool grow(uint64_t bytes, std::function<bool()> const& cancelled) {
        if (!budget.reserve(bytes, cancelled))
            return false;
        held += bytes;
        return true;
    }
    bool tryGrow(uint64_t bytes) {
        if (!budget.tryReserve(bytes))
            return false;
        held += bytes;
        return true;
    }
    // Keeps `bytes` of what is held, no more.
    void resize(uint64_t bytes) {
        if (bytes < held) {
            budget.release(held - bytes);
            held = bytes;
        }
    }
    uint64_t size() const { return held; }

private:
    ResourceBudget& budget;
    uint64_t held = 0;
};

} // namespace

// A resource of the dictionary, read on the thread pool. Its bytes count
// against the dictionary's budget from before they are read until the
// request is destroyed.
class DslResourceRequest : public Dictionary::PoolDataRequest {
public:
    DslResourceRequest(std::string const& name_, sptr<DslDictionary> dict_)
        : resourceName(name_)
        , dict(std::move(dict_))
        , share(dict->resourceBudget) {}
    // The bytes go before their share of the budget does.
    ~DslResourceRequest() override {
        Mutex::Lock lock(dataMutex);
        std::vector<char>().swap(data);
    }

    void run();

private:
    bool load();
    bool readFile(std::string const& path);
    bool readArchiveEntry();
    void convertTiff();
    // Whether the budget's bytes for `size` more could be had; once they
    // could not, nothing more is tried.
    bool reserve(uint64_t size) {
        budgetRefused = !share.grow(size, [this] { return isCancelled(); });
        return !budgetRefused;
    }

    std::string resourceName;
    sptr<DslDictionary> dict;
    BudgetShare share;
    bool budgetRefused = false;
};

void DslResourceRequest::run() {
    if (isCancelled()) {
        finish();
        return;
    }
    try {
        std::string const& notReady = dict->ensureInitDone();
        if (!notReady.empty())
            setErrorString(QString::fromStdString(notReady));
        else if (load()) {
            if (Filetype::isNameOfTiff(resourceName))
                convertTiff();
            Mutex::Lock lock(dataMutex);
            hasAnyData = true;
        }
    } catch (...) {
        // A resource that cannot be read, for whatever reason, is not there.
        Mutex::Lock lock(dataMutex);
        std::vector<char>().swap(data);
        hasAnyData = false;
    }
    {
        Mutex::Lock lock(dataMutex);
        share.resize(data.size());
    }
    finish();
}

bool DslResourceRequest::load() {
    std::string const path = dict->findResourceFile(FsEncoding::encode(resourceName));
    if (!path.empty()) {
        printf("n is %s\n", path.c_str());
        if (readFile(path))
            return true;
    }
    return !isCancelled() && !budgetRefused && readArchiveEntry();
}

bool DslResourceRequest::readFile(std::string const& path) {
    std::unique_ptr<FILE, decltype(&fclose)> const file(fopen(path.c_str(), "rb"), &fclose);
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > Dictionary::maxResourceSize || !reserve(uint64_t(st.st_size)))
        return false;
    std::vector<char> bytes(static_cast<size_t>(st.st_size));
    if (fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        share.resize(0); // for the archive to have
        return false;
    }
    Mutex::Lock lock(dataMutex);
    data.swap(bytes);
    return true;
}

bool DslResourceRequest::readArchiveEntry() {
    // The size an entry states is known before its bytes are read, and the
    // budget is waited for without the archive's lock.
    std::optional<DslDictionary::ArchiveEntry> entry;
    {
        Mutex::Lock archiveLock(dict->resourceArchiveMutex);
        entry = dict->servableArchiveEntry(resourceName);
    }
    if (!entry || !reserve(entry->size))
        return false;
    std::vector<char> bytes;
    {
        Mutex::Lock archiveLock(dict->resourceArchiveMutex);
        if (!dict->readArchiveEntry(*entry, bytes))
            return false;
    }
    Mutex::Lock lock(dataMutex);
    data.swap(bytes);
    return true;
}

void DslResourceRequest::convertTiff() {
    Mutex::Lock lock(dataMutex);
    QImage const image = QImage::fromData(reinterpret_cast<uchar const*>(data.data()),
                                          static_cast<int>(data.size()));
    if (image.isNull())
        return;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // A picture that grows past what the budget has free stays as stored.
    if (!image.save(&buffer, "BMP") || (uint64_t(bmp.size()) > share.size() &&
                                        !share.tryGrow(uint64_t(bmp.size()) - share.size())))
        return;
    data.assign(bmp.begin(), bmp.end());
}

DslDictionary::DslDictionary(std::string const& id, std::string const& indexFile,
                             std::vector<std::string> const& dictionaryFiles)
    : BtreeIndexing::BtreeDictionary(id, dictionaryFiles)
    , idx(indexFile, "rb")
    , idxHeader(readHeader(idx)) {
    // A damaged header is refused, and the index removed so that the next
    // load builds it again.
    if (idxHeader.dslEncoding > Details::Utf8)
        idx.refuse(exCorruptedIndex());
    uint32_t const nameSize = File::readU32(idx);
    long const here = idx.tell();
    idx.seekEnd(0);
    long const fileSize = idx.tell();
    if (here < 0 || fileSize < here || uint64_t(fileSize - here) < nameSize)
        idx.refuse(exCorruptedIndex());
    idx.seek(here);
    name.resize(nameSize);
    idx.read(name.data(), nameSize);
    name = Dictionary::nameForDisplay(name);
}

DslDictionary::~DslDictionary() {
    if (initJobStarted) {
        initJobEnded.acquire();
        LX_TSAN_ACQUIRE(&initJobEnded);
    }
    Mutex::Lock lock(initMutex);
    if (resourceArchive)
        zip_close(resourceArchive);
    dataFile.reset();
}

void DslDictionary::deferredInit() {
    if (initDone.loadAcquire())
        return;
    Mutex::Lock lock(initMutex);
    if (initDone.loadAcquire() || initJobStarted)
        return;
    initJobStarted = true;
    // The hand-over through the pool is told to ThreadSanitizer, which does
    // not see the toolkit's own (see dictionary/dictionary.h).
    auto* const job = new DslDeferredInitRunnable(*this, initJobEnded);
    LX_TSAN_RELEASE(job);
    QThreadPool::globalInstance()->start(job, -1000);
}

std::string const& DslDictionary::ensureInitDone() {
    doDeferredInit();
    return initErrorText;
}

void DslDictionary::doDeferredInit() {
    if (initDone.loadAcquire())
        return;
    Mutex::Lock lock(initMutex);
    if (initDone.loadAcquire())
        return;

    try {
        // The tree first, so that damage found from here on is reported with
        // the dictionary's name; nothing searches it before initDone is set.
        openIndex(BtreeIndexing::IndexInfo(idxHeader.btreeMaxElements, idxHeader.btreeRootOffset),
                  idx, idxMutex);

        chunks = std::make_shared<ChunkedStorage::Reader>(idx, idxHeader.chunksOffset);

        dataFile.reset(dict_data_open(dictionaryFiles[0].c_str(), 0));
        if (!dataFile)
            throw exCantReadFile(dictionaryFiles[0]);

        if (idxHeader.hasAbrv)
            loadAbbreviations();

        // Read-only: nothing here ever changes the archive.
        int error = 0;
        resourceArchive = zip_open((dictionaryFiles[0] + ".files.zip").c_str(), ZIP_RDONLY, &error);
    } catch (std::exception const& e) {
        initErrorText = e.what();
    } catch (...) {
        initErrorText = "Unknown error";
    }
    initDone.storeRelease(1);
}

void DslDictionary::loadAbbreviations() {
    std::vector<char> chunk;
    size_t left = 0;
    char const* ptr = chunks->getBlock(idxHeader.abrvAddress, chunk, left);

    auto damaged = [&] {
        idx.invalidate("the abbreviation block runs past its chunk");
        return exCorruptedIndex();
    };
    auto readU32 = [&] {
        if (left < 4)
            throw damaged();
        uint32_t const value = File::getU32(ptr);
        ptr += 4;
        left -= 4;
        return value;
    };
    auto readString = [&] {
        uint32_t const size = readU32();
        if (left < size)
            throw damaged();
        std::string text(ptr, size);
        ptr += size;
        left -= size;
        return text;
    };

    uint32_t const count = readU32();
    for (uint32_t i = 0; i < count; ++i) {
        std::string key = readString();
        abbreviations[std::move(key)] = readString();
    }
    printf("Loading %u abbrv\n", count);
}

QIcon DslDictionary::getIcon() {
    if (!iconLoaded) {
        iconLoaded = true;
        icon = loadIcon();
    }
    return icon.isNull() ? QIcon(QStringLiteral(":/icons/icon32_dsl.png")) : icon;
}

QIcon DslDictionary::loadIcon() const {
    QString path = QDir::fromNativeSeparators(QString::fromLocal8Bit(dictionaryFiles[0].c_str()));
    path.chop(path.endsWith(QLatin1String(".dsl.dz"), Qt::CaseInsensitive) ? 6 : 3);
    path += QLatin1String("bmp");

    QImage image;
    if (!QFileInfo(path).isFile() || !image.load(path))
        return {};
    image.setAlphaChannel(image.createMaskFromColor(QColor(192, 192, 192).rgb(), Qt::MaskOutColor));

    int const side = std::max(image.width(), image.height());
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    }
    return QIcon(QPixmap::fromImage(square));
}

sptr<Dictionary::DataRequest> DslDictionary::getArticle(std::wstring const& word,
                                                        std::vector<std::wstring> const& alts) {
    return Dictionary::makePoolRequest<DslArticleRequest>(
        word, alts, std::static_pointer_cast<DslDictionary>(shared_from_this()));
}

sptr<Dictionary::DataRequest> DslDictionary::getResource(std::string const& name) {
    return Dictionary::makePoolRequest<DslResourceRequest>(
        name, std::static_pointer_cast<DslDictionary>(shared_from_this()));
}

void DslDictionary::loadArticle(uint32_t address, std::wstring const& foldedWord,
                                std::wstring& tildeValue, std::wstring& displayedHeadword,
                                unsigned& headwordIndex, std::wstring& articleText) {
    uint32_t articleOffset, articleSize;
    {
        Mutex::Lock lock(idxMutex);
        std::vector<char> chunk;
        size_t left = 0;
        char const* const block = chunks->getBlock(address, chunk, left);
        if (left < 8) {
            idx.invalidate("an article block runs past its chunk");
            throw exCorruptedIndex();
        }
        articleOffset = File::getU32(block);
        articleSize = File::getU32(block + 4);
    }
    printf("offset = %x\n", articleOffset);

    std::wstring article;
    {
        char* bytes;
        {
            Mutex::Lock lock(dataFileMutex);
            bytes = dict_data_read_(dataFile.get(), articleOffset, articleSize, nullptr, nullptr);
        }
        if (!bytes)
            throw exCantReadFile(dictionaryFiles[0]);
        std::unique_ptr<char, decltype(&free)> const owned(bytes, &free);
        article = Details::decodeDslText(static_cast<DslEncoding>(idxHeader.dslEncoding), bytes,
                                         articleSize);
    }

    // The headword lines, up to the first line that starts with a blank or
    // a tab: the first gives what "~" stands for; the first that matches the
    // word is shown. Each is taken as far as it was indexed.
    std::wstring tildeBase;
    bool matched = false;
    headwordIndex = 0;
    size_t pos = 0;
    for (bool first = true;; first = false) {
        size_t const end = std::min(article.find_first_of(L"\r\n", pos), article.size());
        std::wstring const line =
            article.substr(pos, std::min(end - pos, Details::maxHeadwordLineLength));

        if (first) {
            std::vector<std::wstring> variants;
            Details::expandOptionalParts(line, variants);
            tildeBase = variants.front();
            tildeValue = tildeBase;
            Details::processUnsortedParts(tildeValue, false);
        }

        if (!matched) {
            std::wstring headword = line;
            if (!first)
                Details::expandTildes(headword, tildeBase);
            std::wstring key = headword;
            Details::processUnsortedParts(key, true);
            std::vector<std::wstring> variants;
            Details::expandOptionalParts(Folding::applySimpleCaseOnly(key), variants);
            for (std::wstring& variant : variants) {
                Details::unescapeDsl(variant);
                Details::cutAtZeroCharacter(variant); // as it was indexed
                if (Folding::trimWhitespace(variant) == foldedWord) {
                    matched = true;
                    break;
                }
            }
            if (matched) {
                Details::processUnsortedParts(headword, false);
                displayedHeadword = headword;
            } else
                ++headwordIndex;
        }

        pos = end;
        if (pos < article.size() && article[pos] == L'\r')
            ++pos;
        if (pos < article.size() && article[pos] == L'\n')
            ++pos;
        if (pos >= article.size() || isDslWs(article[pos]))
            break;
    }

    if (!matched)
        displayedHeadword = tildeValue;
    // The body in place: it may be far larger than the headwords.
    article.erase(0, std::min(pos, article.size()));
    articleText.swap(article);
}

// ----- Markup to HTML ------------------------------------------------------

namespace {

// An address of one of the program's schemes, in the toolkit's encoded form.
std::string encodedUrl(char const* scheme, std::string const& host, std::string const& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QString::fromStdString(host));
    url.setPath(QLatin1Char('/') + QString::fromUtf8(path.data(), qsizetype(path.size())),
                QUrl::DecodedMode);
    return url.toEncoded().toStdString();
}

// Links that a page may follow; any other [url] is shown as text.
bool isSafeLink(std::string const& link) {
    std::string lower = link.substr(std::min(link.find_first_not_of(" \t"), link.size()));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char const* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (lower.rfind(scheme, 0) == 0)
            return true;
    return false;
}

std::string const noBreakSpace = "\xC2\xA0";

// A short explanation keeps to one line: its blanks and tabs become no-break
// spaces. A long one may wrap.
std::string titleOf(std::string const& value) {
    if (Utf8::decode(value).size() > 69)
        return value;
    std::string title;
    for (char const c : value)
        if (c == ' ' || c == '\t')
            title += noBreakSpace;
        else
            title += c;
    return title;
}

} // namespace

namespace {

// No character below U+0300 changes in, or takes part in, a composition
// to NFC except as its first character: the text can be normalised in
// pieces that begin at such characters.
bool startsNormalizationPiece(wchar_t ch) {
    return static_cast<uint32_t>(ch) < 0x300;
}

// `text` in the Unicode normalisation form C, taken through the toolkit a
// piece at a time, so that a long text never has three copies at once; a
// text of characters below U+0300 alone is left as it is.
void normalizeToNfc(std::wstring& text) {
    if (std::all_of(text.begin(), text.end(), startsNormalizationPiece))
        return;
    constexpr size_t pieceLength = 65536;
    std::wstring normalized;
    normalized.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(start + pieceLength, text.size());
        while (end < text.size() && !startsNormalizationPiece(text[end]))
            ++end;
        QString const piece = QString::fromUcs4(
            reinterpret_cast<char32_t const*>(text.data() + start), qsizetype(end - start));
        normalized += lx::toWString(piece.normalized(QString::NormalizationForm_C));
        start = end;
    }
    text.swap(normalized);
}

} // namespace

std::string DslDictionary::dslToHtml(std::wstring text) {
    // A text and its tree are the largest things a lookup holds: each is
    // freed as soon as it has served.
    normalizeToNfc(text);
    std::string html;
    {
        ArticleDom const dom(text);
        std::wstring().swap(text);
        html = processNodeChildren(dom.root);
    }

    std::string result = "<p>";
    result.reserve(html.size() + 16);
    for (size_t start = 0; start < html.size();) {
        size_t const end = std::min(html.find('\n', start), html.size() - 1) + 1;
        result.append(html, start, end - start);
        if (html[end - 1] == '\n')
            result += "</p><p>";
        start = end;
    }
    result += "</p>";
    return result;
}

std::string DslDictionary::processNodeChildren(ArticleDom::Node const& node) {
    std::string result;
    for (ArticleDom::Node const& child : node) {
        std::string html = processNode(child);
        if (result.empty())
            result = std::move(html);
        else
            result += html;
    }
    return result;
}

std::string DslDictionary::processNode(ArticleDom::Node const& node) {
    if (!node.tagNode)
        return Html::escape(Utf8::encode(node.text));

    std::wstring const& tag = node.name;
    auto span = [&](char const* cssClass) {
        return std::string("<span class=\"") + cssClass + "\">" + processNodeChildren(node) +
               "</span>";
    };

    if (tag == L"b")
        return "<b class=\"dsl_b\">" + processNodeChildren(node) + "</b>";
    if (tag == L"i")
        return "<i class=\"dsl_i\">" + processNodeChildren(node) + "</i>";
    if (tag == L"u") {
        std::string const children = processNodeChildren(node);
        bool const blankFirst = !children.empty() && (children[0] == ' ' || children[0] == '\t');
        return std::string(blankFirst ? " " : "") + "<span class=\"dsl_u\">" + children + "</span>";
    }
    if (tag == L"c") {
        std::string const color = node.attributes.empty()
                                      ? "c_default_color"
                                      : Html::escape(Utf8::encode(node.attributes));
        return "<font color=\"" + color + "\">" + processNodeChildren(node) + "</font>";
    }
    if (tag == L"*")
        return span("dsl_opt");
    if (Details::isMarginTag(tag))
        return "<div class=\"dsl_" + Utf8::encode(tag) + "\">" + processNodeChildren(node) +
               "</div>";
    if (tag == L"trn")
        return span("dsl_trn");
    if (tag == L"ex")
        return span("dsl_ex");
    if (tag == L"com")
        return span("dsl_com");
    if (tag == L"s") {
        std::string const fileName = Utf8::encode(node.renderAsText());
        if (Filetype::isNameOfSound(fileName))
            return soundHtml(fileName);
        std::string const link = Html::escape(encodedUrl("bres", getId(), fileName));
        if (Filetype::isNameOfPicture(fileName))
            return "<img src=\"" + link + "\" alt=\"" + Html::escape(fileName) + "\"/>";
        return "<a class=\"dsl_s\" href=\"" + link + "\">" + processNodeChildren(node) + "</a>";
    }
    if (tag == L"url") {
        std::string const link = Utf8::encode(node.renderAsText());
        if (!isSafeLink(link))
            return processNodeChildren(node);
        return "<a class=\"dsl_url\" href=\"" + Html::escape(link) + "\">" +
               processNodeChildren(node) + "</a>";
    }
    if (tag == L"!trs")
        return span("dsl_trs");
    if (tag == L"p") {
        std::string title;
        auto const found = abbreviations.find(Utf8::encode(node.renderAsText()));
        if (found != abbreviations.end())
            title = " title=\"" + Html::escape(titleOf(found->second)) + "\"";
        return "<span class=\"dsl_p\"" + title + ">" + processNodeChildren(node) + "</span>";
    }
    if (tag == L"'")
        return "<span class=\"dsl_stress\">" + processNodeChildren(node) + "\xCC\x81</span>";
    if (tag == L"lang")
        return span("dsl_lang");
    if (tag == L"ref")
        return "<a class=\"dsl_ref\" href=\"" +
               Html::escape(
                   encodedUrl("lxlookup", "localhost", Utf8::encode(node.renderAsText()))) +
               "\">" + processNodeChildren(node) + "</a>";
    if (tag == L"sub")
        return "<sub>" + processNodeChildren(node) + "</sub>";
    if (tag == L"sup")
        return "<sup>" + processNodeChildren(node) + "</sup>";
    if (tag == L"t")
        return span("dsl_t");
    return span("dsl_unknown");
}

std::string DslDictionary::soundHtml(std::string const& fileName) {
    // A sound this dictionary does not have is asked of every dictionary of
    // the group when played.
    bool const here =
        !findResourceFile(FsEncoding::encode(fileName)).empty() || archiveHasEntry(fileName);
    std::string const link =
        "\"" + encodeSoundAddress(encodedUrl("lxau", here ? getId() : "search", fileName)) + "\"";
    return addAudioLink(link, getId()) + "<span class=\"dsl_s_wav\"><a href=" + link +
           "><img src=\"qrcx://localhost/icons/playsound.png\" border=\"0\" align=\"absmiddle\" "
           "alt=\"Play\"/></a></span>";
}

// ----- Resources -----------------------------------------------------------

namespace {

// No absolute names, no ".." segments, no zero bytes.
bool isAcceptableName(std::string const& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t const end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string realPathOf(std::string const& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The file `name` in `folder` when its real path lies inside the folder's and
// it is a regular file; empty otherwise.
std::string fileInside(std::string const& folder, std::string const& name) {
    std::string const realFolder = realPathOf(folder.empty() ? "/" : folder);
    std::string const realFile = realPathOf(folder + FsEncoding::separator() + name);
    struct stat st {};
    if (realFolder.empty() || realFile.empty() || stat(realFile.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return {};
    std::string const prefix = realFolder.ends_with(FsEncoding::separator())
                                   ? realFolder
                                   : realFolder + FsEncoding::separator();
    return realFile.compare(0, prefix.size(), prefix) == 0 ? realFile : std::string();
}

} // namespace

std::string DslDictionary::findResourceFile(std::string const& name) const {
    if (!isAcceptableName(name))
        return {};
    std::string const& dataFileName = dictionaryFiles[0];
    std::string found = fileInside(FsEncoding::dirname(dataFileName), name);
    if (found.empty())
        found = fileInside(dataFileName + ".files", name);
    return found;
}

std::optional<DslDictionary::ArchiveEntry>
DslDictionary::servableArchiveEntry(std::string const& entryName) {
    if (!resourceArchive)
        return std::nullopt;
    zip_int64_t const index = zip_name_locate(resourceArchive, entryName.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(resourceArchive, zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > Dictionary::maxResourceSize)
        return std::nullopt;

    // Files only: no folders, no links, no devices. A Unix mode is trusted
    // only when it states a file type: Python's zipfile, for one, gives the
    // files it is handed as bytes bare permissions (0600).
    if (st.valid & ZIP_STAT_NAME) {
        size_t const length = std::strlen(st.name);
        if (length && st.name[length - 1] == '/')
            return std::nullopt;
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(resourceArchive, zip_uint64_t(index), 0, &system,
                                         &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        mode_t const mode = attributes >> 16;
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
            return std::nullopt;
    }
    return ArchiveEntry{zip_uint64_t(index), st.size};
}

bool DslDictionary::archiveHasEntry(std::string const& name) {
    Mutex::Lock lock(resourceArchiveMutex);
    return servableArchiveEntry(name).has_value();
}

namespace {

using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// Reads `size` bytes of `file` into `buffer` in pieces; false when it holds
// fewer.
bool readFully(zip_file_t* file, char* buffer, uint64_t size) {
    uint64_t got = 0;
    while (got < size) {
        zip_int64_t const read = zip_fread(file, buffer + got, size - got);
        if (read <= 0)
            return false;
        got += zip_uint64_t(read);
    }
    return true;
}

// Whether `file` inflates to at least `size` bytes, counted through a small
// buffer.
bool holdsAtLeast(zip_file_t* file, uint64_t size) {
    char piece[65536];
    for (uint64_t got = 0; got < size;) {
        zip_int64_t const read =
            zip_fread(file, piece, std::min<uint64_t>(sizeof(piece), size - got));
        if (read <= 0)
            return false;
        got += zip_uint64_t(read);
    }
    return true;
}

} // namespace

bool DslDictionary::readArchiveEntry(ArchiveEntry const& entry, std::vector<char>& out) {
    auto open = [&] {
        return ZipFile(zip_fopen_index(resourceArchive, entry.index, 0), &zip_fclose);
    };
    // The stated size of a large entry is believed only once it has been
    // inflated that far: a few bytes may state hundreds of megabytes.
    if (entry.size > 65536) {
        ZipFile const counted = open();
        if (!counted || !holdsAtLeast(counted.get(), entry.size))
            return false;
    }
    ZipFile const file = open();
    if (!file)
        return false;
    std::vector<char> bytes(static_cast<size_t>(entry.size));
    if (!readFully(file.get(), bytes.data(), entry.size))
        return false;
    out.swap(bytes);
    return true;
}

} // namespace Dsl
