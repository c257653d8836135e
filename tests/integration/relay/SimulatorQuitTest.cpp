// The simulator quitting and starting again while the program runs: cockpit-sim runs the
// program's export script under the name the simulator's process has under Wine, the reference
// client is registered for the F-16C and the test is the ICP device on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <thread>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "PtyPair.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationParser.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/serial/IcpLcd.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

std::size_t CountLines(const ChildProcess& process, const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& line : process.Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// A line containing text among those printed from line index `from` on, read further if needed.
bool SeenSince(ChildProcess& process, std::size_t from, const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (std::size_t i = from;; ++i) {
        while (i >= process.Lines().size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !process.ReadLine(left)) return false;
        }
        if (process.Lines()[i].find(text) != std::string::npos) return true;
    }
}

// cockpit-sim flying the F-16C with a captured DED page, as a process named like the simulator's.
std::unique_ptr<ChildProcess> StartSimulator(const DemoInstallation& install,
                                             const std::map<std::string, std::string>& env) {
    const std::string command =
        "exec -a 'C:\\Program Files\\Eagle Dynamics\\DCS World\\bin\\DCS.exe' /usr/bin/lua5.1 \"$@\"";
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/bash", "-c", command, "cockpit-sim",
                                 VANTREL_SOURCE_DIR "/tools/cockpit-sim/cockpit-sim.lua", "--saved-games",
                                 install.savedGames.string(), "--aircraft", "F-16C_50", "--indication",
                                 "6=" + TestDataPath("indication/f16c_COM_2.txt").string(), "--realtime",
                                 "--rate", "30"},
        env);
}

// The LCD's second line, asked for until it reads as wanted (or time runs out).
bool LcdLineBecomes(PtyPair& pty, const std::string& wanted, std::string& last) {
    for (int i = 0; i < 100; ++i) {
        if (!pty.Send("@4LCD1")) return false;
        last = pty.Receive(24, 2s);
        if (last == wanted) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(SimulatorQuit, ClientsHearLostOnceTheIcpAndRowFiveFollowAndANewStartBringsItBack) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const auto env = ProgramEnvironment(home.path(), install.home);
    std::filesystem::create_directories(home.path() / "config/Morvane");
    std::ofstream(home.path() / "config/Morvane/Vantrel.conf") << "[Settings]\nSerial=\"ICP emulator (" << pty.Path()
                                                               << ")\"\n";

    ChildProcess program({VANTREL_PROGRAM, "--headless"}, env);
    ASSERT_TRUE(program.WaitForLine("STATUS 9 ICP | StandBy", 30s));
    int tcpPort = 0;
    for (const auto& line : program.Lines()) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("STATUS 3 .*<([0-9]+)>"))) tcpPort = std::stoi(m[1]);
    }
    ASSERT_GT(tcpPort, 0);
    ChildProcess client({VANTREL_CLIENT_PROGRAM, "127.0.0.1:" + std::to_string(tcpPort), "-a", "6"});
    ASSERT_TRUE(client.WaitForLine("REGISTERED aircraft 6", 10s));

    const std::string noSimulator = "   UNSUPPORTED PLANE    ";
    auto list = ParseIndicationText(ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt")));
    ASSERT_TRUE(list);
    DedScreen ded;
    ASSERT_TRUE(RenderDedPage(*list, ded));
    const IcpLine dedLine = MakeIcpLine(PlaneId::F16C, 1, ded, nullptr);
    const std::string flying(dedLine.begin(), dedLine.end());
    std::string lcd;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const std::size_t programFrom = program.Lines().size();
        const std::size_t clientFrom = client.Lines().size();
        auto simulator = StartSimulator(install, env);
        ASSERT_TRUE(SeenSince(program, programFrom, "STATUS 5 Run Check | Success | DCS - in cockpit!", 30s));
        ASSERT_TRUE(SeenSince(client, clientFrom, "DED page, aircraft 6", 30s));
        EXPECT_EQ(CountLines(client, "LINK 1"), static_cast<std::size_t>(run));
        EXPECT_TRUE(LcdLineBecomes(pty, flying, lcd)) << lcd;

        // The simulator's process ends without a word (as a crash or a kill would end it).
        const std::size_t before = program.Lines().size();
        const std::size_t clientBefore = client.Lines().size();
        simulator->Signal(SIGKILL);
        simulator->Wait(10s);
        ASSERT_TRUE(SeenSince(client, clientBefore, "LINK 0", 10s));
        EXPECT_TRUE(SeenSince(program, before, "STATUS 5 Run Check | StandBy | DCS not running.", 10s));
        EXPECT_TRUE(SeenSince(program, before, "PLANE 0 ", 10s));
        EXPECT_TRUE(SeenSince(program, before, "LINK 0", 10s));
        EXPECT_TRUE(LcdLineBecomes(pty, noSimulator, lcd)) << lcd;
        // Once: nothing more comes while the simulator stays away.
        const std::size_t afterLost = client.Lines().size();
        EXPECT_FALSE(SeenSince(client, afterLost, "LINK", 3s));
        EXPECT_EQ(CountLines(client, "LINK 0"), static_cast<std::size_t>(run));
    }

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
