#pragma once
// Building one Hunspell dictionary of a folder and asking it, for the tests
// of the Hunspell sources.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "sources/hunspell.h"

#include "support/outputcapture.h"
#include "support/requests.h"

namespace HunspellLookups {

// The dictionary that `folder` holds under `id`, or null.
inline sptr<Dictionary::Class> dictionaryOf(QString const& folder, QString const& id) {
    Config::Hunspell cfg;
    cfg.dictionariesPath = folder;
    cfg.enabledDictionaries = {id};
    std::vector<sptr<Dictionary::Class>> const dictionaries = HunspellMorpho::makeDictionaries(cfg);
    return dictionaries.size() == 1 ? dictionaries.front() : nullptr;
}

inline QStringList prefixOf(sptr<Dictionary::Class> const& dictionary, QString const& word) {
    return TestSupport::wordsOf(dictionary->prefixMatch(word.toStdWString(), 40));
}

// The stems; the analysis lines the request prints are swallowed.
inline QStringList stemsOf(sptr<Dictionary::Class> const& dictionary, QString const& word) {
    TestSupport::OutputCapture output(stdout);
    return TestSupport::wordsOf(dictionary->findHeadwordsForSynonym(word.toStdWString()));
}

// The suggestion article; null when there is none.
inline QByteArray articleOf(sptr<Dictionary::Class> const& dictionary, QString const& word) {
    return TestSupport::articleOf(dictionary, word.toStdWString());
}

} // namespace HunspellLookups
