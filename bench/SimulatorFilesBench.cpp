// What one apply and one teardown cost on a pilot's files: parsing and patching options.lua,
// and a whole start and exit of one installation (writes flushed to the device as the program
// flushes them).
#include "core/sim/InstallationApply.h"
#include "core/sim/LuaScriptOption.h"
#include "core/sim/OptionsPatcher.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/PosixStorageSync.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Binary mode keeps the file's bytes unchanged, so the parser sees exactly what is on disk.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The largest real options file of the data set.
const fs::path kOptions = fs::path(VANTREL_TESTDATA) / "real/options/ashchan__flight-setup.options.lua";

// Each iteration builds a fresh parser, so no parsed state carries over between iterations.
void BM_ParsePatchWriteOptions(benchmark::State& state) {
    const std::string text = ReadAll(kOptions);
    for (auto _ : state) {
        vantrel::CLuaScriptOption o;
        benchmark::DoNotOptimize(o.Parse(text));
        // Values are passed as Lua source text, so a string value carries its own quotes, while
        // keys are given as bracketed path segments.
        o.SetValue("\"sondrel.mon\"", "[\"graphics\"]", "[\"multiMonitorSetup\"]");
        o.SetValue("3840", "[\"graphics\"]", "[\"width\"]");
        benchmark::DoNotOptimize(o.Write());
    }
    // Throughput counts only the input file's bytes per iteration, not the bytes written back.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParsePatchWriteOptions);

void BM_StartAndExitOneInstallation(benchmark::State& state) {
    vantrel::linux_platform::InstallPosixStorageSync();
    // The process id in the directory name keeps concurrent runs from sharing one tree.
    const fs::path home = fs::temp_directory_path() / ("vantrel-bench-" + std::to_string(::getpid()));
    const fs::path install = home / "Games/dcs/drive_c/DCS World";
    const fs::path saved = home / "Games/dcs/drive_c/users/pilot/Saved Games/DCS";
    fs::create_directories(install / "bin");
    fs::create_directories(install / "Config");
    // Two bytes are enough to make the executable exist on disk.
    std::ofstream(install / "bin/DCS.exe") << "MZ";
    for (const char* sub : {"Config", "Logs", "Missions", "Scripts"})
        fs::create_directories(saved / sub);
    fs::copy_file(kOptions, saved / "Config/options.lua");
    std::ofstream(saved / "Scripts/Export.lua") << "dofile(lfs.writedir()..[[Scripts\\Other.lua]])\n";
    vantrel::MemorySettingsStore settings;
    vantrel::CDCSFrameAndPosition list({}, settings, {home, "pilot", [] { return uint64_t{1}; }});
    list.AddManualInstallation((install / "bin/DCS.exe").string());
    // Resolution given as origin and size, here 2560 by 1440 at 0,0.
    list.GetInstallation(0).layout.frames.screenResolution = {0, 0, 2560, 1440};
    for (auto _ : state) {
        // Cleared each pass so every iteration applies again, as on a new start.
        list.GetInstallation(0).appliedThisRun = false;
        vantrel::ApplyAllInstallations(list);
        // Teardown restores the files, so the next iteration starts from the same state.
        vantrel::UnhookAndRestoreAll(list);
    }
    fs::remove_all(home);
}
BENCHMARK(BM_StartAndExitOneInstallation)->Unit(benchmark::kMillisecond);

} // namespace
