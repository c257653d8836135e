/*
 * Shapes the simulator's window over successive ticks. A window with a caption first has it taken
 * off; RemoveCaption stores the frame offsets and the window id in the settings. A later tick
 * finds the window captionless and moves it onto the chosen installation's screen-resolution
 * rectangle. The window found at start-up is never touched. At exit the caption goes back only
 * when the settings name this very window, and the stored offsets keep the client area where it
 * is.
 */
#include "core/sim/SimulatorWindowPlacement.h"

#include "core/contract/AppSettings.h"
#include "core/base/Text.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ProcessLookup.h"
#include "core/sim/SameInstallation.h"

namespace vantrel {

namespace {
int Width(const RectI& r) { return r.right - r.left; }
int Height(const RectI& r) { return r.bottom - r.top; }

// One installation is taken as it is; with several, only a hooked one whose executable is the
// running dcs.exe, else null and the window is not moved.
const InstallationEntry* ChooseEntry(const CDCSFrameAndPosition& installations, const ProcessTable* processes) {
    const int count = installations.InstallationCount();
    if (count == 1) return &installations.GetInstallation(0);
    if (count == 0 || !processes) return nullptr;
    const std::filesystem::path running = GetProcessPathByName(*processes, "dcs.exe");
    if (running.empty()) return nullptr;
    for (int i = 0; i < count; ++i) {
        const InstallationEntry& entry = installations.GetInstallation(i);
        if (entry.hooked && SameInstallation(entry.executablePath, running)) return &entry;
    }
    return nullptr;
}
} // namespace

SimulatorWindowPlacement::SimulatorWindowPlacement(SimulatorWindows& windows, AppSettings& settings,
                                                   std::function<void(const std::string&)> log)
    : windows_(windows), settings_(settings), log_(std::move(log)) {}

void SimulatorWindowPlacement::Log(const std::string& line) const {
    if (log_) log_(line);
}

bool SimulatorWindowPlacement::RememberStartupWindow() {
    startupWindow_ = windows_.FindSimulatorWindow();
    if (startupWindow_)
        Log("The simulator was already running: its window is left as it is; restart the simulator to use the "
            "layout");
    return startupWindow_.has_value();
}

void SimulatorWindowPlacement::PlaceSimulatorWindow(const CDCSFrameAndPosition& installations,
                                                    const ProcessTable* processes) {
    const auto window = windows_.FindSimulatorWindow();
    if (!window || window == startupWindow_) return;
    if (windows_.HasCaption(*window)) {
        // An unresponsive window is skipped and tried again on the next tick.
        if (!windows_.IsResponsive(*window)) return;
        if (const auto rects = windows_.GetRectangles(*window)) RemoveCaption(*window, *rects);
        return;
    }
    const InstallationEntry* entry = ChooseEntry(installations, processes);
    if (!entry) return;
    const auto rects = windows_.GetRectangles(*window);
    if (!rects) return;
    const RectF& resolution = entry->layout.frames.screenResolution;
    const RectI target{TruncateToInt(resolution.left), TruncateToInt(resolution.top), TruncateToInt(resolution.right),
                       TruncateToInt(resolution.bottom)};
    // For a resolution rectangle of 0,0,1920,1080 the target is 1920x1080 at 0,0; a window already
    // there, or a rectangle of no size, is left alone.
    if (rects->window == target || Width(target) <= 0 || Height(target) <= 0) return;
    if (windows_.MoveResize(*window, target.left, target.top, Width(target), Height(target)))
        Log("Simulator window placed at " + std::to_string(target.left) + "," + std::to_string(target.top) + " " +
            std::to_string(Width(target)) + "x" + std::to_string(Height(target)));
}

void SimulatorWindowPlacement::RemoveCaption(SimulatorWindows::WindowId window,
                                             const SimulatorWindows::Rectangles& rects) {
    // Already captionless: the stored id is cleared so that nothing is restored at exit.
    if (!windows_.HasCaption(window)) {
        settings_.SetCaptionLessWindow("0");
        return;
    }
    // The frame's left and top parts. With a frame of equal side and bottom borders these are
    // (window width - client width) / 2 and window height - client height - that border; window
    // managers with a taller bottom edge (a resize handle) need the real offsets, or the client
    // area would move when the frame goes.
    int x = (Width(rects.window) - Width(rects.client)) / 2;
    int y = Height(rects.window) - Height(rects.client) - x;
    const int left = rects.client.left - rects.window.left;
    const int top = rects.client.top - rects.window.top;
    // The measured offsets are used only when they lie inside the frame.
    if (left >= 0 && top >= 0 && left <= Width(rects.window) - Width(rects.client) &&
        top <= Height(rects.window) - Height(rects.client)) {
        x = left;
        y = top;
    }
    // Stored before the caption goes, so that RestoreCaption can undo it.
    settings_.SetCaptionLessFrame(x, y);
    settings_.SetCaptionLessWindow(std::to_string(window));
    windows_.SetCaption(window, false);
    // The window's own area stays where it was on the screen.
    windows_.MoveResize(window, rects.window.left + x, rects.window.top + y, Width(rects.client),
                        Height(rects.client));
    Log("Simulator window made captionless");
}

// windowRect is the captionless window, which covers the former client area; it moves back up and
// left by the stored offsets.
void SimulatorWindowPlacement::RestoreCaption(SimulatorWindows::WindowId window, const RectI& windowRect) {
    if (windows_.HasCaption(window)) {
        settings_.SetCaptionLessWindow("0");
        return;
    }
    // Only the window this program made captionless, not one of an earlier simulator run.
    if (settings_.CaptionLessWindow() != std::to_string(window)) return;
    settings_.SetCaptionLessWindow("0");
    const int x = settings_.CaptionLessX();
    const int y = settings_.CaptionLessY();
    windows_.SetCaption(window, true);
    windows_.MoveResize(window, windowRect.left - x, windowRect.top - y, Width(windowRect), Height(windowRect));
    Log("Simulator window caption restored");
}

void SimulatorWindowPlacement::RestoreCaptionAtExit() {
    const auto window = windows_.FindSimulatorWindow();
    // Nothing is done for a window that already has its caption or does not respond.
    if (!window || windows_.HasCaption(*window) || !windows_.IsResponsive(*window)) return;
    if (const auto rects = windows_.GetRectangles(*window)) RestoreCaption(*window, rects->window);
}

} // namespace vantrel
