#include "RecordingOwner.h"
#include "RawSockets.h"
#include "core/net/SimulatorLink.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// The script's side: one UDP socket, as the export script opens at every export start.
std::string ReceiveCommand(RawSocket& script) {
    int error = 0;
    return script.Receive(error);
}

TEST(SimulatorLinkSockets, ScriptOverLoopbackThroughConnectPausedResumedAndLost) {
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    std::atomic<std::int64_t> now{1'700'000'000};
    RecordingOwner owner;
    SimulatorLink link(owner, network, udpTable,
                       {[&now] { return now.load() * 1000; }, [](std::chrono::milliseconds) {}});
    ASSERT_TRUE(link.OpenOnFreePort()) << link.Server().LastErrorText();
    EXPECT_TRUE(link.IsBound());
    const std::uint16_t port = link.Server().Port();

    auto script = std::make_unique<RawSocket>(SOCK_DGRAM);
    ASSERT_TRUE(script->Bind(INADDR_LOOPBACK, 0));

    // A malformed datagram first: reception must go on.
    ASSERT_TRUE(script->SendTo(port, "dcsworld,3,0,1,8,1,0,0"));
    ASSERT_TRUE(script->SendTo(port, "dcsworld,2,0,1,8,2,0,0"));
    ASSERT_TRUE(owner.WaitFor("plane 2"));
    EXPECT_EQ(owner.Events(), (std::vector<std::string>{"connected -1", "plane 2"}));
    for (const char* command :
         {"dcsworld,2,0,2,7,1,3,1,1", "dcsworld,2,0,2,7,1,6,1,1", "dcsworld,2,0,2,4,2,0,0,0",
          "dcsworld,2,0,2,7,1,3,1,1", "dcsworld,2,0,2,7,1,6,1,1"}) {
        EXPECT_EQ(ReceiveCommand(*script), command);
    }
    ASSERT_TRUE(script->SendTo(port, "dcsworld,2,0,1,4,2,22,7,1,0,1,0"));
    ASSERT_TRUE(owner.WaitFor("data"));

    link.EvaluateLink(2);
    EXPECT_EQ(link.GetLinkState(), LinkState::Connected);

    // Heartbeats stop, the script's socket stays: paused; they come back: resumed.
    now += 3;
    link.EvaluateLink(2);
    EXPECT_EQ(link.GetLinkState(), LinkState::Paused);
    ASSERT_TRUE(script->SendTo(port, "dcsworld,2,0,1,8,2,0,0"));
    // The datagram thread stores the heartbeat time after its callbacks; wait for it.
    for (int i = 0; i < 500 && link.LastHeartbeat() != now.load() * 1000; ++i)
        std::this_thread::sleep_for(2ms);
    link.EvaluateLink(2);
    EXPECT_EQ(link.GetLinkState(), LinkState::Connected);

    // The script's socket goes away: lost.
    script.reset();
    now += 3;
    link.EvaluateLink(2);
    EXPECT_EQ(link.GetLinkState(), LinkState::None);
    EXPECT_EQ(owner.Count("paused -1"), 1);
    EXPECT_EQ(owner.Count("resumed -1"), 1);
    EXPECT_EQ(owner.Count("lost -1"), 1);
    EXPECT_EQ(link.CurrentAircraft(), 0);
    EXPECT_TRUE(link.Server().Close(5));
}

} // namespace
} // namespace vantrel::test
