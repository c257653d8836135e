#pragma once
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/contract/Service.h"

namespace vantrel {

class ProcessTable;
class RelayService;

// The run check: at step 7 and then every second (timer 777) it looks for the simulator and its
// updater among the machine's processes, has the link evaluated (telling it whether the
// simulator's process runs), sets row 5 and hands the result to every service. A simulator that runs but never talks to the
// program may be an installation the program does not know: from the third waiting tick on,
// the running one is added.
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

    const ProcessTable* processes_;
    RelayService& relay_;
    std::atomic<int> processState_{0};
    int waitingCounter_ = 0;  // for the whole run, never reset
    std::optional<std::uint32_t> lookedUpPid_;  // the simulator process whose file was looked up
};

}  // namespace vantrel
