#include "exercise.h"

#include <QObject>
#include <QSemaphore>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Fuzz {

namespace {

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

} // namespace Fuzz
