/*
 * Checks how empty or non-numeric screen rectangles of a layout are filled from the primary
 * monitor. It also checks how MfcdRect splits the MFCD area into its two displays.
 * ApplyLayoutDefaults returns whether it changed the layout, and the drawing rectangles stay
 * empty.
 */
#include "core/layout/LayoutGeometry.h"

#include <gtest/gtest.h>
#include <limits>

namespace vantrel {
namespace {

MonitorInfo Monitor(RectI r, bool primary) {
    MonitorInfo m;
    m.monitorRect = r;
    m.workRect = r;
    m.primary = primary ? 1 : 0;
    return m;
}

TEST(LayoutGeometry, NewLayoutComesFromThePrimaryMonitor) {
    Layout l;
    ASSERT_TRUE(
        ApplyLayoutDefaults(l, {Monitor({-1280, 0, 0, 1024}, false), Monitor({0, 0, 1920, 1080}, true)}));
    EXPECT_EQ(l.frames.screenResolution, (RectF{0, 0, 1920, 1080}));
    EXPECT_EQ(l.frames.screenViewport, (RectF{0, 0, 1920, 1080}));
    // The default MFCD area is 426 x 922 in the primary's top-right corner: 1920 - 426 = 1494.
    EXPECT_EQ(l.frames.screenMfcd, (RectF{1494, 0, 1920, 922}));
    EXPECT_EQ(l.frames.canvasResolution, RectF{});
}

TEST(LayoutGeometry, LastPrimaryWinsAndNoPrimaryLeavesZeros) {
    Layout l;
    ApplyLayoutDefaults(l, {Monitor({0, 0, 1920, 1080}, true), Monitor({1920, 0, 4480, 1440}, true)});
    // The later primary decides: 4480 - 426 = 4054, and the area stays 922 tall on the 1440-tall
    // monitor.
    EXPECT_EQ(l.frames.screenMfcd, (RectF{4054, 0, 4480, 922}));

    Layout none;
    none.frames.screenResolution = {0, 0, 0, 10};
    none.frames.screenViewport = {0, 0, 5, 5};
    // Without a primary every frame is cleared, including those that were set, and this counts as
    // a change.
    EXPECT_TRUE(ApplyLayoutDefaults(none, {Monitor({0, 0, 800, 600}, false)}));
    EXPECT_EQ(none.frames, FramePositions{});
}

TEST(LayoutGeometry, DefaultsOnlyWhenARectangleIsEmptyOrNotANumber) {
    Layout full;
    full.frames.screenResolution = {0, 0, 100, 100};
    full.frames.screenViewport = {0, 0, 100, 100};
    full.frames.screenMfcd = {0, 0, 100, 100};
    const std::vector<MonitorInfo> monitors{Monitor({0, 0, 1920, 1080}, true)};
    Layout kept = full;
    EXPECT_FALSE(ApplyLayoutDefaults(kept, monitors));
    EXPECT_EQ(kept, full);

    for (int which = 0; which < 3; ++which) {
        for (float bad :
             {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            Layout l = full;
            // Setting one rectangle zero-wide, NaN or infinite also replaces the window rectangle,
            // even when only the viewport or MFCD rectangle was bad.
            RectF* r[] = {&l.frames.screenResolution, &l.frames.screenViewport, &l.frames.screenMfcd};
            if (bad == 0.0f)
                r[which]->right = r[which]->left;
            else
                r[which]->bottom = bad;
            EXPECT_TRUE(ApplyLayoutDefaults(l, monitors)) << which << " " << bad;
            EXPECT_EQ(l.frames.screenResolution, (RectF{0, 0, 1920, 1080}));
        }
    }
}

TEST(LayoutGeometry, MfcdRectSplitsTheAreaInHalves) {
    struct Case {
        RectF area;
        RectF first;
        RectF second;
    } cases[] = {
        {{100, 50, 952, 511}, {100, 50, 526, 511}, {526, 50, 952, 511}},
        {{1494, 0, 1920, 922}, {1494, 0, 1920, 461}, {1494, 461, 1920, 922}},
        {{0, 0, 400, 400}, {0, 0, 400, 200}, {0, 200, 400, 400}},           // square: upper and lower
        {{-853, -11, 0, 450}, {-853, -11, -426, 450}, {-426, -11, 0, 450}}, // centre truncated towards 0
    };
    // An area wider than tall splits into left and right halves, any other into upper and lower.
    // The split falls at the centre cut towards zero, so (-853 + 0) / 2 = -426.5 gives -426.
    for (const auto& c : cases) {
        EXPECT_EQ(MfcdRect(c.area, 1), c.first) << c.area.left;
        EXPECT_EQ(MfcdRect(c.area, 2), c.second) << c.area.left;
    }
}

} // namespace
} // namespace vantrel
