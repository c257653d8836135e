/*
 * Tests FindExportLuaRival against Export.lua texts built from the hook line and dofile lines that
 * load other scripts. Each case writes Export.lua and three loaded scripts into a fresh Saved
 * Games folder. It then expects either no result or a rival whose lineNumber is the 1-based line
 * and whose text holds no line break. In these cases, a loading line before the hook is reported
 * whether or not its script exists, and a missing script outranks a present one. A line after the
 * hook is reported only when it, or the script it loads, works on _G through rawset or
 * setmetatable.
 */
#include "core/sim/ExportLuaRivals.h"

#include "TestSupport.h"
#include "core/sim/ScriptInstaller.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// Creates the parent folders first so that nested script paths can be written into an empty
// temporary folder.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ExportLuaRivals, NamesTheLineThatMayKeepTheScriptFromRunning) {
    const std::string hook(kExportHookLine);
    const std::string tacview = "local Tacviewlfs=require('lfs');dofile(Tacviewlfs.writedir()..'Scripts/TacviewGameExport.lua')";
    const std::string bios = "dofile(lfs.writedir()..[[Scripts\\DCS-BIOS\\BIOS.lua]])";
    const std::string gone = "dofile(lfs.writedir()..[[Scripts\\Gone\\Gone.lua]])";
    const std::string helios = "local dcsHl=require('lfs');dofile(dcsHl.writedir()..'Scripts\\\\Helios\\\\HeliosExport16.lua')";
    struct Case {
        std::string name;
        std::string exportLua;
        int line; // 0: none
    };
    const std::vector<Case> cases = {
        {"hook first, tools after", hook + "\r\n" + tacview + "\r\n" + bios + "\r\n", 0},
        {"no hook at all", tacview + "\n", 0},
        {"a missing tool in front wins over a present one", "-- tools\n" + tacview + "\n" + gone + "\n" + hook + "\n", 3},
        {"a present tool in front", "\n" + tacview + "\n" + hook + "\n", 2},
        {"a missing tool after the hook is harmless", hook + "\n" + gone + "\n", 0},
        {"a tool that takes the global table, after the hook", hook + "\n" + bios + "\n" + helios + "\n", 3},
        {"the same written into Export.lua", hook + "\nsetmetatable( _G, {})\n", 2},
    };
    // Each case gets its own temporary folder, so files from one case never reach the next.
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path saved = dir.path() / "DCS";
        WriteBytes(saved / "Scripts/Export.lua", c.exportLua);
        WriteBytes(saved / "Scripts/TacviewGameExport.lua", "local prev = LuaExportStart\n");
        WriteBytes(saved / "Scripts/DCS-BIOS/BIOS.lua", "BIOS = {}\n");
        WriteBytes(saved / "Scripts/Helios/HeliosExport16.lua", "rawset(_G, 'LuaExportStart', f)\n");
        const auto rival = FindExportLuaRival(saved);
        if (c.line == 0) {
            // The streamed message is evaluated only when the assertion fails, which is exactly
            // when rival is set, so dereferencing it for its line number is sound there.
            EXPECT_FALSE(rival) << c.name << ": line " << rival->lineNumber;
            continue;
        }
        ASSERT_TRUE(rival) << c.name;
        EXPECT_EQ(rival->lineNumber, c.line) << c.name;
        // The reported text is the line alone, without its line ending.
        EXPECT_EQ(rival->text.find_first_of("\r\n"), std::string::npos) << c.name;
    }
}

} // namespace
} // namespace vantrel
