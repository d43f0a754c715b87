// lexmora-bench-engine: the `find` and `page` commands of lexmora-bench,
// which runs this program for them (see lexmora_bench.cpp); they need the
// engine's word finder, article maker and loader, which `index` and
// `lookup` do without.

#include <QApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QUrlQuery>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "engine/instances.h"
#include "engine/loaddictionaries.h"
#include "engine/wordfinder.h"
#include "lexmora_bench_common.h"

using namespace LexmoraBench;

namespace {

// The program's diagnostic lines ("alts finished", ...) go to standard
// output; while this lives they go to /dev/null, and `out` writes to the
// real standard output.
class QuietStandardOutput {
public:
    QuietStandardOutput() {
        // Text already buffered belongs to the real output, so it is flushed before the descriptor
        // is switched.
        std::fflush(stdout);
        // The duplicate keeps the real output reachable once descriptor 1 points elsewhere.
        int const saved = dup(STDOUT_FILENO);
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
        out = fdopen(saved, "w");
    }
    // The order matters: stdout is flushed while it still leads to /dev/null, so leftover
    // diagnostics are dropped there, and only then is the real output put back on descriptor 1.
    // Closing out also closes the saved duplicate.
    ~QuietStandardOutput() {
        std::fflush(stdout);
        std::fflush(out);
        dup2(fileno(out), STDOUT_FILENO);
        std::fclose(out);
    }
    QuietStandardOutput(QuietStandardOutput const&) = delete;
    QuietStandardOutput& operator=(QuietStandardOutput const&) = delete;

    // Owned by this object and valid only while it lives. Lines meant for the user must be written
    // here, because printf would send them to /dev/null.
    FILE* out;
};

// Runs the event loop until `object` sends `signal`, unless `done` says it
// has already happened.
template <class Object, class Signal>
void waitForSignal(Object* object, Signal signal, bool done) {
    // A signal sent while the caller was still starting the work has already passed, and the loop
    // would wait for another one. The caller passes done to say so.
    if (done)
        return;
    QEventLoop loop;
    QObject::connect(object, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each word goes through two timed stages: one search per typed character, then one page for the
// full word. Loading the dictionaries and reading the words happen before the clock for the total
// starts.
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
    // Stays connected for the whole run and records a finish that comes before waitForSignal has
    // connected its own loop.
    QObject::connect(&finder, &WordFinder::finished, [&searchDone] { searchDone = true; });

    auto const started = Clock::now();
    for (std::string const& word : words) {
        QString const typed = QString::fromStdString(word);
        // Lengths count UTF-16 units. For "a" followed by a character outside the basic plane the
        // size is 3: length 1 searches "a", length 2 would cut the pair and is skipped, and length
        // 3 searches the whole, so two searches are timed.
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            // A surrogate pair is typed as one character.
            if (length < typed.size() && typed[length].isLowSurrogate())
                continue;
            auto const asked = Clock::now();
            // Must be cleared before prefixMatch: clearing it afterwards could wipe out a finish
            // sent during the call, and the wait would then not end.
            searchDone = false;
            finder.prefixMatch(typed.left(length), dictionaries);
            waitForSignal(&finder, &WordFinder::finished, searchDone);
            keystrokeMs.push_back(secondsSince(asked) * 1000);
        }
        // The finder now holds the results of the last search, which was for the full word.
        // Printing sits between the two timed stages, so it adds to the total but not to either
        // latency.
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
    // A filter on the application object sees events bound for the other objects of its thread, so
    // the dialog can be noticed without a pointer to it.
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }
    // Returning false lets every event go on to its receiver, so watching doesn't change how the
    // dialog behaves.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName() == "Initializing")
            shown = true;
        return false;
    }
    // Once set it stays set, even after the dialog has closed.
    bool shown = false;
};

// The groups as the main window makes them: "All" first, then the stored ones.
Instances::Groups groupsOf(Config::Class const& cfg,
                           std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    Instances::Groups groups;
    Instances::Group all(cfg.dictionaryOrder, dictionaries);
    Instances::complementDictionaryOrder(
        all, Instances::Group(cfg.inactiveDictionaries, dictionaries), dictionaries);
    // The id and name are filled in before the group is added to the list; runPage puts the id in
    // its URLs and compares the name with --group.
    all.id = Instances::allGroupId;
    all.name = QStringLiteral("All");
    all.icon = QStringLiteral("folder.png");
    groups.push_back(all);
    for (Config::Group const& stored : cfg.groups)
        groups.emplace_back(stored, dictionaries);
    return groups;
}

// Start-up and page fetches are timed apart: the first covers loadDictionaries alone, the second
// each request from its sending to the last byte read. Silencing standard output comes first so
// that the loader's own lines are caught too.
int runPage(Options const& options) {
    QuietStandardOutput quiet;
    Config::Class const cfg = Config::load();
    std::vector<sptr<Dictionary::Class>> dictionaries;
    QNetworkAccessManager onlineSources;

    auto const loadStarted = Clock::now();
    bool dialogShown;
    {
        // The watcher lives only for the load, and its answer is copied out before it goes.
        DialogWatcher watcher;
        loadDictionaries(nullptr, false, cfg, dictionaries, onlineSources, true);
        dialogShown = watcher.shown;
    }
    std::fprintf(stderr, "start-up %.3f s for %zu dictionaries; progress dialog %s\n",
                 secondsSince(loadStarted), dictionaries.size(),
                 dialogShown ? "shown" : "not shown");

    Instances::Groups const groups = groupsOf(cfg, dictionaries);
    // Without --group the first entry is used, which groupsOf makes "All". The pointer stays good
    // because the list is const from here on.
    Instances::Group const* group = &groups.front();
    if (!options.group.empty()) {
        // The first group with the name wins, so "All" finds the built-in group even if a stored
        // one is called the same.
        auto const named = std::find_if(groups.begin(), groups.end(), [&](auto const& g) {
            return g.name == QString::fromStdString(options.group);
        });
        if (named == groups.end()) {
            std::fprintf(stderr, "lexmora-bench: no group %s\n", options.group.c_str());
            // Returning, rather than calling exit, lets quiet's destructor restore standard
            // output.
            return 1;
        }
        group = &*named;
    }
    ArticleMaker const maker(dictionaries, groups, cfg.preferences.displayStyle);
    // Declared after the maker it is given, so it is destroyed before it.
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
        // The caller owns a reply from the manager, so the unique_ptr frees it at the end of each
        // round.
        std::unique_ptr<QNetworkReply> const reply(manager.get(QNetworkRequest(url)));
        QByteArray page;
        QEventLoop loop;
        // With the loop as context, the connection ends when the loop is destroyed, which is
        // before page, the buffer the lambda writes to.
        QObject::connect(reply.get(), &QIODevice::readyRead, &loop,
                         [&] { page += reply->readAll(); });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that is already finished won't send finished() again, and the loop would never
        // quit.
        if (!reply->isFinished())
            loop.exec();
        // Picks up what arrived after the last readyRead, or the whole page when the loop was
        // skipped. It is inside the timed span, so the latency includes reading the reply.
        page += reply->readAll();
        pageMs.push_back(secondsSince(asked) * 1000);

        if (options.print)
            std::fprintf(quiet.out, "%s\t%s\n", escapedForLine(word).c_str(),
                         escapedForLine(page).c_str());
    }
    double const total = secondsSince(started);

    printLatencies("page", pageMs);
    // The count is of the chosen group's dictionaries, while the start-up line counts all that
    // were loaded.
    std::fprintf(stderr, "total    %.3f s for %zu words in group %s of %zu dictionaries\n", total,
                 words.size(), group->name.toUtf8().constData(), group->dictionaries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options const options = parseOptions(argc, argv);
    // parseOptions also accepts index and lookup, which this program doesn't run.
    if (options.command != "find" && options.command != "page")
        usage();
    // The loader's progress dialog is a widget; without a display it goes
    // nowhere.
    if (options.command == "page" && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the platform variable is set, because Qt picks its platform plugin while
    // constructing a QApplication. Only page needs widgets; find gets by with the core application
    // and its event loop. It is declared outside the try block, so it outlives everything the
    // commands create.
    std::unique_ptr<QCoreApplication> const app =
        options.command == "page" ? std::make_unique<QApplication>(argc, argv)
                                  : std::make_unique<QCoreApplication>(argc, argv);
    // Exceptions from loading or searching end here as one line on standard error and status 1; by
    // then unwinding has put standard output back.
    try {
        if (options.command == "page")
            return runPage(options);
        return runFind(options);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "lexmora-bench: %s\n", e.what());
        return 1;
    }
}
