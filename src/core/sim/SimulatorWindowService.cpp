/*
 * Runs SimulatorWindowPlacement from the service's life cycle. At start-up, when any installation
 * is known, it records the window already open, asks for a restart notice and arms the repeating
 * one-second window monitor. Each tick places the window while holding the installation list. Stop
 * kills the timer and then gives the caption back. Without a SimulatorWindows object there is no
 * placement, and every handler does nothing.
 */
#include "core/sim/SimulatorWindowService.h"

#include <chrono>

#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"
#include "core/platform/Scheduler.h"
#include "core/sim/InstallationDiscovery.h"

namespace vantrel {

using namespace std::chrono_literals;

SimulatorWindowService::SimulatorWindowService(SimulatorWindows* windows, const ProcessTable* processes,
                                               AppSettings& settings, Logger log)
    : processes_(processes) {
    if (windows)
        placement_ = std::make_unique<SimulatorWindowPlacement>(
            *windows, settings, [log](const std::string& line) { log.Info(line); });
}

void SimulatorWindowService::OnStartup(ServiceHost& host) {
    if (!placement_) return;
    bool any = false;
    // Only the count is read inside the callback; the rest runs after it.
    host.WithInstallations([&any](CDCSFrameAndPosition& installations) { any = installations.InstallationCount() > 0; });
    if (!any) return;
    // The simulator already runs: its options take effect only after a restart.
    if (placement_->RememberStartupWindow()) host.Listener().RestartNoticeRequested(host.CurrentLanguage());
    host.Timers().Arm(timer_id::kWindowMonitor, 1000ms, true);
}

void SimulatorWindowService::OnInstallationAdded(ServiceHost& host) {
    // Also starts the monitor when there were no installations at start-up.
    if (placement_) host.Timers().Arm(timer_id::kWindowMonitor, 1000ms, true);
}

bool SimulatorWindowService::OnTimer(ServiceHost& host, int id) {
    if (id != timer_id::kWindowMonitor) return false;
    if (placement_)
        host.WithInstallations([this](CDCSFrameAndPosition& installations) {
            placement_->PlaceSimulatorWindow(installations, processes_);
        });
    return true;
}

// False when there is no placement.
bool SimulatorWindowService::RememberStartupWindow() { return placement_ && placement_->RememberStartupWindow(); }

void SimulatorWindowService::Stop(ServiceHost& host) {
    // Killed first, so no tick moves the window after its caption is back.
    host.Timers().Kill(timer_id::kWindowMonitor);
    if (placement_) placement_->RestoreCaptionAtExit();
}

}  // namespace vantrel
