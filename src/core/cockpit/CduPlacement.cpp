/*
 * Turns CDU value text into screen cells: a byte below 0x80 is one cell, and a higher byte
 * together with its follower is one 16-bit cell. Placement writes a value only when all of it fits
 * on the row.
 */
#include "core/cockpit/CduPlacement.h"

namespace vantrel {

CduGlyph CduGlyphAt(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    // A lead byte at the very end pairs with the terminating NUL the text would have had.
    std::uint16_t trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // The lead byte becomes the low half and the next byte the high half, so bytes 0xB0 0xA1 give
    // cell 0xA1B0.
    return {static_cast<std::uint16_t>(lead | (trail << 8)),
            i + 1 < text.size() ? std::size_t{2} : std::size_t{1}};
}

std::size_t CduCharCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += CduGlyphAt(text, i).bytes)
        ++count;
    return count;
}

void PlaceCduText(long long row, long long column, std::string_view text, CduScreen& screen) {
    if (text.empty() || row < 0 || row >= CduScreen::kRows || column < 0 || column >= CduScreen::kColumns)
        return;
    // Width is counted in cells, not bytes, so a two-byte character takes one column. A value
    // whose last cell would land at or past kColumns is skipped whole.
    if (static_cast<std::size_t>(column) + CduCharCount(text) > CduScreen::kColumns) return;
    int c = static_cast<int>(column);
    for (std::size_t i = 0; i < text.size(); ++c) {
        CduGlyph g = CduGlyphAt(text, i);
        if (g.cell != ' ') screen.set(static_cast<int>(row), c, g.cell);
        i += g.bytes;
    }
}

void PlaceCduText(int row, int column, const IndicationElement& element, CduScreen& screen) {
    if (!element.HasValue()) return;
    PlaceCduText(row, column, element.ValueText(), screen);
}

} // namespace vantrel
