#pragma once
// Loading every configured dictionary: the only way the program (re)builds
// its list of dictionaries.
//
// loadDictionaries runs the file back-ends, the sound folders and Hunspell
// on a worker thread (LoadDictionaries) while the GUI thread waits in a
// local event loop behind the Initializing dialog; then it adds, on the GUI
// thread, the transliteration sources, the MediaWiki sites and the web
// sites, and deletes the index files that belong to no loaded dictionary.
//
// The final list is in loading order, which "All" and every search for the
// first dictionary with a given id follow: for each configured folder in
// order, the dictionaries found there (subfolders first, then Babylon,
// StarDict, LSA, DSL and dictd ones); then the sound folders; then Hunspell;
// then the Japanese, Russian and German transliterations; then the MediaWiki
// sites; then the web sites.

#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

// The worker thread of a load: walks the configured folders and calls the
// file back-ends' factories folder by folder, then the sound folders' and
// Hunspell's. It reads the configuration through references, which the GUI
// thread leaves alone meanwhile, and hands its list over after wait().
class LoadDictionaries : public QThread, public Dictionary::Initializing {
    Q_OBJECT

public:
    explicit LoadDictionaries(Config::Class const& cfg);

    void run() override;

    // The dictionaries made, in the order made.
    std::vector<sptr<Dictionary::Class>> const& getDictionaries() const { return dictionaries; }

    // What ended the load; empty when it succeeded.
    std::string const& getExceptionText() const { return exceptionText; }

    // Called by the back-ends on this thread just before they build an index.
    void indexingDictionary(std::string const& dictionaryName) override;

signals:
    void indexingDictionarySignal(QString const& dictionaryName);

private:
    void handlePath(Config::Path const& path);

    QStringList nameFilters;
    Config::Paths const& paths;
    Config::SoundDirs const& soundDirs;
    Config::Hunspell const& hunspell;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    std::string exceptionText;
    // The canonical paths of the folders scanned so far for one configured
    // folder: however many links lead to a folder, and whether or not they
    // lead back up, it is scanned once. Each configured folder starts
    // afresh, so a dictionary reachable through two of them is made twice.
    std::set<QString> enteredFolders;
};

// Empties and refills `dictionaries` from the configuration. The progress
// dialog shows at once when showInitially is set, else only while an index
// is built. MediaWiki sources send through dictNetMgr. With runDeferredInit,
// doDeferredInit runs on the result at the end. A load that fails shows the
// message box "Error loading dictionaries" and leaves the list empty.
void loadDictionaries(QWidget* parent, bool showInitially, Config::Class const& cfg,
                      std::vector<sptr<Dictionary::Class>>& dictionaries,
                      QNetworkAccessManager& dictNetMgr, bool runDeferredInit = true);

// Lets every dictionary, in order, do the work it put off; GUI thread.
void doDeferredInit(std::vector<sptr<Dictionary::Class>>& dictionaries);
