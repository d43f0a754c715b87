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

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSemaphore>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "engine/instances.h"
#include "engine/loaddictionaries.h"
#include "engine/wordfinder.h"
#include "formats/bgl.h"
#include "formats/dictdfiles.h"
#include "formats/dsl.h"
#include "formats/lsa.h"
#include "formats/sounddir.h"
#include "formats/stardict.h"
#include "sources/hunspell.h"
#include "text/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: lexmora-bench index --index-dir DIR [--sound-dir FOLDER]... "
                         "PATH...\n"
                         "       lexmora-bench lookup --index-dir DIR --words FILE [--exact] "
                         "[--print] [--sound-dir FOLDER]... PATH...\n"
                         "       lexmora-bench find --index-dir DIR --words FILE [--print] "
                         "[--sound-dir FOLDER]... PATH...\n"
                         "  (index, lookup and find also take --hunspell FOLDER)\n"
                         "       lexmora-bench page --words FILE [--group NAME] [--print]\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    if (argc < 2)
        usage();
    options.command = argv[1];
    if (options.command != "index" && options.command != "lookup" && options.command != "find" &&
        options.command != "page")
        usage();
    for (int i = 2; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--index-dir" && i + 1 < argc)
            options.indexDir = argv[++i];
        else if (arg == "--words" && i + 1 < argc)
            options.wordsFile = argv[++i];
        else if (arg == "--sound-dir" && i + 1 < argc)
            options.soundDirs.push_back(argv[++i]);
        else if (arg == "--hunspell" && i + 1 < argc)
            options.hunspellDir = argv[++i];
        else if (arg == "--group" && i + 1 < argc)
            options.group = argv[++i];
        else if (arg == "--exact")
            options.exact = true;
        else if (arg == "--print")
            options.print = true;
        else if (arg.starts_with("--"))
            usage();
        else
            options.paths.push_back(arg);
    }
    if (options.command == "page") {
        // The dictionaries come from the user's configuration.
        if (options.wordsFile.empty() || !options.indexDir.empty() || !options.paths.empty())
            usage();
        return options;
    }
    if (options.indexDir.empty() ||
        (options.paths.empty() && options.soundDirs.empty() && options.hunspellDir.empty()) ||
        (options.command != "index" && options.wordsFile.empty()))
        usage();
    if (!options.indexDir.ends_with('/'))
        options.indexDir += '/';
    return options;
}

// Remembers when each dictionary's indexing began, so that the time from one
// announcement to the next (or to the factory's return) is its build time.
class BuildTimer : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& dictionaryName) override {
        stop();
        current = dictionaryName;
        started = Clock::now();
    }

    void stop() {
        if (!current.empty())
            seconds[current] = secondsSince(started);
        current.clear();
    }

    std::map<std::string, double> seconds;

private:
    std::string current;
    Clock::time_point started;
};

// The folder's entries as the loader hands them to the factories: canonical
// full paths, files and subfolders alike.
std::vector<std::string> folderEntries(std::string const& folder) {
    std::vector<std::string> names;
    QDir const dir(QString::fromLocal8Bit(folder));
    for (QFileInfo const& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        names.push_back(
            QDir::toNativeSeparators(entry.canonicalFilePath()).toLocal8Bit().toStdString());
    return names;
}

std::vector<sptr<Dictionary::Class>> loadFolders(Options const& options, BuildTimer& timer) {
    std::vector<sptr<Dictionary::Class>> all;
    auto append = [&](std::vector<sptr<Dictionary::Class>> made) {
        timer.stop();
        all.insert(all.end(), made.begin(), made.end());
    };
    for (std::string const& path : options.paths) {
        std::vector<std::string> const names = folderEntries(path);
        append(Bgl::makeDictionaries(names, options.indexDir, timer));
        append(Stardict::makeDictionaries(names, options.indexDir, timer));
        append(Lsa::makeDictionaries(names, options.indexDir, timer));
        append(Dsl::makeDictionaries(names, options.indexDir, timer));
        append(DictdFiles::makeDictionaries(names, options.indexDir, timer));
    }
    Config::SoundDirs soundDirs;
    for (std::string const& folder : options.soundDirs) {
        QString const path = QString::fromLocal8Bit(folder);
        soundDirs.push_back({path, QFileInfo(path).fileName()});
    }
    append(SoundDir::makeDictionaries(soundDirs, options.indexDir, timer));
    if (!options.hunspellDir.empty()) {
        Config::Hunspell hunspell;
        hunspell.dictionariesPath = QString::fromLocal8Bit(options.hunspellDir);
        for (HunspellMorpho::DataFiles const& found :
             HunspellMorpho::findDataFiles(hunspell.dictionariesPath))
            hunspell.enabledDictionaries.push_back(found.dictId);
        append(HunspellMorpho::makeDictionaries(hunspell));
    }
    return all;
}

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

std::vector<std::string> readWords(std::string const& file) {
    std::vector<std::string> words;
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        stream.open(file);
        if (!stream) {
            std::fprintf(stderr, "lexmora-bench: can't read %s\n", file.c_str());
            std::exit(1);
        }
        in = &stream;
    }
    for (std::string line; std::getline(*in, line);)
        if (!line.empty())
            words.push_back(line);
    return words;
}

// Appends `html` to `out` with backslashes and line ends escaped, copying
// the runs between them whole.
void appendEscaped(std::string& out, char const* html, size_t size) {
    char const* const end = html + size;
    while (html != end) {
        char const* special = html;
        while (special != end && *special != '\\' && *special != '\n')
            ++special;
        out.append(html, special);
        if (special == end)
            break;
        out += *special == '\\' ? "\\\\" : "\\n";
        html = special + 1;
    }
}

template <class Bytes>
std::string escapedForLine(Bytes const& html) {
    std::string out;
    out.reserve(html.size());
    appendEscaped(out, html.data(), html.size());
    return out;
}

void printLatencies(char const* what, std::vector<double> milliseconds) {
    if (milliseconds.empty()) {
        std::fprintf(stderr, "%-8s no samples\n", what);
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double fraction) {
        size_t const index = static_cast<size_t>(fraction * (milliseconds.size() - 1) + 0.5);
        return milliseconds[index];
    };
    std::fprintf(stderr, "%-8s %8zu samples  median %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", what,
                 milliseconds.size(), at(0.5), at(0.95), milliseconds.back());
}

int runLookup(Options const& options) {
    BuildTimer timer;
    auto const dictionaries = loadFolders(options, timer);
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
    return 0;
}

// The program's diagnostic lines ("alts finished", ...) go to standard
// output; while this lives they go to /dev/null, and `out` writes to the
// real standard output.
class QuietStandardOutput {
public:
    QuietStandardOutput() {
        std::fflush(stdout);
        int const saved = dup(STDOUT_FILENO);
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
        out = fdopen(saved, "w");
    }
    ~QuietStandardOutput() {
        std::fflush(stdout);
        std::fflush(out);
        dup2(fileno(out), STDOUT_FILENO);
        std::fclose(out);
    }
    QuietStandardOutput(QuietStandardOutput const&) = delete;
    QuietStandardOutput& operator=(QuietStandardOutput const&) = delete;

    FILE* out;
};

// Runs the event loop until `object` sends `signal`, unless `done` says it
// has already happened.
template <class Object, class Signal>
void waitForSignal(Object* object, Signal signal, bool done) {
    if (done)
        return;
    QEventLoop loop;
    QObject::connect(object, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

int runFind(Options const& options) {
    QuietStandardOutput quiet;
    BuildTimer timer;
    auto const dictionaries = loadFolders(options, timer);
    std::vector<std::string> const words = readWords(options.wordsFile);
    std::vector<double> keystrokeMs, pageMs;
    Instances::Groups const groups;
    ArticleMaker const maker(dictionaries, groups, QString());

    WordFinder finder;
    bool searchDone = false;
    QObject::connect(&finder, &WordFinder::finished, [&searchDone] { searchDone = true; });

    auto const started = Clock::now();
    for (std::string const& word : words) {
        QString const typed = QString::fromStdString(word);
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            // A surrogate pair is typed as one character.
            if (length < typed.size() && typed[length].isLowSurrogate())
                continue;
            auto const asked = Clock::now();
            searchDone = false;
            finder.prefixMatch(typed.left(length), dictionaries);
            waitForSignal(&finder, &WordFinder::finished, searchDone);
            keystrokeMs.push_back(secondsSince(asked) * 1000);
        }
        if (options.print) {
            std::string line = escapedForLine(word);
            for (auto const& [match, speculative] : finder.getRankedResults())
                line += "\t" + escapedForLine(match.toStdString());
            std::fprintf(quiet.out, "%s\n", line.c_str());
        }

        auto const asked = Clock::now();
        sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor(typed, 0);
        waitForSignal(page.get(), &Dictionary::Request::finished, page->isFinished());
        pageMs.push_back(secondsSince(asked) * 1000);
    }
    double const total = secondsSince(started);

    printLatencies("keystroke", keystrokeMs);
    printLatencies("page", pageMs);
    std::fprintf(stderr, "total    %.3f s for %zu words over %zu dictionaries\n", total,
                 words.size(), dictionaries.size());
    return 0;
}

// Notes whether the loader's progress dialog ever shows.
class DialogWatcher : public QObject {
public:
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName() == "Initializing")
            shown = true;
        return false;
    }
    bool shown = false;
};

// The groups as the main window makes them: "All" first, then the stored ones.
Instances::Groups groupsOf(Config::Class const& cfg,
                           std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    Instances::Groups groups;
    Instances::Group all(cfg.dictionaryOrder, dictionaries);
    Instances::complementDictionaryOrder(
        all, Instances::Group(cfg.inactiveDictionaries, dictionaries), dictionaries);
    all.id = Instances::allGroupId;
    all.name = QStringLiteral("All");
    all.icon = QStringLiteral("folder.png");
    groups.push_back(all);
    for (Config::Group const& stored : cfg.groups)
        groups.emplace_back(stored, dictionaries);
    return groups;
}

int runPage(Options const& options) {
    QuietStandardOutput quiet;
    Config::Class const cfg = Config::load();
    std::vector<sptr<Dictionary::Class>> dictionaries;
    QNetworkAccessManager onlineSources;

    auto const loadStarted = Clock::now();
    bool dialogShown;
    {
        DialogWatcher watcher;
        loadDictionaries(nullptr, false, cfg, dictionaries, onlineSources, true);
        dialogShown = watcher.shown;
    }
    std::fprintf(stderr, "start-up %.3f s for %zu dictionaries; progress dialog %s\n",
                 secondsSince(loadStarted), dictionaries.size(),
                 dialogShown ? "shown" : "not shown");

    Instances::Groups const groups = groupsOf(cfg, dictionaries);
    Instances::Group const* group = &groups.front();
    if (!options.group.empty()) {
        auto const named = std::find_if(groups.begin(), groups.end(), [&](auto const& g) {
            return g.name == QString::fromStdString(options.group);
        });
        if (named == groups.end()) {
            std::fprintf(stderr, "lexmora-bench: no group %s\n", options.group.c_str());
            return 1;
        }
        group = &*named;
    }
    ArticleMaker const maker(dictionaries, groups, cfg.preferences.displayStyle);
    ArticleNetworkAccessManager manager(nullptr, dictionaries, maker);

    std::vector<std::string> const words = readWords(options.wordsFile);
    std::vector<double> pageMs;
    auto const started = Clock::now();
    for (std::string const& word : words) {
        QUrl url(QStringLiteral("lxlookup://localhost"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("word"), QString::fromStdString(word));
        query.addQueryItem(QStringLiteral("group"), QString::number(group->id));
        url.setQuery(query);

        auto const asked = Clock::now();
        std::unique_ptr<QNetworkReply> const reply(manager.get(QNetworkRequest(url)));
        QByteArray page;
        QEventLoop loop;
        QObject::connect(reply.get(), &QIODevice::readyRead, &loop,
                         [&] { page += reply->readAll(); });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        page += reply->readAll();
        pageMs.push_back(secondsSince(asked) * 1000);

        if (options.print)
            std::fprintf(quiet.out, "%s\t%s\n", escapedForLine(word).c_str(),
                         escapedForLine(page).c_str());
    }
    double const total = secondsSince(started);

    printLatencies("page", pageMs);
    std::fprintf(stderr, "total    %.3f s for %zu words in group %s of %zu dictionaries\n", total,
                 words.size(), group->name.toUtf8().constData(), group->dictionaries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options const options = parseOptions(argc, argv);
    // The loader's progress dialog is a widget; without a display it goes
    // nowhere.
    if (options.command == "page" && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> const app =
        options.command == "page" ? std::make_unique<QApplication>(argc, argv)
                                  : std::make_unique<QCoreApplication>(argc, argv);
    try {
        if (options.command == "page")
            return runPage(options);
        if (options.command == "index")
            return runIndex(options);
        if (options.command == "find")
            return runFind(options);
        return runLookup(options);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "lexmora-bench: %s\n", e.what());
        return 1;
    }
}
