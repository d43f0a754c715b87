// DSL dictionaries made of the input: its sections (cut at the section
// separator) are the data file, the abbreviation file (none when empty), the
// resource archive beside them (none when empty) and changes to the index
// files (Fuzz::damageFiles). The dictionaries are indexed into a scratch
// folder, initialised on the pool and asked what the program asks them,
// resources included; an index just built must answer every search and
// article without an error (a data file that cannot be read at random
// aside). When there are changes, the index files are damaged and the
// dictionaries loaded and asked again.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exercise.h"
#include "formats/dsl.h"
#include "fuzzinput.h"

namespace {

// Names an article may give, the awkward ones included.
char const* const resourceNames[] = {"a.wav",    "pic.png",   "pic.tif",
                                     "x.txt",    "Sub/A.OGG", "../fuzz.dsl",
                                     "fuzz.dsl", "",          "/etc/passwd"};

void askForResources(Dictionary::Class& dictionary) {
    for (char const* name : resourceNames) {
        sptr<Dictionary::DataRequest> const request = dictionary.getResource(name);
        Fuzz::waitFor(*request);
        request->dataSize();
    }
}

// Aborts unless the request failed for no reason but a data file that
// cannot be read at random.
void expectNoDamage(Dictionary::Request& request) {
    Fuzz::waitFor(request);
    QString const error = request.getErrorString();
    if (!error.isEmpty() && !error.startsWith(QLatin1String("Can't read file")))
        abort();
}

// Every headword of a fresh index leads to its articles without an error.
void expectSoundIndex(Dictionary::Class& dictionary) {
    sptr<Dictionary::WordSearchRequest> const all = dictionary.prefixMatch(L"", 100);
    expectNoDamage(*all);
    for (size_t i = 0; i < std::min<size_t>(all->matchesCount(), 8); ++i) {
        std::wstring const word = (*all)[i].word;
        expectNoDamage(*dictionary.prefixMatch(word, 10));
        expectNoDamage(*dictionary.getArticle(word, {}));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 4);

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    char const* const names[] = {"fuzz.dsl", "fuzz_abrv.dsl", "fuzz.dsl.files.zip"};
    std::vector<std::string> files;
    for (size_t i = 0; i < std::min<size_t>(parts.size(), 3); ++i) {
        if (i > 0 && parts[i].empty())
            continue;
        std::string const path = folder.write(
            names[i], reinterpret_cast<uint8_t const*>(parts[i].data()), parts[i].size());
        if (i < 2)
            files.push_back(path);
    }

    Fuzz::QuietInitializing initializing;
    auto const load = [&](bool fresh) {
        for (sptr<Dictionary::Class> const& dictionary :
             Dsl::makeDictionaries(files, indices.path() + "/", initializing)) {
            dictionary->deferredInit();
            if (fresh)
                expectSoundIndex(*dictionary);
            Fuzz::exercise(*dictionary);
            askForResources(*dictionary);
        }
    };
    load(true);
    if (parts.size() == 4 && Fuzz::damageFiles(indices.path(), parts[3]))
        load(false);
    return 0;
}
