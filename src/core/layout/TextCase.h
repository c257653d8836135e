#pragma once
#include <string>
#include <string_view>

namespace vantrel {

// ASCII-only case folding: the names compared here (viewport names, file names of the
// simulator) are ASCII, and a locale must not change the result.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace vantrel
