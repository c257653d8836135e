// Other tools' installers rewrite Export.lua while the program runs: the program puts its hook
// back, keeps their lines, and row 6 never says the script is ready while the hook is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"
#include "core/sim/ScriptInstaller.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {
namespace fs = std::filesystem;

// Waits up to a second for Export.lua to hold `expected`; the time it took.
std::optional<std::chrono::milliseconds> WaitForContent(const fs::path& path, const std::string& expected) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 1s) {
        if (ReadFileBytes(path) == expected)
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST(ExportHookFollow, InstallersRewritingExportLuaDuringARun) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const fs::path exportLua = install.savedGames / "Scripts/Export.lua";
    ChildProcess program({VANTREL_PROGRAM, "--headless"}, ProgramEnvironment(home.path(), install.home));
    ASSERT_TRUE(program.WaitForLine("STATUS 6 Script Check | StandBy", 20s));
    const std::string hook(kExportHookLine);
    ASSERT_EQ(ReadFileBytes(exportLua).rfind(hook, 0), 0u);

    const std::string srs = "pcall(function() local dcsSr=require('lfs');dofile(dcsSr.writedir()..[[Mods\\Services\\"
                            "DCS-SRS\\Scripts\\DCS-SimpleRadioStandalone.lua]]); end,nil)\r\n";
    const std::string wwt = "local wwtlfs=require('lfs')\r\ndofile(wwtlfs.writedir()..'Scripts/wwt/wwtExport.lua')\r\n";
    struct Rewrite {
        std::string how;
        std::string theirs;
    };
    // In place (truncated and written), a new file renamed over it, removed then written again;
    // and one that puts its own lines in front of the hook.
    const std::vector<Rewrite> rewrites = {
        {"in place", srs}, {"renamed over", wwt + srs}, {"removed and written", srs}, {"in front", ""}};
    for (const auto& r : rewrites) {
        SCOPED_TRACE(r.how);
        // The hook takes the line end of the file's first line.
        std::string expected = hook + "\r\n" + r.theirs;
        if (r.how == "in place") {
            std::ofstream(exportLua, std::ios::binary | std::ios::trunc) << r.theirs;
        } else if (r.how == "renamed over") {
            std::ofstream(exportLua.string() + ".new", std::ios::binary) << r.theirs;
            fs::rename(exportLua.string() + ".new", exportLua);
        } else if (r.how == "removed and written") {
            fs::remove(exportLua);
            std::ofstream(exportLua, std::ios::binary) << r.theirs;
        } else {
            const std::string now = ReadFileBytes(exportLua);
            std::ofstream(exportLua, std::ios::binary | std::ios::trunc) << wwt << now;
            expected = hook + "\r\n" + wwt + now.substr(now.find('\n') + 1);
        }
        const auto took = WaitForContent(exportLua, expected);
        ASSERT_TRUE(took) << ReadFileBytes(exportLua);
        std::cout << r.how << ": hook back after " << took->count() << " ms\n";
    }

    // A hook that cannot be put back (Export.lua became a folder): row 6 says so, and says the
    // script is ready again only once the hook is back.
    const std::size_t from = program.Lines().size();
    fs::remove(exportLua);
    fs::create_directory(exportLua);
    ASSERT_TRUE(program.WaitForLineFrom(from, "STATUS 6 Script Check | N/A", 1s));
    const std::size_t lost = program.Lines().size();
    std::this_thread::sleep_for(300ms);
    fs::remove(exportLua);
    std::ofstream(exportLua, std::ios::binary) << srs;
    ASSERT_TRUE(program.WaitForLineFrom(lost, "STATUS 6 Script Check | StandBy", 1s));
    EXPECT_TRUE(WaitForContent(exportLua, hook + "\r\n" + srs)) << ReadFileBytes(exportLua);
    for (std::size_t i = from; i < program.Lines().size(); ++i) {
        const std::string& line = program.Lines()[i];
        if (line.find("STATUS 6 ") == 0 && line.find("StandBy") != std::string::npos) {
            EXPECT_GE(i, lost) << line;
        }
    }

    // At the end the pilot's own (their last installer's) file is left.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
    EXPECT_EQ(ReadFileBytes(exportLua), srs);
}

}  // namespace
}  // namespace vantrel::test

#endif
