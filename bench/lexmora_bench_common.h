#pragma once
// What the two programs of lexmora-bench share: the options, the folders'
// dictionaries made through the factories as the loader makes them, waiting
// for requests, reading the words and printing escaped lines and latencies.
// The commands and their options are described in lexmora_bench.cpp.
//
// Only the lower libraries are linked here, so that `index` and `lookup`
// start without the engine's libraries (widgets, network, ...); `find` and
// `page`, which need the engine, run in lexmora-bench-engine.

#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"

namespace LexmoraBench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);

struct Options {
    std::string command;
    std::string indexDir;
    std::string wordsFile;
    bool exact = false;
    bool print = false;
    std::vector<std::string> paths;
    std::vector<std::string> soundDirs;
    std::string hunspellDir;
    std::string group;
};

// Prints the usage and exits with status 2.
[[noreturn]] void usage();

// The options of the command line; exits through usage() when they do not
// make a command.
Options parseOptions(int argc, char** argv);

// Remembers when each dictionary's indexing began, so that the time from one
// announcement to the next (or to the factory's return) is its build time.
class BuildTimer : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& dictionaryName) override;
    void stop();

    std::map<std::string, double> seconds;

private:
    std::string current;
    Clock::time_point started;
};

// The dictionaries of the options' folders, sound folders and Hunspell
// folder, made by the factories in the loader's order.
std::vector<sptr<Dictionary::Class>> loadFolders(Options const& options, BuildTimer& timer);

// Waits until every request has finished. finished() is sent on the thread
// that finishes a request, so the count is taken there; a request that was
// finished before we connected is counted by the test after connecting. Only
// the last request counted wakes this thread, as the word finder is woken
// once for many requests. The count lives as long as the last connection's
// slot: a pool thread may still be inside a slot after its release() has let
// us go, and disconnecting does not wait for a slot running on another
// thread.
template <class RequestPtr>
void waitForAll(std::vector<RequestPtr> const& requests) {
    struct Count {
        explicit Count(size_t requests)
            : counted(std::make_unique<std::atomic<bool>[]>(requests))
            , left(requests) {}
        void countOnce(size_t i) {
            if (!counted[i].exchange(true) && left.fetch_sub(1) == 1)
                done.release();
        }
        QSemaphore done;
        std::unique_ptr<std::atomic<bool>[]> counted;
        std::atomic<size_t> left;
    };
    if (requests.empty())
        return;
    auto const count = std::make_shared<Count>(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        auto const& request = requests[i];
        QObject::connect(
            request.get(), &Dictionary::Request::finished, request.get(),
            [count, i] { count->countOnce(i); }, Qt::DirectConnection);
        if (request->isFinished())
            count->countOnce(i);
    }
    count->done.acquire();
    for (auto const& request : requests)
        QObject::disconnect(request.get(), &Dictionary::Request::finished, nullptr, nullptr);
}

// The non-empty lines of `file` ("-" for standard input); exits with status 1
// when it cannot be read.
std::vector<std::string> readWords(std::string const& file);

// Appends `html` to `out` with backslashes and line ends escaped, copying
// the runs between them whole.
void appendEscaped(std::string& out, char const* html, size_t size);

template <class Bytes>
std::string escapedForLine(Bytes const& html) {
    std::string out;
    out.reserve(html.size());
    appendEscaped(out, html.data(), html.size());
    return out;
}

// Prints the median, p95 and maximum of the samples to standard error.
void printLatencies(char const* what, std::vector<double> milliseconds);

} // namespace LexmoraBench
