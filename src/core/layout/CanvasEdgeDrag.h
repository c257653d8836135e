#pragma once
#include "core/layout/CanvasRects.h"

namespace vantrel {

// Edges in the order of the hit regions: 0 left, 1 top, 2 right, 3 bottom.
enum class CanvasEdge : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// A coordinate within 5 pixels of a monitor edge (5 below up to, not including, 5 above) takes
// that edge; monitors in list order, for each the edge on the dragged edge's own side first.
float SnapToMonitorEdge(const CanvasFrame& frame, CanvasEdge edge, float value);

// Drags one edge of the window (the resolution rectangle) to `value`: snapped, kept inside the
// monitors and at least the minimum size; an edge moving inwards pushes the MFCD area (and the
// custom knee board) ahead of it and pulls the viewport's edge with it.
void DragResolutionEdge(CanvasRects& rects, const CanvasFrame& frame, CanvasEdge edge, float value);

// Drags one edge of the viewport to `value`: inside the window, snapped, at least the minimum
// size.
void DragViewportEdge(CanvasRects& rects, const CanvasFrame& frame, CanvasEdge edge, float value);

} // namespace vantrel
