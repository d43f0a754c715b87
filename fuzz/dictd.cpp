// dictd databases made of the input: its sections (cut at the section
// separator) are the text index, the data file (plain or dictzip) and
// changes to the index file (Fuzz::damageFiles). The database is indexed
// into a scratch folder and asked what the program asks it; when there are
// changes, the index file is damaged and the database loaded and asked again.

#include <cstdint>
#include <string>
#include <vector>

#include "exercise.h"
#include "formats/dictdfiles.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 3);
    if (parts.size() < 2)
        return 0;

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    std::string const index = folder.write(
        "fuzz.index", reinterpret_cast<uint8_t const*>(parts[0].data()), parts[0].size());
    folder.write("fuzz.dict", reinterpret_cast<uint8_t const*>(parts[1].data()), parts[1].size());

    Fuzz::QuietInitializing initializing;
    auto const load = [&] {
        for (sptr<Dictionary::Class> const& dictionary :
             DictdFiles::makeDictionaries({index}, indices.path() + "/", initializing))
            Fuzz::exercise(*dictionary);
    };
    load();
    if (parts.size() == 3 && Fuzz::damageFiles(indices.path(), parts[2]))
        load();
    return 0;
}
