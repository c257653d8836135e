/*
 * Tests for patching the simulator's options.lua and for the backup and restore cycle around a
 * run. The fixture copies a recorded options file from the test data into a fresh Saved Games
 * tree. PatchOptions sets the monitor-setup name and the window size from a resolution rectangle,
 * and Graphics reads single values back through CLuaScriptOption. BackupSimulatorFiles keeps the
 * user's file under BackupPath. RestoreSimulatorFiles puts that file back and keeps the patched
 * one under LastRunOptionsPath, which the next run starts from.
 */
#include "core/sim/OptionsPatcher.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/LuaScriptOption.h"
#include "core/sim/OptionsTemplate.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// Puts a CR before every LF, because the template text holds only LF while its written form uses
// CRLF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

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
    // Returns the entry's Lua source text, quotes included, so strings compare as "\"high\"" and
    // numbers as bare digits.
    std::string Graphics(const char* key) {
        CLuaScriptOption o;
        EXPECT_TRUE(o.LoadBuffer(entry.optionsPath));
        return o.GetValue("[\"graphics\"]", std::string("[\"") + key + "\"]");
    }
    // Org is where the backup of the user's own file lives, and Dcs is where the options of the
    // last run are kept.
    fs::path Org() const { return BackupPath(entry.optionsPath); }
    fs::path Dcs() const { return LastRunOptionsPath(entry.optionsPath); }

    test::TempDir dir;
    InstallationEntry entry;
    std::string user;
};

// The rect reads left, top, right, bottom. Width is 1920 - (-1920) = 3840, height is 1080, and the
// aspect 3840/1080 is written with six decimals as 3.555556. Unrelated entries such as civTraffic
// keep their values, and the file keeps tab indentation and CRLF.
TEST_F(Options, PatchSetsMonitorSetupAndWindowSize) {
    PatchOptions(entry, {-1920, 0, 1920, 1080});
    EXPECT_EQ(Graphics("multiMonitorSetup"), "\"sondrel.mon\"");
    EXPECT_EQ(Graphics("width"), "3840");
    EXPECT_EQ(Graphics("height"), "1080");
    EXPECT_EQ(Graphics("aspect"), "3.555556");
    EXPECT_EQ(Graphics("fullScreen"), "false");
    EXPECT_EQ(Graphics("civTraffic"), "\"high\"");
    const std::string patched = test::ReadFileBytes(entry.optionsPath);
    EXPECT_NE(patched.find("\t\t[\"width\"] = 3840,\r\n"), std::string::npos);
}

// A monitor-setup name that already matches in any letter case, even with spaces inside the
// quotes, is kept exactly as written, while the window size is still set.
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

// An empty RectF skips the size, so width, height and aspect keep the test file's values. The
// monitor setup is still renamed, and exactly one message naming the missing resolution reaches
// the log callback.
TEST_F(Options, EmptyResolutionLeavesTheWindowSizeAlone) {
    std::vector<std::string> log;
    PatchOptions(entry, RectF{}, [&](const std::string& s) { log.push_back(s); });
    EXPECT_EQ(Graphics("width"), "6720");
    EXPECT_EQ(Graphics("height"), "1440");
    EXPECT_EQ(Graphics("aspect"), "4.6666666666667");
    EXPECT_EQ(Graphics("multiMonitorSetup"), "\"sondrel.mon\"");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no resolution"), std::string::npos);
}

// A file that does not parse as the expected options form is left byte for byte.
TEST_F(Options, UnparsableOptionsAreNotTouched) {
    const std::string odd = "-- a comment the simulator never writes\noptions = { 1, 2 }\n";
    test::WriteText(entry.optionsPath, odd);
    PatchOptions(entry, {0, 0, 1920, 1080});
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), odd);
}

// Two backups before one restore must not overwrite the user's copy with the patched file. After
// the restore, the user's file is back, the patched file sits under the last-run path and the
// backup is gone.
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
    // Editing the last-run copy shows where the patch starts from: its shadows value 1 survives
    // into the patched file. Restoring still returns the user's own file.
    std::string lastRun = patched;
    const std::string from = "[\"shadows\"] = 4,";
    lastRun.replace(lastRun.find(from), from.size(), "[\"shadows\"] = 1,");
    test::WriteText(Dcs(), lastRun);
    PatchOptions(entry, {0, 0, 2560, 1440});
    EXPECT_EQ(Graphics("shadows"), "1");
    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
}

// The second backup, with no restore in between, must keep the first backup of the user's file, so
// one restore still returns the original.
TEST_F(Options, KilledRunIsRepairedByTheNextExit) {
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    // killed here: no restore. The next run must not take the patched file for the user's.
    BackupSimulatorFiles(entry);
    PatchOptions(entry, {0, 0, 1920, 1080});
    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(entry.optionsPath), user);
    EXPECT_FALSE(fs::exists(Org()));
}

// Existing cockpit scripts are backed up and restored with the options, and the restore removes
// their backups. The right MDI init, which never existed, ends with neither a file nor a backup.
TEST_F(Options, CockpitScriptsAreBackedUpAndRestoredToo) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    test::WriteText(files.mdiRightViewportCfg, "original cfg\r\n");
    test::WriteText(files.viewportHandling, "original vh\r\n");
    BackupSimulatorFiles(entry);
    test::WriteText(files.mdiRightViewportCfg, "patched");
    test::WriteText(files.viewportHandling, "patched");
    RestoreSimulatorFiles(entry);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightViewportCfg), "original cfg\r\n");
    EXPECT_EQ(test::ReadFileBytes(files.viewportHandling), "original vh\r\n");
    EXPECT_FALSE(fs::exists(BackupPath(files.viewportHandling)));
    EXPECT_FALSE(fs::exists(files.mdiRightInit));
    EXPECT_FALSE(fs::exists(BackupPath(files.mdiRightInit)));
}

// A reset after patching replaces the options with the template, and after the restore the user
// finds the template rather than the earlier backup. Without a Saved Games folder the reset fails
// and makes no backup.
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

// The template parses and yields the listed defaults. It writes back equal to its text with CRLF
// line ends, while the template text itself holds no CR.
TEST(OptionsTemplate, ParsesAndWritesBackInTheSimulatorsLayout) {
    CLuaScriptOption o;
    ASSERT_TRUE(o.Parse(OptionsTemplate()));
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"width\"]"), "1280");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"height\"]"), "768");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"aspect\"]"), "1.6666666666");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"multiMonitorSetup\"]"), "\"1camera\"");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"civTraffic\"]"), "\"\"");
    EXPECT_EQ(o.GetValue("[\"format\"]"), "1");
    EXPECT_EQ(o.Write(), WithCrLf(OptionsTemplate()));
    EXPECT_EQ(OptionsTemplate().find('\r'), std::string_view::npos);
}

} // namespace
} // namespace vantrel
