#include "engine/loaddictionaries.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/initializing.h"
#include "formats/bgl.h"
#include "formats/dictdfiles.h"
#include "formats/dsl.h"
#include "formats/lsa.h"
#include "formats/sounddir.h"
#include "formats/stardict.h"
#include "sources/german.h"
#include "sources/hunspell.h"
#include "sources/mediawiki.h"
#include "sources/romaji.h"
#include "sources/russiantranslit.h"
#include "sources/website.h"

namespace {

// The index folder in the local 8-bit encoding, ending in a separator.
std::string indexDir() {
    return QFile::encodeName(Config::getIndexDir()).toStdString();
}

void append(std::vector<sptr<Dictionary::Class>>& to,
            std::vector<sptr<Dictionary::Class>> const& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// A DSL dictionary's resource folder, which is never scanned.
bool isDslResourceFolder(QString const& path) {
    return path.endsWith(QStringLiteral(".dsl.files"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".dsl.dz.files"), Qt::CaseInsensitive);
}

// Deletes the files of the index folder named like a dictionary id (32
// characters) that no loaded dictionary has.
void removeStaleIndexFiles(std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    std::set<std::string> ids;
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        ids.insert(dictionary->getId());

    QDir folder;
    try {
        folder.setPath(Config::getIndexDir());
    } catch (Config::exError const& e) {
        std::fprintf(stderr, "Can't clean up the index folder: %s\n", e.what());
        return;
    }
    for (QString const& name : folder.entryList(QDir::Files, QDir::Unsorted)) {
        std::string const localName = QFile::encodeName(name).toStdString();
        if (localName.size() == 32 && !ids.count(localName))
            folder.remove(name);
    }
}

// Hands back to the system the memory the loader thread has freed. Building
// an index takes tens of megabytes for a large dictionary, freed when it is
// written; the allocator keeps such memory in the thread's own arena for
// later use, and a program that indexed its dictionaries on its first run
// would hold it for the whole run.
void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

LoadDictionaries::LoadDictionaries(Config::Class const& cfg)
    : nameFilters{QStringLiteral("*.bgl"),  QStringLiteral("*.ifo"), QStringLiteral("*.lsa"),
                  QStringLiteral("*.dat"),  QStringLiteral("*.dsl"), QStringLiteral("*.dsl.dz"),
                  QStringLiteral("*.index")}
    , paths(cfg.paths)
    , soundDirs(cfg.sounddirs)
    , hunspell(cfg.hunspell) {}

void LoadDictionaries::run() {
    try {
        for (Config::Path const& path : paths) {
            enteredFolders.clear();
            handlePath(path);
        }
        append(dictionaries, SoundDir::makeDictionaries(soundDirs, indexDir(), *this));
        append(dictionaries, HunspellMorpho::makeDictionaries(hunspell));
    } catch (std::exception const& e) {
        exceptionText = e.what();
    }
}

void LoadDictionaries::handlePath(Config::Path const& path) {
    enteredFolders.insert(QFileInfo(path.path).canonicalFilePath());

    // Name filters are matched without regard to case; folders are listed
    // whatever their names.
    QDir const folder(path.path);
    QFileInfoList const entries = folder.entryInfoList(
        nameFilters, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);

    std::vector<std::string> names;
    for (QFileInfo const& entry : entries) {
        QString const canonical = entry.canonicalFilePath();
        if (canonical.isEmpty())
            continue; // a dangling link
        if (path.recursive && entry.isDir() && !isDslResourceFolder(canonical) &&
            !enteredFolders.count(canonical))
            handlePath(Config::Path{canonical, true});
        names.push_back(QFile::encodeName(QDir::toNativeSeparators(canonical)).toStdString());
    }

    append(dictionaries, Bgl::makeDictionaries(names, indexDir(), *this));
    append(dictionaries, Stardict::makeDictionaries(names, indexDir(), *this));
    append(dictionaries, Lsa::makeDictionaries(names, indexDir(), *this));
    append(dictionaries, Dsl::makeDictionaries(names, indexDir(), *this));
    append(dictionaries, DictdFiles::makeDictionaries(names, indexDir(), *this));
}

void LoadDictionaries::indexingDictionary(std::string const& dictionaryName) {
    emit indexingDictionarySignal(
        QString::fromUtf8(dictionaryName.data(), qsizetype(dictionaryName.size())));
}

void loadDictionaries(QWidget* parent, bool showInitially, Config::Class const& cfg,
                      std::vector<sptr<Dictionary::Class>>& dictionaries,
                      QNetworkAccessManager& dictNetMgr, bool runDeferredInit) {
    dictionaries.clear();

    Initializing dialog(parent, showInitially);
    LoadDictionaries loader(cfg);
    QObject::connect(&loader, &LoadDictionaries::indexingDictionarySignal, &dialog,
                     &Initializing::indexing);
    QEventLoop localLoop;
    QObject::connect(&loader, &QThread::finished, &localLoop, &QEventLoop::quit);
    // The loader and its list are handed over after wait(), whose
    // synchronisation inside the toolkit ThreadSanitizer does not see; the
    // loader thread's last step is sending finished().
    QObject::connect(
        &loader, &QThread::finished, &loader, [&loader] { LX_TSAN_RELEASE(&loader); },
        Qt::DirectConnection);

    // The GUI keeps painting, and the dialog hears the names, meanwhile.
    loader.start();
    localLoop.exec();
    loader.wait();
    LX_TSAN_ACQUIRE(&loader);
    returnFreedMemory();

    if (!loader.getExceptionText().empty()) {
        QMessageBox::critical(parent, LoadDictionaries::tr("Error loading dictionaries"),
                              QString::fromUtf8(loader.getExceptionText().c_str()));
        return;
    }

    dictionaries = loader.getDictionaries();
    // Sources that belong to the GUI thread.
    Config::Transliteration const& transliteration = cfg.transliteration;
    append(dictionaries, Romaji::makeDictionaries(transliteration.romaji));
    if (transliteration.enableRussianTransliteration)
        dictionaries.push_back(RussianTranslit::makeDictionary());
    if (transliteration.enableGermanTransliteration)
        dictionaries.push_back(GermanTranslit::makeDictionary());
    append(dictionaries, MediaWiki::makeDictionaries(loader, cfg.mediawikis, dictNetMgr));
    append(dictionaries, WebSite::makeDictionaries(cfg.websites));
    std::printf("Load done\n");
    std::fflush(stdout);

    removeStaleIndexFiles(dictionaries);

    if (runDeferredInit)
        doDeferredInit(dictionaries);
}

void doDeferredInit(std::vector<sptr<Dictionary::Class>>& dictionaries) {
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        dictionary->deferredInit();
}
