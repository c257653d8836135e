/*
 * Tests posix::UdpServer bound to loopback: it delivers each datagram with its sender, answers
 * that sender, binds one loopback socket only, and stops delivering once the receiver returns
 * false. ProcUdpTable and ConnectWithTimeout are tested too. CollectingReceiver records each
 * datagram under a mutex and signals a condition variable, so the test thread can wait for a given
 * count.
 */
#include "platform/linux/net/UdpServer.h"

#include "RawSockets.h"
#include "platform/linux/net/ConnectWithTimeout.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// Returning false for "stop" ends the server's delivery loop; any other payload keeps it running.
struct CollectingReceiver : DatagramReceiver {
    bool OnDatagram(const std::uint8_t* bytes, std::size_t count, const SocketAddress& sender) override {
        std::lock_guard lock(mutex);
        // The bytes are copied into a string, so the record holds its own payload after the call.
        datagrams.emplace_back(std::string(reinterpret_cast<const char*>(bytes), count), sender);
        changed.notify_all();
        return std::string(reinterpret_cast<const char*>(bytes), count) != "stop";
    }
    // The predicate form covers datagrams that arrived before the wait began and spurious
    // wake-ups. It returns false if the count is not reached in time.
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return datagrams.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, SocketAddress>> datagrams;
};

TEST(UdpServer, DeliversDatagramsWithTheirSenderAndAnswersThere) {
    CollectingReceiver receiver;
    posix::UdpServer server(receiver, kLoopbackAddress);
    ASSERT_TRUE(server.OpenOnFreePort());
    RawSocket script(SOCK_DGRAM);
    // Port 0 lets the kernel pick a port, which LocalPort then reads to compare with the reported
    // sender.
    ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
    ASSERT_TRUE(script.SendTo(server.Port(), "dcsworld,2,0,1,8,1,0,0"));
    ASSERT_TRUE(receiver.WaitFor(1));
    const SocketAddress sender = receiver.datagrams[0].second;
    EXPECT_EQ(receiver.datagrams[0].first, "dcsworld,2,0,1,8,1,0,0");
    EXPECT_EQ(sender, (SocketAddress{kLoopbackAddress, script.LocalPort()}));

    const std::string command = "dcsworld,2,0,2,7,1,3,1,1";
    EXPECT_TRUE(server.SendTo(sender, command.data(), command.size()));
    int error = 0;
    EXPECT_EQ(script.Receive(error), command);
}

TEST(UdpServer, ListensOnLoopbackOnly) {
    CollectingReceiver receiver;
    posix::UdpServer server(receiver, kLoopbackAddress);
    ASSERT_TRUE(server.OpenOnFreePort());
    int rows = 0;
    // Only rows on the server's port count; exactly one, and on loopback, means no wildcard socket
    // was opened as well.
    for (const auto& endpoint : posix::ProcUdpTable().LocalEndpoints()) {
        if (endpoint.port != server.Port()) continue;
        ++rows;
        EXPECT_EQ(endpoint.ip, kLoopbackAddress);
    }
    EXPECT_EQ(rows, 1);
}

TEST(UdpServer, ReceiverEndingTheLoopStopsDeliveryAndCloseStillReturns) {
    CollectingReceiver receiver;
    posix::UdpServer server(receiver, kLoopbackAddress);
    ASSERT_TRUE(server.OpenOnFreePort());
    RawSocket script(SOCK_DGRAM);
    ASSERT_TRUE(script.SendTo(server.Port(), "stop"));
    ASSERT_TRUE(receiver.WaitFor(1));
    // The return value is ignored; what matters is that nothing is delivered within the 200 ms
    // that follows.
    script.SendTo(server.Port(), "after");
    EXPECT_FALSE(receiver.WaitFor(2, 200ms));
    // The script's first SendTo bound it implicitly, so LocalPort gives a real port. The server
    // refuses to send once its loop has ended.
    EXPECT_FALSE(server.SendTo(SocketAddress{kLoopbackAddress, script.LocalPort()}, "x", 1));
    EXPECT_TRUE(server.Close(5));
}

TEST(ProcUdpTable, SeesABoundSocketUntilItCloses) {
    auto script = std::make_unique<RawSocket>(SOCK_DGRAM);
    ASSERT_TRUE(script->Bind(INADDR_LOOPBACK, 0));
    const std::uint16_t port = script->LocalPort();
    posix::ProcUdpTable table;
    EXPECT_TRUE(table.HasLocalPort(port));
    // Destroying the socket closes it, and HasLocalPort reads the table anew, so the port is gone.
    script.reset();
    EXPECT_FALSE(table.HasLocalPort(port));
    // A table file that cannot be read gives an empty list rather than an error.
    EXPECT_TRUE(posix::ProcUdpTable("/nonexistent/udp").LocalEndpoints().empty());
}

TEST(ConnectWithTimeout, ConnectsToListenersAndFailsCleanlyOtherwise) {
    RawSocket listener(SOCK_STREAM);
    // One listener on kFirstServerPort; the case on the next port expects nothing to listen there,
    // so the connect is refused.
    ASSERT_TRUE(listener.Listen(kFirstServerPort));
    struct Case {
        const char* host;
        std::uint16_t port;
        bool connects;
        const char* error;
    };
    // A null error text only requires some message, for failures whose wording comes from name
    // resolution.
    const Case cases[] = {
        {"127.0.0.1", kFirstServerPort, true, ""},
        {"localhost", kFirstServerPort, true, ""},
        {"127.0.0.1", kFirstServerPort + 1, false, "Connection refused"},
        {"127.0.0.", kFirstServerPort, false, "not an IPv4 address: 127.0.0."},
        {"", kFirstServerPort, false, nullptr},
        {"no-such-host.invalid", kFirstServerPort, false, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.host) + ":" + std::to_string(test.port));
        std::string error;
        const auto connection = posix::ConnectWithTimeout(test.host, test.port, 2, &error);
        EXPECT_EQ(connection != nullptr, test.connects);
        if (test.error != nullptr) {
            EXPECT_EQ(error, test.error);
        } else {
            EXPECT_FALSE(error.empty());
        }
        if (!connection) continue;
        EXPECT_EQ(connection->PeerAddress(), (SocketAddress{kLoopbackAddress, kFirstServerPort}));
        // The listener's backlog holds the connection ConnectWithTimeout made until it is accepted
        // here.
        const int peer = ::accept(listener.fd(), nullptr, nullptr);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(connection->Send("ping", 4));
        char buffer[8] = {};
        EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 4);
        EXPECT_EQ(::send(peer, "pong", 4, 0), 4);
        char reply[8] = {};
        EXPECT_EQ(connection->Receive(reply, sizeof reply, 2000), 4);
        EXPECT_EQ(std::string(reply, 4), "pong");
        // A time-out of 0 returns 0 at once when no data is waiting.
        EXPECT_EQ(connection->Receive(reply, sizeof reply, 0), 0); // nothing more yet
        ::close(peer);
        // After the peer closes, Receive gives -1, apart from the 0 that meant no data yet.
        EXPECT_EQ(connection->Receive(reply, sizeof reply, 2000), -1);
    }
}

} // namespace
} // namespace vantrel::test
