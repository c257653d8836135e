/*
 * Decides when a layout's screen rectangles cannot describe a window, rebuilds them from the
 * primary monitor, and splits an MFCD area into its two exported displays. ApplyLayoutDefaults
 * checks with LayoutNeedsDefaults before resetting anything, so it can be called on every load.
 */
#include "core/layout/LayoutGeometry.h"

#include <cmath>

namespace vantrel {

namespace {
// False when any edge is NaN or infinite.
bool Finite(const RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}
} // namespace

bool LayoutNeedsDefaults(const FramePositions& f) {
    // Only the screen rectangles are checked; the canvas ones are never looked at here.
    for (const RectF* r : {&f.screenResolution, &f.screenViewport, &f.screenMfcd})
        if (r->Width() == 0.0 || !Finite(*r)) return true;
    return false;
}

bool ApplyLayoutDefaults(Layout& layout, const std::vector<MonitorInfo>& monitors) {
    if (!LayoutNeedsDefaults(layout.frames)) return false;
    layout.frames = FramePositions{};
    const MonitorInfo* primary = nullptr;
    for (const auto& m : monitors)
        if (m.primary) primary = &m; // the last one flagged counts
    // Without a primary monitor the frames have already been zeroed, so the result is still true.
    if (!primary) return true;
    const RectF screen{
        static_cast<float>(primary->monitorRect.left), static_cast<float>(primary->monitorRect.top),
        static_cast<float>(primary->monitorRect.right), static_cast<float>(primary->monitorRect.bottom)};
    layout.frames.screenResolution = screen;
    layout.frames.screenViewport = screen;
    layout.frames.screenMfcd = screen;
    // The MFCD area is the right kMfcdWidth of the screen and its top two kMfcdHeight. On a
    // 1920-wide monitor starting at 0, its left edge is 1920 - kMfcdWidth.
    layout.frames.screenMfcd.left = screen.right - kMfcdWidth;
    layout.frames.screenMfcd.bottom = screen.top + 2 * kMfcdHeight;
    return true;
}

RectF MfcdRect(const RectF& area, int number) {
    RectF r = area;
    // A wider-than-tall area is split at its centre column and any other area at its centre row.
    // For example, 0,0,800,400 gives display 1 as 0..400 and display 2 as 400..800.
    if (area.Width() > area.Height()) {
        const auto cx = static_cast<float>(area.CenterX());
        if (number == 1)
            r.right = cx;
        else
            r.left = cx;
    } else {
        const auto cy = static_cast<float>(area.CenterY());
        if (number == 1)
            r.bottom = cy;
        else
            r.top = cy;
    }
    return r;
}

} // namespace vantrel
