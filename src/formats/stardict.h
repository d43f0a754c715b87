#pragma once
// StarDict dictionaries: finding their files, indexing them and serving their
// articles.
//
// A StarDict dictionary is an ".ifo" description with a ".idx" headword list,
// a ".dict" data file (plain or dictzip) and an optional ".syn" synonym list;
// the lists may be plain, gzip or dictzip. makeDictionaries() builds one index
// file per dictionary in the index folder (when it is missing, stale or of
// another format) and returns the dictionaries. Every headword and every
// synonym is indexed; a synonym leads to the article of the headword it names.
//
// All these files are outside input. A dictionary whose files are damaged is
// reported on the error output and left out; a damaged article is shown as far
// as it could be read. Exceptions below derive from Dictionary::Ex.
//
// A StardictDictionary is made on the loading thread and then used on the GUI
// thread. Its article and synonym requests run on the global thread pool and
// hold an sptr to the dictionary, which must therefore be owned by an sptr.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/chunkedstorage.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictzip.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

namespace Stardict {

LX_DEF_EX(exNotAnIfoFile, "Not an .ifo file", Dictionary::Ex)
LX_DEF_EX_STR(exBadFieldInIfo, "Bad field in .ifo file encountered:", Dictionary::Ex)
LX_DEF_EX_STR(exNoIdxFile, "No corresponding .idx file was found for", Dictionary::Ex)
LX_DEF_EX_STR(exNoDictFile, "No corresponding .dict file was found for", Dictionary::Ex)
LX_DEF_EX_STR(exNoSynFile, "No corresponding .syn file was found for", Dictionary::Ex)
LX_DEF_EX(ex64BitsNotSupported, "64-bit indices are not presently supported, sorry", Dictionary::Ex)
LX_DEF_EX(exDicttypeNotSupported, "Dictionaries with dicttypes are not supported, sorry",
          Dictionary::Ex)
LX_DEF_EX_STR(exCantReadFile, "Can't read file", Dictionary::Ex)
LX_DEF_EX_STR(exSuddenEndOfFile, "Sudden end of file", Dictionary::Ex)
LX_DEF_EX_STR(exIncorrectOffset, "Incorrect offset encountered in file", Dictionary::Ex)
// A headword or synonym list that inflates past what an index can hold.
LX_DEF_EX_STR(exListTooLarge, "The list is too large to be indexed:", Dictionary::Ex)

// The dictionaries among `fileNames` (full paths in the file system's
// encoding; those ending in ".ifo" in any case are tried), in their order.
// `indicesDir` ends with a separator. Prints one line for every dictionary
// that cannot be used and goes on with the next; throws nothing of its own.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing);

// Stores `name` in `found` and returns true when File::exists(name).
bool tryPossibleName(std::string const& name, std::string& found);

// The companions of an ".ifo" file. Throws exNoIdxFile or exNoDictFile;
// `synFileName` is left empty when there is no synonym list.
void findCorrespondingFiles(std::string const& ifoFileName, std::string& idxFileName,
                            std::string& dictFileName, std::string& synFileName);

// The parsed ".ifo" description.
struct Ifo {
    std::string bookname;
    uint32_t wordcount = 0;
    uint32_t synwordcount = 0;
    uint32_t idxfilesize = 0;
    uint32_t idxoffsetbits = 32;
    std::string sametypesequence;
    std::string dicttype;

    // Parses an ".ifo" file opened in text mode. Throws exNotAnIfoFile,
    // exBadFieldInIfo and the File exceptions.
    explicit Ifo(File::Class& ifoFile);
};

// Reads a headword list (isSynFile false) or a synonym list (true) into the
// index being built. For a headword list `articleOffsets` may be null; when
// given it receives the block address of every record in record order. Room
// for `expectedRecords` records (the declared count, as far as the list can
// hold that many) is made beforehand in both. A synonym list needs the
// addresses of the headword list
// read before. A headword that is not valid UTF-8 is left out of the index,
// and one warning line counts such headwords. Throws exCantReadFile,
// exSuddenEndOfFile, exIncorrectOffset, exListTooLarge, File::exNotRegularFile
// and the chunk store's exceptions.
void handleIdxSynFile(std::string const& fileName, BtreeIndexing::IndexedWords& indexedWords,
                      ChunkedStorage::Writer& chunks, std::vector<uint32_t>* articleOffsets,
                      bool isSynFile, uint32_t expectedRecords = 0);

// The index header (see stardict.cpp for its layout on disk).
struct IndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t chunksOffset = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
    uint32_t wordCount = 0;
    uint32_t synWordCount = 0;
    uint32_t bookNameSize = 0;
    uint32_t sameTypeSequenceSize = 0;
    uint32_t langFrom = 0;
    uint32_t langTo = 0;
};

// One StarDict dictionary over its index file and data file.
class StardictDictionary : public BtreeIndexing::BtreeDictionary {
public:
    // Opens the index file and the data file (the third of
    // `dictionaryFiles`). Throws the File and chunk store exceptions and
    // exCantReadFile.
    StardictDictionary(std::string const& id, std::string const& indexFile,
                       std::vector<std::string> const& dictionaryFiles);
    ~StardictDictionary() override;

    std::string getName() override { return bookName; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return idxHeader.wordCount; }
    uint32_t getWordCount() override { return idxHeader.wordCount + idxHeader.synWordCount; }
    QIcon getIcon() override;
    uint32_t getLangFrom() const override { return idxHeader.langFrom; }
    uint32_t getLangTo() const override { return idxHeader.langTo; }

    // The main headwords of the articles that `word` reaches through a
    // synonym (or a spelling differing in more than letter case).
    sptr<Dictionary::WordSearchRequest> findHeadwordsForSynonym(std::wstring const& word) override;

    // The articles of `word` (headed by their headwords, those equal to
    // `word` apart from letter case first) and of the headwords in `alts`.
    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;

    // The headword stored with the article block at `address`, and the
    // article's HTML. Takes the dictionary's locks itself; thread-safe.
    // Throws exCantReadFile and the chunk store's exceptions.
    void loadArticle(uint32_t address, std::string& headword, std::string& articleText);

    // The HTML of one field of type `type`. Pure and thread-safe.
    static std::string handleResource(char type, char const* data, uint32_t size);

private:
    struct DictDataCloser {
        void operator()(dict_data* dz) const { dict_data_close(dz); }
    };

    IndexHeader readHeader();
    std::string loadString(uint32_t size);
    std::string articleHtml(std::string const& headword, char const* data, uint32_t size) const;

    std::string indexFileName;
    Mutex idxMutex;
    File::Class idx;
    IndexHeader idxHeader;
    std::string bookName;
    std::string sameTypeSequence;
    // Reads idx until it is destroyed: after it.
    ChunkedStorage::Reader chunks;
    Mutex dzMutex;
    std::unique_ptr<dict_data, DictDataCloser> dz;
};

} // namespace Stardict
