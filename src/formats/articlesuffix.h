#pragma once
// What every article of the StarDict and Babylon back-ends ends with: twelve
// font, eight bold and eight italic end tags (148 bytes), which close
// whatever an article's own markup left open before the next article begins.

#include <string_view>

namespace Article {

inline constexpr std::string_view closingSuffix =
    "</font></font></font></font></font></font></font></font></font></font></font></font>"
    "</b></b></b></b></b></b></b></b></i></i></i></i></i></i></i></i>";
static_assert(closingSuffix.size() == 12 * 7 + 8 * 4 + 8 * 4);

} // namespace Article
