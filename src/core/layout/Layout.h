#pragma once
#include "core/base/RectF.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Where the simulator window, its 3D view and the exported displays go; the first block of
// the layout file.
struct FramePositions {
    static constexpr int32_t kSize = 100;
    int32_t size = kSize;
    RectF canvasResolution;
    RectF canvasViewport;
    RectF canvasMfcd;
    RectF screenResolution;
    RectF screenViewport;
    RectF screenMfcd;
    bool operator==(const FramePositions&) const = default;
};

struct ExportOptions {
    static constexpr int32_t kSize = 220;
    static constexpr size_t kReservedBytes = 168;
    int32_t size = kSize;
    int32_t customKneeboard = 0;
    RectF canvasKneeboard;
    RectF screenKneeboard;
    int32_t useMfcd1 = 1;
    int32_t useMfcd2 = 1;
    int32_t initialised = 1;
    // Kept as read so that a later format's additions survive a save by this version.
    std::array<uint8_t, kReservedBytes> reserved{};
    bool operator==(const ExportOptions&) const = default;
};

struct CustomExportItem {
    static constexpr size_t kRecordSize = 532;
    static constexpr size_t kNameUnits = 256;
    int32_t enabled = 0;
    std::string name; // UTF-8 in memory, UTF-16 in the file
    RectF rect;       // screen coordinates
    bool operator==(const CustomExportItem&) const = default;
};

struct DefaultViewportFlags {
    int leftMfcd = 1;
    int rightMfcd = 1;
    int centerMfcd = 1;
    bool operator==(const DefaultViewportFlags&) const = default;
};

struct Layout {
    FramePositions frames;
    ExportOptions options;
    std::vector<CustomExportItem> items;
    DefaultViewportFlags defaults;
    bool operator==(const Layout&) const = default;
};

// One exported display.
inline constexpr float kMfcdWidth = 426.0f;
inline constexpr float kMfcdHeight = 461.0f;

} // namespace vantrel
