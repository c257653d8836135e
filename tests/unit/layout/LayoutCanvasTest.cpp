/*
 * Exercises the layout drawing, which shows the monitors scaled down and lets the window,
 * viewport, MFCD area and knee board rectangles be dragged over them. CanvasMapping converts
 * between screen and drawing coordinates. LayoutCanvas holds the drawn rectangles and takes Press,
 * MoveTo and Release in that order for each drag. It writes and reads FramePositions and
 * ExportOptions through SaveToLayout and LoadFromLayout. HitTest and CursorAt read the same
 * rectangles to pick the region and cursor under a point, while PanelRows formats saved rectangles
 * as text rows.
 */
#include "core/layout/CanvasEdgeDrag.h"
#include "core/layout/CanvasPlacement.h"
#include "core/layout/LayoutCanvas.h"
#include "core/layout/PanelRows.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The work area equals the monitor rectangle, so it adds no offset to the expected numbers.
MonitorInfo Monitor(int index, RectI r, bool primary) {
    MonitorInfo m;
    m.index = index;
    m.monitorRect = r;
    m.workRect = r;
    m.primary = primary ? 1 : 0;
    return m;
}

// Two 1920 x 1080 monitors side by side on a 384 x 108 drawing: one drawing pixel is ten screen
// pixels, so every expected value can be read off the screen layout.
LayoutCanvas TwoMonitors() {
    return LayoutCanvas({Monitor(0, {0, 0, 1920, 1080}, true), Monitor(1, {1920, 0, 3840, 1080}, false)}, 384, 108);
}

// Saves the canvas and fails the test if saving reports failure; the options block is optional.
FramePositions Saved(const LayoutCanvas& canvas, ExportOptions* options = nullptr) {
    FramePositions f;
    EXPECT_TRUE(canvas.SaveToLayout(f, options));
    return f;
}

// The press must start a drag; a press on the rotate button or outside every region does not. Each
// point then goes to MoveTo before Release ends the drag.
void Drag(LayoutCanvas& canvas, CanvasPoint from, std::initializer_list<CanvasPoint> path) {
    canvas.Press(from);
    ASSERT_TRUE(canvas.Dragging());
    for (CanvasPoint p : path)
        canvas.MoveTo(p);
    canvas.Release();
}

TEST(CanvasMapping, FitsTheDesktopAndCentresIt) {
    // A monitor left of the primary (negative coordinates) and a taller one: the desktop is
    // 3200 x 1440, limited by its width on a 320 x 200 area, and centred vertically.
    const CanvasMapping map({Monitor(0, {-1280, 0, 0, 1024}, false), Monitor(1, {0, 0, 1920, 1440}, true)}, 320, 200);
    // A 3200-wide desktop on 320 units gives 0.1, while 1440 tall on 200 would give about 0.139,
    // so width limits the scale. The 144 drawn rows leave 56, split 28 above and below, so the
    // left monitor spans 28 to 28 + 102.4.
    EXPECT_DOUBLE_EQ(map.Scale(), 0.1);
    EXPECT_EQ(map.ToCanvas(RectI{-1280, 0, 0, 1024}), (RectF{0, 28, 128, 130.4f}));
    const RectF back = map.ToScreen(RectF{128, 28, 320, 172});
    EXPECT_NEAR(back.left, 0, 1e-3);
    EXPECT_NEAR(back.top, 0, 1e-3);
    EXPECT_NEAR(back.right, 1920, 1e-3);
    EXPECT_NEAR(back.bottom, 1440, 1e-3);
    // Without monitors nothing divides by zero.
    const CanvasMapping none({}, 0, 0);
    // An empty monitor list still yields a positive scale, so dividing by it stays defined.
    EXPECT_GT(none.Scale(), 0.0);
    EXPECT_EQ(DrawingAreaOf(40, 500), (RectI{10, 10, 90, 490}));
}

TEST(LayoutCanvas, ResetPlacesEverythingOnThePrimaryMonitor) {
    LayoutCanvas canvas = TwoMonitors();
    ExportOptions o;
    canvas.SetKneeboard(true);
    // With the knee board on, the reset puts a 426 x 922 MFCD area in the primary's top-right
    // corner and a 562 x 750 knee board in its bottom-right. The minimum width of 92.2 drawing
    // units is 922 screen pixels.
    const FramePositions f = Saved(canvas, &o);
    EXPECT_EQ(f.screenResolution, (RectF{0, 0, 1920, 1080}));
    EXPECT_EQ(f.screenViewport, (RectF{0, 0, 1920, 1080}));
    EXPECT_EQ(f.screenMfcd, (RectF{1494, 0, 1920, 922}));
    EXPECT_EQ(o.screenKneeboard, (RectF{1358, 330, 1920, 1080}));
    EXPECT_NEAR(canvas.Frame().minWidth, 92.2, 1e-4);
    EXPECT_EQ(canvas.Frame().bounds, (RectF{0, 0, 384, 108}));
}

TEST(LayoutCanvas, HitRegionsAndCursors) {
    LayoutCanvas canvas = TwoMonitors();
    const CanvasRects& r = canvas.Rects(); // window = viewport = primary 0..192 x 0..108, centre (96, 54)
    struct Case {
        const char* what;
        CanvasPoint point;
        CanvasRegion region;
        CanvasCursor cursor;
    } cases[] = {
        {"window's left handle above the centre", {2, 40}, CanvasRegion::ResolutionLeft, CanvasCursor::SizeHorizontal},
        {"viewport's left handle below it", {2, 65}, CanvasRegion::ViewportLeft, CanvasCursor::SizeHorizontal},
        {"window's top handle right of the centre", {110, 3}, CanvasRegion::ResolutionTop, CanvasCursor::SizeVertical},
        {"viewport's top handle left of it", {80, 3}, CanvasRegion::ViewportTop, CanvasCursor::SizeVertical},
        {"window's bottom handle", {80, 104}, CanvasRegion::ResolutionBottom, CanvasCursor::SizeVertical},
        {"viewport's bottom handle", {110, 104}, CanvasRegion::ViewportBottom, CanvasCursor::SizeVertical},
        {"right handles lie under the MFCD area", {188, 40}, CanvasRegion::ViewportRight, CanvasCursor::SizeHorizontal},
        {"rotate button", {150, 5}, CanvasRegion::Mfcd, CanvasCursor::Hand},
        {"rest of the MFCD area", {170, 30}, CanvasRegion::Mfcd, CanvasCursor::Move},
        {"knee board while off is the viewport", {170, 100}, CanvasRegion::Viewport, CanvasCursor::Normal},
        {"between the handles", {2, 54}, CanvasRegion::Viewport, CanvasCursor::Normal},
        {"the other monitor", {300, 50}, CanvasRegion::None, CanvasCursor::Normal},
        {"right and bottom edges are outside", {192, 108}, CanvasRegion::None, CanvasCursor::Normal},
    };
    // Window and viewport coincide here, so each edge's handle is split between them. On the left
    // edge the window's handle lies above the centre line y = 54; on the right edge it lies below.
    // On the top edge it lies right of x = 96; on the bottom edge it lies left. Handles win over
    // the MFCD area lying on them. The knee board only counts while switched on. Right and bottom
    // edges are outside.
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(r, c.point), c.region) << c.what;
        EXPECT_EQ(CursorAt(r, c.point), c.cursor) << c.what;
    }
    canvas.SetKneeboard(true);
    EXPECT_EQ(HitTest(r, {170, 100}), CanvasRegion::Kneeboard);
    EXPECT_EQ(CursorAt(r, {170, 100}), CanvasCursor::Move);
    // Nothing happens on a press outside every region.
    EXPECT_FALSE(canvas.Press({300, 50}));
    EXPECT_FALSE(canvas.Dragging());
}

TEST(LayoutCanvas, WindowEdgePushesTheMfcdAreaAndStopsAtTheMinimumWidth) {
    LayoutCanvas canvas = TwoMonitors();
    // A landscape pair at the window's left edge.
    canvas.Rects().mfcd = {0, 0, 85.2f, 46.1f};
    // Dragging the window's left handle from 2 to 50 pushes the 85.2-wide area along so it stays
    // inside. The viewport's left edge, equal to the window's, moves with it.
    Drag(canvas, {2, 40}, {{30, 40}, {50, 40}});
    EXPECT_EQ(canvas.Rects().mfcd.left, 50.0f);
    EXPECT_EQ(canvas.Rects().viewport.left, 50.0f) << "the viewport's edge follows";
    // One long step beyond the minimum width: the edge stops at 922 pixels and the area still
    // lies inside the window.
    Drag(canvas, {50, 40}, {{180, 40}});
    // The edge would reach 180 but stops at 192 - 92.2 = 99.8, which is 998 on screen; the
    // 852-wide area then spans 998 to 1850.
    const FramePositions f = Saved(canvas);
    EXPECT_EQ(f.screenResolution, (RectF{998, 0, 1920, 1080}));
    EXPECT_EQ(f.screenViewport, (RectF{998, 0, 1920, 1080}));
    EXPECT_EQ(f.screenMfcd, (RectF{998, 0, 1850, 461}));
}

TEST(LayoutCanvas, PushedAreaThatNoLongerFitsHoldsTheEdgeBack) {
    LayoutCanvas canvas = TwoMonitors();
    // Window and viewport cover both monitors, so only the area on the second monitor can hold the
    // right edge back.
    canvas.Rects().resolution = canvas.Frame().bounds; // both monitors
    canvas.Rects().viewport = canvas.Frame().bounds;
    canvas.Rects().mfcd = {200, 0, 285.2f, 46.1f};     // landscape, on the second monitor
    // The right edge comes in from 384 to 250: the area no longer fits between the second
    // monitor's left side and the edge, so the edge stops at the area's width from that side.
    canvas.Press({380, 65});
    // A press at y = 65, below the centre line, takes the window's right handle rather than the
    // viewport's.
    ASSERT_EQ(canvas.DragRegion(), CanvasRegion::ResolutionRight);
    // The area cannot be pushed left of the second monitor's side at 192. It therefore sits at 192
    // to 192 + 85.2 = 277.2, and the edge stops there instead of at 250.
    canvas.MoveTo({250, 65});
    EXPECT_FLOAT_EQ(canvas.Rects().resolution.right, 277.2f);
    EXPECT_FLOAT_EQ(canvas.Rects().mfcd.right, 277.2f);
    EXPECT_FLOAT_EQ(canvas.Rects().mfcd.left, 192.0f);
}

TEST(LayoutCanvas, EdgesSnapToMonitorEdges) {
    struct Case {
        const char* what;
        int releaseX;
        float expectedScreenRight;
    } cases[] = {
        {"5 below the monitor edge snaps", 187, 1920},
        {"6 below does not", 186, 1860},
        {"4 above snaps back", 196, 1920},
        {"5 above does not", 197, 1970},
        {"the desktop's far edge", 380, 3840},
        {"beyond the monitors is held at their edge", 500, 3840},
    };
    // The right window handle starts at 188, which is 1880 on screen. Released at 187 it is 50
    // screen pixels short of 1920 and snaps, while 186 is 60 short and stays at 1860. From above,
    // 1960 snaps back but 1970 does not. Past the desktop the edge is held at 3840.
    for (const Case& c : cases) {
        LayoutCanvas canvas = TwoMonitors();
        Drag(canvas, {188, 65}, {{c.releaseX, 65}});
        EXPECT_EQ(Saved(canvas).screenResolution.right, c.expectedScreenRight) << c.what;
    }
    // The viewport's edge snaps too but never leaves the window.
    LayoutCanvas canvas = TwoMonitors();
    // The viewport's right edge would reach 1960 but is capped at the window's 1920.
    Drag(canvas, {188, 40}, {{150, 40}, {196, 40}});
    EXPECT_EQ(Saved(canvas).screenViewport.right, 1920.0f);
    // Released at 4, which is 40 screen pixels from the monitor's left side, the viewport's edge
    // snaps to 0.
    Drag(canvas, {2, 65}, {{20, 65}, {4, 65}});
    EXPECT_EQ(Saved(canvas).screenViewport.left, 0.0f);
    // Moving the viewport's left edge to 180 would leave it 12 units wide; the 922-pixel minimum
    // holds it at 1920 - 922 = 998.
    Drag(canvas, {2, 65}, {{180, 65}});
    EXPECT_EQ(Saved(canvas).screenViewport.left, 998.0f) << "at least 922 wide";
}

TEST(LayoutCanvas, MovedMfcdAreaStaysOnOneMonitorAndInsideTheWindow) {
    struct Case {
        const char* what;
        bool windowOverBoth;
        std::vector<CanvasPoint> path; // pressed at (170, 50), the middle of the portrait pair
        RectF screenMfcd;
    } cases[] = {
        {"onto the border: stays on the primary", true, {{180, 50}, {190, 50}}, {1494, 0, 1920, 922}},
        {"over the border: jumps whole onto the second", true, {{190, 50}, {200, 50}}, {1920, 0, 2346, 922}},
        {"over the border but the window ends there", false, {{190, 50}, {200, 50}}, {1494, 0, 1920, 922}},
        {"down and left", false, {{120, 60}}, {994, 100, 1420, 1022}},
        {"far down is held at the bottom", false, {{170, 90}}, {1494, 158, 1920, 1080}},
        {"out of every monitor: held on the monitor it was on", false, {{170, 500}}, {1494, 158, 1920, 1080}},
    };
    // The portrait pair spans 149.4 to 192 across and 0 to 92.2 down. Moved 20 right, it stays on
    // the primary, ending at 1920. Moved 30, it lies wholly on the second monitor at 1920 to 2346,
    // but only if the window reaches there. 50 left and 10 down gives (994, 100); too far down
    // holds it at 1080 - 922 = 158.
    for (const Case& c : cases) {
        LayoutCanvas canvas = TwoMonitors();
        if (c.windowOverBoth) canvas.Rects().resolution = canvas.Frame().bounds;
        canvas.Press({170, 50});
        ASSERT_EQ(canvas.DragRegion(), CanvasRegion::Mfcd) << c.what;
        for (CanvasPoint p : c.path)
            EXPECT_TRUE(canvas.MoveTo(p));
        canvas.Release();
        // Once Release has ended the drag, MoveTo returns false.
        EXPECT_FALSE(canvas.MoveTo({0, 0}));
        EXPECT_EQ(Saved(canvas).screenMfcd, c.screenMfcd) << c.what;
    }
}

TEST(LayoutCanvas, RotateButtonTurnsThePairAndKeepsItInside) {
    LayoutCanvas canvas = TwoMonitors();
    // The rotate button turns the pair without starting a drag. Kept at its top-left of 1494, the
    // 852-wide landscape pair would end at 2346, past the primary, so it is pushed back to span
    // 1068 to 1920.
    EXPECT_TRUE(canvas.Press({151, 2})); // the default portrait pair in the primary's top-right
    EXPECT_FALSE(canvas.Dragging());
    EXPECT_EQ(Saved(canvas).screenMfcd, (RectF{1068, 0, 1920, 461})) << "landscape, pushed back onto the primary";
    EXPECT_TRUE(canvas.Press({120, 12}));
    EXPECT_EQ(Saved(canvas).screenMfcd, (RectF{1068, 0, 1494, 922})) << "portrait again, same top-left";

    // Where there is room, the top-left corner stays.
    canvas.Rects().mfcd = canvas.Mapping().ToCanvas(RectI{100, 50, 526, 972});
    EXPECT_TRUE(canvas.Press({11, 6}));
    EXPECT_EQ(Saved(canvas).screenMfcd, (RectF{100, 50, 952, 511}));
}

TEST(LayoutCanvas, LoadRefusesWrongBlocksAndKeepsItsKneeBoard) {
    LayoutCanvas canvas = TwoMonitors();
    FramePositions wrong;
    // A size field other than the block's own makes the load fail and leaves the canvas as reset.
    wrong.size = 99;
    wrong.screenResolution = {1920, 0, 3840, 1080};
    EXPECT_FALSE(canvas.LoadFromLayout(wrong, nullptr));
    EXPECT_EQ(Saved(canvas).screenResolution, (RectF{0, 0, 1920, 1080}));

    FramePositions f;
    f.screenResolution = f.screenViewport = {1920, 0, 3840, 1080};
    f.screenMfcd = {1920, 100, 2772, 561};
    ExportOptions o;
    o.customKneeboard = 1;
    o.useMfcd2 = 0; // screen knee board empty: the drawing's default stays
    // Loading writes the drawing rectangles back into the passed blocks. f.canvasResolution
    // becomes the second monitor's half of the drawing, 192 to 384, and o.canvasKneeboard the knee
    // board as drawn.
    ASSERT_TRUE(canvas.LoadFromLayout(f, &o));
    EXPECT_EQ(f.canvasResolution, (RectF{192, 0, 384, 108}));
    EXPECT_EQ(o.canvasKneeboard, canvas.Rects().kneeboard);
    EXPECT_FALSE(canvas.Rects().useMfcd2);
    ExportOptions out;
    EXPECT_EQ(Saved(canvas, &out).screenMfcd, f.screenMfcd);
    // The knee board stays where the reset put it, on the primary, although the frames moved to
    // the second monitor.
    EXPECT_EQ(out.screenKneeboard, (RectF{1358, 330, 1920, 1080}));
    EXPECT_EQ(out.useMfcd2, 0);

    // Options of a foreign size are not taken; the frames are.
    ExportOptions foreign;
    foreign.size = 200;
    foreign.useMfcd1 = 0;
    canvas.Rects().useMfcd1 = true;
    // The load reports success because the frames were taken. Only the 200-sized options block is
    // passed over, so useMfcd1 keeps the value set just before.
    EXPECT_TRUE(canvas.LoadFromLayout(f, &foreign));
    EXPECT_TRUE(canvas.Rects().useMfcd1);
    // With the knee board off, the file holds none.
    canvas.SetKneeboard(false);
    Saved(canvas, &out);
    EXPECT_EQ(out.customKneeboard, 0);
    EXPECT_EQ(out.screenKneeboard, RectF{});
    EXPECT_EQ(out.canvasKneeboard, RectF{});
}

TEST(PanelRows, ShowScreenRectanglesAndTheMfcdHalves) {
    FramePositions f;
    f.screenResolution = {0, 0, 1920, 1080};
    f.screenViewport = {10.4f, 0, 1910, 1080};
    f.screenMfcd = {1494.7f, 0, 1920, 922};
    ExportOptions o;
    o.customKneeboard = 0;
    // The last argument is the text of the fifth row while the knee board is off.
    std::vector<PanelRow> rows = PanelRows(f, o, "(default position)");
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::pair<int, std::string>> expected = {
        {177, "(0, 0) - (1920 X 1080)"},    {178, "(10, 0) - (1900 X 1080)"},
        {179, "(1494, 0) - (426 X 461)"},   {180, "(1494, 461) - (426 X 461)"},
        {203, "(default position)"},
    };
    // Rows show left and top, then width X height, as whole numbers: 10.4 appears as 10 and 1494.7
    // as 1494. The MFCD area is portrait, so its rows are the upper and lower 461-row halves.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].nameId, expected[i].first);
        EXPECT_EQ(rows[i].value, expected[i].second);
    }
    o.customKneeboard = 1;
    o.screenKneeboard = {1358, 330, 1920, 1080};
    // With the knee board on, the fifth row formats it the same way: 1920 - 1358 = 562 and 1080 -
    // 330 = 750.
    EXPECT_EQ(PanelRows(f, o, "").back().value, "(1358, 330) - (562 X 750)");
}

} // namespace
} // namespace vantrel
