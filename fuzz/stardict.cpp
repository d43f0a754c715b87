// StarDict dictionaries made of the input: its sections (cut at the section
// separator) are the ".ifo" description, the ".idx" headword list, the
// ".dict" data file, the ".syn" synonym list (none when empty) and changes
// to the index files (Fuzz::damageFiles). The lists and the data file may be
// plain, gzip or dictzip. The dictionaries are indexed into a scratch folder
// and asked what the program asks them; when there are changes, the index
// files are damaged and the dictionaries loaded and asked again.

#include <cstdint>
#include <string>
#include <vector>

#include "exercise.h"
#include "formats/stardict.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 5);
    if (parts.size() < 3)
        return 0;

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    char const* const names[] = {"fuzz.ifo", "fuzz.idx", "fuzz.dict", "fuzz.syn"};
    std::vector<std::string> files;
    for (size_t i = 0; i < std::min<size_t>(parts.size(), 4); ++i)
        if (i < 3 || !parts[i].empty())
            files.push_back(folder.write(
                names[i], reinterpret_cast<uint8_t const*>(parts[i].data()), parts[i].size()));

    Fuzz::QuietInitializing initializing;
    auto const load = [&] {
        for (sptr<Dictionary::Class> const& dictionary :
             Stardict::makeDictionaries(files, indices.path() + "/", initializing))
            Fuzz::exercise(*dictionary);
    };
    load();
    if (parts.size() == 5 && Fuzz::damageFiles(indices.path(), parts[4]))
        load();
    return 0;
}
