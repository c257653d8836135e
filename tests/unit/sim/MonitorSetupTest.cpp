/*
 * Tests for generating the monitor-setup Lua script from a Layout and for patching the simulator's
 * cockpit scripts. MonitorSetupLines turns the screen frames, options and custom items into a
 * fixed header followed by named viewport blocks whose coordinates are relative to the desktop's
 * left edge, and it also fills the layout's DefaultViewportFlags. WriteMonitorSetup writes those
 * lines to disk, but only inside an installation. PatchRightMdiScript comments lines in or out
 * depending on whether the layout has a RIGHT_MFCD item. WriteKneeboardViewport rewrites one table
 * entry in the viewport-handling script and leaves the file alone when the expected shape is
 * missing.
 */
#include "core/sim/MonitorSetup.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/OptionsPatcher.h"
#include "platform/fake/RecordingLog.h"

#include <chrono>

#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// Joins lines with an LF after each one, as the script file holds them, so a whole script compares
// as one string.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// Builds the text of one named block, banner comment included, in the form the generator writes.
// The leading LF produces the blank line between blocks.
std::string Block(const std::string& name, const std::string& title, int x, int y, int w, int h) {
    return "\n--/////////////////\n-- " + title + "\n--/////////////////\n\n" + name +
           " =\n{\n    x = " + std::to_string(x) + ";\n    y = " + std::to_string(y) +
           ";\n    width = " + std::to_string(w) + ";\n    height = " + std::to_string(h) + ";\n}\n";
}

// Three monitors side by side with the primary in the middle; the MFCD pair on the right one.
Layout WideLayout() {
    // Rects read left, top, right, bottom. The resolution spans -1920 to 3840, which is 5760 wide,
    // and the MFCD frame spans 3414 to 3840, which is 426 wide and 922 high.
    Layout l;
    l.frames.screenResolution = {-1920, 0, 3840, 1080};
    l.frames.screenViewport = {-1920, 0, 3840, 1080};
    l.frames.screenMfcd = {3414, 0, 3840, 922};
    return l;
}

// Expected header for WideLayout: one Center viewport covering the whole 5760 by 1080 desktop at
// 0,0, which also serves as UIMainView.
const char* kHeader =
    "_  = function(p) return p; end;\nname = _('Sondrel');\nDescription = 'One monitor configuration'\n"
    "Viewports =\n{\n     Center =\n     {\n          x = 0;\n          y = 0;\n          width = 5760;\n"
    "          height = 1080;\n          viewDx = 0;\n          viewDy = 0;\n          aspect = 5760/1080;\n"
    "     }\n}\n\nUIMainView = Viewports.Center\n\n";

// Every display lands in the MFCD frame shifted by the desktop's left edge: x = 3414 - (-1920) =
// 5334. The 922-pixel frame height is split into two stacked halves of 461, at y 0 and y 461. The
// flags set to zero beforehand must come back equal to a default-constructed DefaultViewportFlags.
TEST(MonitorSetup, WideDesktopGivesRelativeViewportsAndScaledHelicopterDisplays) {
    Layout l = WideLayout();
    l.defaults = {0, 0, 0};
    const std::string expected = std::string(kHeader) +
                                 Block("ABRIS", "BLACK SHARK - ABRIS", 5334, 0, 369, 461) +
                                 Block("Shkval", "BLACK SHARK - Shkval", 5334, 461, 426, 284) +
                                 Block("LEFT_MFCD", "COMMON MFCD-LEFT", 5334, 0, 426, 461) +
                                 Block("CENTER_MFCD", "COMMON MFCD-CENTER", 5334, 461, 426, 461) +
                                 Block("RIGHT_MFCD", "COMMON MFCD-RIGHT", 5334, 461, 426, 461);
    EXPECT_EQ(Join(MonitorSetupLines(l)), expected);
    EXPECT_EQ(l.defaults, DefaultViewportFlags{});
}

// Each case sets the two MFCD switches and the custom items, then gives the body expected after
// kHeader and the resulting flags. useMfcd1 brings ABRIS and LEFT_MFCD. useMfcd2 brings Shkval,
// CENTER_MFCD and RIGHT_MFCD. An enabled item named like an enabled standard block, in any case,
// moves that block. Any other enabled plain name gets its own block titled COMMON MFCD-RIGHT,
// appended after the standard blocks. Disabled items and a name containing spaces and symbols add
// nothing.
TEST(MonitorSetup, CustomItemsAndSwitches) {
    struct Case {
        const char* what;
        int useMfcd1;
        int useMfcd2;
        std::vector<CustomExportItem> items;
        std::string body; // after the header
        DefaultViewportFlags flags;
    } cases[] = {
        {"enabled RIGHT_MFCD moves only the right block",
         1,
         1,
         {{1, "right_mfcd", {-1920, 10, -1494, 471}}},
         Block("ABRIS", "BLACK SHARK - ABRIS", 5334, 0, 369, 461) +
             Block("Shkval", "BLACK SHARK - Shkval", 5334, 461, 426, 284) +
             Block("LEFT_MFCD", "COMMON MFCD-LEFT", 5334, 0, 426, 461) +
             Block("CENTER_MFCD", "COMMON MFCD-CENTER", 5334, 461, 426, 461) +
             Block("RIGHT_MFCD", "COMMON MFCD-RIGHT", 0, 10, 426, 461),
         {1, 0, 1}},
        {"disabled LEFT_MFCD neither moves nor adds a block",
         1,
         0,
         {{0, "LEFT_MFCD", {0, 0, 100, 100}}},
         Block("ABRIS", "BLACK SHARK - ABRIS", 5334, 0, 369, 461) +
             Block("LEFT_MFCD", "COMMON MFCD-LEFT", 5334, 0, 426, 461),
         {1, 1, 1}},
        {"other names get a block of their own",
         0,
         0,
         {{1, "MY_VIEW", {0, 100, 300, 400}},
          {0, "OFF_VIEW", {0, 0, 1, 1}},
          {1, "bad name = os.exit()", {0, 0, 1, 1}}},
         Block("MY_VIEW", "COMMON MFCD-RIGHT", 1920, 100, 300, 300),
         {1, 1, 1}},
        {"LEFT_MFCD item without MFCD 1 is a plain block",
         0,
         1,
         {{1, "LEFT_MFCD", {0, 0, 200, 100}}},
         Block("Shkval", "BLACK SHARK - Shkval", 5334, 461, 426, 284) +
             Block("CENTER_MFCD", "COMMON MFCD-CENTER", 5334, 461, 426, 461) +
             Block("RIGHT_MFCD", "COMMON MFCD-RIGHT", 5334, 461, 426, 461) +
             Block("LEFT_MFCD", "COMMON MFCD-RIGHT", 1920, 0, 200, 100),
         {1, 1, 1}},
        {"CENTER_MFCD item moves centre and Shkval, right stays",
         0,
         1,
         {{1, "CENTER_MFCD", {0, 0, 426, 461}}},
         Block("Shkval", "BLACK SHARK - Shkval", 1920, 0, 426, 284) +
             Block("CENTER_MFCD", "COMMON MFCD-CENTER", 1920, 0, 426, 461) +
             Block("RIGHT_MFCD", "COMMON MFCD-RIGHT", 5334, 461, 426, 461),
         {1, 1, 0}},
    };
    // Worked case: MY_VIEW at {0, 100, 300, 400} becomes x = 0 + 1920 = 1920, y = 100, width 300 -
    // 0 = 300 and height 400 - 100 = 300. In the CENTER_MFCD case, Shkval moves to the same origin
    // but keeps its own 426 by 284 size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh WideLayout for each case, so no flags or items leak from an earlier case.
        Layout l = WideLayout();
        l.options.useMfcd1 = c.useMfcd1;
        l.options.useMfcd2 = c.useMfcd2;
        l.items = c.items;
        RecordingLog logged;
        EXPECT_EQ(Join(MonitorSetupLines(l, Logger(logged, "sim"))),
                  kHeader + c.body);
        EXPECT_EQ(l.defaults, c.flags);
        EXPECT_EQ(l.items, c.items); // the layout's own list is not consumed
    }
}

TEST(MonitorSetup, WritesTheScriptWithLineFeeds) {
    test::TempDir dir;
    InstallationEntry e;
    e.installPath = dir.path();
    e.monitorSetupPath = dir.path() / "Config/MonitorSetup/Sondrel.Mon.lua";
    e.layout = WideLayout();
    // Not an installation (no bin/DCS.exe): no folder is made below it.
    EXPECT_FALSE(WriteMonitorSetup(e));
    EXPECT_FALSE(fs::exists(dir.path() / "Config"));
    // Only after test::MakeInstall makes the folder an installation does the write succeed. The
    // file starts with the header, holds no CR and ends in LF.
    test::MakeInstall(dir.path());
    ASSERT_TRUE(WriteMonitorSetup(e));
    const std::string text = test::ReadFileBytes(e.monitorSetupPath);
    EXPECT_EQ(text.substr(0, 32), "_  = function(p) return p; end;\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// Fixture with a fresh temporary folder as installPath. SimulatorFilesOf derives the cockpit
// script paths from the entry, so installPath must be set before it is called.
class CockpitScripts : public ::testing::Test {
protected:
    void SetUp() override {
        entry.installPath = dir.path();
        files = SimulatorFilesOf(entry);
    }
    test::TempDir dir;
    InstallationEntry entry;
    SimulatorFiles files;
};

// The right MDI init script, CRLF ended. kCfg is its viewport config, with a comment line first
// and a tab-indented lookup line.
const char* kInitOld = "dofile(LockOn_Options.script_path..\"MDI_init.lua\")\r\n"
                       "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
                       "update_screenspace_diplacement(1, false, 0)\r\n"
                       "try_find_assigned_viewport(\"RIGHT_MFCD\")\r\n";
const char* kCfg = "--ViewportHandling\r\n"
                   "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
                   "update_screenspace_diplacement(1, false, 0)\r\n"
                   "\ttry_find_assigned_viewport(\"RIGHT_MFCD\")\r\n";

// With no RIGHT_MFCD item, the ViewportHandling dofile, the displacement call and the viewport
// lookup are commented out. The "--" goes after any indentation. The first dofile and the existing
// "--ViewportHandling" comment line are left as they were.
TEST_F(CockpitScripts, RightMdiLinesCommentedOutUnlessARightItemExists) {
    test::WriteText(files.mdiRightInit, kInitOld);
    test::WriteText(files.mdiRightViewportCfg, kCfg);
    PatchRightMdiScript(entry);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightInit),
              "dofile(LockOn_Options.script_path..\"MDI_init.lua\")\r\n"
              "--dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
              "--update_screenspace_diplacement(1, false, 0)\r\n"
              "--try_find_assigned_viewport(\"RIGHT_MFCD\")\r\n");
    const std::string commentedCfg = test::ReadFileBytes(files.mdiRightViewportCfg);
    EXPECT_EQ(commentedCfg, "--ViewportHandling\r\n"
                            "--dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n"
                            "--update_screenspace_diplacement(1, false, 0)\r\n"
                            "\t--try_find_assigned_viewport(\"RIGHT_MFCD\")\r\n");
    // The displacement call was defined by the dofile above: with the dofile commented out, a
    // live call would be a call of nil in the simulator. Lua agrees the result is valid.

    // Idempotent: nothing left to comment out, so the file is not even rewritten. The time set an
    // hour back is compared as the file system kept it (NTFS counts 100 ns, FAT 2 s); a rewrite
    // would move it to now.
    fs::last_write_time(files.mdiRightViewportCfg, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto old = fs::last_write_time(files.mdiRightViewportCfg);
    PatchRightMdiScript(entry);
    EXPECT_EQ(fs::last_write_time(files.mdiRightViewportCfg), old);

    // An enabled RIGHT_MFCD item reverses the patch, and both files return to their original
    // bytes, CRLF included.
    entry.layout.items.push_back({1, "RIGHT_MFCD", {0, 0, 10, 10}});
    PatchRightMdiScript(entry);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightInit), kInitOld);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightViewportCfg), kCfg);

    // An indented commented line keeps its indentation when the comment goes.
    test::WriteText(files.mdiRightViewportCfg,
                    "\t--dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\n"
                    "  -- try_find_assigned_viewport(\"RIGHT_MFCD\")\n");
    // Only the two dashes are removed, so the space after "-- " stays and two spaces of
    // indentation become three.
    PatchRightMdiScript(entry);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightViewportCfg),
              "\tdofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\n"
              "   try_find_assigned_viewport(\"RIGHT_MFCD\")\n");
}

// When the init script has only the dofile and no following calls, it stays unchanged, and the
// viewport config, which did not exist, is not created.
TEST_F(CockpitScripts, RightMdiNeedsBothLines) {
    const char* onlyOne = "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")\r\n";
    test::WriteText(files.mdiRightInit, onlyOne);
    PatchRightMdiScript(entry);
    EXPECT_EQ(test::ReadFileBytes(files.mdiRightInit), onlyOne);
    EXPECT_FALSE(fs::exists(files.mdiRightViewportCfg));
}

// The dedicated_viewport entry spans three lines inside update_screenspace_diplacement. A second
// dedicated_viewport, inside set_full_viewport_coverage, must stay untouched.
const char* kViewportHandling =
    "-- positioning on screen in HUD Only view \r\n"
    "function update_screenspace_diplacement(aspect,is_left,zoom_value)\r\n"
    "\tlocal w = LockOn_Options.screen.width\r\n"
    "\tdedicated_viewport \t\t  = {default_x,\r\n"
    "\t                         default_y,\r\n"
    "\t                         default_width,default_height}\r\n"
    "\tdedicated_viewport_arcade = {default_x, 0\t    ,default_width,default_height}\r\n"
    "end\r\n"
    "function set_full_viewport_coverage(viewport)\r\n"
    "   dedicated_viewport \t\t = {viewport.x,\r\n"
    "viewport.y,\r\n"
    "viewport.width,\r\n"
    "viewport.height}\r\n"
    "end\r\n";

// The multi-line entry inside update_screenspace_diplacement collapses to one line holding the
// four values, keeping its tab and CRLF. The arcade entry and the later function keep their bytes.
TEST_F(CockpitScripts, KneeboardEntryBecomesOneLine) {
    test::WriteText(files.viewportHandling, kViewportHandling);
    ASSERT_TRUE(WriteKneeboardViewport(entry, 10, 20, 400, 600));
    EXPECT_EQ(test::ReadFileBytes(files.viewportHandling),
              "-- positioning on screen in HUD Only view \r\n"
              "function update_screenspace_diplacement(aspect,is_left,zoom_value)\r\n"
              "\tlocal w = LockOn_Options.screen.width\r\n"
              "\tdedicated_viewport = { 10, 20, 400, 600}\r\n"
              "\tdedicated_viewport_arcade = {default_x, 0\t    ,default_width,default_height}\r\n"
              "end\r\n"
              "function set_full_viewport_coverage(viewport)\r\n"
              "   dedicated_viewport \t\t = {viewport.x,\r\n"
              "viewport.y,\r\n"
              "viewport.width,\r\n"
              "viewport.height}\r\n"
              "end\r\n");
}

// Each text breaks one part of the expected shape, so the call returns false and the file keeps
// its bytes. Once the file is removed, the call fails and does not create it.
TEST_F(CockpitScripts, KneeboardLeavesForeignShapesAlone) {
    const char* cases[] = {
        // the only entry belongs to the next function
        "function update_screenspace_diplacement(a)\nend\nfunction other()\n dedicated_viewport = "
        "{1,2,3,4}\nend\n",
        // fewer than four values
        "function update_screenspace_diplacement(a)\n dedicated_viewport = {1,2,,3}\nend\n",
        // no closing brace anywhere
        "function update_screenspace_diplacement(a)\n dedicated_viewport = {1,2,3,4\nend\n",
        // no such function
        "function update_screen(a)\n dedicated_viewport = {1,2,3,4}\nend\n",
    };
    for (const char* text : cases) {
        test::WriteText(files.viewportHandling, text);
        EXPECT_FALSE(WriteKneeboardViewport(entry, 1, 2, 3, 4)) << text;
        EXPECT_EQ(test::ReadFileBytes(files.viewportHandling), text);
    }
    fs::remove(files.viewportHandling);
    EXPECT_FALSE(WriteKneeboardViewport(entry, 1, 2, 3, 4));
    EXPECT_FALSE(fs::exists(files.viewportHandling));
}

// x = trunc(-1900.5 - (-1920)) = trunc(19.5) = 19, so the kneeboard's own left is not truncated
// before the subtraction. y truncates 30.9 to 30. Width and height come out as 400 and 600 from
// the differences right - left and bottom - top.
TEST(MonitorSetup, KneeboardValuesAreRelativeIntegerParts) {
    Layout l = WideLayout();
    l.frames.screenResolution.left = -1920.7f; // truncated to -1920 before subtracting
    l.options.screenKneeboard = {-1900.5f, 30.9f, -1500.2f, 630.95f};
    const KneeboardValues k = KneeboardViewportOf(l);
    EXPECT_EQ(k.x, 19);
    EXPECT_EQ(k.y, 30);
    EXPECT_EQ(k.width, 400);
    EXPECT_EQ(k.height, 600);
}

} // namespace
} // namespace vantrel
