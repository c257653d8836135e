// The screenshot tool opens every window it knows over the demo and saves each as a PNG: a
// window that no longer opens (a changed flow, a dialog that waits forever) fails here rather
// than in the next run of scripts/screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ChildProcess.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"

#ifdef VANTREL_SCREENSHOTS_PROGRAM

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantrel::test {
namespace {

TEST(Screenshots, EveryWindowIsRenderedInKorean) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server (scripts/test runs one)";
    TempDir scratch;
    const fs::path out = scratch.path() / "shots";
    auto env = ProgramEnvironment(scratch.path(), scratch.path());
    env["DISPLAY"] = display;
    env["TMPDIR"] = scratch.path().string();
    env["VANTREL_DEMO_ICP_QUIET"] = "1";
    // Leaks inside D-Bus, which Qt's platform plugin loads, are not the program's.
    env["LSAN_OPTIONS"] = "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp";
    ChildProcess tool({VANTREL_SCREENSHOTS_PROGRAM, "--out", out.string(), "--language", "ko"}, env);
    ASSERT_TRUE(tool.Started());
    std::vector<std::string> files;
    while (auto line = tool.ReadLine(120s)) files.push_back(*line);
    EXPECT_EQ(tool.Wait(60s), 0);

    // Seven windows: the main window, export settings, advanced options, the recorder, the
    // update dialog, the restart notice and the change history.
    EXPECT_EQ(files.size(), 7u);
    for (const std::string& file : files) {
        EXPECT_EQ(fs::path(file).parent_path(), out) << file;
        EXPECT_TRUE(file.ends_with("-ko.png")) << file;
        const std::string bytes = ReadFileBytes(file);
        EXPECT_GT(bytes.size(), 1000u) << file;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    }
}

}  // namespace
}  // namespace vantrel::test

#endif
