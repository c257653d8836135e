/*
 * Builds the 24-byte lines the ICP's LCD shows and maps each character to the LCD font. Fixed
 * rules are tried first, and a lookup table handles every remaining byte.
 */
#include "core/serial/IcpLcd.h"

#include "core/protocol/ProtocolCodes.h"

#include <cstring>

namespace vantrel {
namespace {

// Bytes the LCD has no glyph for show as a space.
struct LcdTable {
    std::array<std::uint8_t, 256> map{};
    LcdTable() {
        for (int c = 0; c < 256; ++c) {
            // Bytes in these ranges become a space (0x20); every other byte maps to itself.
            bool blank = c <= 0x1F || c == 0x60 || (c >= 0x7E && c <= 0x9F) || c >= 0xE0;
            map[static_cast<std::size_t>(c)] = blank ? 0x20 : static_cast<std::uint8_t>(c);
        }
    }
};

const LcdTable& Table() {
    // A function-local static, so the table is built once, on first use.
    static const LcdTable table;
    return table;
}

void PutNotice(IcpLine& line, std::string_view text) {
    std::memcpy(line.data(), text.data(), text.size() < line.size() ? text.size() : line.size());
}

} // namespace

std::uint8_t MapLcdCharacter(std::uint8_t c, bool inverse, std::uint8_t arrow) {
    // The arrow byte is tested first, so it wins over every other rule; bytes that reach the table
    // ignore inverse. Example: inverse '5' (0x35) gives 0xB5, and inverse 'A' (0x41) gives 0x61.
    if (c == arrow) return inverse ? 0xC0 : 0x40;
    if (c == 'o') return inverse ? 0xDE : 0x5E; // the degree sign
    if (c >= 0x20 && c <= 0x40) return inverse ? static_cast<std::uint8_t>(c + 0x80) : c;
    if (c >= 'A' && c <= 'Z') return inverse ? static_cast<std::uint8_t>(c + 0x20) : c;
    return Table().map[c];
}

std::uint8_t MapDedCell(std::uint16_t cell) {
    // The low byte is the character and any non-zero high byte makes it inverse, so 0x0141 maps to
    // 0x61.
    return MapLcdCharacter(static_cast<std::uint8_t>(cell & 0xFF), (cell >> 8) != 0, 'a');
}

IcpLine MakeIcpLine(int plane, int n, const DedScreen& ded, const BmsDedLine* bms) {
    IcpLine line;
    // Filling with spaces first means every return, including an out-of-range n, yields a full
    // 24-byte line.
    line.fill(' ');
    if (n < 0 || n >= kIcpLineCount) return line;
    switch (plane) {
    case PlaneId::F16C:
        for (int c = 0; c < DedScreen::kColumns; ++c) line[static_cast<std::size_t>(c)] = MapDedCell(ded.at(n, c));
        break;
    case PlaneId::F16Bms:
        if (bms == nullptr) break;
        for (std::size_t c = 0; c < kIcpLineSize; ++c)
            line[c] = MapLcdCharacter(bms->text[c], bms->marks[c] == 2, '"');
        break;
    case PlaneId::FA18C:
        if (n == 1) PutNotice(line, "   UNSUPPORTED : FA18C");
        break;
    case PlaneId::A10C:
        if (n == 1) PutNotice(line, "   UNSUPPORTED : A10C");
        break;
    default:
        if (n == 1) PutNotice(line, "   UNSUPPORTED PLANE");
        if (n == 2) PutNotice(line, "          OR");
        if (n == 3) PutNotice(line, "     NOT IN FLIGHT");
        break;
    }
    return line;
}

} // namespace vantrel
