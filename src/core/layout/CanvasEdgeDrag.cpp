#include "core/layout/CanvasEdgeDrag.h"

#include "core/layout/CanvasPlacement.h"

#include <algorithm>

namespace vantrel {

namespace {
// One axis of a rectangle: its low side (left or top) and high side (right or bottom).
struct Axis {
    float RectF::*low;
    float RectF::*high;
};
constexpr Axis kHorizontal{&RectF::left, &RectF::right};
constexpr Axis kVertical{&RectF::top, &RectF::bottom};

Axis AxisOf(CanvasEdge edge) {
    return edge == CanvasEdge::Left || edge == CanvasEdge::Right ? kHorizontal : kVertical;
}
bool IsLow(CanvasEdge edge) { return edge == CanvasEdge::Left || edge == CanvasEdge::Top; }
float Size(const RectF& r, Axis a) { return r.*(a.high) - r.*(a.low); }
float Minimum(const CanvasFrame& frame, Axis a) { return a.low == &RectF::left ? frame.minWidth : frame.minHeight; }

// Pushes `pushed` so that its near side lies on the window's moved edge, once the edge has passed
// that side. The edge backs off when the rectangle no longer fits between it and the far side of
// the window's part of the monitor the rectangle is on.
void Push(RectF& pushed, RectF& res, const CanvasFrame& frame, Axis a, bool low) {
    float& edge = low ? res.*(a.low) : res.*(a.high);
    const float near = low ? pushed.*(a.low) : pushed.*(a.high);
    if (low ? edge <= near : edge >= near) return;
    const float size = Size(pushed, a);
    const int monitor = MonitorAt(frame, pushed.CenterX(), pushed.CenterY());
    if (monitor >= 0) {
        const RectF part = MonitorPartOfWindow(frame, monitor, res);
        if (low && size > part.*(a.high) - edge) edge = part.*(a.high) - size;
        if (!low && size > edge - part.*(a.low)) edge = part.*(a.low) + size;
    }
    pushed.*(a.low) = low ? edge : edge - size;
    pushed.*(a.high) = low ? edge + size : edge;
}
} // namespace

float SnapToMonitorEdge(const CanvasFrame& frame, CanvasEdge edge, float value) {
    const Axis a = AxisOf(edge);
    for (const RectF& m : frame.monitors) {
        const float nearEdge = IsLow(edge) ? m.*(a.low) : m.*(a.high);
        const float farEdge = IsLow(edge) ? m.*(a.high) : m.*(a.low);
        for (float e : {nearEdge, farEdge})
            if (value >= e - 5 && value < e + 5) return e;
    }
    return value;
}

void DragResolutionEdge(CanvasRects& rects, const CanvasFrame& frame, CanvasEdge edge, float value) {
    const Axis a = AxisOf(edge);
    const bool low = IsLow(edge);
    const float minimum = Minimum(frame, a);
    RectF& res = rects.resolution;
    value = SnapToMonitorEdge(frame, edge, value);
    value = std::clamp(value, frame.bounds.*(a.low), std::max(frame.bounds.*(a.low), frame.bounds.*(a.high)));
    (low ? res.*(a.low) : res.*(a.high)) = value;
    if (Size(res, a) < minimum)
        (low ? res.*(a.low) : res.*(a.high)) = low ? res.*(a.high) - minimum : res.*(a.low) + minimum;
    // Also an edge held at the minimum size pushes: one long mouse step must not leave the MFCD
    // area outside the window.
    Push(rects.mfcd, res, frame, a, low);
    if (rects.customKneeboard) Push(rects.kneeboard, res, frame, a, low);
    RectF& vp = rects.viewport;
    if (low && res.*(a.low) > vp.*(a.low)) {
        vp.*(a.low) = res.*(a.low);
        if (Size(vp, a) < minimum) vp.*(a.high) = vp.*(a.low) + minimum;
    }
    if (!low && res.*(a.high) < vp.*(a.high)) {
        vp.*(a.high) = res.*(a.high);
        if (Size(vp, a) < minimum) vp.*(a.low) = vp.*(a.high) - minimum;
    }
}

void DragViewportEdge(CanvasRects& rects, const CanvasFrame& frame, CanvasEdge edge, float value) {
    const Axis a = AxisOf(edge);
    const float minimum = Minimum(frame, a);
    const RectF& res = rects.resolution;
    RectF& vp = rects.viewport;
    // Inside the window before and after snapping: a monitor edge just outside it must not pull
    // the viewport out of the simulator's window.
    const auto inside = [&](float v) { return std::clamp(v, res.*(a.low), std::max(res.*(a.low), res.*(a.high))); };
    value = inside(SnapToMonitorEdge(frame, edge, inside(value)));
    if (IsLow(edge))
        vp.*(a.low) = std::min(value, vp.*(a.high) - minimum);
    else
        vp.*(a.high) = std::max(value, vp.*(a.low) + minimum);
}

} // namespace vantrel
