// Babylon glossaries made of the input: the glossary, then, after a section
// separator, changes to the index file (Fuzz::damageFiles). The glossary is
// indexed into a scratch folder and asked what the program asks it,
// including the embedded files its articles name; when there are changes,
// the index file is damaged and the glossary loaded and asked again.

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "exercise.h"
#include "formats/bgl.h"
#include "fuzzinput.h"

namespace {

constexpr size_t maxResources = 4;

// The names of the embedded files that `articles` refer to.
std::vector<std::string> resourcesNamed(std::string const& articles, std::string const& prefix) {
    std::vector<std::string> names;
    for (size_t at = articles.find(prefix); at != std::string::npos && names.size() < maxResources;
         at = articles.find(prefix, at + 1)) {
        size_t const start = at + prefix.size();
        size_t const end = articles.find_first_of("\"'> ", start);
        names.push_back(articles.substr(start, end == std::string::npos ? end : end - start));
    }
    return names;
}

// Asks for the embedded files that `articles` name, and for one without a name.
void askForResources(Dictionary::Class& dictionary, std::string const& articles) {
    std::vector<std::string> names = resourcesNamed(articles, "bres://" + dictionary.getId() + "/");
    names.push_back("");
    for (std::string const& name : names)
        Fuzz::waitFor(*dictionary.getResource(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::vector<std::string_view> const parts = Fuzz::sections(data, size, 2);
    Fuzz::ScratchFolder const folder;
    Fuzz::ScratchFolder const indices;
    std::string const glossary = folder.write(
        "fuzz.bgl", reinterpret_cast<uint8_t const*>(parts[0].data()), parts[0].size());

    Fuzz::QuietInitializing initializing;
    auto const load = [&] {
        for (sptr<Dictionary::Class> const& dictionary :
             Bgl::makeDictionaries({glossary}, indices.path() + "/", initializing))
            askForResources(*dictionary, Fuzz::exercise(*dictionary));
    };
    load();
    if (parts.size() == 2 && Fuzz::damageFiles(indices.path(), parts[1]))
        load();
    return 0;
}
