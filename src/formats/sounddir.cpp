#include "formats/sounddir.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "dictionary/btreeidx.h"
#include "dictionary/chunkedstorage.h"
#include "dictionary/file.h"
#include "dictionary/filetype.h"
#include "dictionary/mutex.h"
#include "formats/indexheader.h"
#include "formats/soundarticle.h"
#include "text/wstring_qt.h"

// Our index file of one sound folder. All numbers are unsigned 32-bit
// little-endian.
//
//   offset  size  field
//        0     4  signature: the bytes "SDRX"
//        4     4  formatVersion: 6
//        8     4  soundsCount: the number of sound files indexed
//       12     4  chunksOffset: where the chunked store's table lies
//       16     4  btreeMaxElements: node size of the headword B-tree
//       20     4  btreeRootOffset: file offset of the B-tree's root
//       24        the chunked store (chunkedstorage.h): one block per sound
//                 file, its path relative to the folder in UTF-8 and a zero
//                 byte, the blocks one after another
//                 the B-tree (btreeidx.h): each file's name up to its last
//                 dot, with its block's address as the article address
//
// The header is first written as zeros and filled in last, so a build that
// stops half-way leaves a file the next load rebuilds.

namespace SoundDir {
namespace {

constexpr char indexSignature[4] = {'S', 'D', 'R', 'X'};
constexpr uint32_t currentFormatVersion = 6;
constexpr size_t headerSize = 24;

struct SoundDirIndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t soundsCount = 0;
    uint32_t chunksOffset = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
};

SoundDirIndexHeader readHeader(File::Class& file) {
    SoundDirIndexHeader header;
    IndexHeader::read(file,
                      {&header.signature, &header.formatVersion, &header.soundsCount,
                       &header.chunksOffset, &header.btreeMaxElements, &header.btreeRootOffset});
    return header;
}

void writeHeader(File::Class& file, SoundDirIndexHeader const& header) {
    IndexHeader::write(file,
                       {header.signature, header.formatVersion, header.soundsCount,
                        header.chunksOffset, header.btreeMaxElements, header.btreeRootOffset});
}

// The file that `stored`, a path from the index, names in `folder`: the
// path below the folder, with "." and ".." steps taken away; empty when it
// is not below it. Every path the walk stores is relative and plain; a
// damaged index may hold an absolute one or one that climbs out.
QString fileBelow(QString const& folder, QString const& stored) {
    if (folder.isEmpty())
        return {};
    QString const path = QDir::cleanPath(QDir(folder).filePath(stored));
    QString const prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix) && path.size() > prefix.size() ? path : QString();
}

// What the walk of one folder tree collects.
class FolderWalk {
public:
    // `basePath` is the folder's canonical path.
    FolderWalk(QString const& basePath, BtreeIndexing::IndexedWords& indexedWords,
               ChunkedStorage::Writer& chunks)
        : base(basePath)
        , indexedWords(indexedWords)
        , chunks(chunks) {}

    // Walks `folder` and, through it, its subfolders. Symbolic links are
    // followed wherever they lead; the stored paths run through the links,
    // so they all lie below the base.
    void addDir(QDir const& folder);

    uint32_t soundsCount = 0;

private:
    void addSound(QFileInfo const& file);

    QDir const base;
    BtreeIndexing::IndexedWords& indexedWords;
    ChunkedStorage::Writer& chunks;
    // Folders already walked, canonical: a link back into the tree is not
    // followed a second time, so the walk ends.
    std::set<QString> foldersEntered;
};

void FolderWalk::addDir(QDir const& folder) {
    if (!foldersEntered.insert(folder.canonicalPath()).second)
        return;
    QFileInfoList const entries =
        folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (QFileInfo const& entry : entries) {
        if (entry.isDir())
            addDir(QDir(entry.filePath()));
        else if (entry.isFile() && Filetype::isNameOfSound(entry.fileName().toUtf8().toStdString()))
            addSound(entry);
    }
}

void FolderWalk::addSound(QFileInfo const& file) {
    QByteArray const relative = base.relativeFilePath(file.filePath()).toUtf8();
    uint32_t const address = chunks.startNewBlock();
    chunks.addToBlock(relative.constData(), size_t(relative.size()) + 1);

    std::wstring headword = lx::toWString(file.fileName());
    size_t const dot = headword.rfind(L'.');
    if (dot != std::wstring::npos)
        headword.erase(dot);
    indexedWords.addWord(headword, address);
    ++soundsCount;
}

// Indexes the folder whose canonical path is `folder`.
void buildIndexFile(Config::SoundDir const& soundDir, QString const& folder,
                    std::string const& indexFile, Dictionary::Initializing& initializing) {
    initializing.indexingDictionary(soundDir.name.toUtf8().toStdString());

    File::Class idx(indexFile, "wb");
    char const placeholder[headerSize] = {};
    idx.write(placeholder, headerSize);

    BtreeIndexing::IndexedWords indexedWords;
    ChunkedStorage::Writer chunks(idx);
    FolderWalk walk(folder, indexedWords, chunks);
    walk.addDir(QDir(folder));

    SoundDirIndexHeader header;
    header.soundsCount = walk.soundsCount;
    header.chunksOffset = chunks.finish();
    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(indexedWords, idx);
    header.signature = IndexHeader::signatureWord(indexSignature);
    header.formatVersion = currentFormatVersion;
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;
    writeHeader(idx, header);
    // Closed here rather than by the destructor, so that a failed last write
    // (a full disk) is raised instead of leaving a bad index.
    idx.close();
}

// `name` read as an unsigned 32-bit decimal number: digits only.
bool parseAddress(std::string const& name, uint32_t& address) {
    if (name.empty() || name.size() > 10)
        return false;
    uint64_t value = 0;
    for (char const c : name) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > std::numeric_limits<uint32_t>::max())
        return false;
    address = static_cast<uint32_t>(value);
    return true;
}

sptr<Dictionary::DataRequest> noData() {
    return std::make_shared<Dictionary::DataRequestInstant>(false);
}

class SoundDirDictionary : public BtreeIndexing::BtreeDictionary {
public:
    SoundDirDictionary(std::string const& id, std::string const& name, std::string const& indexFile,
                       std::vector<std::string> const& dictionaryFiles);

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return idxHeader.soundsCount; }
    uint32_t getWordCount() override { return idxHeader.soundsCount; }
    QIcon getIcon() override { return QIcon(":/icons/playsound.png"); }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;
    sptr<Dictionary::DataRequest> getResource(std::string const& name) override;

private:
    // The relative path stored at `address`; false unless the address is
    // the start of a stored path.
    bool storedPath(uint32_t address, std::string& relative);

    std::string name;
    Mutex idxMutex;
    File::Class idx;
    SoundDirIndexHeader idxHeader;
    ChunkedStorage::Reader chunks;
};

SoundDirDictionary::SoundDirDictionary(std::string const& id, std::string const& name_,
                                       std::string const& indexFile,
                                       std::vector<std::string> const& dictionaryFiles)
    : BtreeIndexing::BtreeDictionary(id, dictionaryFiles)
    , name(name_)
    , idx(indexFile, "rb")
    , idxHeader(readHeader(idx))
    , chunks(idx, idxHeader.chunksOffset) {
    openIndex(BtreeIndexing::IndexInfo(idxHeader.btreeMaxElements, idxHeader.btreeRootOffset), idx,
              idxMutex);
}

sptr<Dictionary::DataRequest>
SoundDirDictionary::getArticle(std::wstring const& word, std::vector<std::wstring> const& alts) {
    return SoundArticle::article(*this, word, alts, [](BtreeIndexing::WordArticleLink const& link) {
        return std::to_string(link.articleAddress);
    });
}

bool SoundDirDictionary::storedPath(uint32_t address, std::string& relative) {
    // Addresses come from pages, which may ask for any: one past the store
    // is no data, not a damaged index, so it is never handed to the reader.
    uint32_t const chunkNumber = address >> 16;
    size_t const offset = address & 0xFFFF;
    Mutex::Lock const lock(idxMutex);
    if (chunkNumber >= chunks.chunkCount())
        return false;
    InflatedCache::Data chunk;
    size_t chunkSize = 0;
    char const* const start = chunks.getBlock(chunkNumber << 16, chunk, chunkSize);
    if (offset >= chunkSize)
        return false;
    // The paths lie one after another, each ended by a zero byte: an address
    // the index holds is a chunk's start or follows such a byte. Any other
    // would name the tail of a path. The last path ends with the chunk at the
    // latest.
    if (offset != 0 && start[offset - 1] != '\0')
        return false;
    char const* const block = start + offset;
    relative.assign(block, strnlen(block, chunkSize - offset - 1));
    return true;
}

sptr<Dictionary::DataRequest> SoundDirDictionary::getResource(std::string const& resourceName) {
    uint32_t address;
    std::string relative;
    if (!parseAddress(resourceName, address) || !storedPath(address, relative))
        return noData();

    // Only a stored path below the folder is served, through the links the
    // walk followed, and only a regular file no larger than any resource.
    QString const file =
        fileBelow(QDir::fromNativeSeparators(QString::fromLocal8Bit(getDictionaryFiles()[0])),
                  QString::fromUtf8(relative));
    if (file.isEmpty())
        return noData();
    std::string const path = QDir::toNativeSeparators(file).toLocal8Bit().toStdString();

    try {
        uint64_t const size = File::regularFileSize(path);
        if (size > Dictionary::maxResourceSize)
            return noData();
        File::Class sound(path, "rb");
        auto request = std::make_shared<Dictionary::DataRequestInstant>(true);
        request->getData().resize(size_t(size));
        sound.read(request->getData().data(), size_t(size));
        return request;
    } catch (File::Ex const&) {
        return noData();
    }
}

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::SoundDirs const& soundDirs,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    for (Config::SoundDir const& soundDir : soundDirs) {
        QDir const folder(soundDir.path);
        // Indexed and served from its canonical path alone, whatever form
        // the configuration gives (relative, through links).
        QString const canonicalPath = folder.canonicalPath();
        if (!folder.exists() || canonicalPath.isEmpty())
            continue;
        std::string const canonical =
            QDir::toNativeSeparators(canonicalPath).toLocal8Bit().toStdString();
        std::vector<std::string> const dictionaryFiles{canonical};
        std::string const id = Dictionary::makeDictionaryId({canonical, "SoundDir"});
        std::string const indexFile = indicesDir + id;

        if (!IndexHeader::isCurrent(dictionaryFiles, indexFile, headerSize,
                                    IndexHeader::signatureWord(indexSignature),
                                    currentFormatVersion))
            buildIndexFile(soundDir, canonicalPath, indexFile, initializing);

        dictionaries.push_back(std::make_shared<SoundDirDictionary>(
            id, soundDir.name.toUtf8().toStdString(), indexFile, dictionaryFiles));
    }
    return dictionaries;
}

} // namespace SoundDir
