#pragma once
#include "core/layout/CanvasRects.h"

namespace vantrel {

// Index of the first monitor containing the point, or -1.
int MonitorAt(const CanvasFrame& frame, double x, double y);

// The part of monitor `index` that lies inside the window (the resolution rectangle).
RectF MonitorPartOfWindow(const CanvasFrame& frame, int index, const RectF& resolution);

// Moves an exported rectangle (the MFCD area or the knee board) by an offset and keeps it on one
// monitor and inside the window: the monitor under the mouse takes it when it fits there, else
// it stays on the monitor it was on. False (and no move) when neither monitor exists.
bool MoveAndReplace(RectF& rect, double dx, double dy, CanvasPoint mouse, const RectF& resolution,
                    const CanvasFrame& frame);

// Portrait pair to landscape and back, keeping the top-left corner, then re-placed as after a
// move by nothing.
void RotateMfcd(CanvasRects& rects, CanvasPoint mouse, const CanvasFrame& frame);

} // namespace vantrel
