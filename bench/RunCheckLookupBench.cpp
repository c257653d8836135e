// The run check looks the simulator and its updater up in the process table every second.
#include "core/sim/ProcessLookup.h"
#include "platform/linux/ProcProcessTable.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RunCheckLookups(benchmark::State& state) {
    vantrel::linux_platform::ProcProcessTable table;
    std::size_t processes = table.List().size();
    // One listing per tick serves both names, as when the simulator is not running.
    for (auto _ : state) {
        const auto listing = table.List();
        benchmark::DoNotOptimize(vantrel::FindProcessByName(listing, "DCS.exe"));
        benchmark::DoNotOptimize(vantrel::FindProcessByName(listing, "DCS_updater.exe"));
    }
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_RunCheckLookups)->Unit(benchmark::kMillisecond);

} // namespace
