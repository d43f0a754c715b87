#pragma once
// The article of the sound dictionaries (LSA archives and sound folders): a
// table of play links, one row per sound of the word and of its alternate
// writings. Each link is the address lxau://<dictionary id>/<sound address>,
// which the article view fetches through the dictionary's getResource.
//
// Sound addresses and headwords come from dictionary files: the address is
// percent-encoded (every "%" included, so that it reads back as it was) and
// the headword HTML-escaped before either reaches the page.

#include <functional>
#include <string>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace SoundArticle {

// What a row plays: its sound address (raw) and the headword it shows.
struct Sound {
    std::string address;
    std::string headword; // UTF-8
};

// The table: "<table class=\"lsa_play\">", a row per sound, "</table>".
std::string playTable(std::string const& dictionaryId, std::vector<Sound> const& sounds);

// The article of `word` and `alts` in `dictionary`: the links the B-tree
// holds for the word and then for each alternate, one per article address,
// those whose headword equals the word under simple case folding first, then
// the others, each group in the order of its folded headwords (equal ones in
// the order found). `addressOf` gives the sound address of a link. A finished
// request: the table, or no data when there is no link. It never throws: an
// error reading the index becomes the request's error text.
sptr<Dictionary::DataRequest>
article(BtreeIndexing::BtreeDictionary& dictionary, std::wstring const& word,
        std::vector<std::wstring> const& alts,
        std::function<std::string(BtreeIndexing::WordArticleLink const&)> const& addressOf);

} // namespace SoundArticle
