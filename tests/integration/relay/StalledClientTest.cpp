// A phone that stops reading (an app sent to the background) beside one that reads, in a
// network namespace of the test's own, with real heartbeats and the link judged on the wall clock
// as the run check does.
#include "../services/NetnsThread.h"
#include "RelayRig.h"
#include "TestSupport.h"
#include "client/ServerMessageStream.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/MessageBuilders.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

std::int64_t WallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(StalledClient, ReaderGetsEveryPageLinkStaysAndTheStalledOneIsClosedWithoutATornMessage) {
    const std::string ded = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    ASSERT_FALSE(ded.empty());
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([&] {
        ClientServerOptions options;
        // The program's 1 MiB, and the megabytes the OS would buffer, would take minutes of pages.
        options.maxQueuedBytes = 16 * 1024;
        options.socketSendBuffer = 16 * 1024;
        LoopbackRelay relay(options);
        ASSERT_TRUE(relay.Open());
        relay.now.store(WallSeconds());
        RawSocket script(SOCK_DGRAM);
        ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
        const std::string heartbeat = "dcsworld,2,0,1,8,6,0,0";
        ASSERT_TRUE(script.SendTo(relay.SimulatorPort(), heartbeat));
        for (int i = 0; i < 2500 && relay.link.CurrentAircraft() != 6; ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(relay.link.CurrentAircraft(), 6);
        relay.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
        ASSERT_EQ(relay.link.GetLinkState(), LinkState::Connected);

        TestClient reader;
        RawSocket stalled(SOCK_STREAM);
        const int small = 4096;
        ::setsockopt(stalled.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_TRUE(stalled.Connect(relay.ClientPort()));
        const auto registration = BuildSubscribeSingle(6, 6);
        ASSERT_TRUE(stalled.Send(std::string(registration.begin(), registration.end())));
        ASSERT_TRUE(reader.Connect(relay.ClientPort()));
        ASSERT_TRUE(reader.Send(registration));
        const auto registered = [&] {
            const auto clients = relay.relay.Clients();
            return clients.size() == 2 && clients[0].aircraft == 6 && clients[1].aircraft == 6;
        };
        for (int i = 0; i < 2500 && !registered(); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(registered());
        const std::size_t linksBefore = relay.events.Links().size();

        constexpr int kPages = 300;
        // The reader reads as a phone in use does, all along.
        int pages = 0;
        std::thread reading([&] {
            while (pages < kPages) {
                const auto m = reader.Next();
                if (!m) return;
                pages += m->payload.size() == kPageSize ? 1 : 0;
            }
        });

        // Three seconds of pages.
        const std::string page = "dcsworld,2,0,1,2,6,6," + std::to_string(ded.size()) + "," + ded;
        std::vector<int> states;
        for (int i = 0; i < kPages; ++i) {
            // Heartbeats twice a second, the link judged once a second a little after one.
            relay.now.store(WallSeconds());
            if (i % 50 == 0) {
                EXPECT_TRUE(script.SendTo(relay.SimulatorPort(), heartbeat));
            }
            if (i % 100 == 25) {
                relay.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
                states.push_back(relay.link.GetLinkState());
            }
            EXPECT_TRUE(script.SendTo(relay.SimulatorPort(), page));
            std::this_thread::sleep_for(10ms);
        }

        reading.join();
        EXPECT_EQ(pages, kPages);
        EXPECT_EQ(states, std::vector<int>(states.size(), LinkState::Connected));
        EXPECT_EQ(relay.events.Links().size(), linksBefore); // no LINK line
        EXPECT_EQ(relay.relay.Clients().size(), 1u);          // the stalled one went

        // What reached the stalled client: whole messages; at most the last is cut by the reset.
        ServerMessageStream stream;
        int error = 0;
        for (;;) {
            const std::string more = stalled.Receive(error);
            if (more.empty()) break;
            stream.Feed({reinterpret_cast<const std::uint8_t*>(more.data()), more.size()});
        }
        EXPECT_EQ(error, ECONNRESET);
        int whole = 0;
        ServerMessage message;
        ServerStreamStep step;
        while ((step = stream.Next(message)) == ServerStreamStep::Message)
            ++whole;
        EXPECT_EQ(step, ServerStreamStep::NeedMore);
        EXPECT_GT(whole, 0);
        EXPECT_LT(whole, kPages);
    });
}

} // namespace
} // namespace vantrel::test
