// The Winsock servers on loopback under Wine (or Windows): the TCP server with its one network
// thread, queues and close, the UDP server, and outgoing connections, all through the factory the
// program uses.
#include "RecordingOwner.h"

#include "platform/windows/net/WinsockNetworkFactory.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel::windows_platform {
namespace {

using namespace std::chrono_literals;

// Reads until count bytes have arrived or ten seconds have passed, so a slow connection cannot
// hang the test; it can return fewer bytes than asked, or more when the last chunk runs past
// count, and the caller's equality check catches either.
std::string ReceiveExactly(StreamConnection& connection, std::size_t count) {
    std::string out;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
        const long got = connection.Receive(buffer, sizeof buffer, 200);
        // Once the peer has ended the connection, Receive returns a negative value, as the
        // end-of-connection check further down expects, so reading stops at once rather than
        // looping until the deadline.
        if (got < 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

TEST(WinsockTcpServer, ServesClientsBothWaysAndEndsThemAtClose) {
    WinsockNetworkFactory factory;
    test::RecordingOwner owner;
    auto server = factory.CreateTcpServer(owner, kLoopbackAddress);
    ASSERT_TRUE(server->OpenOnFreePort()) << server->LastErrorText();
    EXPECT_TRUE(server->IsRunning());
    const std::uint16_t port = server->Port();
    // Servers take ports from kFirstServerPort upward, so a port below it would mean the search
    // did not start there.
    EXPECT_GE(port, kFirstServerPort);

    // A second server takes the next port: the first one's port is its own.
    test::RecordingOwner otherOwner;
    auto other = factory.CreateTcpServer(otherOwner, kLoopbackAddress);
    ASSERT_TRUE(other->OpenOnFreePort());
    // The first server is still open here, so the search must step past its port to a higher one.
    EXPECT_GT(other->Port(), port);
    other->Close(5);

    std::string error;
    auto client = factory.ConnectWithTimeout("127.0.0.1", port, 5, &error);
    ASSERT_TRUE(client) << error;
    // Waiting for the accept event first makes sure owner.Clients() has an entry before the test
    // reads front() from it.
    ASSERT_TRUE(owner.WaitFor("accepted"));
    ASSERT_TRUE(client->Send("hello", 5));
    ASSERT_TRUE(owner.WaitFor("client data 127.0.0.1:"));
    // The newest event ends with the payload after a space, following the sender's address.
    EXPECT_NE(owner.Events().back().find(" hello"), std::string::npos);

    // Many messages at once, more than the socket takes without the reader: all arrive, in order.
    auto accepted = owner.Clients().front();
    std::string expected;
    // Each message is "message N", then 200 x's, then a newline: 210 bytes for i = 0, 213 bytes
    // for i = 1999, and 424,890 bytes in all.
    for (int i = 0; i < 2000; ++i) {
        const std::string message = "message " + std::to_string(i) + std::string(200, 'x') + "\n";
        expected += message;
        ASSERT_TRUE(accepted->Send(message.data(), message.size())) << i;
    }
    // Any lost, repeated or reordered message changes the string, so exact equality checks both
    // that all messages arrived and that they arrived in order.
    EXPECT_EQ(ReceiveExactly(*client, expected.size()), expected);

    // Close: the last message still reaches the client, which then sees the end.
    ASSERT_TRUE(accepted->Send("bye", 3));
    EXPECT_TRUE(server->Close(5));
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(ReceiveExactly(*client, 3), "bye");
    char byte;
    EXPECT_EQ(client->Receive(&byte, 1, 2000), -1);
    // Exactly one "closed" event: Close reports the accepted client once, however many paths lead
    // it to end.
    EXPECT_EQ(owner.CountPrefix("closed"), 1);
    EXPECT_FALSE(accepted->Send("late", 4)) << "an ended connection takes nothing more";
}

TEST(WinsockTcpServer, DropsAClientThatStopsReadingAndRefusesOneOverTheLimit) {
    WinsockNetworkFactory factory;
    test::RecordingOwner owner;
    ClientServerOptions options;
    options.maxClients = 1;
    // A 64 KiB queue and an 8 KiB socket buffer let a client that never reads fill both after only
    // a few 16 KiB chunks.
    options.maxQueuedBytes = 64 * 1024;
    options.socketSendBuffer = 8 * 1024;
    std::atomic<int> logged{0};
    // The counter is atomic because the callback can run on the server's thread while this thread
    // reads it.
    options.log = [&](std::string_view) { ++logged; };
    auto server = factory.CreateTcpServer(owner, kLoopbackAddress, options);
    ASSERT_TRUE(server->OpenOnFreePort());
    auto reader = factory.ConnectWithTimeout("127.0.0.1", server->Port(), 5);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(owner.WaitFor("accepted"));
    auto extra = factory.ConnectWithTimeout("127.0.0.1", server->Port(), 5);
    ASSERT_TRUE(extra);
    char byte;
    // Only the reader fits under maxClients = 1, so the second connection is ended without an
    // accept event.
    EXPECT_EQ(extra->Receive(&byte, 1, 5000), -1) << "the connection over the limit is reset";
    EXPECT_EQ(owner.CountPrefix("accepted"), 1);

    auto accepted = owner.Clients().front();
    const std::string chunk(16 * 1024, 'f');
    bool refused = false;
    // Up to 1000 chunks of 16 KiB each, stopping at the first Send that is refused.
    for (int i = 0; i < 1000 && !refused; ++i)
        refused = !accepted->Send(chunk.data(), chunk.size());
    EXPECT_TRUE(refused) << "a reader that stopped cannot make the queue grow without bound";
    EXPECT_TRUE(owner.WaitFor("closed"));
    EXPECT_FALSE(accepted->IsOpen());
    EXPECT_GE(logged.load(), 2);
}

// OnDatagram can run on the server's thread, so each field it writes is guarded by mutex_; WaitFor
// waits up to five seconds for the count to reach n.
class DatagramRecorder : public DatagramReceiver {
public:
    bool OnDatagram(const std::uint8_t* bytes, std::size_t count, const SocketAddress& sender) override {
        std::lock_guard lock(mutex_);
        received_.emplace_back(reinterpret_cast<const char*>(bytes), count);
        sender_ = sender;
        changed_.notify_all();
        return true;
    }
    bool WaitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return received_.size() >= n; });
    }
    std::vector<std::string> received_;
    SocketAddress sender_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST(WinsockUdpServer, ReceivesDatagramsAnswersTheSenderAndStops) {
    WinsockNetworkFactory factory;
    DatagramRecorder recorder;
    auto server = factory.CreateUdpServer(recorder, kLoopbackAddress);
    ASSERT_TRUE(server->OpenOnFreePort()) << server->LastErrorText();

    // A plain Winsock socket plays the far side, so the server is tested against a peer it did not
    // create.
    SOCKET peer = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server->Port());
    for (const char* text : {"dcsworld,1", "dcsworld,2"})
        ::sendto(peer, text, static_cast<int>(std::strlen(text)), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ(recorder.received_, (std::vector<std::string>{"dcsworld,1", "dcsworld,2"}));

    // sender_ holds the address the system gave the peer on its first sendto, so the answer goes
    // back to that socket.
    ASSERT_TRUE(server->SendTo(recorder.sender_, "answer", 6));
    char buffer[64];
    const int got = ::recv(peer, buffer, sizeof buffer, 0);
    // A failed recv returns a negative count, which is turned into an empty string here so that it
    // is never used as a length.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "answer");
    ::closesocket(peer);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(server->Close(5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "a waiting receive ends at once";
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(server->SendTo(recorder.sender_, "x", 1));
}

TEST(WinsockConnect, ReportsARefusedConnectionWithItsReason) {
    WinsockNetworkFactory factory;
    std::string error;
    // A port of ours, just closed: nobody listens there.
    test::RecordingOwner owner;
    auto server = factory.CreateTcpServer(owner, kLoopbackAddress);
    ASSERT_TRUE(server->OpenOnFreePort());
    const std::uint16_t port = server->Port();
    server->Close(5);
    // The port has just been closed, so the connection is refused, and the reason written to error
    // must name the address that was tried.
    EXPECT_EQ(factory.ConnectWithTimeout("127.0.0.1", port, 5, &error), nullptr);
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
}

} // namespace
} // namespace vantrel::windows_platform
