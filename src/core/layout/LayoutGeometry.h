#pragma once
#include "core/layout/Layout.h"
#include "core/platform/MonitorInfo.h"

#include <vector>

namespace vantrel {

// Fills a layout whose screen rectangles are empty from the primary monitor: window and
// viewport cover it, the MFCD area is a portrait pair in its top-right corner. Without a
// primary monitor the rectangles stay zero. Returns true when the layout was reset.
bool ApplyLayoutDefaults(Layout& layout, const std::vector<MonitorInfo>& monitors);

// True while the screen rectangles cannot describe a window: a zero width, or an edge that
// is not a finite number.
bool LayoutNeedsDefaults(const FramePositions& frames);

// The rectangle of exported display 1 (left or upper half) or 2 (right or lower half).
RectF MfcdRect(const RectF& mfcdArea, int number);

} // namespace vantrel
