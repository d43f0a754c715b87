/*
 * Turns a command line into checked options, builds the dictionaries they name and formats what a
 * run reports. A run passes through parseOptions first, which either returns usable options or
 * ends the process. loadFolders then hands those options to the factories with one shared
 * BuildTimer, whose map of seconds fills up as the factories announce what they index. The words
 * to look up come from readWords, and the results leave through appendEscaped, which keeps a page
 * on one line, and printLatencies. Latencies and complaints go to standard error, so standard
 * output holds only what the commands print there.
 */
#include "lexmora_bench_common.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "config/config.h"
#include "formats/bgl.h"
#include "formats/dictdfiles.h"
#include "formats/dsl.h"
#include "formats/lsa.h"
#include "formats/sounddir.h"
#include "formats/stardict.h"
#include "sources/hunspell.h"

namespace LexmoraBench {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// Arguments are read left to right and a repeated single-value option keeps its last value, while
// sound folders and paths add up in the order given. Each check that fails ends in usage(), which
// doesn't return, so a returned Options has passed the checks for its command.
Options parseOptions(int argc, char** argv) {
    Options options;
    if (argc < 2)
        usage();
    options.command = argv[1];
    if (options.command != "index" && options.command != "lookup" && options.command != "find" &&
        options.command != "page")
        usage();
    // An option that needs a value matches only if another argument follows. A trailing "--words"
    // therefore falls through to the "--" test and ends in usage() instead of reading past argv.
    // The value itself is taken as it is, even when it begins with dashes.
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
    // This must come before the checks below, which would turn the command away for having no
    // index folder.
    if (options.command == "page") {
        // The dictionaries come from the user's configuration.
        if (options.wordsFile.empty() || !options.indexDir.empty() || !options.paths.empty())
            usage();
        return options;
    }
    // One source of dictionaries is enough, be it a path, a sound folder or a Hunspell folder.
    // Only index can do without a words file.
    if (options.indexDir.empty() ||
        (options.paths.empty() && options.soundDirs.empty() && options.hunspellDir.empty()) ||
        (options.command != "index" && options.wordsFile.empty()))
        usage();
    // Callers join the folder and a dictionary's id by plain concatenation, so the slash has to be
    // there: "/tmp/ix" becomes "/tmp/ix/".
    if (!options.indexDir.ends_with('/'))
        options.indexDir += '/';
    return options;
}

// An announcement also ends the previous dictionary's time, so stop() has to run before the name
// and start are overwritten.
void BuildTimer::indexingDictionary(std::string const& dictionaryName) {
    stop();
    current = dictionaryName;
    started = Clock::now();
}

// An empty name means nothing is being timed, which makes a second stop() in a row harmless. A
// name announced again replaces its earlier figure.
void BuildTimer::stop() {
    if (!current.empty())
        seconds[current] = secondsSince(started);
    current.clear();
}

namespace {

// The folder's entries as the loader hands them to the factories: canonical
// full paths, files and subfolders alike.
std::vector<std::string> folderEntries(std::string const& folder) {
    std::vector<std::string> names;
    // Hidden entries are left out, since the filter doesn't ask for them.
    QDir const dir(QString::fromLocal8Bit(folder));
    for (QFileInfo const& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        names.push_back(
            QDir::toNativeSeparators(entry.canonicalFilePath()).toLocal8Bit().toStdString());
    return names;
}

} // namespace

std::vector<sptr<Dictionary::Class>> loadFolders(Options const& options, BuildTimer& timer) {
    std::vector<sptr<Dictionary::Class>> all;
    // The factory call is the argument, so it has returned by the time the body runs. Stopping the
    // timer first closes the factory's last dictionary there, and the time until the next
    // factory's first announcement is charged to none.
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
        // Every dictionary found in the folder is enabled, as there is no user configuration here
        // to choose among them.
        for (HunspellMorpho::DataFiles const& found :
             HunspellMorpho::findDataFiles(hunspell.dictionariesPath))
            hunspell.enabledDictionaries.push_back(found.dictId);
        append(HunspellMorpho::makeDictionaries(hunspell));
    }
    return all;
}

std::vector<std::string> readWords(std::string const& file) {
    std::vector<std::string> words;
    std::ifstream stream;
    // The pointer lets one loop read either source; the file stream is declared outside the branch
    // so that it outlives it.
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

// Each round copies the run up to the next special character, then its two-character escape. For
// a, line end, b it appends "a", then a backslash and n, then "b", and leaves through the break.
// Input ending in a special character leaves through the outer condition instead.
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

void printLatencies(char const* what, std::vector<double> milliseconds) {
    if (milliseconds.empty()) {
        std::fprintf(stderr, "%-8s no samples\n", what);
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double fraction) {
        // Rounds to the nearest rank among indexes 0 to size - 1. With 10 samples p95 is 0.95 * 9
        // + 0.5 = 9.05, so index 9, the largest; with 4 samples the median is 0.5 * 3 + 0.5 = 2,
        // the upper of the middle two. The early return above keeps size - 1 from wrapping round.
        size_t const index = static_cast<size_t>(fraction * (milliseconds.size() - 1) + 0.5);
        return milliseconds[index];
    };
    std::fprintf(stderr, "%-8s %8zu samples  median %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", what,
                 milliseconds.size(), at(0.5), at(0.95), milliseconds.back());
}

} // namespace LexmoraBench
