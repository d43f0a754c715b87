#pragma once
// Web sites as dictionaries: the address of a page is formed from the word
// by an address template, and the article is a hidden inline frame that loads
// that page into the article page (the article view sizes and shows it).
// Every word is offered as a possible headword. Nothing goes over the network
// here and every request is finished when it is returned.
//
// The template holds placeholders for the word, percent-encoded in one of
// three forms: "%LXWORD%" in UTF-8, "%LX1251%" in Windows-1251 and
// "%LXISO1%" in ISO 8859-1; characters a set lacks become "?". Runs on the
// calling thread; nothing here throws.

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace WebSite {

// One dictionary per enabled record of `sites`, in their order; its id is the
// record's id.
std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<Config::WebSite> const& sites);

} // namespace WebSite
