/*
 * Maps a mouse position in drawing-area pixels to the handle or rectangle under it, and to a
 * cursor shape. HitRect builds each region's rectangle from the float rectangles, truncated to
 * whole pixels. HitTest tries the regions in enum order and returns the first one that contains
 * the point. Edge handles therefore win over the MFCD area and the knee board, and those two win
 * over the whole viewport and window. CursorAt uses HitTest and then looks for the rotate button
 * inside the MFCD area.
 */
#include "core/layout/CanvasHitTest.h"

namespace vantrel {

namespace {
RectI Truncated(const RectF& r) {
    return {TruncateToInt(r.left), TruncateToInt(r.top), TruncateToInt(r.right), TruncateToInt(r.bottom)};
}

// Handles of one rectangle: `first` picks the resolution's side of each edge centre, the other
// value the viewport's.
RectI EdgeHandle(const RectF& rf, int edge, bool resolution) {
    const RectI r = Truncated(rf);
    // The centre is truncated to int. Each handle is 12 x 8 pixels, lying 8 to 20 pixels from the
    // centre and inside the edge. For example, with left = 50 and cy = 200, the resolution handle
    // is {50,180,58,192} and the viewport handle is {50,208,58,220}.
    const int cx = rf.CenterX();
    const int cy = rf.CenterY();
    switch (edge) {
    case 0: return resolution ? RectI{r.left, cy - 20, r.left + 8, cy - 8} : RectI{r.left, cy + 8, r.left + 8, cy + 20};
    case 1: return resolution ? RectI{cx + 8, r.top, cx + 20, r.top + 8} : RectI{cx - 20, r.top, cx - 8, r.top + 8};
    case 2:
        return resolution ? RectI{r.right - 8, cy + 8, r.right, cy + 20} : RectI{r.right - 8, cy - 20, r.right, cy - 8};
    default:
        return resolution ? RectI{cx - 20, r.bottom - 8, cx - 8, r.bottom}
                          : RectI{cx + 8, r.bottom - 8, cx + 20, r.bottom};
    }
}
} // namespace

RectI HitRect(const CanvasRects& rects, CanvasRegion region) {
    const int n = static_cast<int>(region);
    // Regions 0 to 3 are edge numbers as they stand. Regions 4 to 7 are the same edges offset by
    // 4.
    if (n >= 0 && n <= 3) return EdgeHandle(rects.resolution, n, true);
    if (n >= 4 && n <= 7) return EdgeHandle(rects.viewport, n - 4, false);
    switch (region) {
    case CanvasRegion::Mfcd: return Truncated(rects.mfcd);
    // The empty RectI{} contains no point, so HitTest can never return Kneeboard while the knee
    // board is off.
    case CanvasRegion::Kneeboard: return rects.customKneeboard ? Truncated(rects.kneeboard) : RectI{};
    case CanvasRegion::Viewport: return Truncated(rects.viewport);
    case CanvasRegion::Resolution: return Truncated(rects.resolution);
    default: return {};
    }
}

RectI RotateButtonRect(const CanvasRects& rects) {
    const RectI m = Truncated(rects.mfcd);
    return {m.left, m.top, m.left + 18, m.top + 18};
}

CanvasRegion HitTest(const CanvasRects& rects, CanvasPoint point) {
    // The loop stops before None, which is what HitTest returns when nothing contains the point.
    for (int n = 0; n < static_cast<int>(CanvasRegion::None); ++n)
        if (Contains(HitRect(rects, static_cast<CanvasRegion>(n)), point)) return static_cast<CanvasRegion>(n);
    return CanvasRegion::None;
}

CanvasCursor CursorAt(const CanvasRects& rects, CanvasPoint point) {
    switch (HitTest(rects, point)) {
    case CanvasRegion::ResolutionLeft:
    case CanvasRegion::ResolutionRight:
    case CanvasRegion::ViewportLeft:
    case CanvasRegion::ViewportRight: return CanvasCursor::SizeHorizontal;
    case CanvasRegion::ResolutionTop:
    case CanvasRegion::ResolutionBottom:
    case CanvasRegion::ViewportTop:
    case CanvasRegion::ViewportBottom: return CanvasCursor::SizeVertical;
    case CanvasRegion::Mfcd:
        // The rotate button is only seen here when the MFCD region won the hit test. An edge
        // handle lying over the button takes the press.
        return Contains(RotateButtonRect(rects), point) ? CanvasCursor::Hand : CanvasCursor::Move;
    case CanvasRegion::Kneeboard: return CanvasCursor::Move;
    default: return CanvasCursor::Normal;
    }
}

} // namespace vantrel
