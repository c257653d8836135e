/*
 * Splits an MFCD area into the two rectangles captured for the two displays.
 */
#include "core/capture/CaptureTarget.h"

namespace vantrel {

std::optional<std::array<RectI, 2>> SplitMfcdArea(const RectF& area) {
    const double width = area.Width();
    const double height = area.Height();
    // x == x is false only for NaN, so an area with a NaN width or height is refused along with an
    // empty one.
    if (width == 0 || height == 0 || !(width == width) || !(height == height)) return std::nullopt;
    const RectI whole{TruncateToInt(area.left), TruncateToInt(area.top), TruncateToInt(area.right),
                      TruncateToInt(area.bottom)};
    RectI first = whole;
    RectI second = whole;
    if (width > height) {
        first.right = second.left = area.CenterX();
    } else {
        first.bottom = second.top = area.CenterY();
    }
    return std::array<RectI, 2>{first, second};
}

} // namespace vantrel
