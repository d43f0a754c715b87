/*
 * Converts hot keys between a key sequence and a record of modifiers plus two keys, locates the
 * per-user files, and supplies the built-in lists of online sources and system folders. The path
 * functions for user files and the index all go through getHomeDir, so asking for a path can
 * create folders on disk and can throw. Nothing is cached: each call checks the folder again.
 */
#include "config/config.h"
#include "config/config_details.h"

#include <QCoreApplication>
#include <QDir>

namespace Config {

namespace {

// Qt packs a stroke into one int, modifiers in the top seven bits and the key in the lower 25.
// Ctrl+F11 is 0x0500003A, which these masks split into 0x04000000 and 0x0100003A.
constexpr int modifierMask = 0xFE000000;
constexpr int keyMask = 0x01FFFFFF;

// The key part of one sequence element; an unknown key is no key.
int keyOf(QKeyCombination element) {
    int const key = element.toCombined() & keyMask;
    // Qt::Key_unknown has all 25 key bits set, so without this test it would be stored as a real
    // key code.
    return key == Qt::Key_unknown ? 0 : key;
}

QKeyCombination combine(Qt::KeyboardModifiers modifiers, int key) {
    return QKeyCombination::fromCombined(int(modifiers.toInt()) | key);
}

} // namespace

// A sequence with one stroke has 0 as its second element, which leaves key2 at 0.
HotKey::HotKey(QKeySequence const& sequence)
    : modifiers(Qt::KeyboardModifiers::fromInt(sequence[0].toCombined() & modifierMask))
    , key1(keyOf(sequence[0]))
    , key2(keyOf(sequence[1])) {}

QKeySequence HotKey::toKeySequence() const {
    // Both strokes get the modifiers, so "Ctrl+F11,F11" comes back as "Ctrl+F11,Ctrl+F11". With no
    // modifiers and key2 0, the second element is 0 and the sequence has one stroke.
    return QKeySequence(combine(modifiers, key1), combine(modifiers, key2));
}

// The per-user folder: ".lexmora" in the home folder, made with mode 0700
// when missing. Only entering it decides success, so a folder that another
// caller has just made is no error.
QDir Details::getHomeDir() {
    QString const homePath = QDir::homePath();
    // mkdir below makes a single level only, so the home folder itself must exist first.
    QDir().mkpath(homePath);
    QDir dir(homePath);
    // The mode applies only when the folder is created; an existing one keeps its permissions.
    dir.mkdir(QStringLiteral(".lexmora"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!dir.cd(QStringLiteral(".lexmora")))
        throw exCantUseHomeDir();
    return dir;
}

QString getConfigFileName() {
    return Details::getHomeDir().absoluteFilePath(QStringLiteral("config"));
}

QString getIndexDir() {
    QDir dir = Details::getHomeDir();
    dir.mkdir(QStringLiteral("index"));
    // As in getHomeDir, the mkdir result is ignored and entering the folder decides.
    if (!dir.cd(QStringLiteral("index")))
        throw exCantUseIndexDir();
    // The trailing separator lets callers append a file name directly.
    return QDir::toNativeSeparators(dir.absolutePath()) + QDir::separator();
}

QString getPidFileName() {
    return Details::getHomeDir().absoluteFilePath(QStringLiteral("pid"));
}

QString getUserCssFileName() {
    return Details::getHomeDir().absoluteFilePath(QStringLiteral("article-style.css"));
}

QString getUserCssPrintFileName() {
    return Details::getHomeDir().absoluteFilePath(QStringLiteral("article-style-print.css"));
}

QString getUserQtCssFileName() {
    return Details::getHomeDir().absoluteFilePath(QStringLiteral("qt-style.css"));
}

QString getProgramDataDir() {
    // Qt can answer this only once the application object exists.
    return QCoreApplication::applicationDirPath();
}

namespace Details {

MediaWikis makeDefaultMediaWikis(bool enable) {
    auto wiki = [](char const* id, char const* name, char const* host, bool enabled) {
        return MediaWiki{
            QString::fromLatin1(id), QString::fromLatin1(name),
            QStringLiteral("https://") + QString::fromLatin1(host) + QStringLiteral("/w"), enabled};
    };
    return {
        wiki("ae6f89aac7151829681b85f035d54e48", "English Wikipedia", "en.wikipedia.org", enable),
        wiki("affcf9678e7bfe701c9b071f97eccba3", "English Wiktionary", "en.wiktionary.org", false),
        wiki("8e0c1c2b6821dab8bdba8eb869ca7176", "Russian Wikipedia", "ru.wikipedia.org", false),
        wiki("b09947600ae3902654f8ad4567ae8567", "Russian Wiktionary", "ru.wiktionary.org", false),
        wiki("a8a66331a1242ca2aeb0b4aed361c41d", "German Wikipedia", "de.wikipedia.org", false),
        wiki("21c64bca5ec10ba17ff19f3066bc962a", "German Wiktionary", "de.wiktionary.org", false),
        wiki("96957cb2ad73a20c7a1d561fc83c253a", "Portuguese Wikipedia", "pt.wikipedia.org", false),
        wiki("ed4c3929196afdd93cc08b9a903aad6a", "Portuguese Wiktionary", "pt.wiktionary.org",
             false),
    };
}

// Every site starts disabled, and the word placeholders stay in the addresses unexpanded.
WebSites makeDefaultWebSites() {
    auto site = [](char const* id, char const* name, char const* url) {
        return WebSite{QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(url),
                       false};
    };
    return {
        site("f376365a0de651fd7505e7e5e683aa45", "Urban Dictionary",
             "https://www.urbandictionary.com/define.php?term=%LXWORD%"),
        site("324ca0306187df7511b26d3847f4b07c", "Multitran (En)",
             "https://www.multitran.com/c/m.exe?CL=1&l1=1&s=%LX1251%"),
        site("924db471b105299c82892067c0f10787", "Lingvo (En-Ru)",
             "https://lingvo.abbyyonline.com/translate.aspx?LingvoAction=translate&Ln=1&words="
             "%LXWORD%"),
        site("087a6d65615fb047f4c80eef0a9465db", "Michaelis (Pt-En)",
             "https://michaelis.uol.com.br/moderno/ingles/"
             "index.php?lingua=portugues-ingles&palavra=%LXISO1%"),
    };
}

// The values are matched to the fields by position, and no folder is checked for existence here.
FirstRunProbes systemProbes() {
    return {QStringLiteral("/usr/share/stardict/dic"), QStringLiteral("/usr/share/dictd"),
            QStringLiteral("/usr/share/WyabdcRealPeopleTTS"),
            QStringLiteral("/usr/share/myspell/dicts"), QStringLiteral("/usr/share/hunspell")};
}

} // namespace Details

} // namespace Config
