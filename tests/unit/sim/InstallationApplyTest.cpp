/*
 * Runs ApplyAllInstallations and UnhookAndRestoreAll over installation lists built in temporary
 * home folders, and checks the bytes left on disk. The first test follows one Steam Proton
 * installation through discovery, apply, script installation and teardown. It expects options.lua,
 * the monitor-setup script and the viewport scripts to be patched during the run, and every file
 * back to its first bytes afterwards with no backups left. The second test shows that the options
 * saved from the last run come back only at a run's first apply, so later applies keep changes
 * made in between.
 */
#include "core/sim/InstallationApply.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/OptionsPatcher.h"
#include "platform/fake/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// A Proton installation in ~/.local/share/Steam with a user's options.lua, a current F/A-18C
// viewport file and ViewportHandling.lua, then a whole run: apply at start, teardown at exit.
TEST(InstallationApply, WholeRunPatchesAndPutsEverythingBack) {
    test::TempDir home;
    const fs::path lib = home.path() / ".local/share/Steam";
    // The manifest's installdir names the folder under steamapps/common that discovery then
    // validates.
    test::WriteText(lib / "steamapps/appmanifest_223750.acf", "\"AppState\" { \"installdir\" \"DCSWorld\" }");
    const fs::path install = lib / "steamapps/common/DCSWorld";
    test::MakeInstall(install);
    const fs::path pfx = lib / "steamapps/compatdata/223750/pfx";
    // The prefix gets a system.reg, and the Saved Games folder sits in its steamuser profile.
    test::WriteText(pfx / "system.reg", "WINE REGISTRY Version 2\n");
    const fs::path saved = pfx / "drive_c/users/steamuser/Saved Games/DCS";
    test::MakeSavedGames(saved);
    const std::string userOptions =
        test::ReadFileBytes(test::TestDataPath("options/options_2020-02_openbeta.lua"));
    test::WriteText(saved / "Config/options.lua", userOptions);
    // Export.lua uses CRLF line ends, and teardown is checked byte for byte, so the restore must
    // keep them.
    const std::string exportLua = "-- other tool\r\ndofile(lfs.writedir()..'Scripts/Other.lua')\r\n";
    test::WriteText(saved / "Scripts/Export.lua", exportLua);

    MemorySettingsStore settings;
    // A fixed clock and the temporary home; "pilot" is the user name handed to discovery.
    DiscoveryEnvironment env{home.path(), "pilot", [] { return uint64_t{1}; }};
    MonitorInfo primary;
    primary.monitorRect = {0, 0, 2560, 1440};
    primary.primary = 1;
    // A single 2560 x 1440 primary monitor, whose width later shows up in both options.lua and the
    // monitor-setup script.
    CDCSFrameAndPosition list({primary}, settings, env);
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    InstallationEntry& e = list.GetInstallation(0);
    // The kneeboard rect {100, 200, 500, 800} reaches ViewportHandling.lua as { 100, 200, 400,
    // 600}: x and y stay, and width and height are 500 - 100 and 800 - 200.
    e.layout.options.customKneeboard = 1;
    e.layout.options.screenKneeboard = {100, 200, 500, 800};
    const SimulatorFiles files = SimulatorFilesOf(e);
    // The right display's viewport config with a live try_find_assigned_viewport line, which the
    // run comments out.
    const std::string cfg =
        "--ViewportHandling\r\ndofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
        "update_screenspace_diplacement(1, false, 0)\r\ntry_find_assigned_viewport(\"RIGHT_MFCD\")\r\n";
    // The dedicated_viewport line that the run replaces with the kneeboard rectangle.
    const std::string vh =
        "function update_screenspace_diplacement(aspect,is_left,zoom_value)\r\n"
        "\tdedicated_viewport \t\t  = {default_x,default_y,default_width,default_height}\r\nend\r\n";
    test::WriteText(files.mdiRightViewportCfg, cfg);
    test::WriteText(files.viewportHandling, vh);

    ApplyAllInstallations(list);

    // options.lua now names the monitor setup in lower case and carries the monitor's width, and
    // the user's own file is kept as options.lua.org.
    const std::string patched = test::ReadFileBytes(e.optionsPath);
    EXPECT_NE(patched.find("[\"multiMonitorSetup\"] = \"sondrel.mon\",\n"), std::string::npos);
    EXPECT_NE(patched.find("[\"width\"] = 2560,"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(saved / "Config/options.lua.org"), userOptions);
    // The hook waits for the script to be in place.
    EXPECT_FALSE(IsExportHooked(ScriptTargetOf(e)));
    // Only once the scripts are installed for this target is the hook present in Export.lua.
    std::vector<ScriptTarget> targets{ScriptTargetOf(e)};
    ASSERT_TRUE(InstallScriptsAndRefreshList(targets, 9100, {}));
    EXPECT_TRUE(IsExportHooked(ScriptTargetOf(e)));
    // The monitor-setup script is written into the install's Config/MonitorSetup folder.
    const std::string monitorSetup = test::ReadFileBytes(install / "Config/MonitorSetup/Sondrel.Mon.lua");
    EXPECT_NE(monitorSetup.find("          width = 2560;\n"), std::string::npos);
    EXPECT_NE(test::ReadFileBytes(files.mdiRightViewportCfg).find("--try_find_assigned_viewport"),
              std::string::npos);
    EXPECT_NE(
        test::ReadFileBytes(files.viewportHandling).find("\tdedicated_viewport = { 100, 200, 400, 600}\r\n"),
        std::string::npos);

    UnhookAndRestoreAll(list);

    // The user's options come back byte for byte, while the options as the run left them are kept
    // at the last-run path.
    EXPECT_EQ(test::ReadFileBytes(e.optionsPath), userOptions);
    EXPECT_EQ(test::ReadFileBytes(LastRunOptionsPath(e.optionsPath)), patched);
    EXPECT_EQ(test::ReadFileBytes(saved / "Scripts/Export.lua"), exportLua);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightViewportCfg), cfg);
    EXPECT_EQ(test::ReadFileBytes(files.viewportHandling), vh);
    // No backup is left beside any of the simulator files the run touched.
    for (const fs::path* live : files.All())
        EXPECT_FALSE(fs::exists(BackupPath(*live))) << live->string();
}

// Options changed in the simulator during a run survive the run's later applies (a language
// change, an added installation, a confirmed layout): the last run's options come back only at
// the first apply.
TEST(InstallationApply, LaterAppliesKeepOptionsChangedDuringTheRun) {
    test::TempDir home;
    // An installation in a Wine prefix under ~/Games, added by hand rather than discovered.
    const fs::path install = home.path() / "Games/dcs/drive_c/DCS World";
    test::MakeInstall(install);
    const fs::path saved = home.path() / "Games/dcs/drive_c/users/pilot/Saved Games/DCS";
    test::MakeSavedGames(saved);
    const std::string user =
        test::ReadFileBytes(test::TestDataPath("options/options_2022-08_multimonitor_helios.lua"));
    test::WriteText(saved / "Config/options.lua", user);
    std::string lastRun = user;
    // The last run's options differ from the user's in one value, shadows 4 becoming 1; 16 is the
    // length of the replaced text.
    lastRun.replace(lastRun.find("[\"shadows\"] = 4,"), 16, "[\"shadows\"] = 1,");
    test::WriteText(saved / "Config/options.lua.dcs", lastRun);

    MemorySettingsStore settings;
    CDCSFrameAndPosition list({}, settings, DiscoveryEnvironment{home.path(), "pilot", [] { return uint64_t{1}; }});
    // AddManualInstallation takes the executable's path, and the entry then finds options.lua in
    // the prefix's Saved Games for "pilot".
    ASSERT_TRUE(list.AddManualInstallation((install / "bin/DCS.exe").string()));
    InstallationEntry& e = list.GetInstallation(0);
    ASSERT_EQ(e.optionsPath, saved / "Config/options.lua");
    e.layout.frames.screenResolution = {0, 0, 1920, 1080};

    // The first apply of the run brings back the last run's options.
    ApplyAllInstallations(list);
    std::string running = test::ReadFileBytes(e.optionsPath);
    EXPECT_NE(running.find("[\"shadows\"] = 1,"), std::string::npos); // the last run's options
    // The pilot changes an option in the simulator, then the layout is applied again.
    running.replace(running.find("[\"shadows\"] = 1,"), 16, "[\"shadows\"] = 3,");
    // The change is written straight into options.lua, between two applies.
    test::WriteText(e.optionsPath, running);
    e.layout.frames.screenResolution = {0, 0, 2560, 1440};
    // The second apply, with a new resolution, patches the width but must leave shadows at 3.
    ApplyAllInstallations(list);
    const std::string after = test::ReadFileBytes(e.optionsPath);
    EXPECT_NE(after.find("[\"shadows\"] = 3,"), std::string::npos);
    EXPECT_NE(after.find("[\"width\"] = 2560,"), std::string::npos);

    // Teardown restores the user's original file and keeps the run's final options as the last-run
    // file.
    UnhookAndRestoreAll(list);
    EXPECT_EQ(test::ReadFileBytes(e.optionsPath), user);
    EXPECT_EQ(test::ReadFileBytes(saved / "Config/options.lua.dcs"), after);
}

} // namespace
} // namespace vantrel
