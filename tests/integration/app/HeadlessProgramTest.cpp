#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

struct HeadlessProgram : ::testing::Test {
    TempDir home;
    void SetUp() override {
        std::string why;
        if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    }
    std::map<std::string, std::string> Env() const { return ProgramEnvironment(home.path(), home.path()); }
};

TEST_F(HeadlessProgram, PrintsVersion) {
    ChildProcess p({VANTREL_PROGRAM, "--version"}, Env());
    auto line = p.ReadLine(10s);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->rfind("Vantrel v", 0) == 0) << *line;
    EXPECT_EQ(p.Wait(10s), 0);
}

TEST_F(HeadlessProgram, ShowsEveryStatusRowRefusesASecondInstanceAndStopsOnSigterm) {
    ChildProcess first({VANTREL_PROGRAM, "--headless"}, Env());
    ASSERT_TRUE(first.Started());
    for (int row = 0; row < 10; ++row)
        ASSERT_TRUE(first.WaitForLine("STATUS " + std::to_string(row) + " ", 15s)) << "row " << row;

    ChildProcess second({VANTREL_PROGRAM, "--headless"}, Env());
    auto refusal = second.ReadLine(10s);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "MESSAGE 188 'Vantrel' Already Running!!!");
    EXPECT_EQ(second.Wait(10s), 1);
    EXPECT_TRUE(first.WaitForLine("ACTIVATE", 10s));

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(15s), 0);
    // The settings file was written where the user's configuration lives.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "config" / "Morvane" / "Vantrel.conf"));
}

// In the demo every status row ends in a state of its own: none keeps the "..." a row shows
// before its step has run.
TEST_F(HeadlessProgram, DemoShowsARealStateInEveryStatusRow) {
    ChildProcess program({VANTREL_PROGRAM, "--headless", "--demo"}, Env());
    ASSERT_TRUE(program.Started());
    // The stand-in's aircraft arrives after the last start-up step.
    ASSERT_TRUE(program.WaitForLine("PLANE ", 60s));
    while (program.ReadLine(1s)) {
    }
    std::map<int, std::string> last;
    for (const std::string& line : program.Lines()) {
        int row = -1;
        if (std::sscanf(line.c_str(), "STATUS %d ", &row) == 1) last[row] = line;
    }
    for (int row = 0; row < 10; ++row) {
        ASSERT_TRUE(last.count(row)) << "row " << row;
        const std::string& text = last[row];
        EXPECT_EQ(text.find("| ..."), std::string::npos) << text;
        EXPECT_EQ(text.find(" ... |"), std::string::npos) << text;
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), 0);
}

// The demo does not wait for its ICP emulator: the start-up sequence runs to its last step while
// the emulator holds back its pseudo-terminal, and the ICP row takes the emulator once it is ready.
TEST_F(HeadlessProgram, DemoStartsWithoutWaitingForItsIcpEmulatorAndTakesItWhenReady) {
    namespace fs = std::filesystem;
    const fs::path source(VANTREL_SOURCE_DIR);
    const fs::path tools = home.path() / "tools";
    const fs::path release = home.path() / "emulator-may-start";
    fs::create_directories(tools / "icp-sim");
    fs::create_directory_symlink(source / "tools/cockpit-sim", tools / "cockpit-sim");
    fs::create_symlink(source / "tools/icp-sim/demo-keys.txt", tools / "icp-sim/demo-keys.txt");
    std::ofstream(tools / "icp-sim/icp-sim.py")
        << "import os, sys, time\n"
        << "while not os.path.exists(" << release << "): time.sleep(0.05)\n"
        << "os.execv(sys.executable, [sys.executable, " << (source / "tools/icp-sim/icp-sim.py") << "] + sys.argv[1:])\n";
    auto env = Env();
    env["VANTREL_TOOLS_DIR"] = tools.string();
    ChildProcess program({VANTREL_PROGRAM, "--headless", "--demo"}, env);
    ASSERT_TRUE(program.Started());

    // Step 10 has run: row 9 is named (rows not yet reached show "..." throughout).
    bool lastStep = false;
    while (!lastStep) {
        const auto line = program.ReadLine(60s);
        ASSERT_TRUE(line.has_value()) << "the start-up sequence did not reach the ICP step";
        lastStep = line->rfind("STATUS 9 ICP ", 0) == 0;
    }
    for (const std::string& line : program.Lines()) EXPECT_EQ(line.find("ICP emulator ("), std::string::npos) << line;

    std::ofstream(release) << "go\n";
    EXPECT_TRUE(program.WaitForLine("ICP emulator (/dev/pts/", 60s));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
