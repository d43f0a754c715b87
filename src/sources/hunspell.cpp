#include "sources/hunspell.h"

#include <QChar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "text/folding.h"
#include "text/htmlescape.h"
#include "text/iconv.h"
#include "text/langcoder.h"
#include "text/language.h"
#include "text/utf8.h"
#include "text/wstring_qt.h"

namespace HunspellMorpho {
namespace {

// The name under which the system's iconv knows the encoding that an affix
// file declares. Hunspell accepts two names of its own for encodings that
// iconv calls otherwise; every other name is the same for both.
std::string iconvName(std::string const& hunspellEncoding) {
    if (hunspellEncoding == "microsoft-cp1251")
        return "CP1251";
    if (hunspellEncoding == "TIS620-2533")
        return "TIS-620";
    return hunspellEncoding;
}

// `word` in the dictionary's encoding. Throws a member of the Iconv::Ex
// family when the encoding is unknown or cannot hold the word. Call with the
// dictionary's lock held.
std::string encodeToHunspell(Hunspell& hunspell, std::wstring const& word) {
    std::string const encoding = iconvName(hunspell.get_dict_encoding());
    Iconv conversion(encoding.c_str(), Iconv::LxWchar);
    // No encoding that Hunspell reads takes more than 4 bytes for a
    // character.
    std::string result(word.size() * 4 + 1, '\0');
    void const* in = word.data();
    size_t inLeft = word.size() * sizeof(wchar_t);
    void* out = result.data();
    size_t outLeft = result.size();
    if (conversion.convert(in, inLeft, out, outLeft) != Iconv::Done)
        throw Iconv::Ex();
    result.resize(result.size() - outLeft);
    return result;
}

// A zero-terminated string of the dictionary's encoding as a wide string.
// Throws as encodeToHunspell() does. Call with the dictionary's lock held.
std::wstring decodeFromHunspell(Hunspell& hunspell, char const* text) {
    std::string const encoding = iconvName(hunspell.get_dict_encoding());
    return Iconv::toWstring(encoding.c_str(), text, std::strlen(text));
}

bool containsWhitespace(std::wstring const& word) {
    return std::any_of(word.begin(), word.end(), Folding::isWhitespace);
}

// What may surround a word as asked: white space, punctuation and opening
// brackets, which the shared punctuation class leaves out.
bool surroundsWord(wchar_t ch) {
    return Folding::isWhitespace(ch) || Folding::isPunct(ch) ||
           QChar::category(char32_t(ch)) == QChar::Punctuation_Open;
}

// The word without what surrounds it: "(house)," is asked as "house".
std::wstring trimmedWord(std::wstring const& word) {
    auto const front = std::find_if_not(word.begin(), word.end(), surroundsWord);
    auto const back =
        std::find_if_not(word.rbegin(), std::make_reverse_iterator(front), surroundsWord);
    return std::wstring(front, back.base());
}

class HunspellDictionary : public Dictionary::Class {
public:
    // `files` are the affix file and the word list, in the file-system
    // encoding. Reading them takes a while (a tenth of a second for a large
    // word list), so it waits until deferredInit() or the first lookup.
    HunspellDictionary(std::string const& id, std::vector<std::string> const& files,
                       std::string const& name_)
        : Dictionary::Class(id, files)
        , name(name_) {}

    ~HunspellDictionary() override {
        if (loadJobStarted) {
            loadJobEnded.acquire();
            LX_TSAN_ACQUIRE(&loadJobEnded);
        }
    }

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    QIcon getIcon() override { return QIcon(QStringLiteral(":/icons/icon32_hunspell.png")); }

    // Reads the two files on the thread pool, unless that has been done or
    // started already. Called on the GUI thread.
    void deferredInit() override;

    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long maxResults) override;
    sptr<Dictionary::WordSearchRequest> findHeadwordsForSynonym(std::wstring const& word) override;
    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;

    // The Hunspell object, made from the two files on the first call. When
    // making it fails, that failure is kept and every later call throws
    // exCantLoad with its text. Call with `hunspellMutex` held.
    Hunspell& engine();

    // Makes the Hunspell object, unless that has been done or tried; never
    // throws. Call with `hunspellMutex` held.
    void load();

    std::string const name;
    // Held for every call into the Hunspell object, which is not
    // thread-safe, and while it is made.
    Mutex hunspellMutex;

private:
    sptr<HunspellDictionary> self() {
        return std::static_pointer_cast<HunspellDictionary>(shared_from_this());
    }

    std::unique_ptr<Hunspell> hunspell;
    // Why the Hunspell object could not be made; empty while it could.
    std::string loadError;
    // Set on the GUI thread when the loading job is handed to the pool; the
    // job releases the semaphore when it has ended, and the destructor waits
    // for that.
    bool loadJobStarted = false;
    QSemaphore loadJobEnded;
};

// Makes a dictionary's Hunspell object ahead of its first lookup.
class HunspellLoadRunnable : public QRunnable {
public:
    HunspellLoadRunnable(HunspellDictionary& dictionary_, QSemaphore& ended_)
        : dictionary(dictionary_)
        , ended(ended_) {}
    ~HunspellLoadRunnable() override {
        LX_TSAN_RELEASE(&ended);
        ended.release();
    }

    void run() override {
        LX_TSAN_ACQUIRE(this);
        Mutex::Lock lock(dictionary.hunspellMutex);
        dictionary.load();
    }

private:
    HunspellDictionary& dictionary;
    QSemaphore& ended;
};

void HunspellDictionary::load() {
    if (hunspell || !loadError.empty())
        return;
    try {
        // The library would block for ever on a FIFO put in a file's place
        // after the folder was listed, holding the lock every lookup waits
        // for.
        for (std::string const& file : getDictionaryFiles())
            File::regularFileSize(file);
        hunspell = std::make_unique<Hunspell>(getDictionaryFiles().at(0).c_str(),
                                              getDictionaryFiles().at(1).c_str());
    } catch (std::exception const& e) {
        loadError = e.what();
    } catch (...) {
        loadError = "unknown error";
    }
    if (!hunspell && loadError.empty())
        loadError = "unknown error";
}

Hunspell& HunspellDictionary::engine() {
    load();
    if (!hunspell)
        throw exCantLoad(loadError);
    return *hunspell;
}

void HunspellDictionary::deferredInit() {
    if (loadJobStarted)
        return;
    loadJobStarted = true;
    // The hand-over through the pool is told to ThreadSanitizer, which does
    // not see the toolkit's own (see dictionary/dictionary.h).
    auto* const job = new HunspellLoadRunnable(*this, loadJobEnded);
    LX_TSAN_RELEASE(job);
    QThreadPool::globalInstance()->start(job, -1000);
}

// What the three requests share: the dictionary, kept alive until the
// request is destroyed, the word as asked, and a job that trims the word and
// hands it to work() under the dictionary's lock, unless the request was
// cancelled before the job started or the word has blanks inside. A word
// that the dictionary's encoding cannot hold ends the work with a line on
// the standard output; what was found until then stays.
template <class Base>
class HunspellRequest : public Base {
public:
    HunspellRequest(sptr<HunspellDictionary> dict_, std::wstring const& word_)
        : dict(std::move(dict_))
        , word(word_) {}

    void run() {
        if (!this->isCancelled())
            lookUp();
        this->finish();
    }

protected:
    // Looks `trimmed` up and stores what it finds; called holding the
    // dictionary's lock.
    virtual void work(std::wstring const& trimmed) = 0;

    sptr<HunspellDictionary> const dict;
    std::wstring const word;

private:
    void lookUp() {
        std::wstring const trimmed = trimmedWord(word);
        if (containsWhitespace(trimmed))
            return;
        try {
            Mutex::Lock lock(dict->hunspellMutex);
            work(trimmed);
        } catch (Iconv::Ex const& e) {
            std::printf("Hunspell: charset convertion error, no processing's done: %s\n", e.what());
        }
    }
};

// The spelling checker's opinion: a word it accepts comes back, speculative.
class HunspellPrefixMatchRequest : public HunspellRequest<Dictionary::PoolWordSearchRequest> {
public:
    using HunspellRequest::HunspellRequest;

private:
    void work(std::wstring const& trimmed) override {
        if (!trimmed.empty() && dict->engine().spell(encodeToHunspell(dict->engine(), trimmed)))
            addMatch(Dictionary::WordMatch(trimmed, 1));
    }
};

// The stems of the word's morphological analysis, other than the word.
class HunspellHeadwordsRequest : public HunspellRequest<Dictionary::PoolWordSearchRequest> {
public:
    using HunspellRequest::HunspellRequest;

private:
    void work(std::wstring const& trimmed) override {
        std::vector<std::string> const lines =
            dict->engine().analyze(encodeToHunspell(dict->engine(), trimmed));
        if (lines.empty())
            return;
        std::wstring const reference = Folding::applySimpleCaseOnly(word);
        // The "st:" field of an analysis line, up to the blank before the
        // next two-letter field: a stem with blanks in it comes whole.
        QRegularExpression const stemField(QStringLiteral("^\\s*st:(((\\s+(?!\\w{2}:))|\\S+)+)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
        for (std::string const& line : lines) {
            QString const text = lx::toQString(decodeFromHunspell(dict->engine(), line.c_str()));
            std::printf(">>>Sugg: %s\n", text.toLocal8Bit().constData());
            QRegularExpressionMatch const match = stemField.match(text);
            if (!match.hasMatch())
                continue;
            std::wstring const stem = lx::toWString(match.captured(1));
            if (Folding::applySimpleCaseOnly(stem) == reference)
                continue;
            std::printf(">>>>>Alt: %s\n", match.captured(1).toLocal8Bit().constData());
            addMatch(Dictionary::WordMatch(stem, 0));
        }
    }
};

// For a misspelt word, one div listing the library's suggestions as links.
class HunspellArticleRequest : public HunspellRequest<Dictionary::PoolDataRequest> {
public:
    using HunspellRequest::HunspellRequest;

private:
    void work(std::wstring const& trimmed) override {
        std::string const encoded = encodeToHunspell(dict->engine(), trimmed);
        if (dict->engine().spell(encoded))
            return;
        std::vector<std::string> const suggestions = dict->engine().suggest(encoded);
        if (suggestions.empty())
            return;
        std::string article =
            "<div class=\"lxspellsuggestion\">" +
            Html::escape(
                QCoreApplication::translate("Hunspell", "Spelling suggestions: ").toStdString());
        std::wstring const reference = Folding::applySimpleCaseOnly(word);
        for (size_t i = 0; i < suggestions.size(); ++i) {
            std::wstring const suggestion =
                decodeFromHunspell(dict->engine(), suggestions[i].c_str());
            // The word differs from a correct one only in letter case:
            // no article at all.
            if (Folding::applySimpleCaseOnly(suggestion) == reference)
                return;
            std::string const escaped = Html::escape(Utf8::encode(suggestion));
            article += "<a href=\"bword://" + escaped + "\">" + escaped + "</a>";
            if (i + 1 != suggestions.size())
                article += ", ";
        }
        article += "</div>";
        appendData(article.data(), article.size());
    }
};

sptr<Dictionary::WordSearchRequest> HunspellDictionary::prefixMatch(std::wstring const& word,
                                                                    unsigned long) {
    return Dictionary::makePoolRequest<HunspellPrefixMatchRequest>(self(), word);
}

sptr<Dictionary::WordSearchRequest>
HunspellDictionary::findHeadwordsForSynonym(std::wstring const& word) {
    return Dictionary::makePoolRequest<HunspellHeadwordsRequest>(self(), word);
}

sptr<Dictionary::DataRequest> HunspellDictionary::getArticle(std::wstring const& word,
                                                             std::vector<std::wstring> const&) {
    return Dictionary::makePoolRequest<HunspellArticleRequest>(self(), word);
}

bool isRegionSeparator(QChar ch) {
    return ch == u'-' || ch == u'_';
}

// "English (US) Morphology" for en_US: the language named by the first two
// letters, then the region unless it only repeats the language (de_DE);
// the id itself when it names no known language.
QString displayNameOf(QString const& dictId) {
    bool const hasRegion = dictId.size() > 2 && isRegionSeparator(dictId[2]);
    QString const language = (hasRegion           ? dictId.left(2)
                              : dictId.size() > 2 ? QString()
                                                  : dictId)
                                 .toLower();
    QString languageName;
    if (language.size() == 2)
        languageName = Language::localizedNameForId(code2toInt(language.toLatin1().constData()));

    QString shown = dictId;
    if (!languageName.isEmpty()) {
        shown = languageName;
        QString const region = dictId.mid(3);
        if (hasRegion && region.toLower() != language)
            shown += QStringLiteral(" (") + region + QStringLiteral(")");
    }
    return QCoreApplication::translate("Hunspell", "%1 Morphology").arg(shown);
}

std::string fileSystemName(QString const& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

} // namespace

std::vector<DataFiles> findDataFiles(QString const& path) {
    std::vector<DataFiles> result;
    if (path.isEmpty())
        return result;

    QFileInfoList const affixFiles = QDir(path).entryInfoList(
        {QStringLiteral("*.aff"), QStringLiteral("*.AFF")}, QDir::Files, QDir::Unsorted);
    for (QFileInfo const& info : affixFiles) {
        QString const affFileName = info.absoluteFilePath();
        QString const stem = affFileName.chopped(3);
        // Only regular files: the library would block for ever on a FIFO.
        if (!info.isFile())
            continue;
        QString dicFileName = stem + QStringLiteral("dic");
        if (!QFileInfo(dicFileName).isFile()) {
            dicFileName = stem + QStringLiteral("DIC");
            if (!QFileInfo(dicFileName).isFile())
                continue;
        }
        QString const dictId = info.fileName().chopped(4);
        QString const dictName = displayNameOf(dictId);
        bool const seen = std::any_of(result.begin(), result.end(), [&](DataFiles const& entry) {
            return entry.dictName == dictName;
        });
        if (!seen)
            result.push_back({affFileName, dicFileName, dictId, dictName});
    }
    return result;
}

std::vector<sptr<Dictionary::Class>> makeDictionaries(Config::Hunspell const& cfg) {
    std::vector<DataFiles> const found = findDataFiles(cfg.dictionariesPath);
    std::vector<sptr<Dictionary::Class>> result;
    for (QString const& id : cfg.enabledDictionaries) {
        // Of several entries with the id, the last one listed.
        auto const entry = std::find_if(found.rbegin(), found.rend(),
                                        [&](DataFiles const& files) { return files.dictId == id; });
        if (entry == found.rend())
            continue;
        std::vector<std::string> const files{fileSystemName(entry->affFileName),
                                             fileSystemName(entry->dicFileName)};
        result.push_back(std::make_shared<HunspellDictionary>(
            Dictionary::makeDictionaryId(files), files, entry->dictName.toStdString()));
    }
    return result;
}

} // namespace HunspellMorpho
