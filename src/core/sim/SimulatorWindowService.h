#pragma once
#include <memory>

#include "core/contract/Service.h"
#include "core/log/Log.h"
#include "core/sim/SimulatorWindowPlacement.h"

namespace vantrel {

class ProcessTable;

// The simulator's window: remembered at start-up, placed by the window monitor (timer 1003,
// every second, from start-up or the first added installation) and given its frame back after
// the simulator's files are restored at the end. Without window access it does nothing.
class SimulatorWindowService final : public Service {
public:
    SimulatorWindowService(SimulatorWindows* windows, const ProcessTable* processes, AppSettings& settings,
                           Logger log);

    std::string_view Name() const override { return "simulator window"; }
    int Step() const override { return 0; }
    void Start(ServiceHost&) override {}
    void OnStartup(ServiceHost& host) override;
    void OnInstallationAdded(ServiceHost& host) override;
    bool OnTimer(ServiceHost& host, int id) override;
    int TeardownOrder() const override { return teardown_order::kSimulatorWindow; }
    void Stop(ServiceHost& host) override;

    // Takes the simulator's current window as the one to follow; true when one is open.
    bool RememberStartupWindow();

private:
    std::unique_ptr<SimulatorWindowPlacement> placement_;
    const ProcessTable* processes_;
};

}  // namespace vantrel
