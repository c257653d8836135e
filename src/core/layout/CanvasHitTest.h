#pragma once
#include "core/layout/CanvasRects.h"
#include "core/platform/MonitorInfo.h"

namespace vantrel {

// The parts of the monitor drawing a press can catch, in the order they are tested.
enum class CanvasRegion : int {
    ResolutionLeft = 0,
    ResolutionTop = 1,
    ResolutionRight = 2,
    ResolutionBottom = 3,
    ViewportLeft = 4,
    ViewportTop = 5,
    ViewportRight = 6,
    ViewportBottom = 7,
    Mfcd = 8,
    Kneeboard = 9,
    Viewport = 10,
    Resolution = 11,
    None = 12,
};

enum class CanvasCursor { Normal, SizeHorizontal, SizeVertical, Move, Hand };

// The rectangle of a region in drawing-area pixels (empty for None, and for the knee board while
// it is off). The edge handles sit beside each edge's centre, the window's on one side and the
// viewport's on the other, so they stay apart when the two rectangles coincide.
RectI HitRect(const CanvasRects& rects, CanvasRegion region);
// The MFCD area's top-left 18 x 18 pixels.
RectI RotateButtonRect(const CanvasRects& rects);

CanvasRegion HitTest(const CanvasRects& rects, CanvasPoint point);
CanvasCursor CursorAt(const CanvasRects& rects, CanvasPoint point);

inline bool Contains(const RectI& r, CanvasPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace vantrel
