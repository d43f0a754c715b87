#include "text/folding.h"

namespace Folding {

std::wstring apply(std::wstring const& in) { return in; }
std::wstring applySimpleCaseOnly(std::wstring const& in) { return in; }
std::wstring applyFullCaseOnly(std::wstring const& in) { return in; }
std::wstring applyDiacriticsOnly(std::wstring const& in) { return in; }
std::wstring applyPunctOnly(std::wstring const& in) { return in; }
std::wstring applyWhitespaceOnly(std::wstring const& in) { return in; }
std::wstring applyWhitespaceAndPunctOnly(std::wstring const& in) { return in; }
bool isWhitespace(wchar_t) { return false; }
bool isPunct(wchar_t) { return false; }
std::wstring trimWhitespace(std::wstring const& in) { return in; }
std::wstring trimWhitespaceOrPunct(std::wstring const& in) { return in; }

} // namespace Folding
