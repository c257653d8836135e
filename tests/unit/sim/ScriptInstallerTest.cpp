/*
 * Tests for the installer that copies a Lua export script into a Saved Games folder and hooks it
 * into Export.lua. InstallScript writes the script text, replacing an existing script only when
 * its version token differs, and then keeps the port line equal to the server's port.
 * SetExportHook adds or removes the hook line while the other lines keep their bytes.
 * InstallScriptsAndRefreshList runs both steps over a list of targets, hooking only where the
 * script is in place. UnhookAll removes the hooks. Each test works in its own temporary folder.
 */
#include "core/sim/ScriptInstaller.h"

#include "TestSupport.h"
#include "core/sim/EmbeddedScript.h"
#include "core/sim/LuaScript.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

// The current hook line and its older form come from the installer's own constants, so the
// expected texts follow any change to them.
const std::string kHook(kExportHookLine);
const std::string kOlder(kOlderExportHookLine);

// Creates the parent folders first, so files can be placed at paths the installer has not made
// yet.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class ScriptInstallerTest : public ::testing::Test {
protected:
    // Creates Config, Logs, Missions and MissionEditor under the target and marks it valid, the
    // state the installer accepts.
    ScriptInstallerTest() {
        target.savedGamesFolder = dir.path() / "Saved Games" / "DCS.openbeta";
        for (const char* sub : {"Config", "Logs", "Missions", "MissionEditor"})
            fs::create_directories(target.savedGamesFolder / sub);
        target.savedGamesValid = true;
    }
    std::string Script() { return ReadFileBytes(ScriptPath(target)); }
    std::string Export() { return ReadFileBytes(ExportLuaPath(target)); }

    TempDir dir;
    ScriptTarget target;
};

// Replaces the 14-character default line "dviPort = 9100" with the given port, and fails the test
// if the script has no such line.
std::string WithPort(std::string script, int port) {
    auto at = script.find("dviPort = 9100");
    EXPECT_NE(at, std::string::npos);
    script.replace(at, 14, "dviPort = " + std::to_string(port));
    return script;
}

// The version is taken only from the first 255 bytes, from a comment line whose first token is
// exactly "version", with spaces allowed around the colon. 240 dashes plus "version:" use 248
// bytes, which leaves 7, so the long number is cut to 1234567.
TEST(ScriptVersion, TakesTheTokenAfterVersion) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-- version:2003A\ndviPort = 9100\n", "2003A"},
        {"--version:1911B\r\n", "1911B"},
        {"\r\n\r\n  -- version : 2003A", "2003A"},
        {"-- Version:2003A\n", ""}, // the first token must be exactly "version"
        {"-- version\n", ""},
        {"local x = 1 -- version:2003A\n", ""},
        {"-- version:\tA\n", "\tA"}, // a tab is not a separator
        {"", ""},
        {std::string(250, '-') + "version:1\n", ""}, // beyond the first 255 bytes
        {std::string(240, '-') + "version:12345678901234567890", "1234567"},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ScriptVersion(text), version) << text;
}

// The script must start with its version line, hold no CR and contain the default port line, since
// InstallScript edits exactly that line.
TEST(EmbeddedScript, HasTheFormTheInstallerRelies) {
    const std::string script(kEmbeddedScript);
    // 2612A: the script that keeps to itself beside other tools; installations holding 2003A or
    // 2003B get it replaced.
    EXPECT_EQ(ScriptVersion(script), "2612A");
    EXPECT_EQ(script.rfind("-- version:2612A\n", 0), 0u);
    EXPECT_EQ(script.find('\r'), std::string::npos);
    EXPECT_NE(script.find("\ndviPort = 9100\n"), std::string::npos);
    // Exactly one line may look like the port line, or the rewrite would hit the wrong one.
    int portLines = 0;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        // Counts lines whose normalised text starts with "dviport=", the form the prefix match
        // sees after dropping case and spaces.
        if (CLuaScript::Normalise(script.substr(start, end - start)).rfind("dviport=", 0) == 0) ++portLines;
        start = end + 1;
    }
    EXPECT_EQ(portLines, 1);
}

// PrepareScriptFolders creates the script folder and leaves an existing Export.lua byte for byte.
// For a target not marked valid it creates nothing, and both install and hook fail.
TEST_F(ScriptInstallerTest, PrepareCreatesFoldersOnlyInAValidSavedGamesFolder) {
    PrepareScriptFolders(target);
    EXPECT_TRUE(fs::is_directory(target.savedGamesFolder / "Scripts" / "SONDREL"));
    EXPECT_EQ(Export(), "");
    WriteBytes(ExportLuaPath(target), "keep\r\n");
    PrepareScriptFolders(target);
    EXPECT_EQ(Export(), "keep\r\n");

    // Brace order is folder, validity flag, hooked count.
    ScriptTarget invalid{dir.path() / "elsewhere", false, 0};
    fs::create_directories(invalid.savedGamesFolder);
    PrepareScriptFolders(invalid);
    EXPECT_FALSE(InstallScript(invalid, 9100));
    EXPECT_FALSE(SetExportHook(invalid, true));
    EXPECT_TRUE(fs::is_empty(invalid.savedGamesFolder));
}

// With port 9100 the script equals the embedded text. With 9105 only the port line changes.
TEST_F(ScriptInstallerTest, InstallsTheEmbeddedScriptWithThePortInUse) {
    ASSERT_TRUE(InstallScript(target, 9100));
    EXPECT_EQ(Script(), std::string(kEmbeddedScript));
    ASSERT_TRUE(InstallScript(target, 9105));
    EXPECT_EQ(Script(), WithPort(std::string(kEmbeddedScript), 9105));
}

// A differing version, newer or older, or a missing token makes the resource replace the file.
// With an equal version the user's own lines stay, but the port line is still rewritten in the
// "dviPort = 9100" form, and CRLF becomes LF.
TEST_F(ScriptInstallerTest, ReplacesTheScriptOnlyWhenItsVersionDiffers) {
    const std::string resource = "-- version:2003A\nlocal new = true\ndviPort = 9100\n";
    struct Case {
        std::string existing;
        std::string after; // with the server on 9100
    };
    const std::vector<Case> cases = {
        {"-- version:1911B\ndviPort = 9100\n", resource},
        {"-- version:2004A\ndviPort = 9100\n", resource}, // newer is replaced as well
        {"local x = 1\ndviPort = 9100\n", resource},      // no version token
        {"-- version:2003A\nlocal mine = 1\ndviPort = 9100\n",
         "-- version:2003A\nlocal mine = 1\ndviPort = 9100\n"},
        {"-- version:2003A\r\nlocal mine = 1\r\ndviPort=9107\r\n",
         "-- version:2003A\nlocal mine = 1\ndviPort = 9100\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(ScriptPath(target), c.existing);
        ASSERT_TRUE(InstallScript(target, 9100, resource));
        EXPECT_EQ(Script(), c.after) << c.existing;
    }
}

// Each run rewrites only the port line, so the script always holds the port of the latest run and
// every other line stays.
TEST_F(ScriptInstallerTest, PortLineFollowsTheServerFromRunToRun) {
    const std::string resource = "-- version:2003A\nx = 1\ndviPort = 9100\ny = 2\n";
    // Each run's port, and the port line the script holds afterwards.
    const std::vector<std::pair<int, std::string>> runs = {
        {9103, "dviPort = 9103"}, {9104, "dviPort = 9104"}, {9104, "dviPort = 9104"},
        {9100, "dviPort = 9100"}, {9110, "dviPort = 9110"},
    };
    for (const auto& [port, line] : runs) {
        ASSERT_TRUE(InstallScript(target, port, resource));
        EXPECT_EQ(Script(), "-- version:2003A\nx = 1\n" + line + "\ny = 2\n") << port;
    }
    // A line already naming the port in use is left as written.
    WriteBytes(ScriptPath(target), "-- version:2003A\n  DVIPORT=9106 -- mine\n");
    // This line already names the port in use once case and spaces are ignored, so nothing is
    // rewritten and its spacing, case and trailing comment stay.
    ASSERT_TRUE(InstallScript(target, 9106, resource));
    EXPECT_EQ(Script(), "-- version:2003A\n  DVIPORT=9106 -- mine\n");
}

// Without script text and with no script on disk, the install fails as NotVerified and creates
// nothing. With an older script on disk it succeeds and only updates the port, keeping the old
// version.
TEST_F(ScriptInstallerTest, WithoutTheScriptTextOnlyThePortIsKeptInStep) {
    EXPECT_EQ(InstallScript(target, 9102, std::nullopt).failure, ScriptInstallFailure::NotVerified);
    EXPECT_FALSE(fs::exists(ScriptPath(target)));
    WriteBytes(ScriptPath(target), "-- version:1000A\ndviPort = 9100\n");
    ASSERT_TRUE(InstallScript(target, 9102, std::nullopt));
    EXPECT_EQ(Script(), "-- version:1000A\ndviPort = 9102\n");
}

// The hook goes first, after any byte-order mark, and ends like the file's first line: CRLF in the
// mixed file and LF in the others. An empty file gets the hook plus LF. An empty "after" means the
// file must keep its bytes.
TEST_F(ScriptInstallerTest, HookIsInsertedOnceAndOtherLinesKeepTheirBytes) {
    const std::string mixed =
        "local wwtlfs=require('lfs')\r\ndofile(wwtlfs.writedir()..'Scripts/wwt/wwtExport.lua')\r\n\r\n"
        "dofile(lfs.writedir() .. [[Scripts\\DCS-BIOS\\BIOS.lua]])\n";
    const std::string lf =
        "local dcsHl=require('lfs');dofile(dcsHl.writedir()..'Scripts\\\\Helios\\\\HeliosExport16.lua')\n"
        "\nlocal Tacviewlfs=require('lfs');dofile(Tacviewlfs.writedir()..'Scripts/TacviewGameExport.lua')";
    struct Case {
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"", kHook + "\n"},
        {mixed, kHook + "\r\n" + mixed},
        {lf, kHook + "\n" + lf},
        {"\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + kHook + "\n" + lf},
        // Already hooked in another spacing and letter case, after comments: not touched.
        {"-- my tools\r\n\r\nLOCAL SDLFS = require( 'LFS' ); dofile( sdlfs.WRITEDIR() .. "
         "[[scripts/sondrel/sondrel.lua]] )\r\n",
         ""},
        // Another tool's line came in front (an installer wrote it there): the hook goes back to
        // the top, since a line that fails stops Export.lua before it.
        {"x()\r\nLOCAL SDLFS = require( 'LFS' ); dofile( sdlfs.WRITEDIR() .. [[scripts/sondrel/sondrel.lua]] "
         ")\r\ny()\n",
         kHook + "\r\nx()\r\ny()\n"},
        // Only the older form: replaced by the hook line at the top in the same save.
        {"a\r\n" + kOlder + "\r\nb\n", kHook + "\r\na\r\nb\n"},
        // A hook disabled by the user is another line and stays.
        {"-- " + kHook + "\n", kHook + "\n-- " + kHook + "\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(ExportLuaPath(target), c.before);
        ASSERT_TRUE(SetExportHook(target, true));
        const std::string expected = c.after.empty() ? c.before : c.after;
        EXPECT_EQ(Export(), expected) << c.before;
        EXPECT_TRUE(IsExportHooked(target));
        ASSERT_TRUE(SetExportHook(target, true)); // a second apply changes nothing
        EXPECT_EQ(Export(), expected);
    }
}

// Unhooking removes every hook line and the older form, duplicates included, and leaves the other
// lines with their ends. A commented-out hook stays.
TEST_F(ScriptInstallerTest, UnhookRemovesBothFormsAndNothingElse) {
    struct Case {
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {kHook + "\r\nother\r\n" + kOlder + "\nlast", "other\r\nlast"},
        {kHook + "\n", ""},
        {"a\n" + kHook + "\nb\n" + kHook + "\n", "a\nb\n"},
        {"a\r\n-- " + kHook + "\r\n", "a\r\n-- " + kHook + "\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(ExportLuaPath(target), c.before);
        ASSERT_TRUE(SetExportHook(target, false));
        EXPECT_EQ(Export(), c.after) << c.before;
        EXPECT_FALSE(IsExportHooked(target));
    }
    // The older form alone is not worth a write: it leaves with the next save.
    WriteBytes(ExportLuaPath(target), kOlder + "\r\n");
    ASSERT_TRUE(SetExportHook(target, false));
    EXPECT_EQ(Export(), kOlder + "\r\n");

    // With Export.lua missing, unhooking fails and the target reads as not hooked.
    fs::remove(ExportLuaPath(target));
    EXPECT_FALSE(SetExportHook(target, false));
    EXPECT_FALSE(IsExportHooked(target));
}

// An existing Export.lua and script folder are reused in whatever letter case they have on disk.
// Only a missing Export.lua is created, as Scripts/Export.lua. The walk afterwards must find
// exactly one Export.lua and one script.
TEST_F(ScriptInstallerTest, NamesAreFoundInAnyLetterCase) {
    // Another tool's lines, in a file the pilot's system spelled in its own case.
    const std::string others = "dofile(lfs.writedir()..[[Scripts\\DCS-BIOS\\BIOS.lua]])\r\n"
                               "local Tacviewlfs=require('lfs');dofile(Tacviewlfs.writedir()..'Scripts/TacviewGameExport.lua')";
    struct Case {
        const char* exportLua; // as it exists; empty: there is none
        const char* scriptFolder;
        const char* expectedExport;
    };
    const std::vector<Case> cases = {
        {"scripts/export.lua", "scripts/sondrel", "scripts/export.lua"},
        {"Scripts/export.lua", "", "Scripts/export.lua"},
        {"SCRIPTS/EXPORT.LUA", "SCRIPTS/Sondrel", "SCRIPTS/EXPORT.LUA"},
        {"", "", "Scripts/Export.lua"}, // a new file takes the simulator's spelling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedExport);
        TempDir own;
        target.savedGamesFolder = own.path() / "DCS";
        for (const char* sub : {"Config", "Logs", "Missions", "MissionEditor"})
            fs::create_directories(target.savedGamesFolder / sub);
        if (*c.exportLua) WriteBytes(target.savedGamesFolder / c.exportLua, others);
        if (*c.scriptFolder) fs::create_directories(target.savedGamesFolder / c.scriptFolder);
        PrepareScriptFolders(target);
        ASSERT_TRUE(InstallScript(target, 9100));
        ASSERT_TRUE(SetExportHook(target, true));
        // One Export.lua, one script folder, one script: no second spelling was made.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(target.savedGamesFolder))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), target.savedGamesFolder).generic_string());
        std::sort(names.begin(), names.end());
        // When no folder was made beforehand, the script folder is expected beside Export.lua as
        // SONDREL, under the same spelling of Scripts.
        const std::string folder = *c.scriptFolder ? c.scriptFolder
                                                   : fs::path(c.expectedExport).parent_path().string() + "/SONDREL";
        std::vector<std::string> expected = {c.expectedExport, folder + "/SONDREL.lua"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        const std::string hooked = ReadFileBytes(target.savedGamesFolder / c.expectedExport);
        EXPECT_EQ(hooked.rfind(kHook, 0), 0u);
        ASSERT_TRUE(SetExportHook(target, false));
        // Unhooking returns the file to the other tools' lines, or to empty when the file was
        // created only for the hook.
        EXPECT_EQ(ReadFileBytes(target.savedGamesFolder / c.expectedExport), *c.exportLua ? others : "");
    }
}

// The first target is valid and the second is not. The result reports the first failure and its
// folder. The callback sees each index with its hooked value, 1 then 0. The valid target still
// gets the script on port 9101 and the hook.
TEST_F(ScriptInstallerTest, InstallAllHooksWhereTheScriptIsInPlaceAndReportsTheFirstFailure) {
    std::vector<ScriptTarget> targets = {target, {dir.path() / "nowhere", false, 1}};
    PrepareScriptFolders(targets[0]);
    WriteBytes(ExportLuaPath(target), "a\n");
    std::vector<std::pair<std::size_t, int>> seen;
    const ScriptInstallResult result = InstallScriptsAndRefreshList(
        targets, 9101, [&](std::size_t i, const ScriptTarget& t) { seen.emplace_back(i, t.hooked); });
    EXPECT_EQ(result.failure, ScriptInstallFailure::NotSavedGames);
    EXPECT_EQ(result.folder, dir.path() / "nowhere");
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(Script(), WithPort(std::string(kEmbeddedScript), 9101));
    EXPECT_EQ(Export(), kHook + "\na\n");

    std::vector<ScriptTarget> one = {target};
    // A second run over the already hooked target succeeds without adding another hook. An empty
    // list fails as NoInstallation.
    EXPECT_TRUE(InstallScriptsAndRefreshList(one, 9101, {}));
    EXPECT_EQ(Export(), kHook + "\na\n");
    EXPECT_EQ(InstallScriptsAndRefreshList({}, 9100, {}).failure, ScriptInstallFailure::NoInstallation);
}

// Whatever keeps the script from being in place, Export.lua keeps its bytes: a hook to a
// missing script would stop every export tool chained after it. Each case fails for root too.
TEST_F(ScriptInstallerTest, NoHookWhenTheScriptIsNotInPlace) {
    // Each case spoils the target in one way and names the expected failure. The reported folder
    // must be the target's Saved Games folder in every case.
    struct Case {
        const char* what;
        std::function<void(ScriptTarget&)> spoil;
        std::optional<std::string> script;
        ScriptInstallFailure failure;
    };
    const std::vector<Case> cases = {
        {"the script's folder is a file", [](ScriptTarget& t) { WriteBytes(t.savedGamesFolder / "Scripts/SONDREL", "x"); },
         std::string(kEmbeddedScript), ScriptInstallFailure::WriteFailed},
        {"an old script stands where a folder is",
         [](ScriptTarget& t) {
             fs::create_directories(t.savedGamesFolder / "Scripts/SONDREL/SONDREL.lua/inside");
         },
         std::string(kEmbeddedScript), ScriptInstallFailure::WriteFailed},
        {"the Saved Games check fails", [](ScriptTarget& t) { t.savedGamesValid = false; },
         std::string(kEmbeddedScript), ScriptInstallFailure::NotSavedGames},
        {"the script read back has no port line", [](ScriptTarget&) {}, std::string("-- version:2003A\nlocal x = 1\n"),
         ScriptInstallFailure::NotVerified},
        {"no script text and none on disk", [](ScriptTarget&) {}, std::nullopt, ScriptInstallFailure::NotVerified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        // Scripts exists from the start here, so the spoilers can put a file or folder where the
        // script's folder or file belongs.
        ScriptTarget t{fresh.path() / "Saved Games/DCS", true, 0};
        for (const char* sub : {"Config", "Logs", "Missions", "Scripts"})
            fs::create_directories(t.savedGamesFolder / sub);
        const std::string pilots = "-- another tool\ndofile(lfs.writedir()..[[Scripts\\Other.lua]])\r\n";
        WriteBytes(ExportLuaPath(t), pilots);
        c.spoil(t);
        const ScriptInstallResult result = InstallScript(t, 9100, c.script);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.folder, t.savedGamesFolder);
        // Only the cases that supply the embedded script also run the list install, which must
        // report the same failure and leave hooked at 0.
        if (c.script == std::optional<std::string>(std::string(kEmbeddedScript))) {
            std::vector<ScriptTarget> all = {t};
            EXPECT_EQ(InstallScriptsAndRefreshList(all, 9100, {}).failure, c.failure);
            EXPECT_EQ(all[0].hooked, 0);
        }
        EXPECT_EQ(ReadFileBytes(ExportLuaPath(t)), pilots);
    }
}

// UnhookAll calls the callback once per target, in order, after that target's hook is gone,
// including the target not marked valid. Export.lua returns to the bytes it had before hooking.
TEST_F(ScriptInstallerTest, UnhookAllRestoresAfterRemovingTheHook) {
    std::vector<ScriptTarget> targets = {target, {dir.path() / "nowhere", false, 0}};
    PrepareScriptFolders(target);
    WriteBytes(ExportLuaPath(target), "a\r\n");
    ASSERT_TRUE(SetExportHook(target, true));
    std::vector<std::pair<std::size_t, bool>> restored;
    UnhookAll(targets, [&](std::size_t i) { restored.emplace_back(i, IsExportHooked(targets[i])); });
    EXPECT_EQ(restored, (std::vector<std::pair<std::size_t, bool>>{{0, false}, {1, false}}));
    EXPECT_EQ(Export(), "a\r\n");
}

} // namespace
} // namespace vantrel
