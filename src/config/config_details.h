#pragma once
// Inner parts of the configuration module that its own tests reach: the
// first-run folders, the built-in online sources and the proxy password's
// keeper. The rest of the program uses config/config.h only.

#include "config/config.h"

#include <QDir>

namespace Config::Details {

// The per-user folder, made when missing. Throws exCantUseHomeDir.
QDir getHomeDir();

// The system folders a first run looks for, in the order it tries them.
// Each one that exists as a folder goes into the first-run record.
struct FirstRunProbes {
    QString stardictDir; // a recursive dictionary folder
    QString dictdDir;    // a recursive dictionary folder
    QString soundDir;    // a sound folder named "WyabdcRealPeopleTTS"
    // The Hunspell folder: the first of the two that exists, unless the
    // morphology folder does.
    QString myspellDir;
    QString hunspellDir;
};

// The probes of a real run: "/usr/share/stardict/dic", "/usr/share/dictd",
// "/usr/share/WyabdcRealPeopleTTS", then "/usr/share/myspell/dicts" and
// "/usr/share/hunspell", where Debian's Hunspell packages put their files.
FirstRunProbes systemProbes();

// load() with the given probes and program data folder (which holds the
// preset "content/defconfig" and the morphology folder "content/morphology").
Class load(FirstRunProbes const&, QString const& programDataDir);

// getConfigFileToRead() with the given program data folder.
QString configFileToRead(QString const& programDataDir);

// The eight built-in MediaWiki sources; only the first one's enabled flag
// follows the argument, the others are off.
MediaWikis makeDefaultMediaWikis(bool enable);

// The four built-in web sites, all off.
WebSites makeDefaultWebSites();

// The proxy password between runs, kept in the desktop's keychain (service
// "Lexmora"). When no keychain service answers, the password is kept in
// memory from then on for the rest of the run, and one line on the error
// output says so (once per run). Run on the GUI thread only.
QString readProxyPassword();
void storeProxyPassword(QString const&);

} // namespace Config::Details
