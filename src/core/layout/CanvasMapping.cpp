/*
 * Builds the transform from screen to drawing. The union of all monitor rectangles is scaled
 * uniformly by the smaller of the two area-to-desktop ratios, then centred with offsets truncated
 * to whole pixels. The rectangle conversions go corner by corner through the inline per-axis
 * functions. DrawingAreaOf gives the area that sits inside the window's margin.
 */
#include "core/layout/CanvasMapping.h"

#include <algorithm>

namespace vantrel {

CanvasMapping::CanvasMapping(const std::vector<MonitorInfo>& monitors, int areaWidth, int areaHeight) {
    // With no monitors, desktop_ keeps its default {0,0,1,1}.
    if (!monitors.empty()) {
        // Seeding from the first monitor keeps the default {0,0,1,1} out of the union.
        desktop_ = monitors.front().monitorRect;
        for (const MonitorInfo& m : monitors) {
            desktop_.left = std::min(desktop_.left, m.monitorRect.left);
            desktop_.top = std::min(desktop_.top, m.monitorRect.top);
            desktop_.right = std::max(desktop_.right, m.monitorRect.right);
            desktop_.bottom = std::max(desktop_.bottom, m.monitorRect.bottom);
        }
    }
    // A desktop without extent (no monitors, or only empty ones) still maps: one pixel each way.
    const double width = std::max(1.0, static_cast<double>(desktop_.right) - desktop_.left);
    const double height = std::max(1.0, static_cast<double>(desktop_.bottom) - desktop_.top);
    // The area is at least 1 pixel each way, so scale_ stays above zero, and ToScreenX/Y divide by
    // it.
    const double w = std::max(1, areaWidth);
    const double h = std::max(1, areaHeight);
    // Example: a 3840 x 1080 desktop in a 480 x 300 area gives ratios of 0.125 and 0.278, so the
    // scale is 0.125. The drawing is 135 high, and offsetY_ = (300 - 135) / 2 = 82.5, truncated to
    // 82.
    scale_ = std::min(w / width, h / height);
    offsetX_ = TruncateToInt((w - width * scale_) / 2);
    offsetY_ = TruncateToInt((h - height * scale_) / 2);
}

RectF CanvasMapping::ToCanvas(const RectF& s) const {
    return {static_cast<float>(ToCanvasX(s.left)), static_cast<float>(ToCanvasY(s.top)),
            static_cast<float>(ToCanvasX(s.right)), static_cast<float>(ToCanvasY(s.bottom))};
}

RectF CanvasMapping::ToCanvas(const RectI& s) const {
    return ToCanvas(RectF{static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                          static_cast<float>(s.bottom)});
}

RectF CanvasMapping::ToScreen(const RectF& c) const {
    return {static_cast<float>(ToScreenX(c.left)), static_cast<float>(ToScreenY(c.top)),
            static_cast<float>(ToScreenX(c.right)), static_cast<float>(ToScreenY(c.bottom))};
}

RectI DrawingAreaOf(int clientWidth, int clientHeight) {
    const int w = std::max(clientWidth, kCanvasMinimumWindow);
    const int h = std::max(clientHeight, kCanvasMinimumWindow);
    // Example: a 50 x 80 client is treated as 100 x 100, which gives {10,10,90,90}.
    return {kCanvasMargin, kCanvasMargin, w - kCanvasMargin, h - kCanvasMargin};
}

} // namespace vantrel
