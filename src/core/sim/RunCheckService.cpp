/*
 * Runs a periodic check of whether the simulator or its updater is running. Each check turns the
 * result into a link evaluation, a status row and a RunCheckTick for the host. Start checks at
 * once and then arms a repeating one-second timer that OnTimer answers with the same Check. While
 * the simulator runs without a connected or paused link, counters decide when to look up its
 * executable, once per process, to add its installation. They also decide when to search hooked
 * installations' Export.lua for a blocking line, with the result cached per process id.
 */
#include "core/sim/RunCheckService.h"

#include <chrono>
#include <optional>
#include <vector>

#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/platform/ProcessTable.h"
#include "core/platform/Scheduler.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/contract/StringTable.h"
#include "core/sim/ExportLuaRivals.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ProcessLookup.h"

namespace vantrel {

using namespace std::chrono_literals;

int RunCheckService::Step() const { return timer_id::kFirstRunCheck; }

void RunCheckService::Start(ServiceHost& host) {
    // The first check runs straight away, so the row is filled before the first timer tick.
    Check(host);
    host.Timers().Arm(timer_id::kRunCheck, 1000ms, true);
}

void RunCheckService::Stop(ServiceHost& host) { host.Timers().Kill(timer_id::kRunCheck); }

bool RunCheckService::OnTimer(ServiceHost& host, int id) {
    // Returns false for timers that are not this service's.
    if (id != timer_id::kRunCheck) return false;
    Check(host);
    return true;
}

void RunCheckService::Check(ServiceHost& host) {
    // One listing of the machine's processes serves both lookups of this tick.
    std::vector<ProcessEntry> running = processes_ ? processes_->List() : std::vector<ProcessEntry>{};
    std::optional<std::uint32_t> simulator = FindProcessByName(running, "DCS.exe");
    const std::string item = host.Text(StringId::RunCheckItem);
    // The link is judged on every tick: a simulator that quits (or one whose process is not
    // recognised) must still end its link.
    relay_.EvaluateLink(simulator.has_value());
    if (simulator) {
        processState_.store(1);
        const int state = relay_.LinkState();
        if (state == LinkState::Connected) {
            host.SetStatusRow(status_row::kRunCheck, status_image::kSuccess, item, host.Text(StringId::Success),
                              host.Text(StringId::SimulatorInCockpit));
        } else if (state == LinkState::Paused) {
            host.SetStatusRow(status_row::kRunCheck, status_image::kSuccess, item, host.Text(StringId::Success),
                              host.Text(StringId::SimulatorPaused));
        } else {
            // Rival returns nothing until enough silent ticks have passed; until then the plain
            // waiting text is shown.
            const std::optional<ExportLuaRival> rival = Rival(host, *simulator);
            host.SetStatusRow(status_row::kRunCheck, status_image::kSuccess, item, host.Text(StringId::Success),
                              rival ? FillIn(host.Text(StringId::SimulatorWaitingRival),
                                               {std::to_string(rival->lineNumber), rival->text})
                                      : host.Text(StringId::SimulatorWaiting));
            // The simulator's own file is looked up once per process: the lookup lists every
            // process and reads its Wine prefix, and its answer does not change while it runs.
            if (++waitingCounter_ >= 3 && lookedUpPid_ != *simulator) {
                lookedUpPid_ = *simulator;
                host.Timers().Kill(timer_id::kRunCheck);
                const std::filesystem::path path = GetProcessPath(*processes_, *simulator);
                if (!path.empty()) host.AddInstallationByExecutable(path);
                host.Timers().Arm(timer_id::kRunCheck, 1000ms, true);
            }
        }
    } else if (FindProcessByName(running, "DCS_updater.exe")) {
        processState_.store(2);
        host.SetStatusRow(status_row::kRunCheck, status_image::kUpdating, item, host.Text(StringId::StandBy),
                          host.Text(StringId::SimulatorUpdating));
    } else {
        processState_.store(0);
        host.SetStatusRow(status_row::kRunCheck, status_image::kNotAvailable, item, host.Text(StringId::StandBy),
                          host.Text(StringId::SimulatorNotRunning));
    }
    // silentTicks_ therefore counts only consecutive ticks in which the simulator runs with no
    // connected or paused link.
    if (!simulator || relay_.LinkState() == LinkState::Connected || relay_.LinkState() == LinkState::Paused)
        silentTicks_ = 0;
    RunCheckTick tick;
    // The tick's process comes from the stored state; simulatorPid is set only when the simulator
    // runs.
    tick.process = static_cast<RunCheckTick::Process>(processState_.load());
    if (tick.process == RunCheckTick::Process::Simulator) tick.simulatorPid = simulator;
    host.RunCheckDone(tick);
}

std::optional<ExportLuaRival> RunCheckService::Rival(ServiceHost& host, std::uint32_t simulatorPid) {
    // The simulator's menu is silent too: only after a while, and once per simulator process.
    if (++silentTicks_ < kSilentTicksBeforeRival) return std::nullopt;
    // For the same process the cached result, possibly empty, is returned without rereading
    // Export.lua or logging again.
    if (rivalPid_ == simulatorPid) return rival_;
    rivalPid_ = simulatorPid;
    rival_.reset();
    host.WithInstallations([this](CDCSFrameAndPosition& installations) {
        // Only hooked installations are searched, and the search stops at the first one that
        // yields a rival.
        for (int i = 0; i < installations.InstallationCount() && !rival_; ++i) {
            const InstallationEntry& entry = installations.GetInstallation(i);
            if (entry.hooked) rival_ = FindExportLuaRival(entry.SavedGamesFolder());
        }
    });
    // Logged once per simulator process, because later calls return at the cache check above.
    if (rival_)
        host.LoggerFor("sim").Warning("the simulator runs but the export script is silent: line " +
                                      std::to_string(rival_->lineNumber) + " of Export.lua may keep it from running: " +
                                      rival_->text);
    else
        host.LoggerFor("sim").Warning("the simulator runs but the export script is silent; Export.lua shows no line that "
                                      "would keep it from running (Logs/sondrel.log in Saved Games tells whether it was loaded)");
    return rival_;
}

}  // namespace vantrel
