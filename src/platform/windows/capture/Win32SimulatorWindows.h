#pragma once
#include "core/platform/SimulatorWindows.h"

#include <string>

namespace vantrel::windows_platform {

// The simulator's window on Windows: a visible top-level window with the title, its caption
// from its style (WS_CAPTION), responsiveness by a WM_NULL that must come back within 500 ms,
// its frame as Windows draws it. Any thread; a window that went away makes the calls fail.
class Win32SimulatorWindows : public SimulatorWindows {
public:
    static constexpr const char* kTitle = "Digital Combat Simulator";

    explicit Win32SimulatorWindows(std::string title = kTitle);

    std::optional<WindowId> FindSimulatorWindow() override;
    bool HasCaption(WindowId window) override;
    bool IsResponsive(WindowId window) override;
    std::optional<Rectangles> GetRectangles(WindowId window) override;
    bool SetCaption(WindowId window, bool on) override;
    bool MoveResize(WindowId window, int x, int y, int width, int height) override;

private:
    std::wstring title_;
};

} // namespace vantrel::windows_platform
