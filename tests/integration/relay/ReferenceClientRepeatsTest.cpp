// The client prints a page again only when it changes, unless told to print every copy.
#include "ChildProcess.h"
#include "RelayRig.h"
#include "TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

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

class ReferenceClientRepeats : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
        ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), "dcsworld,2,0,1,8,2,0,0"));
        for (int i = 0; i < 2500 && !(owner.HeartbeatTakenNow() && owner.link.CurrentAircraft() == 2); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(owner.link.CurrentAircraft(), 2);
        owner.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
    }
    LoopbackRelay owner;
    RawSocket script{SOCK_DGRAM};
};

// The server resends a page while it stands; the client prints it again only when it changes,
// or every copy with --every. A value set sent last marks the end of what the test sent.
TEST_F(ReferenceClientRepeats, PrintsAPageWhenItChangesAndEveryCopyWithEvery) {
    const std::string com2 = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    const std::string ins = ReadFileBytes(TestDataPath("indication/f16c_INS.txt"));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, com2))); // changes the aircraft
    for (int i = 0; i < 2500 && owner.link.CurrentAircraft() != 6; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(owner.link.CurrentAircraft(), 6);
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "every" : "changes only");
        std::vector<std::string> argv = {VANTREL_CLIENT_PROGRAM, "127.0.0.1:" + std::to_string(owner.ClientPort()),
                                         "--json", "-a", "6", "--list", "d6,d17"};
        if (every) argv.push_back("--every");
        ChildProcess client(argv);
        ASSERT_TRUE(client.WaitForLine("\"registered\"", 10s));
        ASSERT_TRUE(WaitForClients(owner, 1, 6));
        // INS three times, COM 2, INS: two changes after the first page.
        for (const std::string* page : {&ins, &ins, &ins, &com2, &ins})
            ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, *page)));
        ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(4, 6, 17, "end")));
        ASSERT_TRUE(client.WaitForLine("\"values\":\"end\"", 10s));
        // A page the server held from before the client came may be printed first.
        std::vector<std::string> pages;
        for (const std::string& line : client.Lines())
            if (line.rfind("{\"type\":\"page\",\"page\":\"DED\"", 0) == 0) pages.push_back(line);
        if (every) {
            EXPECT_GE(pages.size(), 5u);
        } else {
            EXPECT_GE(pages.size(), 3u);
            EXPECT_LE(pages.size(), 4u);
            for (std::size_t i = 1; i < pages.size(); ++i)
                EXPECT_NE(pages[i], pages[i - 1]) << "page " << i << " repeats the one before";
        }
        client.Signal(SIGTERM);
        client.Wait(5s);
        for (int i = 0; i < 2500 && !owner.relay.Clients().empty(); ++i)
            std::this_thread::sleep_for(2ms);
    }
}

} // namespace
} // namespace vantrel::test
