#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Without leading and trailing ASCII white space (space, tab, CR, LF, VT, FF). The texts trimmed
// here (settings, listings, parsed lines) are ASCII where it matters, and a locale must not change
// what counts as space.
std::string_view Trim(std::string_view text);

// ASCII-only case folding: the names compared here (viewport names, file names of the
// simulator) are ASCII, and a locale must not change the result.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Appends one Unicode code point as UTF-8 (names read from UTF-16 files end up as UTF-8).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace vantrel
