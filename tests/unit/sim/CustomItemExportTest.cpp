// A custom item as the advanced options dialog makes it, through the layout file, into the
// monitor-setup script and the F/A-18C right display script.
#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/layout/CustomItemRules.h"
#include "core/layout/LayoutFile.h"
#include "core/sim/MonitorSetup.h"
#include "core/sim/OptionsPatcher.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The RIGHT_MFCD block of a monitor-setup script: "RIGHT_MFCD =" and its five lines.
std::string RightBlock(const std::string& script) {
    const size_t at = script.find("\nRIGHT_MFCD =\n");
    return at == std::string::npos ? std::string() : script.substr(at + 1, script.find('}', at) - at);
}

// An installation in `folder` with one 1920 x 1080 monitor and the MFCD area at its right.
InstallationEntry EntryIn(const std::filesystem::path& folder) {
    test::MakeInstall(folder);
    std::filesystem::create_directories(folder / "Config/MonitorSetup");
    InstallationEntry entry;
    entry.installPath = folder;
    entry.monitorSetupPath = folder / "Config/MonitorSetup/Sondrel.Mon.lua";
    entry.layoutFilePath = folder / "Config/MonitorSetup/Sondrel.Mon.dat";
    entry.layout.frames.screenResolution = {0, 0, 1920, 1080};
    entry.layout.frames.screenViewport = {0, 0, 1920, 1080};
    entry.layout.frames.screenMfcd = {1494, 0, 1920, 922};
    return entry;
}

TEST(CustomItemExport, EnabledRightItemReplacesTheRightDisplayAndDisabledOneIsIgnored) {
    test::TempDir dir;
    InstallationEntry entry = EntryIn(dir.path());
    const SimulatorFiles files = SimulatorFilesOf(entry);
    const std::string mdiLive = "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\n"
                                "try_find_assigned_viewport(\"RIGHT_MFCD\")\n";
    test::WriteText(files.mdiRightInit, mdiLive);

    // Typed as the user would; the dialog's check cleans the name.
    const CustomItemCheck typed = CheckCustomItem({true, "right_mfcd", 100, 50, 400, 300}, {});
    ASSERT_TRUE(typed.Accepted());
    entry.layout.items = {ToCustomExportItem(typed.cleaned)};
    // Confirmed: saved, and read back as the next start would.
    ASSERT_TRUE(SaveLayoutFile(entry.layoutFilePath, entry.layout));
    entry.layout = LoadLayoutFile(entry.layoutFilePath);
    ASSERT_EQ(entry.layout.items.size(), 1u);
    EXPECT_EQ(entry.layout.defaults.rightMfcd, 0);

    ASSERT_TRUE(WriteMonitorSetup(entry));
    PatchRightMdiScript(entry);
    std::string script = test::ReadFileBytes(entry.monitorSetupPath);
    EXPECT_EQ(RightBlock(script), "RIGHT_MFCD =\n{\n    x = 100;\n    y = 50;\n    width = 400;\n    height = 300;\n}");
    EXPECT_NE(script.find("CENTER_MFCD =\n{\n    x = 1494;\n    y = 461;"), std::string::npos);
    EXPECT_EQ(script.find("RIGHT_MFCD ="), script.rfind("RIGHT_MFCD =")); // no second block for the item
    EXPECT_EQ(entry.layout.defaults.rightMfcd, 0);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightInit), mdiLive);

    // The same item switched off: the program's own right position, the right display off.
    entry.layout.items[0].enabled = 0;
    ASSERT_TRUE(SaveLayoutFile(entry.layoutFilePath, entry.layout));
    entry.layout = LoadLayoutFile(entry.layoutFilePath);
    EXPECT_EQ(entry.layout.defaults.rightMfcd, 1);
    ASSERT_TRUE(WriteMonitorSetup(entry));
    PatchRightMdiScript(entry);
    script = test::ReadFileBytes(entry.monitorSetupPath);
    EXPECT_EQ(RightBlock(script), "RIGHT_MFCD =\n{\n    x = 1494;\n    y = 461;\n    width = 426;\n    height = 461;\n}");
    EXPECT_EQ(script.find("x = 100;"), std::string::npos);
    EXPECT_EQ(script.find("RIGHT_MFCD ="), script.rfind("RIGHT_MFCD ="));
    EXPECT_EQ(entry.layout.defaults.rightMfcd, 1);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightInit), "--dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\n"
                                                       "--try_find_assigned_viewport(\"RIGHT_MFCD\")\n");
}

// The dialog and the monitor setup keep one rule: a name the dialog accepts is written, as a
// script Lua can load; a name read from a hand-edited layout that Lua could not take is left out.
TEST(CustomItemExport, EveryNameTheDialogAcceptsIsWrittenAndTheScriptLoads) {
    test::TempDir dir;
    InstallationEntry entry = EntryIn(dir.path());
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {{"1st_mfd", false}, {"_1", true}, {"view 2", true}, {"end", true}, {"9 9", false}};
    std::vector<std::string> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const CustomItemCheck check = CheckCustomItem({true, c.typed, 10, 20, 30, 40}, {});
        EXPECT_EQ(check.Accepted(), c.accepted);
        if (check.Accepted()) {
            entry.layout.items.push_back(ToCustomExportItem(check.cleaned));
            written.push_back(check.cleaned.name);
        }
    }
    // As a hand-edited layout file may hold them.
    for (const char* raw : {"end", "2ND", "nil"})
        entry.layout.items.push_back({1, raw, {0, 0, 10, 10}});
    ASSERT_TRUE(WriteMonitorSetup(entry));
    const std::string script = test::ReadFileBytes(entry.monitorSetupPath);
    for (const auto& name : written)
        EXPECT_NE(script.find("\n" + name + " =\n{\n    x = 10;\n    y = 20;"), std::string::npos) << name;
    for (const char* raw : {"end", "2ND", "nil"})
        EXPECT_EQ(script.find(std::string("\n") + raw + " ="), std::string::npos) << raw;
    if (std::system("luac5.1 -v >/dev/null 2>&1") == 0) {
        const std::string check = "luac5.1 -p -- '" + entry.monitorSetupPath.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << script;
    }
}

} // namespace
} // namespace vantrel
