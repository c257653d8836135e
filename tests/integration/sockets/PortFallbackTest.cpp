/*
 * Checks that the TCP and UDP servers' OpenOnFreePort steps past ports that other sockets already
 * hold, and that it fails once every port it tries is taken. Each case takes the lowest N ports
 * with raw sockets and builds a fresh server. It then checks the chosen or reported port, the
 * running state and the error text. For TCP it also checks that a loopback client is accepted. The
 * held sockets are destroyed with `taken` at the end of each case, so the next case starts from
 * free ports.
 */
#include "RecordingOwner.h"
#include "RawSockets.h"
#include "platform/linux/net/TcpServer.h"
#include "platform/linux/net/UdpServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vantrel::test {
namespace {

// The UDP server needs a receiver, but no datagram is sent in this test, so every call just keeps
// the loop going.
struct NullReceiver : DatagramReceiver {
    bool OnDatagram(const std::uint8_t*, std::size_t, const SocketAddress&) override { return true; }
};

// Other programs holding ports: listening TCP sockets or bound UDP sockets on every address.
std::vector<std::unique_ptr<RawSocket>> TakePorts(int type, int count) {
    std::vector<std::unique_ptr<RawSocket>> taken;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<RawSocket>(type);
        // Ports are taken from kFirstServerPort upward with no gap, so taking N ports leaves
        // kFirstServerPort + N as the first free one.
        const auto port = static_cast<std::uint16_t>(kFirstServerPort + i);
        // The port is streamed into the failure message, so a port already held on the machine
        // shows which one it is.
        EXPECT_TRUE(type == SOCK_STREAM ? socket->Listen(port) : socket->Bind(INADDR_ANY, port)) << port;
        taken.push_back(std::move(socket));
    }
    return taken;
}

TEST(OpenOnFreePort, SkipsTakenPortsAndReportsNineOneOneOneWhenAllAreTaken) {
    struct Case {
        int taken;
        bool opens;
        std::uint16_t port;
    };
    // With 0 taken the server opens on 9100, with 2 on 9102, and with 10 on 9110. With 11 taken it
    // fails, yet Port() still reports 9111.
    const Case cases[] = {{0, true, 9100}, {2, true, 9102}, {10, true, 9110}, {11, false, 9111}};
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        for (const Case& test : cases) {
            SCOPED_TRACE((type == SOCK_STREAM ? "tcp, taken " : "udp, taken ") + std::to_string(test.taken));
            const auto taken = TakePorts(type, test.taken);
            RecordingOwner owner;
            NullReceiver receiver;
            std::unique_ptr<ServerSocket> server;
            // The held sockets bind INADDR_ANY, so they clash with both the any-address TCP server
            // and the loopback UDP server.
            if (type == SOCK_STREAM)
                server = std::make_unique<posix::TcpServer>(owner, kAnyAddress);
            else
                server = std::make_unique<posix::UdpServer>(receiver, kLoopbackAddress);
            EXPECT_EQ(server->OpenOnFreePort(), test.opens);
            EXPECT_EQ(server->Port(), test.port);
            EXPECT_EQ(server->IsRunning(), test.opens);
            if (!test.opens) {
                EXPECT_EQ(server->LastErrorText(), "Address already in use");
            }
            if (type == SOCK_DGRAM) {
                EXPECT_EQ(static_cast<posix::UdpServer&>(*server).IsBound(), test.opens);
            }
            if (test.opens && type == SOCK_STREAM) {
                RawSocket client(SOCK_STREAM);
                EXPECT_TRUE(client.Connect(test.port));
                // An accepted connection shows that the server really listens on the chosen port,
                // not merely that bind succeeded.
                EXPECT_TRUE(owner.WaitFor("accepted"));
            }
        }
    }
}

} // namespace
} // namespace vantrel::test
