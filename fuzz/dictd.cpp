// dictd databases made of the input: its first section (cut at the section
// separator) is the text index, the rest the data file, plain or dictzip.
// The database is indexed into a scratch folder and asked what the program
// asks it.

#include <cstdint>
#include <string>
#include <vector>

#include "exercise.h"
#include "formats/dictdfiles.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 2);
    if (parts.size() < 2)
        return 0;

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    std::string const index = folder.write(
        "fuzz.index", reinterpret_cast<uint8_t const*>(parts[0].data()), parts[0].size());
    folder.write("fuzz.dict", reinterpret_cast<uint8_t const*>(parts[1].data()), parts[1].size());

    Fuzz::QuietInitializing initializing;
    for (sptr<Dictionary::Class> const& dictionary :
         DictdFiles::makeDictionaries({index}, indices.path() + "/", initializing))
        Fuzz::exercise(*dictionary);
    return 0;
}
