#pragma once
#include "core/platform/DisplayTopology.h"

#include <optional>
#include <vector>

namespace vantrel::windows_platform {

// The monitors as Windows lists them (EnumDisplayMonitors, GetMonitorInfoW): desktop pixels,
// the work area, the primary flag, the device name ("\\.\DISPLAY1") and the scale of each
// (GetDpiForMonitor). Any thread.
class WindowsDisplayTopology : public DisplayTopology {
public:
    std::vector<MonitorInfo> EnumerateMonitors() const override;
};

// The program sees the desktop in real pixels, whatever the display scale; otherwise Windows
// gives a program that did not say so scaled coordinates and scaled pictures of the screen,
// and the simulator's layout would not match them. Once, before any window is made.
void MakeProcessDpiAware();

// Where two rectangles overlap; nothing when they do not.
std::optional<RectI> Intersect(const RectI& a, const RectI& b);

} // namespace vantrel::windows_platform
