// lexmora-startup: how long a desktop program takes from its launch until
// its main window is mapped on the X display and, when words are given,
// until the page of each word, typed into the window, is drawn; then the
// memory of the program and every process it started.
//
//   lexmora-startup configure DICTIONARY_FOLDER... [--hunspell FOLDER ID...]
//       writes a Lexmora configuration for $HOME with those folders and no
//       online sources
//   lexmora-startup measure [--runs N] [--title TITLE] [--word WORD]...
//                   [--quit-with-ctrl-q] [--each] [--smaps FOLDER]
//                   -- PROGRAM [ARGUMENTS...]
//       launches the program N times on $DISPLAY and prints one line per run
//       (with --each, and a line for each of its processes; with --smaps,
//       each process's smaps and command line are copied into FOLDER as
//       RUN-PID.smaps and RUN-PID.cmdline when its memory is read)
//
// Each word is typed into the window as a person would look it up: Ctrl+A
// (selecting what the search line holds), the word and Return. Its page is
// taken as drawn when the right part of the window, where the articles are,
// has changed after the Return key (within five seconds) and then stayed
// unchanged for 300 ms. Two seconds after the last page, the memory of the
// program's processes is read from /proc: how many there are, their private
// memory (USS, the Private_Clean and Private_Dirty lines of smaps_rollup),
// the part of it they wrote (Private_Dirty) and their proportional share
// (PSS) summed over all of them, the main process's anonymous memory, and
// the sum of their peak resident sizes (VmHWM). No window manager is needed
// (Xvfb): the window gets the input focus directly.
//
// The clean part of USS is the pages of files (libraries) that no process
// outside the program maps at that moment: like PSS, it moves with what
// else runs. The written part does not.

#include "config/config.h"

#include <QCoreApplication>
#include <QDir>

// After Qt's headers: Xlib defines macros that clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(char const* message) {
    std::fprintf(stderr, "lexmora-startup: %s\n", message);
    std::exit(2);
}

int configure(std::vector<std::string> const& arguments) {
    Config::Class cfg;
    try {
        cfg = Config::load();
    } catch (Config::exError const& error) {
        fail(error.what());
    }
    cfg.paths.clear();
    cfg.hunspell.enabledDictionaries.clear();
    bool hunspell = false;
    for (std::string const& argument : arguments) {
        if (argument == "--hunspell") {
            hunspell = true;
            cfg.hunspell.dictionariesPath.clear();
        } else if (hunspell && cfg.hunspell.dictionariesPath.isEmpty()) {
            cfg.hunspell.dictionariesPath = QString::fromStdString(argument);
        } else if (hunspell) {
            cfg.hunspell.enabledDictionaries.push_back(QString::fromStdString(argument));
        } else {
            cfg.paths.push_back({QString::fromStdString(argument), true});
        }
    }
    cfg.preferences.checkForNewReleases = false;
    // Lookups stay on this machine, as the peer's do.
    for (Config::MediaWiki& wiki : cfg.mediawikis)
        wiki.enabled = false;
    for (Config::WebSite& site : cfg.websites)
        site.enabled = false;
    try {
        Config::save(cfg);
    } catch (Config::exError const& error) {
        fail(error.what());
    }
    return 0;
}

std::string windowName(Display* display, Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string result = name;
    XFree(name);
    return result;
}

// Waits for the next event up to the deadline; false when it passed.
bool nextEvent(Display* display, XEvent& event, Clock::time_point deadline) {
    while (!XPending(display)) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

// A checksum of the window's article area: right of the search pane, below
// the tool and tab bars, above the status line.
std::optional<uint64_t> articleArea(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    int const left = attributes.width * 2 / 5;
    int const top = 90;
    int const width = attributes.width - left - 10;
    int const height = attributes.height - top - 40;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    XImage* image = XGetImage(display, window, left, top, width, height, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    uint64_t hash = 1469598103934665603ull;
    size_t const size = static_cast<size_t>(image->bytes_per_line) * image->height;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(image->data[i])) * 1099511628211ull;
    XDestroyImage(image);
    return hash;
}

// Polls the article area until it has not changed for `quiet`, having first
// waited up to `firstChangeWithin` for it to change at all; returns the time
// of the last change (or of the start) and of the first one.
struct Settled {
    double lastChange = 0;
    std::optional<double> firstChange;
    uint64_t hash = 0;
};

Settled waitUntilSettled(Display* display, Window window, uint64_t from, Clock::time_point start,
                         std::chrono::milliseconds quiet, std::chrono::seconds limit,
                         std::chrono::milliseconds firstChangeWithin = {}) {
    Settled result;
    result.hash = from;
    auto lastChange = Clock::now();
    result.lastChange = millisecondsSince(start);
    auto const waiting = [&] {
        auto const now = Clock::now();
        if (now - start >= limit)
            return false;
        if (!result.firstChange && now - start < firstChangeWithin)
            return true;
        return now - lastChange < quiet;
    };
    while (waiting()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::optional<uint64_t> const now = articleArea(display, window);
        if (now && *now != result.hash) {
            result.hash = *now;
            lastChange = Clock::now();
            result.lastChange = millisecondsSince(start);
            if (!result.firstChange)
                result.firstChange = result.lastChange;
        }
    }
    return result;
}

void pressKey(Display* display, KeySym symbol, unsigned int modifier = 0) {
    KeyCode const modifierCode = modifier ? XKeysymToKeycode(display, modifier) : 0;
    KeyCode const code = XKeysymToKeycode(display, symbol);
    if (modifierCode)
        XTestFakeKeyEvent(display, modifierCode, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (modifierCode)
        XTestFakeKeyEvent(display, modifierCode, False, 0);
    XFlush(display);
}

// The process and every process below it.
std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (QString const& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        pid_t const pid = entry.toInt(&ok);
        if (!ok)
            continue;
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t const close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        children.emplace(parent, pid);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto const [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

// What the processes of a program hold, in MiB.
struct Memory {
    int processes = 0;
    double unique = 0;        // Private_Clean + Private_Dirty, summed
    double written = 0;       // Private_Dirty, summed
    double proportional = 0;  // Pss, summed
    double mainAnonymous = 0; // Anonymous, of the first process only
    double peak = 0;          // VmHWM, summed
    std::string each;         // a line for each process
};

// The value in KiB of the line starting with `key` in a /proc file.
double procField(std::string const& path, std::string const& key) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size());
    return 0;
}

Memory memoryOf(std::vector<pid_t> const& processes) {
    Memory memory;
    for (pid_t pid : processes) {
        std::string const folder = "/proc/" + std::to_string(pid) + "/";
        std::string const rollup = folder + "smaps_rollup";
        if (!std::ifstream(rollup))
            continue;
        ++memory.processes;
        memory.unique +=
            (procField(rollup, "Private_Clean:") + procField(rollup, "Private_Dirty:")) / 1024;
        memory.written += procField(rollup, "Private_Dirty:") / 1024;
        memory.proportional += procField(rollup, "Pss:") / 1024;
        if (pid == processes.front())
            memory.mainAnonymous = procField(rollup, "Anonymous:") / 1024;
        memory.peak += procField(folder + "status", "VmHWM:") / 1024;

        std::ifstream commandFile(folder + "cmdline");
        std::string const command((std::istreambuf_iterator<char>(commandFile)),
                                  std::istreambuf_iterator<char>());
        size_t const type = command.find("--type=");
        char line[200];
        std::snprintf(line, sizeof line, "  %d %s, parent %d: USS %.1f MiB, PSS %.1f MiB\n", pid,
                      type == std::string::npos ? "(main)" : command.c_str() + type,
                      static_cast<int>(procField(folder + "status", "PPid:")),
                      (procField(rollup, "Private_Clean:") + procField(rollup, "Private_Dirty:")) /
                          1024,
                      procField(rollup, "Pss:") / 1024);
        memory.each += line;
    }
    return memory;
}

struct Options {
    int runs = 1;
    std::string title;
    std::vector<std::string> words;
    bool quitWithCtrlQ = false;
    bool each = false;
    std::string smapsFolder;
    std::vector<char*> command;
};

// Copies /proc/PID/NAME to FOLDER/RUN-PID.NAME.
void copyProcFile(pid_t pid, char const* name, std::string const& folder, int run) {
    std::ifstream from("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::ofstream to(folder + "/" + std::to_string(run) + "-" + std::to_string(pid) + "." + name,
                     std::ios::binary);
    to << from.rdbuf();
}

void measureOnce(Display* display, Options const& options, int run) {
    Window const root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    auto const start = Clock::now();
    pid_t const child = fork();
    if (child < 0)
        fail("cannot fork");
    if (child == 0) {
        // What the program prints is not ours to report.
        int const quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execvp(options.command[0], options.command.data());
        std::perror(options.command[0]);
        _exit(127);
    }

    Window window = 0;
    double shown = 0;
    auto const deadline = start + std::chrono::seconds(120);
    XEvent event;
    while (!window && nextEvent(display, event, deadline)) {
        if (event.type != MapNotify || event.xmap.event != root)
            continue;
        std::string const name = windowName(display, event.xmap.window);
        if (options.title.empty() ? !name.empty() : name == options.title) {
            window = event.xmap.window;
            shown = millisecondsSince(start);
        }
    }
    XSelectInput(display, root, NoEventMask);
    if (!window)
        fail("no window was mapped within two minutes");

    std::printf("run %d: window %.0f ms", run, shown);
    if (!options.words.empty()) {
        // The welcome page and whatever else start-up draws come first.
        Settled idle =
            waitUntilSettled(display, window, articleArea(display, window).value_or(0), start,
                             std::chrono::milliseconds(500), std::chrono::seconds(60));
        std::printf(", idle %.0f ms", idle.lastChange);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<double> drawn;
        int unchanged = 0;
        for (std::string const& word : options.words) {
            auto const typed = Clock::now();
            pressKey(display, XK_a, XK_Control_L);
            for (char c : word)
                pressKey(display, XStringToKeysym(std::string(1, c).c_str()));
            pressKey(display, XK_Return);
            Settled const page =
                waitUntilSettled(display, window, idle.hash, typed, std::chrono::milliseconds(300),
                                 std::chrono::seconds(30), std::chrono::seconds(5));
            if (page.firstChange)
                drawn.push_back(page.lastChange);
            else
                ++unchanged;
            idle.hash = page.hash;
        }
        std::sort(drawn.begin(), drawn.end());
        std::printf(", %zu lookups", options.words.size());
        if (!drawn.empty())
            std::printf(", page drawn median %.0f ms, slowest %.0f ms", drawn[drawn.size() / 2],
                        drawn.back());
        if (unchanged)
            std::printf(", %d pages did not change", unchanged);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::vector<pid_t> const processes = processTree(child);
    Memory const memory = memoryOf(processes);
    if (!options.smapsFolder.empty())
        for (pid_t pid : processes) {
            copyProcFile(pid, "smaps", options.smapsFolder, run);
            copyProcFile(pid, "cmdline", options.smapsFolder, run);
        }
    std::printf(", %d processes, USS %.1f MiB, of it written %.1f MiB, PSS %.1f MiB, "
                "main anonymous %.1f MiB, summed peak %.0f MiB\n",
                memory.processes, memory.unique, memory.written, memory.proportional,
                memory.mainAnonymous, memory.peak);
    if (options.each)
        std::printf("%s", memory.each.c_str());
    std::fflush(stdout);

    if (options.quitWithCtrlQ)
        pressKey(display, XK_q, XK_Control_L);
    else
        kill(child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int measure(std::vector<std::string> const& arguments, std::vector<char*> const& command) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        bool const hasValue = i + 1 < arguments.size();
        if (argument == "--runs" && hasValue)
            options.runs = std::atoi(arguments[++i].c_str());
        else if (argument == "--title" && hasValue)
            options.title = arguments[++i];
        else if (argument == "--word" && hasValue)
            options.words.push_back(arguments[++i]);
        else if (argument == "--quit-with-ctrl-q")
            options.quitWithCtrlQ = true;
        else if (argument == "--each")
            options.each = true;
        else if (argument == "--smaps" && hasValue)
            options.smapsFolder = arguments[++i];
        else
            fail("unknown option; see the comment at the top of bench/startup.cpp");
    }
    if (command.empty())
        fail("no program given after --");
    options.command = command;
    options.command.push_back(nullptr);

    Display* const display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the X display");
    for (int run = 1; run <= options.runs; ++run)
        measureOnce(display, options, run);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        fail("usage: lexmora-startup configure FOLDER... | measure [OPTIONS] -- PROGRAM...");
    std::string const command = argv[1];
    std::vector<std::string> arguments;
    std::vector<char*> program;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        arguments.push_back(argv[i]);
    for (++i; i < argc; ++i)
        program.push_back(argv[i]);

    if (command == "configure") {
        QCoreApplication app(argc, argv);
        return configure(arguments);
    }
    if (command == "measure")
        return measure(arguments, program);
    fail("the first argument is configure or measure");
}
