/*
 * Tests PlaceCduText, which writes text into one row of a 24-column CduScreen starting at a given
 * column, and CduCharCount. Screens start filled with '.', so any cell that placement leaves alone
 * stays visible.
 */
#include "core/cockpit/CduPlacement.h"

#include "CduFixtures.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::rowBytes;

// The dots tell an untouched cell apart from a written space.
CduScreen dotted() {
    CduScreen s;
    s.cells.fill('.');
    return s;
}

struct PlaceCase {
    const char* what;
    int row;
    int column;
    std::string text;
    std::string expectedRow; // the row afterwards; the other rows stay dotted
};

TEST(CduPlacement, WritesCharactersIntoCellsOrDropsTheWholeText) {
    const std::string dots(24, '.');
    // Fit is counted in characters: 5 + 19 = 24 fits, while 5 + 20 = 25 drops the whole text.
    // "N41°55.938" is 10 characters, so from column 14 it ends exactly at column 23.
    const PlaceCase cases[] = {
        {"spaces leave cells unchanged", 3, 5, "12 4", ".....12.4..............."},
        {"19 characters from column 5 fit exactly", 2, 5, std::string(19, 'A'), ".....AAAAAAAAAAAAAAAAAAA"},
        {"20 characters from column 5 are dropped", 2, 5, std::string(20, 'A'), dots},
        {"a two-byte character takes one cell", 0, 3, "\xC2\xB0", "...\xC2\xB0...................."},
        {"characters, not bytes, decide the fit", 6, 14,
         "N41\xC2\xB0"
         "55.938",
         "..............N41\xC2\xB0"
         "55.938"},
        {"a line feed is written as its own value", 4, 0, "A\nB", "A\nB....................."},
        {"control bytes are kept", 8, 22, "\x14\x12", "......................\x14\x12"},
        {"a lead byte at the end stands alone", 1, 0, "Z\xD1", "Z\xD1......................"},
        {"column past the right edge", 5, 24, "A", dots},
        {"negative column", 5, -1, "A", dots},
        {"empty text", 5, 0, "", dots},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        CduScreen screen = dotted();
        PlaceCduText(c.row, c.column, c.text, screen);
        for (int r = 0; r < CduScreen::kRows; ++r) {
            EXPECT_EQ(rowBytes(screen, r), r == c.row ? c.expectedRow : dots) << "row " << r;
        }
    }
}

// The first byte goes to the low half of the cell, so C2 B0 is stored as 0xB0C2, and the next cell
// keeps 0. "N41°55.938" followed by D1 8E counts 3 + 1 + 6 + 1 = 11 characters.
TEST(CduPlacement, CellValuesKeepTheTwoBytesInTextOrder) {
    CduScreen screen;
    PlaceCduText(0, 3, "\xC2\xB0", screen);
    EXPECT_EQ(screen.at(0, 3), 0xB0C2);
    EXPECT_EQ(screen.at(0, 4), 0);
    EXPECT_EQ(CduCharCount("\xC2\xB0"), 1u);
    EXPECT_EQ(CduCharCount("N41\xC2\xB0"
                           "55.938\xD1\x8E"),
              11u);
}

TEST(CduPlacement, RowsOutsideTheScreenAndElementsWithoutValueChangeNothing) {
    const CduScreen before = dotted();
    // Rows must lie in 0 to 9, so -1, 10 and 1000 each leave the screen unchanged.
    for (int row : {-1, 10, 1000}) {
        CduScreen screen = dotted();
        PlaceCduText(row, 0, "ABC", screen);
        EXPECT_EQ(screen.cells, before.cells) << "row " << row;
    }
    IndicationList list;
    list.Append("NoValue");
    CduScreen screen = dotted();
    PlaceCduText(0, 0, list[0], screen);
    EXPECT_EQ(screen.cells, before.cells);
}

} // namespace
} // namespace vantrel
