/*
 * Rewrites words through a lookup table and presents the result as a dictionary that has neither
 * headwords nor articles. A synonym search asks for the alternate writings, which run the word,
 * folded first if case is to be ignored, through the table's greedy replacement. The requests are
 * filled before they are returned, so nothing is left running.
 */
#include "sources/transliteration.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "text/folding.h"
#include "text/utf8.h"

// The flag pictures are compiled into the text library, whose resources a
// static library does not register on its own; registering them twice is
// harmless.
static void registerFlagPictures() {
    // This macro declares a function of the global namespace, so it has to be used outside any
    // namespace; hence the helper stands above the one below.
    Q_INIT_RESOURCE(flags);
}

namespace Transliteration {

void Table::ins(char const* from, char const* to) {
    insert(Utf8::decode(from), Utf8::decode(to));
}

void Table::insert(std::wstring const& from, std::wstring const& to) {
    longestKey = std::max(longestKey, uint32_t(from.size()));
    entries.emplace(from, to);
}

std::wstring Table::transliterate(std::wstring const& word) const {
    std::wstring result;
    size_t position = 0;
    while (position < word.size()) {
        size_t const left = word.size() - position;
        // No longer key exists, and the cap by what is left keeps the last tries within the word.
        // With keys of up to four characters and two characters left, the first try has length 2.
        // For an empty table the length is 0 and the word is copied unchanged.
        size_t length = std::min<size_t>(longestKey, left);
        for (; length > 0; --length) {
            auto const found = entries.find(word.substr(position, length));
            if (found != entries.end()) {
                result += found->second;
                break;
            }
        }
        // Length 0 means that no key matched here. Setting it to 1 after the copy moves the
        // position on; otherwise the outer loop would never end.
        if (length == 0) {
            result += word[position];
            length = 1;
        }
        position += length;
    }
    return result;
}

TransliterationDictionary::TransliterationDictionary(std::string const& id,
                                                     std::string const& name_, QIcon icon_,
                                                     Table const& table_, bool caseSensitive_)
    : Dictionary::Class(id, {})
    , name(name_)
    , icon(std::move(icon_))
    , table(table_)
    , caseSensitive(caseSensitive_) {}

sptr<Dictionary::WordSearchRequest> TransliterationDictionary::prefixMatch(std::wstring const&,
                                                                           unsigned long) {
    return std::make_shared<Dictionary::WordSearchRequestInstant>();
}

sptr<Dictionary::WordSearchRequest>
TransliterationDictionary::findHeadwordsForSynonym(std::wstring const& word) {
    auto const result = std::make_shared<Dictionary::WordSearchRequestInstant>();
    std::vector<std::wstring> const alts = getAlternateWritings(word);
    std::printf("alts = %u\n", unsigned(alts.size()));
    for (std::wstring const& alt : alts)
        result->getMatches().emplace_back(alt, 0);
    return result;
}

std::vector<std::wstring>
TransliterationDictionary::getAlternateWritings(std::wstring const& word) {
    std::wstring const source = caseSensitive ? word : Folding::applySimpleCaseOnly(word);
    std::wstring rewritten = table.transliterate(source);
    // The comparison is with the folded word, not the typed one. Otherwise a word that merely lost
    // its capitals would be offered as an alternate writing.
    if (rewritten == source)
        return {};
    return {std::move(rewritten)};
}

sptr<Dictionary::DataRequest>
TransliterationDictionary::getArticle(std::wstring const&, std::vector<std::wstring> const&) {
    return std::make_shared<Dictionary::DataRequestInstant>(false);
}

QIcon flagIcon(char const* country) {
    // The static's initialiser runs the registration once, before the first resource path is used;
    // the comma expression only gives it a value to store.
    static bool const registered = (registerFlagPictures(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/flags/") + QLatin1String(country) + QStringLiteral(".png"));
}

} // namespace Transliteration
