// StarDict dictionaries made of the input: its sections (cut at the section
// separator) are the ".ifo" description, the ".idx" headword list, the
// ".dict" data file and, when there is a fourth, the ".syn" synonym list.
// The lists and the data file may be plain, gzip or dictzip. The
// dictionaries are indexed into a scratch folder and asked what the program
// asks them.

#include <cstdint>
#include <string>
#include <vector>

#include "exercise.h"
#include "formats/stardict.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 4);
    if (parts.size() < 3)
        return 0;

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    char const* const names[] = {"fuzz.ifo", "fuzz.idx", "fuzz.dict", "fuzz.syn"};
    std::vector<std::string> files;
    for (size_t i = 0; i < parts.size(); ++i)
        files.push_back(folder.write(names[i], reinterpret_cast<uint8_t const*>(parts[i].data()),
                                     parts[i].size()));

    Fuzz::QuietInitializing initializing;
    for (sptr<Dictionary::Class> const& dictionary :
         Stardict::makeDictionaries(files, indices.path() + "/", initializing))
        Fuzz::exercise(*dictionary);
    return 0;
}
