/*
 * Turns a layout into the text rows of the export settings' panel list. Each row pairs a string id
 * with the position and size of the window, the viewport, each MFCD half or the knee board in
 * screen pixels.
 */
#include "core/layout/PanelRows.h"

#include "core/layout/LayoutGeometry.h"

#include <cstdio>

namespace vantrel {

std::string PositionAndSize(const RectF& r) {
    char text[160];
    // "%.f" prints no decimals and rounds, so 10.6 shows as 11.
    std::snprintf(text, sizeof text, "(%.f, %.f) - (%.f X %.f)", static_cast<double>(r.left),
                  static_cast<double>(r.top), r.Width(), r.Height());
    return text;
}

std::vector<PanelRow> PanelRows(const FramePositions& f, const ExportOptions& o, std::string_view defaultPosition) {
    const RectF& m = f.screenMfcd;
    const RectF whole{static_cast<float>(TruncateToInt(m.left)), static_cast<float>(TruncateToInt(m.top)),
                      static_cast<float>(TruncateToInt(m.right)), static_cast<float>(TruncateToInt(m.bottom))};
    return {
        {177, PositionAndSize(f.screenResolution)},
        {178, PositionAndSize(f.screenViewport)},
        {179, PositionAndSize(MfcdRect(whole, 1))},
        {180, PositionAndSize(MfcdRect(whole, 2))},
        {203, o.customKneeboard ? PositionAndSize(o.screenKneeboard) : std::string(defaultPosition)},
    };
}

} // namespace vantrel
