#pragma once
// The program's persistent settings: one value record, Config::Class, built
// from smaller records, the per-user folder that holds everything the
// program writes for a user, and the XML file in that folder that keeps the
// record between runs.
//
// Contract:
// - The records are plain values: copying copies every member, nothing
//   checks ranges, ids or folders; the users of a record apply their limits.
// - The functions below hold no state of their own and may be called from any
//   thread, except load and save, which run on the GUI thread. They may wait
//   for the desktop's keychain, which is asked on a thread of its own: the
//   calling thread runs no event loop meanwhile, so no timer or network reply
//   can start another load or save in the middle of one.
// - They throw only Config::exError and its leaves.
// - The proxy password is not kept in the file: save hands it to the
//   desktop's keychain (service "Lexmora") and load takes it back from there.
//   Where no keychain service answers, the password lives in memory for the
//   rest of the run and one line on the error output says so. The keychain
//   is consulted only for a proxy that is set up (any of its fields but the
//   password differs from the default), so that start-up never prompts users
//   without a proxy.

#include "text/ex.h"

#include <QByteArray>
#include <QDateTime>
#include <QKeySequence>
#include <QSize>
#include <QString>

#include <vector>

namespace Config {

// One folder searched for dictionary files.
struct Path {
    QString path;
    bool recursive = false;

    bool operator==(Path const&) const = default;
};

using Paths = std::vector<Path>;

// One folder of sound files, offered as one dictionary.
struct SoundDir {
    QString path;
    QString name; // display name of the dictionary made from it

    bool operator==(SoundDir const&) const = default;
};

using SoundDirs = std::vector<SoundDir>;

// One dictionary named in a group: its id and its display name as it was
// when the reference was stored.
struct DictionaryRef {
    QString id;
    QString name;

    bool operator==(DictionaryRef const&) const = default;
};

// A named, ordered selection of dictionaries. Also holds the user's
// dictionary order and the switched-off dictionaries (id 0, references only).
struct Group {
    unsigned id = 0;
    QString name;
    QString icon; // file name of a built-in flag picture; empty for none
    std::vector<DictionaryRef> dictionaries;

    bool operator==(Group const&) const = default;
};

// The user's groups in their order, and the id the next new group receives.
// Two lists are equal when their groups are; nextId is not compared.
struct Groups : public std::vector<Group> {
    unsigned nextId = 1;

    friend bool operator==(Groups const& a, Groups const& b) {
        return static_cast<std::vector<Group> const&>(a) ==
               static_cast<std::vector<Group> const&>(b);
    }
};

// An online MediaWiki source; url is the address of the wiki's script folder.
struct MediaWiki {
    QString id;
    QString name;
    QString url;
    bool enabled = false;

    bool operator==(MediaWiki const&) const = default;
};

using MediaWikis = std::vector<MediaWiki>;

// An online web-site source; url is an address template holding one of the
// word placeholders "%LXWORD%", "%LX1251%" or "%LXISO1%".
struct WebSite {
    QString id;
    QString name;
    QString url;
    bool enabled = false;

    bool operator==(WebSite const&) const = default;
};

using WebSites = std::vector<WebSite>;

// The Hunspell dictionaries: their folder and the ids (affix file names
// without extension) of the enabled ones, in loading order.
struct Hunspell {
    QString dictionariesPath;
    std::vector<QString> enabledDictionaries;
};

struct Romaji {
    bool enable = false;
    bool enableHepburn = true;
    bool enableNihonShiki = false;
    bool enableKunreiShiki = false;
    bool enableHiragana = true;
    bool enableKatakana = true;
};

struct Transliteration {
    bool enableRussianTransliteration = false;
    bool enableGermanTransliteration = false;
    Romaji romaji;
};

struct ProxyServer {
    bool enabled = false;
    int type = 0; // 0 SOCKS 5, 1 HTTP (transparent), 2 HTTP caching proxy
    QString host;
    unsigned port = 3128;
    QString user;     // used only when not empty
    QString password; // as entered; never written to the file
};

// A global hot key of one or two strokes with the same modifiers held.
struct HotKey {
    Qt::KeyboardModifiers modifiers; // bits of Qt::KeyboardModifierMask only
    int key1 = 0;                    // key code of the first stroke
    int key2 = 0;                    // key code of the second stroke; 0 for none

    HotKey() = default;

    // Modifiers and key1 from the sequence's first element, key2 from the key
    // of its second; the second element's modifiers and any further elements
    // are dropped. An unknown key (a second element naming modifiers alone,
    // as "Ctrl+X, Ctrl+" reads) counts as no key.
    explicit HotKey(QKeySequence const&);

    // The sequence of the two strokes, each with the modifiers; a one-stroke
    // key with modifiers gets a second element of the modifiers alone.
    QKeySequence toKeySequence() const;
};

// Bits of Preferences::scanPopupModifiers, as the scan popup's keyboard test
// reads them.
namespace ScanPopupModifier {
inline constexpr unsigned long Alt = 1;
inline constexpr unsigned long Ctrl = 2;
inline constexpr unsigned long Shift = 4;
inline constexpr unsigned long Win = 8;
inline constexpr unsigned long LeftAlt = 16;
inline constexpr unsigned long RightAlt = 32;
inline constexpr unsigned long LeftCtrl = 64;
inline constexpr unsigned long RightCtrl = 128;
inline constexpr unsigned long LeftShift = 256;
inline constexpr unsigned long RightShift = 512;
} // namespace ScanPopupModifier

struct Preferences {
    QString interfaceLanguage; // empty: the system's language
    QString displayStyle;      // empty: the built-in style
    bool newTabsOpenAfterCurrentOne = false;
    bool newTabsOpenInBackground = true;
    bool enableTrayIcon = true;
    bool startToTray = false;
    bool closeToTray = true;
    bool autoStart = false;
    bool enableMainWindowHotkey = true;
    HotKey mainWindowHotkey{
        QKeySequence(QStringLiteral("Ctrl+F11,F11"), QKeySequence::PortableText)};
    bool enableClipboardHotkey = true;
    HotKey clipboardHotkey{QKeySequence(QStringLiteral("Ctrl+C,C"), QKeySequence::PortableText)};
    bool enableScanPopup = true;
    bool startWithScanPopupOn = false;
    bool enableScanPopupModifiers = false;
    unsigned long scanPopupModifiers = 0; // ScanPopupModifier bits
    bool scanPopupAltMode = false;
    unsigned scanPopupAltModeSecs = 3;
    bool pronounceOnLoadMain = false;
    bool pronounceOnLoadPopup = false;
    QString audioPlaybackProgram;
    ProxyServer proxyServer;
    bool checkForNewReleases = true;
    double zoomFactor = 1.0;
};

// The whole configuration.
struct Class {
    Paths paths;
    SoundDirs sounddirs;
    Group dictionaryOrder;
    Group inactiveDictionaries;
    Groups groups;
    Preferences preferences;
    MediaWikis mediawikis;
    WebSites websites;
    Hunspell hunspell;
    Transliteration transliteration;
    unsigned lastMainGroupId = 0;
    unsigned lastPopupGroupId = 0;
    QSize lastPopupSize; // -1 by -1 until stored; valid when both sides are 0 or more
    QByteArray mainWindowState;
    QByteArray mainWindowGeometry;
    QDateTime timeForNewReleaseCheck; // null: no check scheduled
    QString skippedRelease;
};

LX_DEF_EX(exError, "Error with the program's configuration", std::exception)
LX_DEF_EX(exCantUseHomeDir, "Can't use home directory to store Lexmora preferences", exError)
LX_DEF_EX(exCantUseIndexDir, "Can't use index directory to store Lexmora index files", exError)
LX_DEF_EX(exCantReadConfigFile, "Can't read the configuration file", exError)
LX_DEF_EX(exCantWriteConfigFile, "Can't write the configuration file", exError)
LX_DEF_EX(exMalformedConfigFile, "The configuration file is malformed", exError)

// Reads the configuration file of the per-user folder. When there is none
// (a first run), builds the first-run record from the defaults and the
// dictionary folders found on the system and saves it, or, when the program
// folder holds "content/defconfig", reads that preset and saves nothing.
// Throws exCantUseHomeDir, exCantReadConfigFile, exMalformedConfigFile or
// (first-run save) exCantWriteConfigFile.
Class load();

// The file that load() reads: the configuration file of the per-user folder
// when it exists, else the program folder's preset when there is one, else
// the configuration file that a first run writes. Throws exCantUseHomeDir.
QString getConfigFileToRead();

// Replaces the configuration file by the whole record, atomically: a failure
// leaves the previous file as it was. The file is readable and writable by
// its owner only. Throws exCantUseHomeDir or exCantWriteConfigFile.
void save(Class const&);

// The index folder, made when missing, with a trailing separator.
// Throws exCantUseHomeDir or exCantUseIndexDir.
QString getIndexDir();

// Paths of files in the per-user folder, which is made (mode 0700) when
// missing; the files themselves need not exist. Throw exCantUseHomeDir.
QString getConfigFileName();
QString getPidFileName();
QString getUserCssFileName();
QString getUserCssPrintFileName();
QString getUserQtCssFileName();

// The folder that holds the executable, without a trailing separator.
QString getProgramDataDir();

} // namespace Config
