#pragma once
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/contract/Service.h"
#include "core/sim/ExportLuaRivals.h"

namespace vantrel {

class ProcessTable;
class RelayService;

// The run check: at step 7 and then every second (timer 777) it looks for the simulator and its
// updater among the machine's processes, has the link evaluated (telling it whether the
// simulator's process runs), sets row 5 and hands the result to every service. A simulator that runs but never talks to the
// program may be an installation the program does not know: from the third waiting tick on,
// the running one is added. One that stays silent for a while gets row 5 naming the line of
// Export.lua that may keep the script from running, and a line in the log.
class RunCheckService final : public Service {
public:
    RunCheckService(const ProcessTable* processes, RelayService& relay) : processes_(processes), relay_(relay) {}

    std::string_view Name() const override { return "run check"; }
    int Step() const override;
    // Step 7: the first check, then one every second (timer 777) until Stop.
    void Start(ServiceHost& host) override;
    void Stop(ServiceHost& host) override;
    bool OnTimer(ServiceHost& host, int id) override;

    // 0 no simulator, 1 the simulator runs, 2 its updater runs.
    int ProcessState() const { return processState_.load(); }

private:
    void Check(ServiceHost& host);
    std::optional<ExportLuaRival> Rival(ServiceHost& host, std::uint32_t simulatorPid);

    static constexpr int kSilentTicksBeforeRival = 15;

    const ProcessTable* processes_;
    RelayService& relay_;
    std::atomic<int> processState_{0};
    int waitingCounter_ = 0;  // for the whole run, never reset
    std::optional<std::uint32_t> lookedUpPid_;  // the simulator process whose file was looked up
    int silentTicks_ = 0;                        // run checks in a row with the simulator and no link
    std::optional<std::uint32_t> rivalPid_;    // the simulator process whose Export.lua was read
    std::optional<ExportLuaRival> rival_;
};

}  // namespace vantrel
