/*
 * Lists the desktop's monitors through a callback that fills a vector, then numbers them and makes
 * sure exactly one is marked primary; also intersects rectangles and sets the process's DPI
 * awareness. AddMonitor runs once per monitor inside EnumDisplayMonitors and turns each into a
 * MonitorInfo. EnumerateMonitors then assigns index and flags in the order the monitors were
 * listed.
 */
#include "platform/windows/capture/WindowsDisplayTopology.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <algorithm>

namespace vantrel::windows_platform {

namespace {

// RECT and RectI share the left, top, right, bottom order, so the fields copy across unchanged.
RectI FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Every path returns TRUE, so a monitor that cannot be read is skipped and the enumeration goes
// on.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    auto& out = *reinterpret_cast<std::vector<MonitorInfo>*>(context);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    MonitorInfo m;
    m.monitorRect = FromRect(info.rcMonitor);
    m.workRect = FromRect(info.rcWork);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0;
    m.deviceName = Narrow(info.szDevice);
    UINT dpiX = 0, dpiY = 0;
    // 96 DPI is 100 percent, and adding 48 rounds to the nearest percent: 144 DPI gives (14400 +
    // 48) / 96 = 150, and 120 DPI gives 125. When the call fails, or the DPI is outside 24..960,
    // scalePercent keeps its default.
    if (::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) == S_OK && dpiX >= 24 && dpiX <= 960)
        m.scalePercent = static_cast<int>((dpiX * 100 + 48) / 96);
    // A monitor with zero width or height is dropped.
    if (m.monitorRect.right > m.monitorRect.left && m.monitorRect.bottom > m.monitorRect.top) out.push_back(m);
    return TRUE;
}

} // namespace

std::optional<RectI> Intersect(const RectI& a, const RectI& b) {
    const RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    // Rectangles that only touch count as not overlapping: when a.right equals b.left, left equals
    // right.
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

std::vector<MonitorInfo> WindowsDisplayTopology::EnumerateMonitors() const {
    std::vector<MonitorInfo> out;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&out));
    // Windows always names one primary monitor; kept as a rule for the rest of the program.
    if (!out.empty() && std::none_of(out.begin(), out.end(), [](const MonitorInfo& m) { return m.primary; }))
        out.front().primary = 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].index = static_cast<int>(i);
        out[i].flags = out[i].primary ? MonitorInfo::kPrimaryFlag : 0;
    }
    return out;
}

void MakeProcessDpiAware() {
    // Tries the newest per-monitor mode first, then the older one, then system-wide awareness,
    // each only when the one before fails.
    if (::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    if (::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
    ::SetProcessDPIAware();
}

} // namespace vantrel::windows_platform
