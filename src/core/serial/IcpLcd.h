#pragma once
// What the ICP device's 5 x 24 character LCD shows, one 24-byte line at a time: the DED of the
// F-16C (DCS World or Falcon BMS), or a fixed notice for every other plane. Characters are
// mapped to the LCD's font, where an inverse glyph sits 0x80 above its normal one.
#include "core/cockpit/PageScreen.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

inline constexpr int kIcpLineCount = 5;
inline constexpr std::size_t kIcpLineSize = 24;
using IcpLine = std::array<std::uint8_t, kIcpLineSize>;

// One line of the Falcon BMS DED: its characters and its marker bytes (2 marks an inverse one).
struct BmsDedLine {
    std::array<std::uint8_t, 26> text{};
    std::array<std::uint8_t, 26> marks{};
};

// The font byte of a character; `arrow` is the byte that stands for the up/down arrow
// ('a' on the DCS DED, '"' in the Falcon BMS text).
std::uint8_t MapLcdCharacter(std::uint8_t c, bool inverse, std::uint8_t arrow);
std::uint8_t MapDedCell(std::uint16_t cell);

// Line n (0-4) of the LCD for the plane: a DED row of the screen (plane 6), a Falcon BMS DED line
// (plane 7), or the notice of any other plane. Cells past the text are spaces.
IcpLine MakeIcpLine(int plane, int n, const DedScreen& ded, const BmsDedLine* bms);

} // namespace vantrel
