// A browser tab that stops reading (sent to the background) beside a tab that reads, both on the
// WebSocket: the reader gets every page, the stalled one is dropped without costing anyone time.
#include "TestSupport.h"
#include "WebClient.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/MessageBuilders.h"
#include "core/web/WebGateway.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

TEST(StalledTab, TheReadingTabGetsEveryPageAndTheStalledOneIsDropped) {
    const std::string ded = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    ASSERT_FALSE(ded.empty());
    ClientServerOptions options;
    // The program's 1 MiB, and the megabytes the OS would buffer, would take minutes of pages.
    options.maxQueuedBytes = 16 * 1024;
    options.socketSendBuffer = 16 * 1024;
    LoopbackRelay relay(options, {}, [](ClientRelay& clients) {
        return std::make_unique<WebGateway>(clients, WebGateway::Setup{});
    });
    ASSERT_TRUE(relay.Open());
    RawSocket script(SOCK_DGRAM);
    ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
    ASSERT_TRUE(script.SendTo(relay.SimulatorPort(), "dcsworld,2,0,1,8,6,0,0"));
    for (int i = 0; i < 2500 && relay.link.CurrentAircraft() != 6; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(relay.link.CurrentAircraft(), 6);

    const std::uint16_t port = relay.ClientPort();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    WebClient reader, stalled;
    stalled.ShrinkReceiveBuffer();
    for (WebClient* tab : {&stalled, &reader}) {
        ASSERT_TRUE(tab->Connect(port));
        auto handshake = tab->Upgrade(port, origin);
        ASSERT_TRUE(handshake);
        ASSERT_EQ(handshake->status, 101);
        ASSERT_TRUE(tab->SendBinary(BuildSubscribeSingle(6, 6)));
        auto answer = tab->NextMessage();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->payload, "1");
    }

    constexpr int kPages = 300;
    int pages = 0;
    std::thread reading([&] {
        while (pages < kPages) {
            const auto m = reader.NextMessage();
            if (!m) return;
            pages += m->payload.size() == kPageSize ? 1 : 0;
        }
    });
    const std::string page = "dcsworld,2,0,1,2,6,6," + std::to_string(ded.size()) + "," + ded;
    for (int i = 0; i < kPages; ++i) {
        EXPECT_TRUE(script.SendTo(relay.SimulatorPort(), page));
        std::this_thread::sleep_for(10ms);
    }
    reading.join();
    EXPECT_EQ(pages, kPages);
    for (int i = 0; i < 1000 && relay.relay.Clients().size() != 1; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(relay.relay.Clients().size(), 1u); // the stalled tab went
    EXPECT_TRUE(stalled.Ended());
}

} // namespace
} // namespace vantrel::test
