/*
 * Checks how DED cells become ICP LCD bytes and which 24-column lines each plane shows. DCS F-16C
 * lines come from the DED screen, Falcon BMS lines from a BmsDedLine with its marks, and A10C and
 * FA18C lines from fixed text.
 */
#include "core/serial/IcpLcd.h"

#include "core/protocol/ProtocolCodes.h"

#include <gtest/gtest.h>
#include <string>

namespace vantrel {
namespace {

std::string Text(const IcpLine& line) { return std::string(line.begin(), line.end()); }

TEST(IcpLcd, MapsCharactersToTheLcdFont) {
    struct Case {
        const char* what;
        std::uint16_t cell;
        std::uint8_t lcd;
    };
    // Bit 0x100 marks an inverse cell. An inverse digit or space gains 0x80 ('5' 0x35 becomes
    // 0xB5), and an inverse capital becomes lower case. 'a' gives 0x40 and 'o' gives 0x5E, or 0xC0
    // and 0xDE when inverse, and inverse '@' also gives 0xC0. Lower case stays unchanged even when
    // inverse. Back quote, tilde, control bytes, bytes above 0x7F and empty cells become spaces.
    const Case cases[] = {
        {"digit", '5', '5'},
        {"inverse digit", 0x100 | '5', 0xB5},
        {"inverse space", 0x100 | ' ', 0xA0},
        {"letter", 'K', 'K'},
        {"inverse letter is its lower case", 0x100 | 'K', 'k'},
        {"arrow", 'a', 0x40},
        {"inverse arrow", 0x100 | 'a', 0xC0},
        {"degree", 'o', 0x5E},
        {"inverse degree", 0x100 | 'o', 0xDE},
        {"at sign", '@', '@'},
        {"inverse at sign", 0x100 | '@', 0xC0},
        {"lower case kept", 'b', 'b'},
        {"back quote blank", '`', ' '},
        {"tilde blank", '~', ' '},
        {"control blank", 0x07, ' '},
        {"high byte blank", 0xE5, ' '},
        {"empty cell", 0, ' '},
        {"inverse lower case unchanged", 0x100 | 'b', 'b'},
    };
    for (const Case& c : cases) EXPECT_EQ(MapDedCell(c.cell), c.lcd) << c.what;
    // Falcon BMS marks its arrow with a double quote.
    EXPECT_EQ(MapLcdCharacter('"', false, '"'), 0x40);
    EXPECT_EQ(MapLcdCharacter('"', true, '"'), 0xC0);
}

TEST(IcpLcd, LinesByPlane) {
    DedScreen ded;
    ded.set(0, 0, 'U');
    ded.set(0, 1, 0x100 | '5');
    ded.set(4, 23, 'X');
    BmsDedLine bms;
    bms.text.fill(' ');
    bms.text[0] = 'S';
    bms.text[1] = '"';
    bms.text[25] = 'Z'; // beyond the LCD's 24 columns
    // Mark 2 on column 0 makes it inverse, so 'S' shows as 's', while the unmarked double quote
    // maps to 0x40, '@'.
    bms.marks[0] = 2;

    // Unset cells are empty and print as spaces; the inverse '5' gives 0xB5.
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::F16C, 0, ded, nullptr)), "U\xB5" + std::string(22, ' '));
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::F16C, 4, ded, nullptr)), std::string(23, ' ') + "X");
    // For F16Bms the DED screen is ignored: the line comes from bms, and without a BmsDedLine it
    // is blank.
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::F16Bms, 2, ded, &bms)), "s@" + std::string(22, ' '));
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::F16Bms, 2, ded, nullptr)), std::string(24, ' '));
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::A10C, 1, ded, nullptr)), "   UNSUPPORTED : A10C   ");
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::A10C, 3, ded, nullptr)), std::string(24, ' '));
    EXPECT_EQ(Text(MakeIcpLine(PlaneId::FA18C, 1, ded, nullptr)), "   UNSUPPORTED : FA18C  ");
    // Ids 0, 3, 4 and 5 show a three-line notice on rows 1 to 3 and blanks on rows 0 and 4.
    for (int plane : {0, 3, 4, 5}) {
        EXPECT_EQ(Text(MakeIcpLine(plane, 0, ded, nullptr)), std::string(24, ' '));
        EXPECT_EQ(Text(MakeIcpLine(plane, 1, ded, nullptr)), "   UNSUPPORTED PLANE    ");
        EXPECT_EQ(Text(MakeIcpLine(plane, 2, ded, nullptr)), "          OR            ");
        EXPECT_EQ(Text(MakeIcpLine(plane, 3, ded, nullptr)), "     NOT IN FLIGHT      ");
        EXPECT_EQ(Text(MakeIcpLine(plane, 4, ded, nullptr)), std::string(24, ' '));
    }
}

} // namespace
} // namespace vantrel
