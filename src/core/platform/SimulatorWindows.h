#pragma once
#include "core/platform/MonitorInfo.h"

#include <cstdint>
#include <optional>

namespace vantrel {

// The simulator's top-level window as the window system shows it. A window that went away
// between two calls makes the calls fail (nothing, false); none of them throws or ends the process.
class SimulatorWindows {
public:
    using WindowId = std::uint64_t;

    struct Rectangles {
        RectI window; // with the window manager's frame (caption and borders)
        RectI client; // the window's own area
    };

    virtual ~SimulatorWindows() = default;

    // The top-level window titled "Digital Combat Simulator".
    virtual std::optional<WindowId> FindSimulatorWindow() = 0;
    virtual bool HasCaption(WindowId window) = 0;
    // The window answers a round trip within 500 ms.
    virtual bool IsResponsive(WindowId window) = 0;
    virtual std::optional<Rectangles> GetRectangles(WindowId window) = 0;
    // Asks for the caption (and borders) on or off.
    virtual bool SetCaption(WindowId window, bool on) = 0;
    // Moves the window's outer top-left corner to (x, y) and gives its own area the size.
    virtual bool MoveResize(WindowId window, int x, int y, int width, int height) = 0;
};

} // namespace vantrel
