// One cycle of the Falcon BMS reader while the simulator runs: the process lookup in /proc, the
// read of the bridge's file and the copy into the mirror; it happens ten times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/protocol/BmsBridgeFormat.h"
#include "core/bms/FalconMirror.h"
#include "platform/linux/BmsBridgeFile.h"
#include "platform/linux/WineProcessLookup.h"

namespace {

using namespace vantrel;

void BM_FalconProcessLookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(linux_platform::IsWineProgramRunning("Falcon BMS.exe"));
}
BENCHMARK(BM_FalconProcessLookup);

std::string Record(std::uint32_t sequence) {
    std::string r(VBMS_RECORD_SIZE, ' ');
    auto put = [&r](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>(v >> (8 * i));
    };
    std::memcpy(r.data(), VBMS_MAGIC, 4);
    put(VBMS_OFFSET_VERSION, VBMS_VERSION);
    put(VBMS_OFFSET_SEQUENCE, sequence);
    put(VBMS_OFFSET_AREAS, 1);
    put(VBMS_OFFSET_SEQUENCE_TAIL, sequence);
    return r;
}

void BM_BridgeFileReadAndMirror(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vantrel-bms-bench-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << Record(1);
    // The sequence is seen moving once, then stays; a clock that stands still keeps it from
    // going stale however long the measurement runs.
    const auto start = std::chrono::steady_clock::now();
    linux_platform::BmsBridgeFile bridge(file, "/proc", [start] { return start; });
    bridge.ReadDed();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Record(2);
    FalconMirror mirror;
    for (auto _ : state) {
        auto ded = bridge.ReadDed();
        if (!ded) {
            state.SkipWithError("the record was not read");
            break;
        }
        mirror.Write(*ded);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_BridgeFileReadAndMirror);

} // namespace
