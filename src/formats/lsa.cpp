#include "formats/lsa.h"

#include <QIcon>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "dictionary/btreeidx.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/warnings.h"
#include "formats/indexheader.h"
#include "formats/soundarticle.h"
#include "text/fsencoding.h"
#include "text/iconv.h"
#include "text/utf8.h"

// The archive. All integers are unsigned 32-bit little-endian.
//
//   offset  size  field
//        0     9  signature: 4C 00 39 00 53 00 41 00 FF ("L9SA" in UTF-16LE,
//                 then FF)
//        9     4  entry count
//       13        the entries, back to back
//                 the Ogg Vorbis stream, from the end of the last entry to
//                 the end of the file; it starts with "OggS"
//
// An entry:
//
//   size  field
//   2 n   name: n UTF-16LE code units, ended by the unit 0x000D (not part of it)
//     2   the unit 0x000A
//   1-2   the byte FF, or the bytes 00 FF
//     4   samplesOffset: where the sound starts in the stream, in PCM samples
//         of one channel; only in the entries after the first, whose sound
//         starts at 0
//     1   the byte FF, present exactly when samplesOffset is
//     4   samplesLength: the sound's length in 16-bit samples
//
// Our index file of one archive, all numbers unsigned 32-bit little-endian:
//
//   offset  size  field
//        0     4  signature: the bytes "LSAX"
//        4     4  formatVersion: 5
//        8     4  soundsCount: the archive's entry count
//       12     4  vorbisOffset: the archive offset of the Vorbis stream
//       16     4  btreeMaxElements: node size of the headword B-tree
//       20     4  btreeRootOffset: file offset of the B-tree's root
//       24        the B-tree (btreeidx.h): the sound names, with the ".wav"
//                 ending of a name dropped and a name cut before a zero
//                 character, each with the archive offset of its entry as
//                 the article address
//
// The header is first written as zeros and filled in last, so a build that
// stops half-way leaves a file the next load rebuilds.

namespace Lsa {
namespace {

constexpr char archiveSignature[9] = {0x4C, 0x00, 0x39, 0x00, 0x53, 0x00, 0x41, 0x00, '\xFF'};
constexpr long firstEntryOffset = 13;

constexpr char indexSignature[4] = {'L', 'S', 'A', 'X'};
constexpr uint32_t currentFormatVersion = 5;
constexpr size_t headerSize = 24;

constexpr size_t wavHeaderSize = 44;
// The RIFF size field (36 + 2 x samples) is the largest a WAV header states.
constexpr uint64_t maxWavSamples = (UINT32_MAX - 36) / 2;
// The longest sound served: its WAV file stays within the size bound of
// every resource.
constexpr uint64_t maxServedSamples =
    std::min(maxWavSamples, (Dictionary::maxResourceSize - wavHeaderSize) / 2);

struct LsaIndexHeader {
    uint32_t signature = 0;
    uint32_t formatVersion = 0;
    uint32_t soundsCount = 0;
    uint32_t vorbisOffset = 0;
    uint32_t btreeMaxElements = 0;
    uint32_t btreeRootOffset = 0;
};

LsaIndexHeader readHeader(File::Class& file) {
    LsaIndexHeader header;
    IndexHeader::read(file,
                      {&header.signature, &header.formatVersion, &header.soundsCount,
                       &header.vorbisOffset, &header.btreeMaxElements, &header.btreeRootOffset});
    return header;
}

void writeHeader(File::Class& file, LsaIndexHeader const& header) {
    IndexHeader::write(file,
                       {header.signature, header.formatVersion, header.soundsCount,
                        header.vorbisOffset, header.btreeMaxElements, header.btreeRootOffset});
}

// One sound of the archive's table.
struct Entry {
    std::string name; // UTF-8
    uint32_t samplesLength = 0;
    uint32_t samplesOffset = 0;
};

uint8_t readByte(File::Class& file) {
    unsigned char byte;
    file.read(&byte, 1);
    return byte;
}

uint16_t readUnit(File::Class& file) {
    unsigned char unit[2];
    file.read(unit, 2);
    return static_cast<uint16_t>(unit[0] | unit[1] << 8);
}

// The entry at the archive's current position. Whether it states its
// samplesOffset depends on where it starts: the first entry does not.
Entry readEntry(File::Class& archive) {
    long const start = archive.tell();

    std::vector<char> name;
    for (uint16_t unit; (unit = readUnit(archive)) != 0x000D;) {
        name.push_back(static_cast<char>(unit & 0xFF));
        name.push_back(static_cast<char>(unit >> 8));
    }
    if (readUnit(archive) != 0x000A)
        throw exInvalidData();

    uint8_t marker = readByte(archive);
    if (marker == 0)
        marker = readByte(archive);
    if (marker != 0xFF)
        throw exInvalidData();

    Entry entry;
    if (start != firstEntryOffset) {
        entry.samplesOffset = File::readU32(archive);
        if (readByte(archive) != 0xFF)
            throw exInvalidData();
    }
    entry.samplesLength = File::readU32(archive);
    entry.name = Iconv::toUtf8("UTF-16LE", name.data(), name.size());
    return entry;
}

// The archive offset of what comes next, as the 32-bit address the index
// stores.
uint32_t addressHere(File::Class& archive) {
    long const position = archive.tell();
    if (position < 0 || static_cast<unsigned long>(position) > UINT32_MAX)
        throw exInvalidData();
    return static_cast<uint32_t>(position);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

bool isArchiveName(std::string const& name) {
    return endsWithIgnoringCase(name, ".lsa") || endsWithIgnoringCase(name, ".dat");
}

bool hasSignature(std::string const& name) {
    File::Class archive(name, "rb");
    char bytes[sizeof archiveSignature];
    return archive.readRecords(bytes, 1, sizeof bytes) == sizeof bytes &&
           std::memcmp(bytes, archiveSignature, sizeof bytes) == 0;
}

void buildIndexFile(std::string const& archiveName, std::string const& indexFile,
                    Dictionary::Initializing& initializing) {
    initializing.indexingDictionary(FsEncoding::basename(archiveName));

    File::Class idx(indexFile, "wb");
    char const placeholder[headerSize] = {};
    idx.write(placeholder, headerSize);

    File::Class archive(archiveName, "rb");
    archive.seek(sizeof archiveSignature);
    LsaIndexHeader header;
    header.soundsCount = File::readU32(archive);
    std::printf("%s: %u entries\n", archiveName.c_str(), header.soundsCount);

    BtreeIndexing::IndexedWords indexedWords;
    Warnings::Limiter zeroWarnings(stderr, archiveName, 1);
    for (uint32_t i = 0; i < header.soundsCount; ++i) {
        uint32_t const entryOffset = addressHere(archive);
        Entry entry = readEntry(archive);
        // The index keeps its keys zero-terminated: a zero character would
        // end the key there and spoil the chains after it.
        if (size_t const zero = entry.name.find('\0'); zero != std::string::npos) {
            if (zeroWarnings.admit())
                std::fprintf(stderr,
                             "Warning: the name of a sound in %s holds a zero character, "
                             "cut there\n",
                             archiveName.c_str());
            entry.name.erase(zero);
        }
        if (endsWithIgnoringCase(entry.name, ".wav"))
            entry.name.erase(entry.name.size() - 4);
        std::printf("Read filename %s (%u at %u)<\n", entry.name.c_str(), entry.samplesLength,
                    entry.samplesOffset);
        if (!entry.name.empty())
            indexedWords.addWord(Utf8::decode(entry.name), entryOffset);
    }

    header.vorbisOffset = addressHere(archive);
    char oggMagic[4];
    archive.read(oggMagic, sizeof oggMagic);
    if (std::memcmp(oggMagic, "OggS", sizeof oggMagic) != 0)
        throw exInvalidData();

    BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(indexedWords, idx);
    header.signature = IndexHeader::signatureWord(indexSignature);
    header.formatVersion = currentFormatVersion;
    header.btreeMaxElements = info.btreeMaxElements;
    header.btreeRootOffset = info.rootOffset;
    writeHeader(idx, header);
    // Closed here rather than by the destructor, so that a failed last write
    // (a full disk) fails this archive instead of leaving a bad index.
    idx.close();
}

// The archive's stream seen by the decoder as if the Vorbis data started at
// offset 0. The archive is closed by its owner, not through the decoder.
struct ShiftedVorbis {
    FILE* stream;
    uint32_t shift;
};

size_t shiftedRead(void* buffer, size_t size, size_t count, void* source) {
    return std::fread(buffer, size, count, static_cast<ShiftedVorbis*>(source)->stream);
}

int shiftedSeek(void* source, ogg_int64_t offset, int whence) {
    auto const* shifted = static_cast<ShiftedVorbis*>(source);
    if (whence == SEEK_SET)
        offset += shifted->shift;
    return std::fseek(shifted->stream, static_cast<long>(offset), whence);
}

long shiftedTell(void* source) {
    auto const* shifted = static_cast<ShiftedVorbis*>(source);
    long const position = std::ftell(shifted->stream);
    return position < 0 ? -1 : position - static_cast<long>(shifted->shift);
}

ov_callbacks const shiftedCallbacks = {shiftedRead, shiftedSeek, nullptr, shiftedTell};

// Releases an opened decoder.
struct DecoderRelease {
    void operator()(OggVorbis_File* decoder) const { ov_clear(decoder); }
};

// The most samples of one channel a Vorbis packet decodes to: half of the
// longest block the format allows.
constexpr uint64_t maxFramesPerPacket = 8192 / 2;

// The 16-bit samples the stream holds from `samplesOffset` on, in all its
// channels: as many as its granule positions say (ov_pcm_total), but never
// more than its bytes can carry, since every packet takes at least one byte.
// A damaged or hostile stream may claim any total; this keeps a sound's
// buffer within what the stream could really decode to.
uint64_t samplesHeldFrom(OggVorbis_File& decoder, vorbis_info const& info, uint32_t samplesOffset,
                         uint64_t streamBytes) {
    ogg_int64_t const total = ov_pcm_total(&decoder, -1);
    if (total <= 0 || info.channels <= 0)
        return 0;
    uint64_t const frames =
        std::min(static_cast<uint64_t>(total), streamBytes * maxFramesPerPacket);
    if (frames <= samplesOffset)
        return 0;
    return (frames - samplesOffset) * static_cast<uint64_t>(info.channels);
}

void putU16(char* out, uint16_t value) {
    out[0] = static_cast<char>(value & 0xFF);
    out[1] = static_cast<char>(value >> 8);
}

// The 44-byte header of a WAV file of `dataBytes` bytes of 16-bit PCM.
void writeWavHeader(char* out, uint32_t dataBytes, vorbis_info const& info) {
    uint32_t const channels = static_cast<uint32_t>(info.channels);
    uint32_t const rate = static_cast<uint32_t>(info.rate);
    std::memcpy(out, "RIFF", 4);
    File::putU32(out + 4, dataBytes + 36);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    File::putU32(out + 16, 16);
    putU16(out + 20, 1);
    putU16(out + 22, static_cast<uint16_t>(channels));
    File::putU32(out + 24, rate);
    File::putU32(out + 28, channels * rate * 2);
    putU16(out + 32, static_cast<uint16_t>(channels * 2));
    putU16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    File::putU32(out + 40, dataBytes);
}

// Decodes into `pcm` until it is full. A stream that ends or fails first
// leaves the rest as it is (zero bytes), after a warning line.
void decodeInto(OggVorbis_File& decoder, char* pcm, uint64_t size) {
    uint64_t filled = 0;
    while (filled < size) {
        int const asked = static_cast<int>(std::min<uint64_t>(size - filled, INT_MAX));
        int bitstream = 0;
        long const got = ov_read(&decoder, pcm + filled, asked, 0, 2, 1, &bitstream);
        if (got <= 0) {
            std::fprintf(stderr, "Warning: failed to read Vorbis data (code = %ld)\n", got);
            return;
        }
        if (got > asked) {
            std::fprintf(stderr, "Warning: Vorbis decode returned more data than requested.\n");
            return;
        }
        filled += static_cast<uint64_t>(got);
    }
}

sptr<Dictionary::DataRequest> noData() {
    return std::make_shared<Dictionary::DataRequestInstant>(false);
}

class LsaDictionary : public BtreeIndexing::BtreeDictionary {
public:
    LsaDictionary(std::string const& id, std::string const& indexFile,
                  std::vector<std::string> const& dictionaryFiles);

    std::string getName() override;
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return idxHeader.soundsCount; }
    uint32_t getWordCount() override { return idxHeader.soundsCount; }
    QIcon getIcon() override { return QIcon(":/icons/playsound.png"); }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;
    sptr<Dictionary::DataRequest> getResource(std::string const& name) override;

private:
    std::string const& archiveName() const { return getDictionaryFiles()[0]; }

    Mutex idxMutex;
    File::Class idx;
    LsaIndexHeader idxHeader;
};

LsaDictionary::LsaDictionary(std::string const& id, std::string const& indexFile,
                             std::vector<std::string> const& dictionaryFiles)
    : BtreeIndexing::BtreeDictionary(id, dictionaryFiles)
    , idx(indexFile, "rb")
    , idxHeader(readHeader(idx)) {
    openIndex(BtreeIndexing::IndexInfo(idxHeader.btreeMaxElements, idxHeader.btreeRootOffset), idx,
              idxMutex);
}

std::string LsaDictionary::getName() {
    std::string name = FsEncoding::basename(archiveName());
    size_t const dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return Utf8::encode(FsEncoding::decode(name));
}

sptr<Dictionary::DataRequest> LsaDictionary::getArticle(std::wstring const& word,
                                                        std::vector<std::wstring> const& alts) {
    return SoundArticle::article(
        *this, word, alts, [](BtreeIndexing::WordArticleLink const& link) { return link.word; });
}

sptr<Dictionary::DataRequest> LsaDictionary::getResource(std::string const& name) {
    std::string soundName = name;
    if (soundName.ends_with(".wav"))
        soundName.erase(soundName.size() - 4);

    std::wstring wideName;
    try {
        wideName = Utf8::decode(soundName);
    } catch (Utf8::exCantDecode const&) {
        return noData(); // no headword is malformed UTF-8
    }
    std::vector<BtreeIndexing::WordArticleLink> const links = findArticles(wideName);
    if (links.empty())
        return noData();

    // Asked before the open: the archive may have been replaced by a FIFO,
    // which the open would block on.
    uint64_t const archiveSize = File::regularFileSize(archiveName());
    File::Class archive(archiveName(), "rb");
    uint64_t const streamBytes =
        archiveSize > idxHeader.vorbisOffset ? archiveSize - idxHeader.vorbisOffset : 0;
    archive.seek(links.front().articleAddress);
    Entry const entry = readEntry(archive);
    if (entry.samplesLength > maxServedSamples)
        return noData();
    archive.seek(idxHeader.vorbisOffset);

    ShiftedVorbis source{archive.file(), idxHeader.vorbisOffset};
    OggVorbis_File decoderState;
    if (ov_open_callbacks(&source, &decoderState, nullptr, 0, shiftedCallbacks) != 0)
        throw exFailedToOpenVorbisData();
    std::unique_ptr<OggVorbis_File, DecoderRelease> const decoder(&decoderState);

    if (ov_pcm_seek(decoder.get(), entry.samplesOffset) != 0)
        throw exFailedToSeekInVorbisData();
    vorbis_info* const info = ov_info(decoder.get(), -1);
    if (!info)
        throw exFailedToRetrieveVorbisInfo();

    // A length taken from the archive is trusted as far as the stream
    // reaches and then for at most maxPaddingSamples of silence after it, so
    // a sound whose stream ends early plays with a silent tail, and a lying
    // length asks for no more than that.
    uint64_t const samples = std::min<uint64_t>(
        entry.samplesLength,
        samplesHeldFrom(*decoder, *info, entry.samplesOffset, streamBytes) + maxPaddingSamples);
    uint64_t const dataBytes = 2 * samples;
    auto request = std::make_shared<Dictionary::DataRequestInstant>(true);
    std::vector<char>& wav = request->getData();
    wav.resize(wavHeaderSize + dataBytes);
    writeWavHeader(wav.data(), static_cast<uint32_t>(dataBytes), *info);
    decodeInto(*decoder, wav.data() + wavHeaderSize, dataBytes);
    return request;
}

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<std::string> const& fileNames,
                                                      std::string const& indicesDir,
                                                      Dictionary::Initializing& initializing) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    for (std::string const& archiveName : fileNames) {
        if (!isArchiveName(archiveName))
            continue;
        try {
            // Never a folder, device or FIFO, which reading could block on.
            File::regularFileSize(archiveName);
            if (!hasSignature(archiveName))
                continue;

            std::vector<std::string> const dictionaryFiles{archiveName};
            std::string const id = Dictionary::makeDictionaryId(dictionaryFiles);
            std::string const indexFile = indicesDir + id;

            if (!IndexHeader::isCurrent(dictionaryFiles, indexFile, headerSize,
                                        IndexHeader::signatureWord(indexSignature),
                                        currentFormatVersion))
                buildIndexFile(archiveName, indexFile, initializing);

            dictionaries.push_back(std::make_shared<LsaDictionary>(id, indexFile, dictionaryFiles));
        } catch (std::exception const& e) {
            std::fprintf(stderr, "Lingo's LSA reading failed: %s, error: %s\n", archiveName.c_str(),
                         e.what());
        }
    }
    return dictionaries;
}

} // namespace Lsa
