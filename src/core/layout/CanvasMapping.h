#pragma once
#include "core/platform/MonitorInfo.h"
#include "core/base/RectF.h"

#include <vector>

namespace vantrel {

// The drawing area sits 10 pixels inside the canvas window on every side.
inline constexpr int kCanvasMargin = 10;
// A canvas window is treated as at least this wide and high before the margin comes off.
inline constexpr int kCanvasMinimumWindow = 100;

// Drawing-area pixels of the monitor drawing: the union of all monitors scaled to fit the area
// and centred in it.
class CanvasMapping {
public:
    CanvasMapping() = default;
    // areaWidth/areaHeight: the drawing area (the canvas window less its margins).
    CanvasMapping(const std::vector<MonitorInfo>& monitors, int areaWidth, int areaHeight);

    double ToCanvasX(double x) const { return offsetX_ + (x - desktop_.left) * scale_; }
    double ToCanvasY(double y) const { return offsetY_ + (y - desktop_.top) * scale_; }
    double ToScreenX(double x) const { return (x - offsetX_) / scale_ + desktop_.left; }
    double ToScreenY(double y) const { return (y - offsetY_) / scale_ + desktop_.top; }
    RectF ToCanvas(const RectF& screen) const;
    RectF ToCanvas(const RectI& screen) const;
    RectF ToScreen(const RectF& canvas) const;

    double Scale() const { return scale_; }
    const RectI& Desktop() const { return desktop_; }

private:
    RectI desktop_{0, 0, 1, 1};
    double scale_ = 1.0;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

// The drawing area of a canvas window of the given client size.
RectI DrawingAreaOf(int clientWidth, int clientHeight);

} // namespace vantrel
