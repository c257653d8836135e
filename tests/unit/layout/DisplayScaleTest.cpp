/*
 * Checks how a scale percentage comes from a monitor's pixel and physical width or from its DPI,
 * rounded to quarter steps. It also checks which monitor's percentage counts as the primary's and
 * how a size is scaled by it.
 */
#include "core/layout/DisplayScale.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(DisplayScale, PhysicalSizeGivesTheNearestQuarterStep) {
    struct Case {
        const char* what;
        int pixels, millimetres, percent;
    };
    // 1920 px over 531 mm is about 91.8 dpi, 96% of the 96 dpi that gives 100%, so the nearest
    // step is 100. 2560 px over 597 mm is about 109 dpi, 113%, nearer to 125. A zero size gives
    // 100, and a 1 mm width gives 500.
    const Case cases[] = {
        {"24 inch full HD (92 dpi)", 1920, 531, 100},
        {"27 inch QHD (109 dpi)", 2560, 597, 125},
        {"15.6 inch full HD laptop (141 dpi)", 1920, 344, 150},
        {"27 inch 4K (163 dpi)", 3840, 597, 175},
        {"13.3 inch 4K (331 dpi)", 3840, 294, 350},
        {"size unknown (virtual screen)", 1920, 0, 100},
        {"projector claiming 1 mm", 1920, 1, 500},
        {"no pixels", 0, 300, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(ScalePercentOfPhysicalSize(c.pixels, c.millimetres), c.percent) << c.what;
}

TEST(DisplayScale, DpiAndPrimary) {
    EXPECT_EQ(ScalePercentOfDpi(96), 100);
    EXPECT_EQ(ScalePercentOfDpi(120), 125);
    EXPECT_EQ(ScalePercentOfDpi(168), 175);
    EXPECT_EQ(ScalePercentOfDpi(0), 100);

    MonitorInfo a, b, c;
    a.scalePercent = 150;
    b.scalePercent = 125;
    b.flags = MonitorInfo::kPrimaryFlag;
    c.scalePercent = 200;
    // The monitor carrying kPrimaryFlag decides; with none flagged the result is 100.
    EXPECT_EQ(PrimaryScalePercent({a, b, c}), 125);
    c.flags = MonitorInfo::kPrimaryFlag; // the last primary counts
    EXPECT_EQ(PrimaryScalePercent({a, b, c}), 200);
    EXPECT_EQ(PrimaryScalePercent({a}), 100);
    // 475 x 125 / 100 = 593.75, and the expected 593 shows that the fraction is dropped.
    EXPECT_EQ(ScaleByPrimary(475, 125), 593);
}

} // namespace
} // namespace vantrel
