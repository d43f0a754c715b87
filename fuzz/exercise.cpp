#include "exercise.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "fuzzinput.h"

namespace Fuzz {

namespace {

// A pool thread that ends while the leak checker looks (after 30 idle
// seconds, between two inputs) is no longer searched for pointers, so the
// memory its thread-local objects own (each thread's inflater) seemed
// leaked. The pool's threads stay for the whole run instead.
bool const poolThreadsStay = [] {
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    return true;
}();

// How many headwords get the detailed questions.
constexpr size_t questionedWords = 6;

std::vector<std::wstring> wordsOf(Dictionary::WordSearchRequest& request) {
    waitFor(request);
    std::vector<std::wstring> words;
    for (Dictionary::WordMatch const& match : request.getAllMatches())
        words.push_back(match.word);
    if (words.size() != request.matchesCount())
        std::abort();
    return words;
}

std::string dataOf(Dictionary::DataRequest& request) {
    waitFor(request);
    long const size = request.dataSize();
    if (size < 0)
        return {};
    std::vector<char> const& data = request.getFullData();
    if (data.size() != static_cast<size_t>(size))
        std::abort();
    return std::string(data.begin(), data.end());
}

} // namespace

void waitFor(Dictionary::Request& request) {
    // Waiting for the pool to empty would end its threads each time; the
    // request's own signal keeps them. The semaphore outlives a late signal.
    auto const finished = std::make_shared<QSemaphore>();
    QObject::connect(
        &request, &Dictionary::Request::finished, &request, [finished] { finished->release(); },
        Qt::DirectConnection);
    if (!request.isFinished())
        finished->acquire();
    request.getErrorString();
}

std::string exercise(Dictionary::Class& dictionary) {
    dictionary.getName();
    dictionary.getArticleCount();
    dictionary.getWordCount();
    dictionary.getLangFrom();
    dictionary.getLangTo();

    std::vector<std::wstring> words = wordsOf(*dictionary.prefixMatch(L"", 100));
    words.resize(std::min(words.size(), questionedWords));

    std::string articles;
    for (std::wstring const& word : words) {
        wordsOf(*dictionary.prefixMatch(word, 20));
        wordsOf(*dictionary.prefixMatch(word.substr(0, 1), 20));
        wordsOf(*dictionary.stemmedMatch(word, 3, 4, 20));
        wordsOf(*dictionary.findHeadwordsForSynonym(word));
        articles += dataOf(*dictionary.getArticle(word, {}));
    }
    if (words.size() >= 2)
        articles += dataOf(*dictionary.getArticle(words.front(), {words.back()}));
    articles += dataOf(*dictionary.getArticle(L"", {}));
    return articles;
}

bool damageFiles(std::string const& folder, std::string_view changes) {
    if (changes.size() < 4)
        return false;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string const path = entry.path().string();
        std::vector<char> bytes = readFile(path);
        Bytes input(reinterpret_cast<uint8_t const*>(changes.data()), changes.size());
        while (!input.atEnd()) {
            uint8_t const kind = input.u8();
            size_t const position = input.u16();
            char const value = static_cast<char>(input.u8());
            if (kind % 4 == 1)
                bytes.resize(std::min(position, bytes.size()));
            else if (kind % 4 == 3)
                bytes.insert(bytes.begin() + std::min(position, bytes.size()), value);
            else if (!bytes.empty())
                bytes[position % bytes.size()] = value;
        }
        writeFile(path, bytes);
    }
    return true;
}

} // namespace Fuzz
