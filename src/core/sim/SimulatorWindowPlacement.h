#pragma once
// Taking the caption off the simulator's window and stretching it over the layout's resolution
// rectangle while it runs windowed, and giving the caption back at exit to a window this
// program made captionless.
#include "core/platform/SimulatorWindows.h"

#include <functional>
#include <optional>
#include <string>

namespace vantrel {

class AppSettings;
class CDCSFrameAndPosition;
class ProcessTable;

class SimulatorWindowPlacement {
public:
    // log receives one line per change made to the window (and the restart notice).
    SimulatorWindowPlacement(SimulatorWindows& windows, AppSettings& settings,
                             std::function<void(const std::string&)> log = {});

    // Remembers the window open now: it is never restyled or moved (options take effect only
    // after the simulator restarts, so the user is told to restart instead). True when there
    // is such a window.
    bool RememberStartupWindow();
    // One tick of timer 1003. installations must not change during the call.
    void PlaceSimulatorWindow(const CDCSFrameAndPosition& installations, const ProcessTable* processes);
    // At exit: a caption back, if this program took it away from this very window.
    void RestoreCaptionAtExit();

    // Exposed for tests.
    void RemoveCaption(SimulatorWindows::WindowId window, const SimulatorWindows::Rectangles& rects);
    void RestoreCaption(SimulatorWindows::WindowId window, const RectI& windowRect);

private:
    void Log(const std::string& line) const;

    SimulatorWindows& windows_;
    AppSettings& settings_;
    std::function<void(const std::string&)> log_;
    std::optional<SimulatorWindows::WindowId> startupWindow_;
};

} // namespace vantrel
