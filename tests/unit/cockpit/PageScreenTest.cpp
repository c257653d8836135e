/*
 * Checks the two screen buffers: PagePayload lays cells out row by row as two little-endian bytes
 * each, with the character low and the attribute high, then zero padding. RowText drops attributes
 * and shows empty cells as spaces.
 */
#include "core/cockpit/PageScreen.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(PageScreen, PayloadIsLittleEndianCellsPaddedWithZeros) {
    DedScreen ded;
    ded.set(0, 0, 0x0141);  // inverse 'A'
    ded.set(4, 23, 0x0042); // normal 'B' in the last cell
    auto p = ded.PagePayload();
    EXPECT_EQ(p[0], 0x41);
    EXPECT_EQ(p[1], 0x01);
    // Cell (4, 23) is index 4 * 24 + 23 = 119, so its two bytes sit at 238 and 239.
    EXPECT_EQ(p[238], 0x42);
    EXPECT_EQ(p[239], 0x00);
    for (std::size_t i = 240; i < p.size(); ++i)
        ASSERT_EQ(p[i], 0) << i;

    CduScreen cdu;
    cdu.set(9, 23, 0x0143);
    auto c = cdu.PagePayload();
    EXPECT_EQ(c[478], 0x43);
    EXPECT_EQ(c[479], 0x01);
}

TEST(PageScreen, RowTextShowsEmptyCellsAsSpaces) {
    DedScreen ded;
    ded.set(1, 2, 'X');
    ded.set(1, 3, 0x0100 | 'Y');
    EXPECT_EQ(ded.RowText(1), "  XY                    ");
    ded.Clear();
    EXPECT_EQ(ded.RowText(1), std::string(24, ' '));
}

} // namespace
} // namespace vantrel
