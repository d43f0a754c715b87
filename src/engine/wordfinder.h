#pragma once
// The ranked headword search over a list of dictionaries.
//
// A search asks every dictionary for every writing of the word (the word
// itself, then each dictionary's alternate writings), merges the answers as
// they arrive into one entry per headword under simple case folding, ranks
// the entries by how closely they match what was typed and publishes a
// sorted, capped list: updated() at most once a second while answers are
// outstanding, finished() once, at the end. A new search cancels the running
// one, which then sends nothing more, and starts only when every request of
// the old one has finished, so one finder never has two generations of
// requests in flight.
//
// GUI thread only. The finder keeps its own copy of the dictionary list and
// holds every request together with the dictionary that made it until the
// request is dropped, so emptying the caller's list never frees a dictionary
// that a search still reads.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

class WordFinder : public QObject {
    Q_OBJECT

public:
    // Word and speculative flag, in rank order.
    using SearchResults = std::vector<std::pair<QString, bool>>;

    explicit WordFinder(QObject* parent = nullptr);
    ~WordFinder() override;

    // Starts a search for headwords beginning with `word` (as passed: callers
    // trim it) over `dictionaries`, cancelling the one running. Publishes at
    // most 500 results. Over no dictionaries, or when every dictionary
    // answers at once, finished() comes before the call returns.
    void prefixMatch(QString const& word, std::vector<sptr<Dictionary::Class>> const& dictionaries);

    // The same for headwords sharing a stem with `word`; at most 15 results.
    void stemmedMatch(QString const& word,
                      std::vector<sptr<Dictionary::Class>> const& dictionaries);

    // Stops the running search: no further signal for it. Published results
    // and the error text stay as they are.
    void cancel();

    // cancel(), then drops every request, waiting for jobs still running.
    void clear();

    SearchResults const& getRankedResults() const { return rankedResults; }

    // Empty, or "Failed to query some dictionaries." when a request of the
    // current search failed.
    QString const& getSearchError() const { return searchError; }

signals:
    // Partial results are published; the search goes on.
    void updated();
    // The final results are published; the search is over.
    void finished();

private slots:
    void requestFinished();
    void updateResults();

private:
    enum SearchKind { PrefixSearch, StemmedSearch };

    // A request with the dictionary that made it. The request is declared
    // last so that it is destroyed (waiting for its job) before the
    // dictionary is released.
    struct HeldRequest {
        sptr<Dictionary::Class> dictionary;
        sptr<Dictionary::WordSearchRequest> request;
    };

    struct OneResult {
        std::wstring word;
        int rank;
        bool speculative;
    };

    void search(SearchKind kind, QString const& word,
                std::vector<sptr<Dictionary::Class>> const& dictionaries);
    void startSearch();
    void cancelSearches();
    void mergeMatches(std::vector<Dictionary::WordMatch> const& matches);

    SearchResults rankedResults;
    QString searchError;
    // Calls requestFinished() once for the requests that have finished since
    // the last call. Declared before the requests, so that it outlives them.
    Dictionary::FinishedNotifier finishedRequests{this, &WordFinder::requestFinished,
                                                  Qt::QueuedConnection};
    std::list<HeldRequest> pendingRequests;
    // Finished requests of the running search, merged and kept until it ends.
    std::list<HeldRequest> spentRequests;
    bool inProgress = false;
    QTimer updateTimer;
    bool restartQueued = false;
    QString queryWord;
    SearchKind searchKind = PrefixSearch;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    std::vector<std::wstring> writings;
    // The rank of a new entry's key against every writing: a key's rank does
    // not change while the search runs, so it is taken once, when the key is
    // first seen.
    std::function<int(std::wstring const& key)> rankOfKey;
    std::list<OneResult> mergedResults;
    std::unordered_map<std::wstring, std::list<OneResult>::iterator> resultIndex;
};
