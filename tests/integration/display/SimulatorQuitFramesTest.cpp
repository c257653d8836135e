// The simulator quitting while its displays stream, on a real X server and with the installation
// laid out as Steam lays it out: the library under ~/.local/share/Steam, reached through the
// ~/.steam/steam and ~/.steam/root links and named by its real path in libraryfolders.vdf, and the
// simulator started as Proton starts it (a Windows path through the prefix's Z: drive, spelled
// through the link, and WINEPREFIX set).
#if defined(VANTREL_PROGRAM)
#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "TestXServer.h"
#include "core/app/DemoInstallation.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantrel::test {
namespace {

std::size_t CountSince(const ChildProcess& process, std::size_t from, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t i = from; i < process.Lines().size(); ++i) n += process.Lines()[i].rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Reads lines for a while, however many come.
void ReadFor(ChildProcess& process, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto left = duration; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()))
        process.ReadLine(left);
}

std::string WindowsPath(const fs::path& unixPath) {
    std::string out = "Z:";
    for (char c : unixPath.string()) out.push_back(c == '/' ? '\\' : c);
    return out;
}

TEST(SimulatorQuitFrames, FramesStreamUntilTheSimulatorQuitsThenClientsHearLostAndRowFiveSaysSo) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestXServer server(1920, 1080);
    if (!server.Running()) GTEST_SKIP() << server.Why();
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const fs::path real = install.home / ".local/share/Steam";
    fs::create_directories(install.home / ".steam");
    fs::create_directory_symlink(real, install.home / ".steam/steam");
    fs::create_directory_symlink(real, install.home / ".steam/root");
    std::ofstream(real / "steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << real.string()
        << "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"223750\"\t\t\"1\"\n\t\t}\n\t}\n}\n";
    const fs::path linkedLibrary = install.home / ".steam/steam";
    const fs::path prefix = linkedLibrary / "steamapps/compatdata/223750/pfx";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("/", prefix / "dosdevices/z:");

    auto env = ProgramEnvironment(home.path(), install.home);
    env["DISPLAY"] = server.Name();
    ChildProcess program({VANTREL_PROGRAM, "--headless"}, env);
    int tcpPort = 0;
    for (int i = 0; i < 300 && tcpPort == 0; ++i) {
        const auto line = program.ReadLine(10s);
        ASSERT_TRUE(line) << "the program's status rows did not come";
        std::smatch m;
        if (std::regex_search(*line, m, std::regex("STATUS 3 .*<([0-9]+)>"))) tcpPort = std::stoi(m[1]);
    }
    ASSERT_GT(tcpPort, 0);
    ASSERT_TRUE(program.WaitForLine("STATUS 6 ", 30s));
    ChildProcess client({VANTREL_CLIENT_PROGRAM, "127.0.0.1:" + std::to_string(tcpPort), "-a", "f16c", "--list",
                         "m1,m2"});
    ASSERT_TRUE(client.WaitForLine("REGISTERED aircraft 6", 10s));

    auto simEnv = env;
    simEnv["WINEPREFIX"] = prefix.string();
    simEnv["VANTREL_SIM_WINDOW"] = VANTREL_SIM_WINDOW;
    const std::string command = "exec -a '" +
                                WindowsPath(linkedLibrary / "steamapps/common/DCSWorld/bin/DCS.exe") +
                                "' /usr/bin/lua5.1 \"$@\"";
    ChildProcess simulator({"/bin/bash", "-c", command, "cockpit-sim",
                            VANTREL_SOURCE_DIR "/tools/cockpit-sim/cockpit-sim.lua", "--saved-games",
                            install.savedGames.string(), "--aircraft", "F-16C_50", "--realtime", "--rate", "30",
                            "--window", VANTREL_SIM_WINDOW, "--monitor-setup",
                            (install.installPath / "Config/MonitorSetup/Sondrel.Mon.lua").string()},
                           simEnv);
    ASSERT_TRUE(client.WaitForLine("FRAME MFCD 1", 30s));
    ASSERT_TRUE(client.WaitForLine("FRAME MFCD 2", 10s));
    EXPECT_TRUE(program.WaitForLine("STATUS 5 Run Check | Success", 10s));

    // The simulator ends without a word, as a crash or a kill ends it (its window with it).
    const std::size_t programBefore = program.Lines().size();
    const std::size_t clientBefore = client.Lines().size();
    simulator.Signal(SIGKILL);
    simulator.Wait(10s);
    ASSERT_TRUE(client.WaitForLineFrom(clientBefore, "LINK 0", 10s));
    EXPECT_TRUE(program.WaitForLineFrom(programBefore, "STATUS 5 Run Check | StandBy | DCS not running.", 10s));
    // A frame of the last tick may still be on its way; after that, nothing.
    ReadFor(client, 500ms);
    const std::size_t afterLost = client.Lines().size();
    ReadFor(client, 3s);
    EXPECT_EQ(CountSince(client, afterLost, "FRAME"), 0u);
    EXPECT_EQ(CountSince(client, 0, "LINK 0"), 1u);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), 0);
}

} // namespace
} // namespace vantrel::test
#endif
