#pragma once
#include "core/layout/Layout.h"
#include "core/platform/MonitorInfo.h"

#include <array>
#include <optional>

namespace vantrel {

// What capturing takes from the running installation's layout when it starts.
struct CaptureTarget {
    RectF mfcdArea; // screen coordinates
    bool useMfcd1 = true;
    bool useMfcd2 = true;
    DefaultViewportFlags defaults;
};

// The two capture rectangles of an MFCD area: its integer rectangle (edges truncated) split at
// the truncated centre, side by side when wider than tall, else one above the other. Nothing
// for an area of zero width or height.
std::optional<std::array<RectI, 2>> SplitMfcdArea(const RectF& area);

} // namespace vantrel
