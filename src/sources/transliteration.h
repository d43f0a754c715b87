#pragma once
// Transliteration sources: dictionaries without files, headwords or articles
// whose only work is to offer one alternate writing of a word, rewritten
// through a table (romaji to kana, Latin to Cyrillic, German umlauts), so
// that the other dictionaries of a group are searched for it too.
//
// A Table is filled by its constructor and only read afterwards, so it may be
// read from any thread without a lock. A TransliterationDictionary refers to
// its table, which must outlive it (the factories keep theirs in static
// objects), and is immutable; every request it returns is already finished.

#include <QIcon>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"

namespace Transliteration {

// Source strings to target strings, whole keys compared code point by code
// point (so case-sensitively).
class Table {
public:
    using Map = std::map<std::wstring, std::wstring>;

    // Adds the pair of UTF-8 strings unless the key is present already, in
    // which case the earlier value stays. maxEntrySize() grows to the key's
    // length either way.
    void ins(char const* from, char const* to);

    Map const& map() const { return entries; }

    // The length in code points of the longest key ever inserted; 0 when
    // the table is empty.
    uint32_t maxEntrySize() const { return longestKey; }

    // `word` rewritten greedily from its start: at each position the longest
    // key that matches there is replaced by its value; where no key matches,
    // the code point is copied. There is no backtracking.
    std::wstring transliterate(std::wstring const& word) const;

protected:
    // ins() for keys and values already decoded.
    void insert(std::wstring const& from, std::wstring const& to);

private:
    Map entries;
    uint32_t longestKey = 0;
};

class TransliterationDictionary : public Dictionary::Class {
public:
    // A dictionary with no files and the fixed `id`. `name` is UTF-8. When
    // `caseSensitive` is false, words are case-folded before they are
    // rewritten.
    TransliterationDictionary(std::string const& id, std::string const& name, QIcon icon,
                              Table const& table, bool caseSensitive);

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    QIcon getIcon() override { return icon; }

    // No headwords: a finished request without matches.
    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long maxResults) override;

    // The alternate writings as headwords (speculative 0), finished at once.
    // Prints "alts = N" with their number on the standard output.
    sptr<Dictionary::WordSearchRequest> findHeadwordsForSynonym(std::wstring const& word) override;

    // The rewritten word, or nothing when the rewrite equals the word (after
    // case folding, for a case-insensitive source).
    std::vector<std::wstring> getAlternateWritings(std::wstring const& word) override;

    // No articles: a finished request without data.
    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override;

private:
    std::string name;
    QIcon icon;
    Table const& table;
    bool caseSensitive;
};

// A flag picture of the compiled-in "flags" collection, such as "jp".
QIcon flagIcon(char const* country);

} // namespace Transliteration
