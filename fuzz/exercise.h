#pragma once
// What the targets of the dictionary back-ends share: a quiet progress
// callback, a round of the questions the program asks a loaded dictionary,
// waited for on the thread pool, and damage done to the index files they
// wrote, for the next load to open.

#include <string>
#include <string_view>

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

// Changes every file in `folder` as `changes` says, 4 bytes a change: u8
// kind, u16 position (little-endian), u8 value; kind % 4 is 1 to cut the file
// at the position, 3 to insert the value there, else to set the byte at the
// position (modulo the size) to the value. False when there is no change.
bool damageFiles(std::string const& folder, std::string_view changes);

} // namespace Fuzz
