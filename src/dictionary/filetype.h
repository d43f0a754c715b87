#pragma once
// Whether a file or resource name names a sound, a picture or a TIFF
// picture, judged by its extension alone. Blanks around the name are
// ignored, and so is the case of its letters.

#include <string>

namespace Filetype {

bool isNameOfSound(std::string const& name);
bool isNameOfPicture(std::string const& name);
bool isNameOfTiff(std::string const& name);

} // namespace Filetype
