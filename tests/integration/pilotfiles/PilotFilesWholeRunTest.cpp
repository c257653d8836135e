// Whole runs of the installation apply and teardown over pilots' real options.lua and
// Export.lua files: what the program changes must come back byte for byte, whatever happens
// to the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/OptionsPatcher.h"
#include "platform/fake/MemorySettingsStore.h"

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<fs::path> RealFiles(const char* folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(test::TestDataPath(std::string("real/") + folder), ec))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The simulator's cockpit scripts as installed (CRLF).
const std::string kCfg = "--ViewportHandling\r\n"
                         "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
                         "update_screenspace_diplacement(1, false, 0)\r\n"
                         "try_find_assigned_viewport(\"RIGHT_MFCD\")\r\n";
const std::string kViewportHandling =
    "-- positioning on screen in HUD Only view \r\n"
    "function update_screenspace_diplacement(aspect,is_left,zoom_value)\r\n"
    "\tlocal w = LockOn_Options.screen.width\r\n"
    "\tdedicated_viewport \t\t  = {default_x,default_y,default_width,default_height}\r\n"
    "\tdedicated_viewport_arcade = {default_x, 0, default_width, default_height}\r\n"
    "end\r\n";

// Compares two options files as Lua tables, apart from the keys the program sets; prints the
// first difference. Also checks that the second selects the program's monitor setup.
const char* const kCompareLua = R"(
local function load(path)
  local chunk = assert(loadfile(path))
  local env = {}
  setfenv(chunk, env)
  chunk()
  return assert(env.options, "no options table in " .. path)
end
local programKeys = { multiMonitorSetup = true, width = true, height = true, aspect = true, fullScreen = true }
local function same(a, b, path)
  if type(a) ~= type(b) then return false, path end
  if type(a) ~= "table" then return a == b, path end
  for k, v in pairs(a) do
    if not (path == ".graphics" and programKeys[k]) then
      local ok, where = same(v, b[k], path .. "." .. tostring(k))
      if not ok then return false, where end
    end
  end
  for k in pairs(b) do
    if a[k] == nil and not (path == ".graphics" and programKeys[k]) then return false, path .. "." .. tostring(k) end
  end
  return true
end
local pilot, patched = load(arg[1]), load(arg[2])
local ok, where = same(pilot, patched, "")
if not ok then print("differs at " .. where) os.exit(1) end
if patched.graphics == nil or patched.graphics.multiMonitorSetup ~= "sondrel.mon" then print("not patched") os.exit(1) end
os.exit(0)
)";

bool LuaAvailable() {
    return std::system("lua5.1 -v >/dev/null 2>&1") == 0 && std::system("luac5.1 -v >/dev/null 2>&1") == 0;
}

// One pilot: a Proton installation below its own home holding the pilot's two files.
class Pilot {
public:
    Pilot(const fs::path& options, const fs::path& exportLua, bool lowerCaseNames)
        : options_(ReadFileBytes(options)), export_(ReadFileBytes(exportLua)) {
        const fs::path lib = home_.path() / ".local/share/Steam";
        WriteBytes(lib / "steamapps/appmanifest_223750.acf", "\"AppState\" { \"installdir\" \"DCSWorld\" }");
        install_ = lib / "steamapps/common/DCSWorld";
        WriteBytes(install_ / "bin/DCS.exe", "MZ");
        fs::create_directories(install_ / "Config");
        const fs::path pfx = lib / "steamapps/compatdata/223750/pfx";
        WriteBytes(pfx / "system.reg", "WINE REGISTRY Version 2\n");
        saved_ = pfx / "drive_c/users/steamuser/Saved Games/DCS";
        for (const char* sub : {"Config", "Logs", "Missions"})
            fs::create_directories(saved_ / sub);
        optionsPath_ = saved_ / "Config/options.lua";
        exportPath_ = saved_ / (lowerCaseNames ? "scripts/export.lua" : "Scripts/Export.lua");
        WriteBytes(optionsPath_, options_);
        WriteBytes(exportPath_, export_);
        const std::string mdi = "Mods/aircraft/FA-18C/Cockpit/Scripts/Multipurpose_Display_Group/MDI_IP1556A/indicator/";
        cfgPath_ = install_ / (mdi + "MDI_right_viewport_cfg.lua");
        vhPath_ = install_ / "Scripts/Aircrafts/_Common/Cockpit/ViewportHandling.lua";
        WriteBytes(cfgPath_, kCfg);
        WriteBytes(vhPath_, kViewportHandling);
    }

    // A program run's start: discovery and the apply of every installation, then the script.
    std::unique_ptr<CDCSFrameAndPosition> Start() {
        MonitorInfo primary;
        primary.monitorRect = {0, 0, 2560, 1440};
        primary.primary = 1;
        auto list = std::make_unique<CDCSFrameAndPosition>(std::vector<MonitorInfo>{primary}, settings_,
                                                           DiscoveryEnvironment{home_.path(), "pilot", [] { return uint64_t{1}; }});
        EXPECT_EQ(list->DiscoverInstallations(true), 1);
        InstallationEntry& e = list->GetInstallation(0);
        e.layout.options.customKneeboard = 1;
        e.layout.options.screenKneeboard = {100, 200, 500, 800};
        Apply(*list);
        return list;
    }
    // An apply during the run (an added installation, a confirmed layout, a language change).
    static void Apply(CDCSFrameAndPosition& list) {
        ApplyAllInstallations(list);
        std::vector<ScriptTarget> targets{ScriptTargetOf(list.GetInstallation(0))};
        InstallScriptsAndRefreshList(targets, 9100, nullptr);
    }
    static void Exit(CDCSFrameAndPosition& list) { UnhookAndRestoreAll(list); }

    // Everything the pilot had is back, byte for byte, and nothing of the program's is left.
    void ExpectPilotsFiles(const std::string& cfg = kCfg, const std::string& vh = kViewportHandling) const {
        EXPECT_EQ(ReadFileBytes(optionsPath_), options_);
        EXPECT_EQ(ReadFileBytes(exportPath_), export_);
        EXPECT_EQ(ReadFileBytes(cfgPath_), cfg);
        EXPECT_EQ(ReadFileBytes(vhPath_), vh);
        for (const fs::path& live : {optionsPath_, cfgPath_, vhPath_})
            EXPECT_FALSE(fs::exists(BackupPath(live))) << live;
        for (const fs::path& folder : {optionsPath_.parent_path(), exportPath_.parent_path()})
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find("vantrel-tmp"), std::string::npos) << e.path();
        // One Export.lua: no second spelling beside the pilot's.
        int exports = 0;
        for (const auto& e : fs::recursive_directory_iterator(saved_))
            exports += e.path().filename().string().size() == 10 &&
                       (e.path().filename() == "Export.lua" || e.path().filename() == "export.lua");
        EXPECT_EQ(exports, 1);
    }

    // While running: options equal the pilot's as Lua tables apart from the program's keys, and
    // Export.lua is valid Lua holding the hook and every line of the other tools.
    void ExpectRunningFiles(const fs::path& scratch) const {
        WriteBytes(scratch / "compare.lua", kCompareLua);
        WriteBytes(scratch / "pilot.lua", options_);
        const std::string compare = "lua5.1 '" + (scratch / "compare.lua").string() + "' '" +
                                    (scratch / "pilot.lua").string() + "' '" + optionsPath_.string() + "'";
        EXPECT_EQ(std::system(compare.c_str()), 0) << compare;
        const std::string hooked = ReadFileBytes(exportPath_);
        EXPECT_EQ(hooked.rfind(kExportHookLine, 0), 0u);
        const std::size_t firstEnd = hooked.find('\n');
        ASSERT_NE(firstEnd, std::string::npos);
        EXPECT_EQ(hooked.substr(firstEnd + 1), export_);
        const std::string check = "luac5.1 -p -- '" + exportPath_.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
    }

    const fs::path& CfgPath() const { return cfgPath_; }
    const fs::path& VhPath() const { return vhPath_; }

private:
    TempDir home_;
    MemorySettingsStore settings_;
    std::string options_, export_;
    fs::path install_, saved_, optionsPath_, exportPath_, cfgPath_, vhPath_;
};

struct PilotCase {
    fs::path options;
    fs::path exportLua;
    bool lowerCase;
};

std::vector<PilotCase> PilotCases() {
    const auto options = RealFiles("options");
    const auto exports = RealFiles("export");
    std::vector<PilotCase> cases;
    for (std::size_t i = 0; i < std::min(options.size(), exports.size()); ++i)
        cases.push_back({options[i], exports[i], i % 3 == 1});
    return cases;
}

TEST(PilotFiles, ApplyAndExitGivesEveryFileBack) {
    if (!LuaAvailable()) GTEST_SKIP() << "lua5.1 is not installed";
    const auto cases = PilotCases();
    ASSERT_EQ(cases.size(), 12u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.filename().string() + " / " + c.exportLua.filename().string());
        TempDir scratch;
        Pilot pilot(c.options, c.exportLua, c.lowerCase);
        auto run = pilot.Start();
        pilot.ExpectRunningFiles(scratch.path());
        EXPECT_NE(ReadFileBytes(pilot.CfgPath()), kCfg);
        EXPECT_NE(ReadFileBytes(pilot.VhPath()), kViewportHandling);
        Pilot::Exit(*run);
        pilot.ExpectPilotsFiles();
        // A second whole run, starting from the options the first one kept, ends the same way.
        auto again = pilot.Start();
        pilot.ExpectRunningFiles(scratch.path());
        Pilot::Exit(*again);
        pilot.ExpectPilotsFiles();
    }
}

TEST(PilotFiles, RunKilledAtAnyMomentOfStartIsUndoneByTheNextRun) {
    if (!LuaAvailable()) GTEST_SKIP() << "lua5.1 is not installed";
    std::mt19937 random(20261213);
    for (const auto& c : PilotCases()) {
        SCOPED_TRACE(c.options.filename().string());
        Pilot pilot(c.options, c.exportLua, c.lowerCase);
        // How long a start takes here, to spread the kills over it.
        const auto t0 = std::chrono::steady_clock::now();
        Pilot::Exit(*pilot.Start());
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
        for (int kill = 0; kill < 6; ++kill) {
            const auto delay = std::chrono::microseconds(random() % static_cast<unsigned>(span.count() + 1));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                pilot.Start();
                ::pause(); // started: wait for the kill, as a running program would
                ::_exit(0);
            }
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            // The next run, started and ended cleanly.
            Pilot::Exit(*pilot.Start());
            pilot.ExpectPilotsFiles();
            if (HasFailure()) return;
        }
    }
}

TEST(PilotFiles, SimulatorUpdateDuringARunIsKept) {
    if (!LuaAvailable()) GTEST_SKIP() << "lua5.1 is not installed";
    const auto cases = PilotCases();
    ASSERT_FALSE(cases.empty());
    for (const bool applyAgain : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.options.filename().string() + (applyAgain ? ", applied again after the update" : ""));
            TempDir scratch;
            Pilot pilot(c.options, c.exportLua, c.lowerCase);
            auto run = pilot.Start();
            // The simulator's updater puts its new versions in place while the program runs.
            const std::string newCfg = "-- updated\r\n" + kCfg;
            const std::string newVh = kViewportHandling + "function added() end\r\n";
            WriteBytes(pilot.CfgPath(), newCfg);
            WriteBytes(pilot.VhPath(), newVh);
            if (applyAgain) {
                Pilot::Apply(*run);
                pilot.ExpectRunningFiles(scratch.path());
                EXPECT_NE(ReadFileBytes(pilot.CfgPath()), newCfg);
                EXPECT_NE(ReadFileBytes(pilot.VhPath()), newVh);
            }
            Pilot::Exit(*run);
            pilot.ExpectPilotsFiles(newCfg, newVh);
            // The next run starts from the updated files and gives them back as well.
            Pilot::Exit(*pilot.Start());
            pilot.ExpectPilotsFiles(newCfg, newVh);
        }
    }
}

} // namespace
} // namespace vantrel
