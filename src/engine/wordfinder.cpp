#include "engine/wordfinder.h"

#include <algorithm>
#include <climits>

#include "text/folding.h"
#include "text/wstring_qt.h"

namespace {

// Caps of one request and of the published list.
unsigned long const prefixRequestMatches = 40;
unsigned long const stemmedRequestMatches = 30;
unsigned const stemmedMinLength = 3;
unsigned const stemmedMaxSuffixVariation = 3;
size_t const prefixPublished = 500;
size_t const stemmedPublished = 15;

// A position or length within a rank band, which is 256 wide.
int saturated(size_t value) {
    return value > 255 ? 255 : static_cast<int>(value);
}

// A text and its forms along the folding chain by which prefix matches rank:
// simple case, full case, diacritics, punctuation, white space.
struct Folded {
    explicit Folded(std::wstring const& simpleCase)
        : simple(simpleCase)
        , full(Folding::applyFullCaseOnly(simple))
        , diacritics(Folding::applyDiacriticsOnly(full))
        , punct(Folding::applyPunctOnly(diacritics))
        , whitespace(Folding::applyWhitespaceOnly(punct)) {}

    std::wstring simple, full, diacritics, punct, whitespace;
};

bool isBoundary(wchar_t ch) {
    return Folding::isWhitespace(ch) || Folding::isPunct(ch);
}

// Whether `needle` occurs in `text` with white space, punctuation or the
// text's ends on both sides; `pos` receives the first such position, at
// most 255.
bool hasSurroundedWithWs(std::wstring const& text, std::wstring const& needle, int& pos) {
    if (text.size() < needle.size())
        return false;
    for (size_t p = text.find(needle); p != std::wstring::npos; p = text.find(needle, p + 1)) {
        size_t const end = p + needle.size();
        if ((p == 0 || isBoundary(text[p - 1])) && (end == text.size() || isBoundary(text[end]))) {
            pos = saturated(p);
            return true;
        }
    }
    return false;
}

bool extends(std::wstring const& text, std::wstring const& start) {
    return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

// The rank of a headword key for one writing of a prefix search: the
// closer the match, the lower.
int prefixRank(Folded const& k, Folded const& t) {
    if (k.simple == t.simple)
        return 0;
    if (k.full == t.full)
        return 256;
    if (k.diacritics == t.diacritics)
        return 512;
    if (k.punct == t.punct)
        return 768;
    if (k.whitespace == t.whitespace)
        return 1024;
    int pos;
    if (hasSurroundedWithWs(k.simple, t.simple, pos))
        return 1280 + pos;
    if (hasSurroundedWithWs(k.diacritics, t.diacritics, pos))
        return 1536 + pos;
    if (hasSurroundedWithWs(k.punct, t.punct, pos))
        return 1792 + pos;
    int const length = saturated(k.simple.size());
    if (extends(k.simple, t.simple))
        return 2048 + length;
    if (extends(k.diacritics, t.diacritics))
        return 2304 + length;
    if (extends(k.punct, t.punct))
        return 2560 + length;
    if (extends(k.whitespace, t.whitespace))
        return 2816 + length;
    return 3072;
}

size_t commonPrefixLength(std::wstring const& a, std::wstring const& b) {
    return static_cast<size_t>(
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin());
}

// `word` under simple case folding, into `key`, whose buffer is reused from
// one match to the next: words of ASCII alone, as most headwords are, fold
// here as Folding::applySimpleCaseOnly folds them (only the capital letters
// change), others through it.
void foldSimpleCase(std::wstring const& word, std::wstring& key) {
    key.assign(word);
    for (wchar_t& ch : key) {
        if (ch < 0 || ch >= 0x80) {
            key = Folding::applySimpleCaseOnly(word);
            return;
        }
        if (ch >= L'A' && ch <= L'Z')
            ch += L'a' - L'A';
    }
}

// The rank of a key (a found headword under simple case folding) in a
// prefix search: its best rank against any writing.
std::function<int(std::wstring const&)> prefixRanker(std::vector<std::wstring> const& writings) {
    std::vector<Folded> folded;
    for (std::wstring const& writing : writings)
        folded.emplace_back(Folding::applySimpleCaseOnly(writing));
    return [folded = std::move(folded)](std::wstring const& key) {
        Folded const foldedKey(key);
        int rank = INT_MAX;
        for (Folded const& writing : folded)
            rank = std::min(rank, prefixRank(foldedKey, writing));
        return rank;
    };
}

// The same in a stemmed search: the longer the start shared with a writing,
// the lower.
std::function<int(std::wstring const&)> stemmedRanker(std::vector<std::wstring> const& writings) {
    std::vector<std::wstring> folded;
    for (std::wstring const& writing : writings)
        folded.push_back(Folding::apply(writing));
    return [folded = std::move(folded)](std::wstring const& key) {
        std::wstring const foldedKey = Folding::apply(key);
        int rank = INT_MAX;
        for (std::wstring const& writing : folded)
            rank = std::min(rank, -static_cast<int>(commonPrefixLength(writing, foldedKey)));
        return rank;
    };
}

} // namespace

WordFinder::WordFinder(QObject* parent)
    : QObject(parent) {
    updateTimer.setSingleShot(true);
    updateTimer.setInterval(1000);
    connect(&updateTimer, &QTimer::timeout, this, &WordFinder::updateResults);
}

WordFinder::~WordFinder() {
    clear();
}

void WordFinder::prefixMatch(QString const& word,
                             std::vector<sptr<Dictionary::Class>> const& dictionaries_) {
    search(PrefixSearch, word, dictionaries_);
}

void WordFinder::stemmedMatch(QString const& word,
                              std::vector<sptr<Dictionary::Class>> const& dictionaries_) {
    search(StemmedSearch, word, dictionaries_);
}

void WordFinder::search(SearchKind kind, QString const& word,
                        std::vector<sptr<Dictionary::Class>> const& dictionaries_) {
    cancel();
    restartQueued = true;
    searchKind = kind;
    queryWord = word;
    dictionaries = dictionaries_;
    mergedResults.clear();
    resultIndex.clear();
    rankedResults.clear();
    // Otherwise the search starts once the cancelled requests have drained.
    if (pendingRequests.empty())
        startSearch();
}

void WordFinder::cancel() {
    restartQueued = false;
    inProgress = false;
    cancelSearches();
}

void WordFinder::cancelSearches() {
    for (HeldRequest& held : pendingRequests)
        held.request->cancel();
}

void WordFinder::clear() {
    cancel();
    pendingRequests.clear();
    spentRequests.clear();
}

void WordFinder::startSearch() {
    if (!restartQueued)
        return;
    pendingRequests.clear();
    spentRequests.clear();
    searchError.clear();
    updateTimer.stop();
    restartQueued = false;
    inProgress = true;

    writings.assign(1, lx::toWString(queryWord));
    for (sptr<Dictionary::Class> const& dictionary : dictionaries) {
        std::vector<std::wstring> const more = dictionary->getAlternateWritings(writings[0]);
        writings.insert(writings.end(), more.begin(), more.end());
    }
    rankOfKey = searchKind == PrefixSearch ? prefixRanker(writings) : stemmedRanker(writings);

    {
        // The pool starts on the requests once they are all made.
        Dictionary::PoolBatch batch;
        for (sptr<Dictionary::Class> const& dictionary : dictionaries)
            for (std::wstring const& writing : writings) {
                sptr<Dictionary::WordSearchRequest> request =
                    searchKind == PrefixSearch
                        ? dictionary->prefixMatch(writing, prefixRequestMatches)
                        : dictionary->stemmedMatch(writing, stemmedMinLength,
                                                   stemmedMaxSuffixVariation,
                                                   stemmedRequestMatches);
                finishedRequests.watch(*request);
                pendingRequests.push_back({dictionary, std::move(request)});
            }
    }

    // Collects the requests that finished before they were connected, and
    // ends a search over no dictionaries at once.
    requestFinished();
}

void WordFinder::requestFinished() {
    // A finished request's matches are merged at once, while the others
    // still run; merging in any order gives the same entries.
    bool mergedAny = false;
    for (auto i = pendingRequests.begin(); i != pendingRequests.end();) {
        Dictionary::WordSearchRequest& request = *i->request;
        if (!request.isFinished()) {
            ++i;
            continue;
        }
        if (inProgress) {
            if (!request.getErrorString().isEmpty())
                searchError = tr("Failed to query some dictionaries.");
            if (!request.getAllMatches().empty()) {
                mergeMatches(request.getAllMatches());
                mergedAny = true;
            }
        }
        // Dropped once the search is over: destroying a request frees what
        // the pool threads allocated, which is cheaper once they are idle,
        // and is no part of answering.
        auto const next = std::next(i);
        if (inProgress)
            spentRequests.splice(spentRequests.end(), pendingRequests, i);
        else
            pendingRequests.erase(i);
        i = next;
    }

    if (inProgress) {
        if (pendingRequests.empty())
            updateResults();
        else if (mergedAny && !updateTimer.isActive())
            updateTimer.start();
    } else if (pendingRequests.empty()) {
        spentRequests.clear();
        if (restartQueued)
            startSearch();
    }
}

// The list of a finished request no longer changes, and is read without
// taking its lock for every match.
void WordFinder::mergeMatches(std::vector<Dictionary::WordMatch> const& matches) {
    std::wstring key;
    for (Dictionary::WordMatch const& match : matches) {
        foldSimpleCase(match.word, key);
        auto const known = resultIndex.find(key);
        if (known == resultIndex.end()) {
            int const rank = rankOfKey(key);
            mergedResults.push_back({match.word, rank, match.speculative != 0});
            resultIndex.emplace(key, std::prev(mergedResults.end()));
            continue;
        }
        OneResult& entry = *known->second;
        // Apple and apple from two sources are shown as apple.
        if (entry.word != match.word)
            entry.word = known->first;
        // Speculative only while every source that gave it is.
        if (!match.speculative)
            entry.speculative = false;
    }
}

void WordFinder::updateResults() {
    if (!inProgress)
        return;
    updateTimer.stop();

    // Only the published entries need their places: the best ones are
    // sorted to the front, the others stay as they are. The order is total,
    // since no two entries have the same word.
    std::vector<OneResult const*> order;
    order.reserve(mergedResults.size());
    for (OneResult const& entry : mergedResults)
        order.push_back(&entry);
    size_t const published =
        std::min(order.size(), searchKind == PrefixSearch ? prefixPublished : stemmedPublished);
    auto const best = order.begin() + static_cast<std::ptrdiff_t>(published);
    if (searchKind == PrefixSearch)
        std::partial_sort(order.begin(), best, order.end(), [](auto const* a, auto const* b) {
            return a->rank != b->rank ? a->rank < b->rank : a->word < b->word;
        });
    else
        std::partial_sort(order.begin(), best, order.end(), [](auto const* a, auto const* b) {
            if (a->rank != b->rank)
                return a->rank < b->rank;
            if (a->word.size() != b->word.size())
                return a->word.size() < b->word.size();
            return a->word < b->word;
        });

    rankedResults.clear();
    for (auto i = order.begin(); i != best; ++i)
        rankedResults.emplace_back(lx::toQString((*i)->word), (*i)->speculative);

    if (pendingRequests.empty()) {
        inProgress = false;
        // Dropped after the signal, and without touching the finder, which
        // a receiver may destroy.
        std::list<HeldRequest> const spent = std::move(spentRequests);
        spentRequests.clear();
        emit finished();
    } else {
        emit updated();
    }
}
