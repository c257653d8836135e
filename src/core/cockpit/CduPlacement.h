#pragma once
#include "core/cockpit/IndicationList.h"
#include "core/cockpit/PageScreen.h"

#include <cstddef>
#include <string_view>

namespace vantrel {

// Display cells a value takes: one per byte below 0x80, one per two-byte character (a byte of
// 0x80 or above and the byte after it).
std::size_t CduCharCount(std::string_view text);

// The cell that one character of `text` starting at byte `i` becomes, and how many bytes it used.
struct CduGlyph {
    std::uint16_t cell;
    std::size_t bytes;
};
CduGlyph CduGlyphAt(std::string_view text, std::size_t i);

// Writes `text` into `row` from `column` on, one character per cell. A space leaves its cell as
// it was, so text placed later never blanks out text placed earlier. Text that would run past
// column 23, or that starts outside the screen, is dropped whole rather than clipped.
void PlaceCduText(long long row, long long column, std::string_view text, CduScreen& screen);

// The same for an element's value; an element without a value places nothing.
void PlaceCduText(int row, int column, const IndicationElement& element, CduScreen& screen);

} // namespace vantrel
