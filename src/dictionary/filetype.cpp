/*
 * Tells the kind of a file from the end of its name. The public tests hand their own suffix lists
 * to one helper, which simplifies the name once and then compares its tail with each suffix in
 * turn.
 */
#include "dictionary/filetype.h"

#include <cctype>
#include <initializer_list>

namespace Filetype {

namespace {

// The name without surrounding white space, lower-cased byte by byte.
std::string simplify(std::string const& name) {
    // The cast matters: isspace and tolower are undefined for negative values, which a plain char
    // above 0x7F can be.
    auto const isSpace = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && isSpace(name[begin]))
        ++begin;
    while (end > begin && isSpace(name[end - 1]))
        --end;

    std::string result = name.substr(begin, end - begin);
    for (char& c : result)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return result;
}

bool endsWithOneOf(std::string const& name, std::initializer_list<char const*> suffixes) {
    std::string const simple = simplify(name);
    for (std::string const suffix : suffixes) {
        // The size check comes first, since with a name shorter than the suffix the subtraction
        // would wrap around.
        if (simple.size() >= suffix.size() &&
            simple.compare(simple.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

} // namespace

bool isNameOfSound(std::string const& name) {
    return endsWithOneOf(name, {".wav", ".au", ".voc", ".ogg", ".mp3"});
}

bool isNameOfPicture(std::string const& name) {
    return endsWithOneOf(name, {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".bmp", ".tif", ".tiff",
                                ".tga", ".pcx", ".ico", ".svg"});
}

bool isNameOfTiff(std::string const& name) {
    return endsWithOneOf(name, {".tif", ".tiff"});
}

} // namespace Filetype
