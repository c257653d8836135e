#pragma once
#include "core/base/RectF.h"

#include <cstdint>
#include <string>

namespace vantrel {

// Integer rectangle in virtual-desktop pixels (right and bottom exclusive).
struct RectI {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RectI&) const = default;
};

// One display monitor as the display topology reports it.
struct MonitorInfo {
    static constexpr uint32_t kPrimaryFlag = 1;

    RectI monitorRect;
    RectI workRect;
    uint32_t flags = 0;
    std::string deviceName; // output name, e.g. "DP-1"
    int primary = 0;
    int index = 0;
    RectF canvasRect;
    int selected = 0;
    int activeStyle = 1;
    int scalePercent = 100;
};

} // namespace vantrel
