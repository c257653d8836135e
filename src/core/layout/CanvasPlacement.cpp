/*
 * Keeps the MFCD area and the knee board on a single monitor and inside the window while they move
 * or rotate. MonitorAt finds the monitor containing a point. MonitorPartOfWindow intersects a
 * monitor with the window. MoveAndReplace shifts a rectangle and pushes it back inside. RotateMfcd
 * swaps the pair's orientation, then re-places it through MoveAndReplace with a zero offset.
 */
#include "core/layout/CanvasPlacement.h"

#include <algorithm>

namespace vantrel {

namespace {
// The sums are done in double and stored back as float.
void Shift(RectF& r, double dx, double dy) {
    r.left = static_cast<float>(r.left + dx);
    r.right = static_cast<float>(r.right + dx);
    r.top = static_cast<float>(r.top + dy);
    r.bottom = static_cast<float>(r.bottom + dy);
}
} // namespace

int MonitorAt(const CanvasFrame& frame, double x, double y) {
    for (size_t i = 0; i < frame.monitors.size(); ++i)
        if (Contains(frame.monitors[i], x, y)) return static_cast<int>(i);
    return -1;
}

RectF MonitorPartOfWindow(const CanvasFrame& frame, int index, const RectF& res) {
    // at() throws std::out_of_range for a bad index. When the monitor and the window do not
    // overlap, the result has negative width or height, so no rectangle of positive size passes
    // the fit test against it.
    const RectF& m = frame.monitors.at(static_cast<size_t>(index));
    return {std::max(m.left, res.left), std::max(m.top, res.top), std::min(m.right, res.right),
            std::min(m.bottom, res.bottom)};
}

bool MoveAndReplace(RectF& rect, double dx, double dy, CanvasPoint mouse, const RectF& res,
                    const CanvasFrame& frame) {
    // The source monitor is taken from the centre before the shift. If the centre lies on no
    // monitor, the monitor under the mouse stands in.
    int source = MonitorAt(frame, rect.CenterX(), rect.CenterY());
    const int underMouse = MonitorAt(frame, mouse.x, mouse.y);
    if (source < 0) source = underMouse;
    if (source < 0) return false;
    Shift(rect, dx, dy);
    int target = source;
    if (underMouse >= 0) {
        const RectF part = MonitorPartOfWindow(frame, underMouse, res);
        // The fit test uses only the part of that monitor inside the window, not the whole
        // monitor.
        if (rect.Width() <= part.Width() && rect.Height() <= part.Height()) target = underMouse;
    }
    const RectF& t = frame.monitors[static_cast<size_t>(target)];
    // The monitor clamps do right and bottom first, then left and top, so a rectangle larger than
    // the monitor ends aligned to its left and top. Example: a rectangle 100 wide on monitor 0..80
    // goes to -20..80, then to 0..100. The window clamps that follow run left and top first, so
    // the window's right and bottom edges have the last word.
    if (rect.right > t.right) Shift(rect, static_cast<double>(t.right) - rect.right, 0);
    if (rect.bottom > t.bottom) Shift(rect, 0, static_cast<double>(t.bottom) - rect.bottom);
    if (rect.left < t.left) Shift(rect, static_cast<double>(t.left) - rect.left, 0);
    if (rect.top < t.top) Shift(rect, 0, static_cast<double>(t.top) - rect.top);
    if (rect.left < res.left) Shift(rect, static_cast<double>(res.left) - rect.left, 0);
    if (rect.top < res.top) Shift(rect, 0, static_cast<double>(res.top) - rect.top);
    if (rect.right > res.right) Shift(rect, static_cast<double>(res.right) - rect.right, 0);
    if (rect.bottom > res.bottom) Shift(rect, 0, static_cast<double>(res.bottom) - rect.bottom);
    return true;
}

void RotateMfcd(CanvasRects& rects, CanvasPoint mouse, const CanvasFrame& frame) {
    RectF& m = rects.mfcd;
    const double w = m.Width();
    const double h = m.Height();
    const bool portrait = h > w;
    // A portrait rectangle has its width doubled and its height halved, and any other has the
    // reverse. Example: 50 x 100 becomes 100 x 50, and a square becomes portrait.
    m.right = static_cast<float>(m.left + (portrait ? w * 2 : w / 2));
    m.bottom = static_cast<float>(m.top + (portrait ? h / 2 : h * 2));
    // The result is ignored. If no monitor is found, the new size stays where it is without being
    // clamped.
    MoveAndReplace(m, 0, 0, mouse, rects.resolution, frame);
}

} // namespace vantrel
