/*
 * Runs the reference client program as a child process against a relay on loopback sockets and
 * checks what it prints and what reaches the simulator side. A datagram socket plays the export
 * script: the fixture sends a heartbeat for aircraft 2, waits until it is taken, and judges the
 * link once before each test starts. The first test goes from discovery through registration, a
 * click, a page, a value set and a saved frame to the shutdown notice and exit status 0. The
 * second checks the text drawing of a DED page row by row.
 */
#include "ChildProcess.h"
#include "RelayRig.h"
#include "TestSupport.h"
#include "core/protocol/MessageBuilders.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// Polls the client table up to 2500 times, 2 ms apart (about five seconds), counting clients
// registered for the given aircraft; true as soon as at least n are.
bool WaitForClients(LoopbackRelay& owner, std::size_t n, int aircraft) {
    for (int i = 0; i < 2500; ++i) {
        const auto clients = owner.relay.Clients();
        std::size_t registered = 0;
        for (const auto& c : clients)
            registered += c.aircraft == aircraft ? 1 : 0;
        if (registered >= n) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

class ReferenceClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
        ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), "dcsworld,2,0,1,8,2,0,0"));
        // A new connection's heartbeat time is stored before its aircraft is taken: wait for both.
        for (int i = 0; i < 2500 && !(owner.HeartbeatTakenNow() && owner.link.CurrentAircraft() == 2); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(owner.link.CurrentAircraft(), 2);
        // Judged now rather than left for a later check, so the link status the client is told on
        // connecting can be the connected one the first test waits for.
        owner.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
    }
    LoopbackRelay owner;
    RawSocket script{SOCK_DGRAM};
};

TEST_F(ReferenceClient, FindsTheServerPrintsPagesSendsInputsAndEndsOnTheShutdownNotice) {
    TempDir frames;
    ChildProcess client({VANTREL_CLIENT_PROGRAM, "--discover", "--listen", "127.0.0.1", "--timeout", "20",
                         "--json", "--aircraft", "a10c", "--list", "d3,m1", "--click", "12,3005,1",
                         "--save-frames", frames.path().string()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("\"discovering\"", 10s));
    // The server's discovery message, to every port a client may listen on (9100 is the
    // simulator link here, which must shrug it off).
    const auto discovery = BuildDiscoveryMessage(owner.ClientPort());
    RawSocket announcer(SOCK_DGRAM);
    // Sent to each of ports 9100 to 9105 on loopback; the send results are ignored, since a port
    // may have nothing listening.
    for (std::uint16_t port = 9100; port <= 9105; ++port)
        announcer.SendTo(port, std::string(discovery.begin(), discovery.end()));
    ASSERT_TRUE(client.WaitForLine("\"connected\"", 10s));
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"link\",\"status\":\"1\"", 10s));
    ASSERT_TRUE(WaitForClients(owner, 1, 2));
    // The list "d3,m1" is recorded as 3 and 101, and 101 is the subscription the frame below is
    // queued for.
    EXPECT_EQ(owner.relay.Clients()[0].subscriptions, (std::vector<std::uint32_t>{3, 101}));
    int error = 0;
    std::string command;
    // Other commands can reach the script first, so up to ten datagrams are read until one starts
    // with the click prefix.
    for (int i = 0; i < 10 && command.rfind("dcsworld,2,0,2,6,", 0) != 0; ++i)
        command = script.Receive(error);
    EXPECT_EQ(command, "dcsworld,2,0,2,6,2,6,9,12,3005,1");

    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(),
                              ScriptDatagram(2, 2, 3, ReadFileBytes(TestDataPath("indication/a10c_WAYPT.txt")))));
    // The value set follows the page, so once its line is printed the page line, if any, is
    // already among the collected lines.
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(4, 2, 20, "1")));
    ASSERT_TRUE(
        client.WaitForLine("{\"type\":\"values\",\"aircraft\":2,\"device\":20,\"values\":\"1\"}", 10s));
    bool page = false;
    for (const std::string& line : client.Lines())
        if (line.rfind("{\"type\":\"page\",\"page\":\"CDU\",\"aircraft\":2,\"device\":3,\"rows\":[", 0) == 0)
            page = true;
    EXPECT_TRUE(page);

    // A frame of the first display, queued as the frame sender does: header and picture whole.
    const std::string jpeg = "\xFF\xD8 not really a picture \xFF\xD9";
    ASSERT_EQ(owner.relay.SubscribersOf(101, 2).size(), 1u);
    // The frame is addressed to display 1 with the picture's length; the client is expected to
    // print that length and save the bytes as mfcd1.jpg.
    const auto frameHeader = BuildFrameHeader(1, static_cast<std::uint32_t>(jpeg.size()));
    auto frame = std::make_shared<std::vector<std::uint8_t>>(frameHeader.begin(), frameHeader.end());
    frame->insert(frame->end(), jpeg.begin(), jpeg.end());
    owner.relay.SendFrame(101, 2, frame);
    ASSERT_TRUE(
        client.WaitForLine("{\"type\":\"frame\",\"mfcd\":1,\"bytes\":" + std::to_string(jpeg.size()), 10s));
    // The file may appear after the line is printed, so this polls for up to about one second.
    for (int i = 0; i < 500 && !std::filesystem::exists(frames.path() / "mfcd1.jpg"); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(ReadFileBytes(frames.path() / "mfcd1.jpg"), jpeg);

    // Stopping the owner sends the shutdown notice that makes the client print its line and exit
    // with status 0.
    owner.Stop();
    ASSERT_TRUE(client.WaitForLine("{\"type\":\"shutdown\"}", 10s));
    EXPECT_EQ(client.Wait(10s), 0);
}

TEST_F(ReferenceClient, PrintsTheDedPageAsFiveRowsWithInverseCellsMarked) {
    const std::string ded = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    ChildProcess client(
        {VANTREL_CLIENT_PROGRAM, "127.0.0.1:" + std::to_string(owner.ClientPort()), "-a", "6"});
    ASSERT_TRUE(client.WaitForLine("REGISTERED aircraft 6, device 6", 10s));
    ASSERT_TRUE(WaitForClients(owner, 1, 6));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, ded))); // changes the aircraft
    for (int i = 0; i < 2500 && owner.link.CurrentAircraft() != 6; ++i)
        std::this_thread::sleep_for(2ms);
    // Sent again once the current aircraft is 6; the wait for the printed page follows this copy.
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, ded)));
    ASSERT_TRUE(client.WaitForLine("DED page, aircraft 6", 10s));
    std::vector<std::string> page;
    // At most 12 lines after the heading, stopping at the second frame line: top frame, five rows,
    // bottom frame, and any marker lines in between.
    while (page.size() < 12) {
        const auto line = client.ReadLine(5s);
        ASSERT_TRUE(line.has_value());
        page.push_back(*line);
        if (page.size() > 1 && *line == "+------------------------+") break;
    }
    // The expected screen of this capture, one text line per row.
    const std::string expected = ReadFileBytes(TestDataPath("indication/f16c_COM_2.expected.txt"));
    std::vector<std::string> rows;
    for (const std::string& line : page)
        if (line.size() == 26 && line.front() == '|') rows.push_back(line.substr(1, 24));
    ASSERT_EQ(rows.size(), 5u);
    std::string joined;
    for (const auto& r : rows)
        joined += r + "\n";
    EXPECT_EQ(joined, expected);
    // Frame, five rows, frame: any line more is the marker line under a row with inverse cells,
    // which this page has (the scratchpad).
    EXPECT_GT(page.size(), 7u);
    // The client is ended with SIGTERM and its exit status is not checked here.
    client.Signal(SIGTERM);
    client.Wait(5s);
}

} // namespace
} // namespace vantrel::test
