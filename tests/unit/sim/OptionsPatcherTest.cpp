#include "core/sim/OptionsPatcher.h"
#include "platform/fake/RecordingLog.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/LuaScriptOption.h"
#include "core/sim/MonitorSetup.h"
#include "core/sim/OptionsTemplate.h"


#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

class Options : public ::testing::Test {
protected:
    void SetUp() override {
        entry.installPath = dir.path() / "install";
        entry.savedGamesRoot = dir.path() / "Saved Games";
        entry.variantFolder = "DCS";
        entry.optionsPath = entry.savedGamesRoot / "DCS/Config/options.lua";
        test::MakeSavedGames(entry.savedGamesRoot / "DCS");
        user = test::ReadFileBytes(test::TestDataPath("options/options_2022-08_multimonitor_helios.lua"));
        test::WriteText(entry.optionsPath, user);
    }
    std::string Graphics(const char* key) {
        CLuaScriptOption o;
        EXPECT_TRUE(o.LoadBuffer(entry.optionsPath));
        return o.GetValue("[\"graphics\"]", std::string("[\"") + key + "\"]");
    }
    fs::path Org() const { return BackupPath(entry.optionsPath); }
    fs::path Dcs() const { return LastRunOptionsPath(entry.optionsPath); }

    test::TempDir dir;
    InstallationEntry entry;
    std::string user;
};

TEST_F(Options, PatchSetsMonitorSetupAndWindowSize) {
    PatchOptions(entry, {-1920, 0, 1920, 1080});
    EXPECT_EQ(Graphics("multiMonitorSetup"), "\"sondrel.mon\"");
    EXPECT_EQ(Graphics("width"), "3840");
    EXPECT_EQ(Graphics("height"), "1080");
    EXPECT_EQ(Graphics("aspect"), "3.555556");
    EXPECT_EQ(Graphics("fullScreen"), "false");
    EXPECT_EQ(Graphics("civTraffic"), "\"high\"");
    const std::string patched = test::ReadFileBytes(entry.optionsPath);
    // Only the values change: the file keeps its line ends and everything else.
    EXPECT_NE(patched.find("\t\t[\"width\"] = 3840,\n"), std::string::npos);
    EXPECT_EQ(patched.find('\r'), std::string::npos);
}

TEST_F(Options, MonitorSetupAlreadyNamedIsLeftAsWritten) {
    for (const char* value : {"\" Sondrel.MON \"", "\"sondrel.mon\"", "\"SONDREL.MON\""}) {
        std::string text = user;
        const std::string from = "\"helios\"";
        text.replace(text.find(from), from.size(), value);
        test::WriteText(entry.optionsPath, text);
        PatchOptions(entry, {0, 0, 1920, 1080});
        EXPECT_EQ(Graphics("multiMonitorSetup"), value);
        EXPECT_EQ(Graphics("width"), "1920");
    }
}

TEST_F(Options, EmptyResolutionLeavesTheWindowSizeAlone) {
    RecordingLog recorded;
    PatchOptions(entry, RectF{}, Logger(recorded, "sim"));
    const std::vector<std::string> log = recorded.Texts();
    EXPECT_EQ(Graphics("width"), "6720");
    EXPECT_EQ(Graphics("height"), "1440");
    EXPECT_EQ(Graphics("aspect"), "4.6666666666667");
    EXPECT_EQ(Graphics("multiMonitorSetup"), "\"sondrel.mon\"");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no resolution"), std::string::npos);
}

TEST_F(Options, UnparsableOptionsAreNotTouched) {
    // One escaped quote: the string runs to the end of the file.
    const std::string odd = "options = {\n\t[\"graphics\"] = {\n\t\t[\"a\"] = \"x\\\",\n\t\t[\"width\"] = 1,\n\t},\n}\n";
    test::WriteText(entry.optionsPath, odd);
    PatchOptions(entry, {0, 0, 1920, 1080});
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), odd);
}

TEST_F(Options, WholeRunLeavesTheUsersFileAsItWas) {
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    BackupSimulatorFiles(entry); // the dialog's second apply
    PatchOptions(entry, {0, 0, 2560, 1440});
    EXPECT_EQ(test::ReadFileBytes(Org()), user);
    const std::string patched = test::ReadFileBytes(entry.optionsPath);

    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
    EXPECT_EQ(test::ReadFileBytes(Dcs()), patched);
    EXPECT_FALSE(fs::exists(Org()));

    // Next run starts from the options of the last run, not from the user's file.
    BackupSimulatorFiles(entry);
    std::string lastRun = patched;
    const std::string from = "[\"shadows\"] = 4,";
    lastRun.replace(lastRun.find(from), from.size(), "[\"shadows\"] = 1,");
    test::WriteText(Dcs(), lastRun);
    TakeLastRunOptions(entry);
    PatchOptions(entry, {0, 0, 2560, 1440});
    EXPECT_EQ(Graphics("shadows"), "1");
    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
}

TEST_F(Options, KilledRunIsFinishedAtTheNextStart) {
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    const std::string patched = test::ReadFileBytes(entry.optionsPath);
    // Killed here, in the middle of another write: no restore.
    const fs::path cutOff = entry.optionsPath.parent_path() / "options.lua.vantrel-tmp.123-4";
    test::WriteText(cutOff, "options = {");
    FinishInterruptedRun(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
    EXPECT_EQ(test::ReadFileBytes(Dcs()), patched); // as a clean exit leaves it
    EXPECT_FALSE(fs::exists(Org()));
    EXPECT_FALSE(fs::exists(cutOff));
    // Nothing left over: nothing to do, the last run's options stay.
    FinishInterruptedRun(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
    EXPECT_EQ(test::ReadFileBytes(Dcs()), patched);
}

TEST_F(Options, CockpitScriptsAreRestoredOnlyWhileTheyAreTheProgramsEdit) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    const std::string cfg = "--ViewportHandling\r\n"
                            "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
                            "update_screenspace_diplacement(1, false, 0)\r\n"
                            "try_find_assigned_viewport(\"RIGHT_MFCD\")\r\n";
    const std::string vh = "function update_screenspace_diplacement(aspect,is_left,zoom_value)\r\n"
                           "\tdedicated_viewport \t\t  = {default_x,default_y,\r\n"
                           "\t\tdefault_width,default_height}\r\nend\r\n";
    // What the simulator's updater may put there instead.
    const std::string newCfg = cfg + "-- 2.9\r\n";
    const std::string newVh = "-- 2.9\r\n" + vh;
    struct Case {
        const char* what;
        bool updated; // the updater replaced both files during the run
        std::string cfgAfter, vhAfter;
    };
    const std::vector<Case> cases = {
        {"still the program's edit", false, cfg, vh},
        {"replaced by the simulator", true, newCfg, newVh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteText(files.mdiRightViewportCfg, cfg);
        test::WriteText(files.viewportHandling, vh);
        BackupSimulatorFiles(entry);
        PatchRightMdiScript(entry);
        ASSERT_TRUE(WriteKneeboardViewport(entry, 1, 2, 3, 4));
        ASSERT_NE(test::ReadFileBytes(files.viewportHandling), vh);
        if (c.updated) {
            test::WriteText(files.mdiRightViewportCfg, newCfg);
            test::WriteText(files.viewportHandling, newVh);
        }
        RecordingLog recorded;
        RestoreSimulatorFiles(entry, Logger(recorded, "sim"));
        const auto log = recorded.Texts();
        EXPECT_EQ(test::ReadFileBytes(files.mdiRightViewportCfg), c.cfgAfter);
        EXPECT_EQ(test::ReadFileBytes(files.viewportHandling), c.vhAfter);
        EXPECT_FALSE(fs::exists(BackupPath(files.viewportHandling)));
        EXPECT_FALSE(fs::exists(BackupPath(files.mdiRightViewportCfg)));
        EXPECT_EQ(log.size(), c.updated ? 2u : 0u);
        EXPECT_FALSE(fs::exists(files.mdiRightInit));
    }
}

TEST_F(Options, RestoringTwiceKeepsTheRunsOptions) {
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    const std::string patched = test::ReadFileBytes(entry.optionsPath);
    RestoreSimulatorFiles(entry);
    RestoreSimulatorFiles(entry); // an installation listed twice
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
    EXPECT_EQ(test::ReadFileBytes(Dcs()), patched);
}

TEST_F(Options, ResetToTemplateReachesTheUserAtExit) {
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    ASSERT_TRUE(ResetOptionsToTemplate(entry));
    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), std::string(OptionsTemplate()));
    EXPECT_FALSE(fs::exists(Org()));

    InstallationEntry nowhere = entry;
    nowhere.savedGamesRoot = dir.path() / "missing";
    nowhere.optionsPath = nowhere.savedGamesRoot / "DCS/Config/options.lua";
    EXPECT_FALSE(ResetOptionsToTemplate(nowhere));
    EXPECT_FALSE(fs::exists(BackupPath(nowhere.optionsPath)));
}

TEST(OptionsTemplate, ParsesAndWritesBackInTheSimulatorsLayout) {
    CLuaScriptOption o;
    ASSERT_TRUE(o.Parse(OptionsTemplate()));
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"width\"]"), "1280");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"height\"]"), "768");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"aspect\"]"), "1.6666666666");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"multiMonitorSetup\"]"), "\"1camera\"");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"civTraffic\"]"), "\"\"");
    EXPECT_EQ(o.GetValue("[\"format\"]"), "1");
    EXPECT_EQ(o.Write(), OptionsTemplate());
    EXPECT_EQ(OptionsTemplate().find('\r'), std::string_view::npos);
}

} // namespace
} // namespace vantrel
