// LSA sound archives made of the input: its first section (cut at the section
// separator) is the archive, the second changes to the index file
// (Fuzz::damageFiles). The archive is indexed into a scratch folder, asked
// what the program asks it, and every sound it names is served; when there
// are changes, the index file is damaged and the archive loaded and served
// again.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "dictionary/file.h"
#include "exercise.h"
#include "formats/lsa.h"
#include "fuzzinput.h"
#include "text/utf8.h"

namespace {

// How many sounds are served, at most, per archive.
constexpr size_t servedSounds = 16;

// Serves the sound of every headword, once by its name and once with ".wav"
// after it. A sound served must be a whole WAV file of what its header says.
void serveEverySound(Dictionary::Class& dictionary) {
    sptr<Dictionary::WordSearchRequest> const search = dictionary.prefixMatch(L"", servedSounds);
    Fuzz::waitFor(*search);
    for (Dictionary::WordMatch const& match : search->getAllMatches()) {
        std::string const name = Utf8::encode(match.word);
        for (std::string const& asked : {name, name + ".wav"}) {
            try {
                sptr<Dictionary::DataRequest> const sound = dictionary.getResource(asked);
                if (!sound->isFinished())
                    std::abort();
                if (sound->dataSize() < 0)
                    continue;
                std::vector<char> const& wav = sound->getFullData();
                if (wav.size() < 44 || File::getU32(wav.data() + 4) != wav.size() - 8 ||
                    File::getU32(wav.data() + 40) != wav.size() - 44)
                    std::abort();
            } catch (std::exception const&) {
                // A sound that cannot be decoded is the caller's error to show.
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 2);
    if (parts.empty())
        return 0;

    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    std::string const archive = folder.write(
        "fuzz.lsa", reinterpret_cast<uint8_t const*>(parts[0].data()), parts[0].size());

    Fuzz::QuietInitializing initializing;
    auto const load = [&] {
        for (sptr<Dictionary::Class> const& dictionary :
             Lsa::makeDictionaries({archive}, indices.path() + "/", initializing)) {
            Fuzz::exercise(*dictionary);
            serveEverySound(*dictionary);
        }
    };
    load();
    if (parts.size() == 2 && Fuzz::damageFiles(indices.path(), parts[1]))
        load();
    return 0;
}
