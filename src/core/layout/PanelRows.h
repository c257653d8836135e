#pragma once
#include "core/layout/Layout.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One row of the export settings' panel list.
struct PanelRow {
    int nameId = 0;     // string id of the row's name
    std::string value;  // "(left, top) - (width X height)" in screen pixels
};

// Window, viewport, MFCD 1, MFCD 2 and knee board of a layout as the panel list shows them.
// The MFCD halves are split from the area cut to whole pixels, as capturing splits it.
// `defaultPosition` is the knee board's text while the custom knee board is off.
std::vector<PanelRow> PanelRows(const FramePositions& frames, const ExportOptions& options,
                                std::string_view defaultPosition);

// "(%.f, %.f) - (%.f X %.f)" of left, top, width and height.
std::string PositionAndSize(const RectF& r);

} // namespace vantrel
