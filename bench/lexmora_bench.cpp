// lexmora-bench: measures indexing and lookups on real dictionaries through
// the libraries' public interfaces, the way the loader and the word finder
// use them. A developer tool; not installed.
//
//   lexmora-bench index --index-dir DIR [--sound-dir FOLDER]... [--hunspell FOLDER] PATH...
//   lexmora-bench lookup --index-dir DIR --words FILE [--exact] [--print]
//                        [--sound-dir FOLDER]... [--hunspell FOLDER] PATH...
//   lexmora-bench find --index-dir DIR --words FILE [--print]
//                      [--sound-dir FOLDER]... [--hunspell FOLDER] PATH...
//   lexmora-bench page --words FILE [--group NAME] [--print]
//
// Each PATH is a folder whose entries are handed to the Babylon, StarDict,
// LSA, DSL and dictd factories in that order, as the loader does; each FOLDER is
// a sound folder, made into a dictionary after them, as the loader does with
// the configured ones; --hunspell adds every Hunspell dictionary of its
// folder last. `index` prints, for every
// dictionary, its name, headword count, build seconds and index bytes.
// `lookup` types each word of FILE ("-" for standard input) letter by letter,
// running every prefix through prefixMatch on every dictionary at once, then
// fetches the word's article from every dictionary; --exact skips the typing.
// Latencies go to standard error; --print writes one line per word and
// answering dictionary to standard output: word, tab, dictionary name, tab,
// the article's HTML with backslashes and line ends escaped as \\ and \n.
// `find` types each word letter by letter through the word finder, over all
// the dictionaries as one group, waiting for each search to finish, then
// makes the word's whole page with the article maker and waits for its end;
// --print writes one line per word: the word, then a tab and each final
// match, escaped the same way.
// `page` loads the dictionaries as the program does, through
// loadDictionaries with the user's configuration (HOME decides), and prints
// how long that took and whether the progress dialog showed; then it
// fetches each word's whole page in the group NAME ("All" when not given)
// through the article network manager, as the web views do, reading the
// reply to its end; --print writes one line per word: the word, a tab and
// the page's HTML, escaped the same way.
//
// `index` and `lookup` run in this program, which links only the libraries
// of the dictionaries, so that a timed lookup pays no more to start than
// the formats need; `find` and `page` run in lexmora-bench-engine, beside it.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "lexmora_bench_common.h"
#include "text/utf8.h"

using namespace LexmoraBench;

namespace {

int runIndex(Options const& options) {
    QDir().mkpath(QString::fromLocal8Bit(options.indexDir));
    BuildTimer timer;
    auto const started = Clock::now();
    auto const dictionaries = loadFolders(options, timer);
    double const total = secondsSince(started);

    std::printf("%-40s %10s %10s %14s\n", "dictionary", "headwords", "build s", "index bytes");
    for (auto const& dictionary : dictionaries) {
        std::string const name = dictionary->getName();
        // Most back-ends announce the dictionary's name, LSA its file's.
        auto built = timer.seconds.find(name);
        if (built == timer.seconds.end() && !dictionary->getDictionaryFiles().empty())
            built = timer.seconds.find(
                QFileInfo(QString::fromLocal8Bit(dictionary->getDictionaryFiles()[0]))
                    .fileName()
                    .toLocal8Bit()
                    .toStdString());
        QFileInfo const index(QString::fromLocal8Bit(options.indexDir + dictionary->getId()));
        std::printf("%-40s %10u %10.3f %14lld\n", name.c_str(), dictionary->getWordCount(),
                    built == timer.seconds.end() ? 0.0 : built->second,
                    static_cast<long long>(index.size()));
    }
    std::printf("total %.3f s for %zu dictionaries\n", total, dictionaries.size());
    return 0;
}

int runLookup(Options const& options) {
    BuildTimer timer;
    auto dictionaries = loadFolders(options, timer);
    std::vector<std::string> const words = readWords(options.wordsFile);
    std::vector<double> prefixMs, articleMs;
    std::string line; // one printed line, its buffer reused

    auto const started = Clock::now();
    for (std::string const& word : words) {
        std::wstring const wide = Utf8::decode(word);
        if (!options.exact) {
            for (size_t length = 1; length <= wide.size(); ++length) {
                std::wstring const prefix = wide.substr(0, length);
                auto const asked = Clock::now();
                std::vector<sptr<Dictionary::WordSearchRequest>> searches;
                {
                    Dictionary::PoolBatch batch;
                    for (auto const& dictionary : dictionaries)
                        searches.push_back(dictionary->prefixMatch(prefix, 40));
                }
                waitForAll(searches);
                prefixMs.push_back(secondsSince(asked) * 1000);
            }
        }
        auto const asked = Clock::now();
        std::vector<sptr<Dictionary::DataRequest>> articles;
        {
            Dictionary::PoolBatch batch;
            for (auto const& dictionary : dictionaries)
                articles.push_back(dictionary->getArticle(wide, {}));
        }
        waitForAll(articles);
        articleMs.push_back(secondsSince(asked) * 1000);

        if (options.print) {
            for (size_t i = 0; i < articles.size(); ++i) {
                if (articles[i]->dataSize() <= 0)
                    continue;
                std::vector<char> const& html = articles[i]->getFullData();
                line.clear();
                line += word;
                line += '\t';
                line += dictionaries[i]->getName();
                line += '\t';
                appendEscaped(line, html.data(), html.size());
                line += '\n';
                std::fwrite(line.data(), 1, line.size(), stdout);
            }
        }
    }
    double const total = secondsSince(started);

    if (!options.exact)
        printLatencies("prefix", prefixMs);
    printLatencies("article", articleMs);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "total    %.3f s for %zu words over %zu dictionaries; peak RSS %ld KiB\n",
                 total, words.size(), dictionaries.size(), usage.ru_maxrss);

    // Closing the dictionaries lets go of everything they read and stops
    // their reading ahead: part of a run's cost after its last lookup.
    std::fflush(stdout);
    auto const closing = Clock::now();
    size_t const count = dictionaries.size();
    dictionaries.clear();
    std::fprintf(stderr, "closing  %.3f s for %zu dictionaries\n", secondsSince(closing), count);
    return 0;
}

// `find` and `page` run in lexmora-bench-engine, beside this program, with
// the same arguments.
[[noreturn]] void runWithEngine(char** argv) {
    std::string self(4096, '\0');
    ssize_t const length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string const engine =
        length > 0 ? self.substr(0, self.rfind('/', size_t(length)) + 1) + "lexmora-bench-engine"
                   : std::string("lexmora-bench-engine");
    execv(engine.c_str(), argv);
    std::fprintf(stderr, "lexmora-bench: can't run %s: %s\n", engine.c_str(), std::strerror(errno));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    Options const options = parseOptions(argc, argv);
    if (options.command == "find" || options.command == "page")
        runWithEngine(argv);
    QCoreApplication const app(argc, argv);
    try {
        if (options.command == "index")
            return runIndex(options);
        return runLookup(options);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "lexmora-bench: %s\n", e.what());
        return 1;
    }
}
