#pragma once
// DSL dictionaries: indexing them and serving their articles and resources.
//
// A DSL dictionary is a ".dsl" or ".dsl.dz" text file (see dsl_details.h),
// with an optional abbreviation file beside it ("NAME_abrv.dsl" and a few
// spellings of it) and optional resources (pictures, sounds) next to it, in a
// "NAME.dsl.files" folder or in a "NAME.dsl.files.zip" archive.
// makeDictionaries() builds one index file per dictionary in the index folder
// (signature "DSLX", version 17; the layout is described in dsl.cpp) when it
// is missing, stale or of another format. Only headwords are indexed: an
// article is read again from the data file, by its offset and size, when it
// is shown.
//
// A DslDictionary opens its data file, abbreviations and archive late, in a
// deferred initialisation on the global thread pool (or in the first job
// that needs them); a data file that cannot be opened then makes every
// search, article and resource request report "Can't read file NAME". Its
// article and resource requests run on the global thread pool and hold an
// sptr to the dictionary, which must therefore be owned by an sptr.
//
// Resource names come from articles and URLs: absolute names and names with
// ".." segments are refused, and a file is served only when its real path
// lies inside the data file's folder or its ".files" folder. Archive entries
// are looked up by name only. Article links other than http, https, ftp and
// mailto are shown as text.

#include <QAtomicInt>
#include <QIcon>
#include <QSemaphore>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/chunkedstorage.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictzip.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/sptr.h"
#include "formats/dsl_details.h"
#include "text/ex.h"

struct zip;

namespace Dsl {

// A damaged index file: a block that runs past its chunk.
LX_DEF_EX(exCorruptedIndex, "The DSL index file is corrupted", Dictionary::Ex)

// One dictionary per ".dsl" or ".dsl.dz" name among `fileNames` (full names
// in the file system's encoding; abbreviation files and other names are
// passed over), in their order. `indicesDir` ends with a separator;
// `initializing` hears the name of every dictionary being indexed. A file
// that cannot be read or indexed is left out with one line on standard
// error; nothing is thrown.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

// The bytes that the resource requests of one dictionary hold at once. A
// request reserves a resource's size before it reads it and gives the bytes
// back when it is destroyed, so that the pictures of a hostile archive hold
// no more than this together however many a page asks for at once. A
// request waits while others hold the bytes it needs, for a few seconds at
// most. Thread-safe.
class ResourceBudget {
public:
    explicit ResourceBudget(uint64_t capacity);

    // Reserves `bytes`; false for more than the capacity, or when they were
    // not free before `cancelled` said so or the wait ran out.
    bool reserve(uint64_t bytes, std::function<bool()> const& cancelled);
    // Reserves `bytes` when they are free now.
    bool tryReserve(uint64_t bytes);
    void release(uint64_t bytes);

private:
    std::mutex mutex;
    std::condition_variable freed;
    uint64_t const capacity;
    uint64_t held = 0;
};

// The first 48 bytes of an index file, twelve 32-bit little-endian words.
struct DslIndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t dslEncoding = 0;
    uint32_t chunksOffset = 0;
    uint32_t hasAbrv = 0;
    uint32_t abrvAddress = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
    uint32_t articleCount = 0;
    uint32_t wordCount = 0;
    uint32_t langFrom = 0;
    uint32_t langTo = 0;
};

class DslDictionary : public BtreeIndexing::BtreeDictionary {
public:
    // Opens the index and reads its header and the dictionary's name. The
    // first of `dictionaryFiles` is the data file. Throws the File
    // exceptions and exCorruptedIndex.
    DslDictionary(std::string const& id, std::string const& indexFile,
                  std::vector<std::string> const& dictionaryFiles);
    // Waits for a deferred initialisation that was started.
    ~DslDictionary() override;

    // Starts the initialisation on the global thread pool, at low priority,
    // unless it has run or been started.
    void deferredInit() override;

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return idxHeader.articleCount; }
    uint32_t getWordCount() override { return idxHeader.wordCount; }
    // The picture NAME.bmp beside the data file, or the DSL icon. GUI thread.
    QIcon getIcon() override;
    uint32_t getLangFrom() const override { return idxHeader.langFrom; }
    uint32_t getLangTo() const override { return idxHeader.langTo; }

    // The articles of `word` and of the headwords in `alts`, in the order
    // the index gives them, each once per headword line that matched.
    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;

    // The bytes of a resource (a UTF-8 name): the file next to the data file,
    // else in its ".files" folder, else in its ".files.zip" archive (with no
    // regard to case); TIFF pictures come as BMP where they can be decoded.
    // Finishes without data when there is no such resource, and when the
    // dictionary's other resource requests hold its budget (ResourceBudget)
    // for longer than the request may wait.
    sptr<Dictionary::DataRequest> getResource(std::string const& name) override;

    // Runs the initialisation now unless it has run; empty when the
    // dictionary can be used, else why not. Thread-safe.
    std::string const& ensureInitDone() override;

    // One article read from the data file. `foldedWord` is the word asked
    // for under simple case folding. Gives the text that "~" stands for in
    // the body, the headword line to show (the one matching the word, else
    // the first), the number of headword lines before the matching one (all
    // of them when none matched) and the body. Thread-safe once initialised.
    // Throws exCorruptedIndex, the chunk store's exceptions and
    // "Can't read file".
    void loadArticle(uint32_t address, std::wstring const& foldedWord, std::wstring& tildeValue,
                     std::wstring& displayedHeadword, unsigned& headwordIndex,
                     std::wstring& articleText);

    // DSL text to HTML: one paragraph per line. Thread-safe once initialised.
    std::string dslToHtml(std::wstring text);

    // The HTML of the children of `node`, one after the other.
    std::string processNodeChildren(Dsl::Details::ArticleDom::Node const& node);

private:
    friend class DslDeferredInitRunnable;
    friend class DslResourceRequest;

    struct DictDataCloser {
        void operator()(dict_data* data) const { dict_data_close(data); }
    };

    void doDeferredInit();
    void loadAbbreviations();
    std::string processNode(Dsl::Details::ArticleDom::Node const& node);
    std::string soundHtml(std::string const& name);
    // The file of a resource name next to the data file or in its ".files"
    // folder (a name in the file system's encoding), or empty when there is
    // none that may be served.
    std::string findResourceFile(std::string const& name) const;
    struct ArchiveEntry {
        uint64_t index;
        uint64_t size;
    };
    // The archive's entry of that name (no regard to case) when it may be
    // served: a file, no folder, link or device, of a known size within
    // Dictionary::maxResourceSize. The one test of both functions below.
    // The caller holds resourceArchiveMutex.
    std::optional<ArchiveEntry> servableArchiveEntry(std::string const& name);
    // Whether the archive holds an entry of that name that may be served.
    // Takes resourceArchiveMutex.
    bool archiveHasEntry(std::string const& name);
    // The bytes of `entry` into `out`, no more than its stated size; false
    // when it holds fewer. Memory is taken only for bytes that the entry
    // was found to hold. The caller holds resourceArchiveMutex.
    bool readArchiveEntry(ArchiveEntry const& entry, std::vector<char>& out);
    QIcon loadIcon() const;

    Mutex idxMutex;
    File::Class idx;
    DslIndexHeader idxHeader;
    sptr<ChunkedStorage::Reader> chunks;
    std::string name;
    std::map<std::string, std::string> abbreviations;
    Mutex dataFileMutex;
    std::unique_ptr<dict_data, DictDataCloser> dataFile;
    Mutex resourceArchiveMutex;
    zip* resourceArchive = nullptr;
    ResourceBudget resourceBudget{Dictionary::maxResourceSize};
    QIcon icon;
    bool iconLoaded = false;
    QAtomicInt initDone;
    Mutex initMutex;
    bool initJobStarted = false;
    QSemaphore initJobEnded;
    std::string initErrorText;
};

} // namespace Dsl
