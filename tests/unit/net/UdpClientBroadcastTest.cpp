/*
 * Tests UdpClientBroadcast over fake adapters. Open lists the adapters and opens a socket for
 * those that can send. Broadcast and SendDiscovery send from each socket to a run of six
 * consecutive ports. Refresh follows later adapter changes, replacing only the sockets whose
 * adapter changed. Tests read the fake's counts of sockets made and still open, and its record of
 * sends, which TakeSent empties.
 */
#include "core/net/UdpClientBroadcast.h"

#include "platform/fake/FakeNetworkAdapters.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

AdapterInfo Adapter(const std::string& name, std::uint32_t ip, int status = connection_status::kConnected,
                    const std::string& friendly = "") {
    AdapterInfo info;
    info.adapterName = name;
    info.description = name + " controller";
    info.friendlyName = friendly;
    info.connectionStatus = status;
    info.ip.value = ip;
    info.ip.text = ip ? std::to_string(ip >> 24) + ".0.0." + std::to_string(ip & 0xFF) : "0.0.0.0";
    return info;
}

std::vector<std::string> AdapterNamesOf(const std::vector<FakeNetworkAdapters::Sent>& sent) {
    std::vector<std::string> names;
    for (const auto& s : sent)
        names.push_back(s.adapter);
    return names;
}

class UdpClientBroadcastTest : public ::testing::Test {
protected:
    FakeNetworkAdapters adapters;
};

TEST_F(UdpClientBroadcastTest, SocketsOnlyForAdaptersThatCanSend) {
    // wlan0 has no carrier and eth1's socket creation fails, so both stay listed without a socket;
    // tap0 has address 0 and still gets one.
    adapters.SetAdapters(std::vector<AdapterInfo>{
        Adapter("eth0", 0x0A000001), Adapter("wlan0", 0x0A000002, connection_status::kMediaDisconnected),
        Adapter("eth1", 0x0A000003), Adapter("tap0", 0)});
    adapters.FailSocketFor("eth1");
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(broadcaster.Open());

    const auto views = broadcaster.Adapters();
    ASSERT_EQ(views.size(), 4u);
    std::vector<std::pair<std::string, bool>> seen;
    for (const auto& view : views)
        seen.emplace_back(view.info.adapterName, view.hasSocket);
    const std::vector<std::pair<std::string, bool>> expected{
        {"eth0", true}, {"wlan0", false}, {"eth1", false}, {"tap0", true}};
    EXPECT_EQ(seen, expected);
    // AdapterCount counts listed adapters, with or without a socket.
    EXPECT_EQ(broadcaster.AdapterCount(), 4u);
}

TEST_F(UdpClientBroadcastTest, BroadcastGoesToSixPortsFromEachSelectedAdapter) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001), Adapter("eth1", 0x0A000003)});
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(broadcaster.Open(9100));
    const std::vector<std::uint8_t> bytes{1, 2, 3};

    EXPECT_TRUE(broadcaster.Broadcast(bytes));
    auto sent = adapters.TakeSent();
    // Two adapters times six ports. Sends go port by port, eth0 then eth1 on each port, so i = 3
    // is eth1 on port 9101.
    ASSERT_EQ(sent.size(), 12u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].port, 9100 + i / 2) << i;
        EXPECT_EQ(sent[i].adapter, i % 2 == 0 ? "eth0" : "eth1") << i;
        EXPECT_EQ(sent[i].destination, kLimitedBroadcastAddress);
        EXPECT_EQ(sent[i].bytes, bytes);
    }

    // An adapter address selects only the adapter with that address, so eth1 alone sends on all
    // six ports.
    EXPECT_TRUE(broadcaster.Broadcast(bytes, 0x0A000003));
    EXPECT_EQ(AdapterNamesOf(adapters.TakeSent()), std::vector<std::string>(6, "eth1"));

    // No adapter has this address, so nothing is sent, yet Broadcast still returns true.
    EXPECT_TRUE(broadcaster.Broadcast(bytes, 0x0A0000FF));
    EXPECT_TRUE(adapters.TakeSent().empty());
}

TEST_F(UdpClientBroadcastTest, DiscoveryMessageCarriesTheClientServerPort) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    // The second argument sets the destination, so discovery goes to loopback instead of the
    // limited broadcast address seen in the test above.
    UdpClientBroadcast broadcaster(adapters, kLoopbackAddress);
    ASSERT_TRUE(broadcaster.Open());
    broadcaster.SendDiscovery(9102);
    auto sent = adapters.TakeSent();
    ASSERT_EQ(sent.size(), 6u);
    const auto& bytes = sent.back().bytes;
    // The message is 34 bytes and ends with the client server port 9102, which is 0x238E, low byte
    // first.
    ASSERT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes[32], 0x8E);
    EXPECT_EQ(bytes[33], 0x23);
    // The last of the six sends goes to the sixth consecutive port, 9105.
    EXPECT_EQ(sent.back().port, 9105);
    EXPECT_EQ(sent.back().destination, kLoopbackAddress);
}

TEST_F(UdpClientBroadcastTest, ListOnlyPortOpensNoSockets) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    UdpClientBroadcast broadcaster(adapters);
    // With this base port the adapters are listed, but no socket is opened, so a broadcast sends
    // nothing.
    ASSERT_TRUE(broadcaster.Open(kListOnlyBasePort));
    EXPECT_EQ(broadcaster.AdapterCount(), 1u);
    EXPECT_EQ(adapters.OpenSockets(), 0);
    broadcaster.Broadcast(std::vector<std::uint8_t>{1});
    EXPECT_TRUE(adapters.TakeSent().empty());
}

TEST_F(UdpClientBroadcastTest, FailedEnumerationLeavesNoAdapters) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(broadcaster.Open());
    adapters.SetAdapters(std::nullopt);
    // When enumeration fails on a reopen, Open fails and still drops the earlier adapters and
    // their sockets.
    EXPECT_FALSE(broadcaster.Open());
    EXPECT_EQ(broadcaster.AdapterCount(), 0u);
    EXPECT_EQ(adapters.OpenSockets(), 0);
    broadcaster.Broadcast(std::vector<std::uint8_t>{1});
    EXPECT_TRUE(adapters.TakeSent().empty());
}

TEST_F(UdpClientBroadcastTest, ReopenAndCloseReleaseSockets) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001), Adapter("eth1", 0x0A000003)});
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(broadcaster.Open());
    // Opening again releases the first open's sockets, so two adapters leave two open sockets, not
    // four.
    ASSERT_TRUE(broadcaster.Open());
    EXPECT_EQ(adapters.OpenSockets(), 2);
    broadcaster.Close();
    EXPECT_EQ(adapters.OpenSockets(), 0);
    EXPECT_EQ(broadcaster.AdapterCount(), 0u);
}

// Links and addresses that come, change and go: only what changed gets a new socket.
TEST_F(UdpClientBroadcastTest, RefreshFollowsTheAdaptersAndKeepsSocketsThatStillFit) {
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(broadcaster.Open());
    // Refresh returns false when nothing changed and makes no socket. SocketsMade counts every
    // creation so far, and OpenSockets counts only those still open.
    EXPECT_FALSE(broadcaster.Refresh()) << "nothing changed";
    EXPECT_EQ(adapters.SocketsMade(), 1);

    // Wi-Fi comes up: a socket for it, eth0 keeps its own.
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001), Adapter("wlan0", 0x0A000002)});
    EXPECT_TRUE(broadcaster.Refresh());
    EXPECT_EQ(adapters.SocketsMade(), 2);
    EXPECT_EQ(adapters.OpenSockets(), 2);
    broadcaster.SendDiscovery(9102);
    // Two adapters with sockets each send discovery on six ports.
    EXPECT_EQ(AdapterNamesOf(adapters.TakeSent()).size(), 12u);

    // A renewal moves wlan0 to another address: its old socket goes, a new one is bound.
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001), Adapter("wlan0", 0x0A000009)});
    EXPECT_TRUE(broadcaster.Refresh());
    // The readdressed wlan0 costs one new socket while eth0 keeps its own, so three have been made
    // and two are still open.
    EXPECT_EQ(adapters.SocketsMade(), 3);
    EXPECT_EQ(adapters.OpenSockets(), 2);
    EXPECT_EQ(broadcaster.Adapters()[1].info.ip.value, 0x0A000009u);

    // Carrier lost on eth0: listed still, without a socket; a gone adapter's socket closes.
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001, connection_status::kMediaDisconnected)});
    EXPECT_TRUE(broadcaster.Refresh());
    // wlan0 is gone and eth0 has lost its carrier, so no socket stays open and discovery sends
    // nothing.
    EXPECT_EQ(adapters.OpenSockets(), 0);
    ASSERT_EQ(broadcaster.AdapterCount(), 1u);
    EXPECT_FALSE(broadcaster.Adapters()[0].hasSocket);
    broadcaster.SendDiscovery(9102);
    EXPECT_TRUE(adapters.TakeSent().empty());

    // A failed enumeration is not "no adapters".
    adapters.SetAdapters(std::nullopt);
    // Refresh reports no change and keeps the last good list rather than emptying it.
    EXPECT_FALSE(broadcaster.Refresh());
    EXPECT_EQ(broadcaster.AdapterCount(), 1u);

    // Once closed, changes open nothing.
    broadcaster.Close();
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    // Once closed, Refresh returns false and opens nothing, even though an adapter appeared.
    EXPECT_FALSE(broadcaster.Refresh());
    EXPECT_EQ(adapters.OpenSockets(), 0);
    EXPECT_EQ(broadcaster.AdapterCount(), 0u);
}

TEST_F(UdpClientBroadcastTest, RefreshInListOnlyModeOpensNoSockets) {
    UdpClientBroadcast broadcaster(adapters);
    // Open succeeds in list-only mode before the test sets any adapter; the later Refresh lists
    // eth0 without making a socket.
    ASSERT_TRUE(broadcaster.Open(kListOnlyBasePort));
    adapters.SetAdapters(std::vector<AdapterInfo>{Adapter("eth0", 0x0A000001)});
    EXPECT_TRUE(broadcaster.Refresh());
    EXPECT_EQ(broadcaster.AdapterCount(), 1u);
    EXPECT_EQ(adapters.SocketsMade(), 0);
}

TEST(AdapterView, NameAndWhetherListed) {
    struct Case {
        std::string friendly, description, ipText, name;
        bool listed;
    } cases[] = {
        {"eth0", "e1000e", "10.0.0.1", "eth0", true},
        {"", "e1000e", "10.0.0.1", "e1000e", true},
        {"wlan0", "iwlwifi", "0.0.0.0", "wlan0", false},
        {"wlan0", "iwlwifi", "", "wlan0", false},
    };
    for (const auto& c : cases) {
        AdapterView view;
        view.info.friendlyName = c.friendly;
        view.info.description = c.description;
        view.info.ip.text = c.ipText;
        EXPECT_EQ(view.DisplayName(), c.name);
        EXPECT_EQ(view.Listed(), c.listed) << c.ipText;
    }
}

} // namespace
} // namespace vantrel
