// Searches of the headword index over a damaged index file. The headwords of
// the input are indexed into a real tree, the file is changed as the input
// says, and prefix, stemmed and exact searches run over what is left.
// Input:
//   headwords, one per line (UTF-8), up to the first zero byte
//   then changes of 4 bytes each: u8 kind, u16 position, u8 value
//     kind < 0x7D   sets the file byte at position (modulo the file size)
//     kind 0x7D     sets the node size the tree is opened with to position
//     kind 0x7E     sets the root's offset to position
//     kind 0x7F     cuts the file at position
//     kind >= 0x80  sets the byte at position inside the inflated data of
//                   node record kind - 0x80 (modulo the count), which is
//                   then compressed again (the records that follow move,
//                   and the offsets that named them follow them)
// Without changes, every headword made of ASCII letters and digits only is
// found by an exact and by a prefix search.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "dictionary/btreeidx.h"
#include "dictionary/file.h"
#include "exercise.h"
#include "fuzzinput.h"
#include "support/bareindex.h"
#include "text/utf8.h"

namespace {

constexpr size_t maxHeadwords = 400;
constexpr size_t searchedHeadwords = 6;
constexpr char header[] = "FUZZ INDEX HEAD";
constexpr uint32_t internalNodeMarker = 0xFFFFFFFF;

// One node record of a tree as written, with its data inflated.
struct Record {
    uint32_t offset = 0;
    std::vector<char> data;
    bool leaf = false;
    uint32_t nextLeaf = 0;
};

// The records of a tree this program has just written after the header.
std::vector<Record> recordsOf(std::vector<char> const& file) {
    std::vector<Record> records;
    size_t at = sizeof header;
    while (at + 8 <= file.size()) {
        Record record;
        record.offset = static_cast<uint32_t>(at);
        uint32_t const rawSize = File::getU32(file.data() + at);
        uint32_t const packedSize = File::getU32(file.data() + at + 4);
        record.data.resize(rawSize);
        uLongf inflated = rawSize;
        if (uncompress(reinterpret_cast<Bytef*>(record.data.data()), &inflated,
                       reinterpret_cast<Bytef const*>(file.data() + at + 8), packedSize) != Z_OK)
            std::abort();
        at += 8 + packedSize;
        record.leaf = rawSize < 4 || File::getU32(record.data.data()) != internalNodeMarker;
        if (record.leaf) {
            record.nextLeaf = File::getU32(file.data() + at);
            at += 4;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Writes the records again after the header, compressed anew, and moves every
// offset that named a record (children, next leaves, the root) along with it.
std::vector<char> rewritten(std::vector<Record> records, BtreeIndexing::IndexInfo& info) {
    std::map<uint32_t, uint32_t> moved;
    std::vector<std::vector<char>> packed;
    uint32_t at = sizeof header;
    for (Record const& record : records) {
        moved[record.offset] = at;
        uLongf packedSize = compressBound(record.data.size());
        packed.emplace_back(packedSize);
        compress(reinterpret_cast<Bytef*>(packed.back().data()), &packedSize,
                 reinterpret_cast<Bytef const*>(record.data.data()), record.data.size());
        packed.back().resize(packedSize);
        at += 8 + packedSize + (record.leaf ? 4 : 0);
    }
    auto follow = [&](uint32_t offset) {
        auto const found = moved.find(offset);
        return found == moved.end() ? offset : found->second;
    };

    std::vector<char> file(header, header + sizeof header);
    for (size_t i = 0; i < records.size(); ++i) {
        Record& record = records[i];
        if (!record.leaf)
            for (size_t slot = 4; slot + 4 <= record.data.size() &&
                                  slot < 4 + 4 * (size_t(info.btreeMaxElements) + 1);
                 slot += 4)
                File::putU32(record.data.data() + slot,
                             follow(File::getU32(record.data.data() + slot)));
        char sizes[8];
        File::putU32(sizes, static_cast<uint32_t>(record.data.size()));
        File::putU32(sizes + 4, static_cast<uint32_t>(packed[i].size()));
        file.insert(file.end(), sizes, sizes + 8);
        file.insert(file.end(), packed[i].begin(), packed[i].end());
        if (record.leaf) {
            char next[4];
            File::putU32(next, follow(record.nextLeaf));
            file.insert(file.end(), next, next + 4);
        }
    }
    info.rootOffset = follow(info.rootOffset);
    return file;
}

struct Change {
    uint8_t kind;
    uint16_t position;
    char value;
};

// Applies the changes of the file itself, after those of the nodes.
void changeFile(std::vector<Change> const& changes, std::vector<char>& file,
                BtreeIndexing::IndexInfo& info) {
    for (Change const& change : changes) {
        if (change.kind == 0x7D)
            info.btreeMaxElements = change.position;
        else if (change.kind == 0x7E)
            info.rootOffset = change.position;
        else if (change.kind == 0x7F)
            file.resize(std::min<size_t>(change.position, file.size()));
        else if (!file.empty())
            file[change.position % file.size()] = change.value;
    }
}

// Applies the changes; returns whether there was any.
bool change(Fuzz::Bytes& input, std::vector<char>& file, BtreeIndexing::IndexInfo& info) {
    std::vector<Record> records = recordsOf(file);
    bool nodesChanged = false;
    std::vector<Change> fileChanges;
    bool const changed = !input.atEnd();
    while (!input.atEnd()) {
        Change change;
        change.kind = input.u8();
        change.position = input.u16();
        change.value = static_cast<char>(input.u8());
        if (change.kind < 0x80) {
            fileChanges.push_back(change);
        } else if (!records.empty()) {
            Record& record = records[(change.kind - 0x80) % records.size()];
            if (!record.data.empty())
                record.data[change.position % record.data.size()] = change.value;
            nodesChanged = true;
        }
    }
    if (nodesChanged)
        file = rewritten(std::move(records), info);
    changeFile(fileChanges, file, info);
    return changed;
}

std::vector<std::wstring> headwordsOf(std::string_view text) {
    std::vector<std::wstring> headwords;
    while (!text.empty() && headwords.size() < maxHeadwords) {
        size_t const end = std::min(text.find('\n'), text.size());
        std::string const line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        std::vector<wchar_t> wide(line.size());
        long const length = Utf8::decode(line.data(), line.size(), wide.data());
        if (length >= 0)
            headwords.emplace_back(wide.data(), static_cast<size_t>(length));
    }
    return headwords;
}

bool isPlainWord(std::wstring const& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    });
}

// The matches of a search once it has finished; an intact tree gives no error.
std::vector<std::wstring> matchesOf(sptr<Dictionary::WordSearchRequest> const& request,
                                    bool intact) {
    Fuzz::waitFor(*request);
    if (intact && !request->getErrorString().isEmpty())
        std::abort();
    std::vector<std::wstring> words;
    for (Dictionary::WordMatch const& match : request->getAllMatches())
        words.push_back(match.word);
    return words;
}

bool contains(std::vector<std::wstring> const& words, std::wstring const& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

void search(TestSupport::BareIndex& dictionary, std::wstring const& word, bool intact) {
    std::vector<std::wstring> const prefixed = matchesOf(dictionary.prefixMatch(word, 40), intact);
    matchesOf(dictionary.prefixMatch(word.substr(0, 1), 40), intact);
    matchesOf(dictionary.stemmedMatch(word, 3, 4, 40), intact);
    bool found = false;
    try {
        for (BtreeIndexing::WordArticleLink const& link : dictionary.findArticles(word))
            found = found || Utf8::decode(link.word) == word;
    } catch (std::exception const&) {
        if (intact)
            std::abort();
    }
    if (intact && isPlainWord(word) && (!found || !contains(prefixed, word)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string_view const all(reinterpret_cast<char const*>(data), size);
    size_t const zero = std::min(all.find('\0'), all.size());
    std::vector<std::wstring> const headwords = headwordsOf(all.substr(0, zero));
    size_t const changesAt = std::min(zero + 1, size);
    Fuzz::Bytes changes(data + changesAt, size - changesAt);

    BtreeIndexing::IndexedWords words;
    for (size_t i = 0; i < headwords.size(); ++i)
        words.addWord(headwords[i], static_cast<uint32_t>(i));

    Fuzz::ScratchFolder const folder;
    std::string const path = folder.path() + "/index";
    BtreeIndexing::IndexInfo info;
    {
        File::Class file(path, "wb");
        file.write(header, sizeof header);
        info = BtreeIndexing::buildIndex(words, file);
        file.close();
    }
    std::vector<char> bytes = Fuzz::readFile(path);
    bool const intact = !change(changes, bytes, info);
    Fuzz::writeFile(path, bytes);

    auto const dictionary = std::make_shared<TestSupport::BareIndex>(path, info);
    matchesOf(dictionary->prefixMatch(L"", 300), intact);
    for (size_t i = 0; i < std::min(headwords.size(), searchedHeadwords); ++i)
        search(*dictionary, headwords[i], intact);
    return 0;
}
