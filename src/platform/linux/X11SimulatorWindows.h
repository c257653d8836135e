#pragma once
#include "core/platform/SimulatorWindows.h"

#include <memory>
#include <string>

namespace vantrel {

// The simulator's window on X11 (the simulator runs under Wine or Proton, also on XWayland):
// found in the window manager's _NET_CLIENT_LIST by its title, caption through
// _MOTIF_WM_HINTS, frame from _NET_FRAME_EXTENTS, responsiveness by _NET_WM_PING. One
// connection, used by one thread at a time.
class X11SimulatorWindows : public SimulatorWindows {
public:
    static constexpr const char* kTitle = "Digital Combat Simulator";

    // An empty name means $DISPLAY; the connection is opened on first use (and again after it broke).
    explicit X11SimulatorWindows(std::string displayName = {});
    ~X11SimulatorWindows() override;
    X11SimulatorWindows(const X11SimulatorWindows&) = delete;
    X11SimulatorWindows& operator=(const X11SimulatorWindows&) = delete;

    std::optional<WindowId> FindSimulatorWindow() override;
    bool HasCaption(WindowId window) override;
    bool IsResponsive(WindowId window) override;
    std::optional<Rectangles> GetRectangles(WindowId window) override;
    bool SetCaption(WindowId window, bool on) override;
    bool MoveResize(WindowId window, int x, int y, int width, int height) override;

private:
    struct Connection;
    Connection* Open();
    std::string displayName_;
    std::unique_ptr<Connection> connection_;
};

} // namespace vantrel
