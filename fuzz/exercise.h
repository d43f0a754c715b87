#pragma once
// What the targets of the dictionary back-ends share: a quiet progress
// callback, and a round of the questions the program asks a loaded
// dictionary, waited for on the thread pool.

#include <string>

#include "dictionary/dictionary.h"

namespace Fuzz {

// A progress callback that listens to nothing.
class QuietInitializing : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const&) override {}
};

// Asks `dictionary` for its properties, for every headword by an empty
// prefix, then, for the first of them, for prefix and stemmed matches,
// synonyms and articles (alone and with an alternate). Aborts when a request
// breaks its contract. Returns the articles' data, one
// after the other.
std::string exercise(Dictionary::Class& dictionary);

// Waits until `request` has finished; a request that never finishes hangs
// here, which the fuzzer reports.
void waitFor(Dictionary::Request& request);

} // namespace Fuzz
