// The whole chain on loopback: the program installs its export script into a fixture
// installation, the real script runs in lua5.1 under cockpit-sim with a captured DED page, a
// companion client registers and receives the rendered page, and at the end every file of the
// pilot's is as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"
#include "core/cockpit/PageScreen.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/MessageHeader.h"
#include "core/protocol/ProtocolCodes.h"
#include "platform/linux/net/LinuxNetworkFactory.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// One server message: the decoded header and exactly header.dsize bytes of payload.
struct ServerMessage {
    MessageHeader header;
    std::vector<uint8_t> payload;
};

// Reads one whole server message, or nothing when none came in time.
std::optional<ServerMessage> ReadMessage(StreamConnection& c, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Receive may return fewer bytes than asked for, so this loops. Header and payload share one
    // deadline, and each call waits only for the milliseconds left. It fails once the deadline
    // passes or Receive returns a negative value; a request for 0 bytes succeeds at once.
    auto readExactly = [&](uint8_t* out, size_t n) {
        size_t got = 0;
        while (got < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            long r = c.Receive(out + got, n - got, static_cast<int>(left.count()));
            if (r < 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    };
    std::array<uint8_t, kMessageHeaderSize> head{};
    if (!readExactly(head.data(), head.size())) return std::nullopt;
    // The payload length comes from the header, so a message with a dsize of 0 is complete after
    // the header.
    ServerMessage m{DecodeMessageHeader(std::span<const uint8_t, kMessageHeaderSize>(head)), {}};
    m.payload.resize(m.header.dsize);
    if (!readExactly(m.payload.data(), m.payload.size())) return std::nullopt;
    return m;
}

// One entry per line of the test data file. A missing file gives an empty list, and the .at()
// below then throws instead of reading past the end.
std::vector<std::string> ExpectedLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(TestDataPath(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(EndToEnd, ScriptInstalledByTheProgramDrivesPagesToAClientAndEverythingIsRestored) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const std::string exportBefore = ReadFileBytes(install.savedGames / "Scripts/Export.lua");
    const std::string optionsBefore = ReadFileBytes(install.savedGames / "Config/options.lua");

    const auto env = ProgramEnvironment(home.path(), install.home);
    ChildProcess program({VANTREL_PROGRAM, "--headless"}, env);
    ASSERT_TRUE(program.WaitForLine("STATUS 6 Script Check | StandBy", 20s));
    int tcpPort = 0;
    // Every output line so far is searched and the last match wins: "STATUS 3 ... <40123>" gives
    // 40123, while no match leaves 0 and fails the next assert.
    for (const auto& line : program.Lines()) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("STATUS 3 .*<([0-9]+)>"))) tcpPort = std::stoi(m[1]);
    }
    ASSERT_GT(tcpPort, 0);
    EXPECT_NE(ReadFileBytes(install.savedGames / "Scripts/Export.lua"), exportBefore);

    ChildProcess sim({"/usr/bin/lua5.1", VANTREL_SOURCE_DIR "/tools/cockpit-sim/cockpit-sim.lua", "--saved-games",
                      install.savedGames.string(), "--aircraft", "F-16C_50", "--indication",
                      "6=" + TestDataPath("indication/f16c_COM_2.txt").string(), "--realtime", "--rate", "30"},
                     env);
    ASSERT_TRUE(program.WaitForLine("PLANE 6 ", 20s));

    posix::LinuxNetworkFactory network;
    auto client = network.ConnectWithTimeout("127.0.0.1", static_cast<uint16_t>(tcpPort), 5, nullptr);
    ASSERT_TRUE(client);
    auto subscribe = BuildSubscribeSingle(PlaneId::F16C, DeviceNo::F16Ded);
    ASSERT_TRUE(client->Send(subscribe.data(), subscribe.size()));

    bool gotPage = false;
    std::vector<std::string> expected = ExpectedLines("indication/f16c_COM_2.expected.txt");
    // Up to 50 messages are read; messages of any other dtype are skipped until an Indication
    // arrives.
    for (int i = 0; i < 50 && !gotPage; ++i) {
        auto m = ReadMessage(*client, 5s);
        ASSERT_TRUE(m) << "no page arrived";
        if (m->header.dtype != Dtype::Indication) continue;
        ASSERT_EQ(m->header.plane_id, PlaneId::F16C);
        ASSERT_EQ(m->header.deviceno, DeviceNo::F16Ded);
        ASSERT_EQ(m->payload.size(), kPagePayloadSize);
        DedScreen screen;
        // Each cell is two bytes, low byte first, so the bytes 0x41 and then 0x00 give 0x0041.
        for (size_t c = 0; c < screen.cells.size(); ++c)
            screen.cells[c] = static_cast<uint16_t>(m->payload[2 * c] | (m->payload[2 * c + 1] << 8));
        for (int r = 0; r < DedScreen::kRows; ++r) EXPECT_EQ(screen.RowText(r), expected.at(static_cast<size_t>(r)));
        gotPage = true;
    }
    EXPECT_TRUE(gotPage);

    program.Signal(SIGTERM);
    bool sawShutdown = false;
    // After SIGTERM, messages are read until a Heartbeat with no payload arrives; a read that
    // times out ends the loop, and the test then fails.
    for (int i = 0; i < 200 && !sawShutdown; ++i) {
        auto m = ReadMessage(*client, 10s);
        if (!m) break;
        sawShutdown = m->header.dtype == Dtype::Heartbeat && m->header.dsize == 0;
    }
    EXPECT_TRUE(sawShutdown);
    EXPECT_EQ(program.Wait(20s), 0);

    EXPECT_EQ(ReadFileBytes(install.savedGames / "Scripts/Export.lua"), exportBefore);
    EXPECT_EQ(ReadFileBytes(install.savedGames / "Config/options.lua"), optionsBefore);
    // A file named options.lua.dcs must also be left beside the restored options.lua.
    EXPECT_TRUE(std::filesystem::exists(install.savedGames / "Config/options.lua.dcs"));
}

// The A-10C II: its own object name, the A-10C's CDU and codes; a client registered for the
// A-10C gets its pages.
TEST(EndToEnd, A10CIIPagesReachAClientRegisteredForTheA10C) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TempDir home;
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "pilot", install));
    const auto env = ProgramEnvironment(home.path(), install.home);
    ChildProcess program({VANTREL_PROGRAM, "--headless"}, env);
    ASSERT_TRUE(program.WaitForLine("STATUS 6 Script Check | StandBy", 20s));
    int tcpPort = 0;
    for (const auto& line : program.Lines()) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("STATUS 3 .*<([0-9]+)>"))) tcpPort = std::stoi(m[1]);
    }
    ASSERT_GT(tcpPort, 0);
    ChildProcess sim({"/usr/bin/lua5.1", VANTREL_SOURCE_DIR "/tools/cockpit-sim/cockpit-sim.lua", "--saved-games",
                      install.savedGames.string(), "--aircraft", "A-10C_2", "--indication",
                      "3=" + TestDataPath("indication/a10c_WAYPT.txt").string(), "--realtime", "--rate", "30"},
                     env);
    ASSERT_TRUE(program.WaitForLine("PLANE 2 ", 20s));

    posix::LinuxNetworkFactory network;
    auto client = network.ConnectWithTimeout("127.0.0.1", static_cast<uint16_t>(tcpPort), 5, nullptr);
    ASSERT_TRUE(client);
    // The sim flies A-10C_2, but the pages are requested under PlaneId::A10C.
    auto subscribe = BuildSubscribeSingle(PlaneId::A10C, DeviceNo::A10Cdu);
    ASSERT_TRUE(client->Send(subscribe.data(), subscribe.size()));
    bool gotPage = false;
    for (int i = 0; i < 50 && !gotPage; ++i) {
        auto m = ReadMessage(*client, 5s);
        ASSERT_TRUE(m) << "no page arrived";
        if (m->header.dtype != Dtype::Indication) continue;
        // EXPECT rather than ASSERT: a mismatch is reported, but the page still counts as
        // received.
        EXPECT_EQ(m->header.plane_id, PlaneId::A10C);
        EXPECT_EQ(m->header.deviceno, DeviceNo::A10Cdu);
        EXPECT_EQ(m->payload.size(), kPagePayloadSize);
        gotPage = true;
    }
    EXPECT_TRUE(gotPage);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
