// The client server under load, each test in network namespaces of its own: many idle clients on
// the one network thread, the connection limit, a client that stops reading, frames that replace
// each other, and keepalive dropping a peer that vanished.
#include "RecordingOwner.h"
#include "../services/NetnsThread.h"
#include "RawSockets.h"
#include "ThreadCount.h"
#include "platform/linux/net/TcpServer.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

using posix::TcpServer;

// Log lines of a server, from its network thread.
struct LogLines {
    std::mutex mutex;
    std::vector<std::string> lines;

    std::function<void(std::string_view)> Sink() {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
    int CountContaining(const std::string& text) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

int ReadUntilEnd(RawSocket& client) {
    for (;;) {
        int error = 0;
        if (client.Receive(error).empty()) return error;
    }
}

std::shared_ptr<ClientConnection> ClientAt(const RecordingOwner& owner, std::uint16_t port) {
    for (const auto& client : owner.Clients())
        if (client->PeerAddress().port == port) return client;
    return nullptr;
}

TEST(ClientServerLoad, ThreeHundredIdleClientsCostNoThreadEach) {
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([] {
        RecordingOwner owner;
        ClientServerOptions options;
        options.maxClients = 400;
        TcpServer server(owner, kLoopbackAddress, options);
        const int before = ThreadCount();
        ASSERT_TRUE(server.OpenOnFreePort()) << server.LastErrorText();
        std::vector<std::unique_ptr<RawSocket>> clients;
        for (int i = 0; i < 300; ++i) {
            clients.push_back(std::make_unique<RawSocket>(SOCK_STREAM));
            ASSERT_TRUE(clients.back()->Connect(server.Port())) << i;
        }
        ASSERT_TRUE(owner.WaitFor("accepted", 300, 20s));
        EXPECT_EQ(server.ClientCount(), 300u);
        EXPECT_EQ(ThreadCount() - before, 1); // the network thread, whatever the number of clients

        // Every one of them is still served.
        ASSERT_TRUE(clients[299]->Send("last"));
        ASSERT_TRUE(owner.WaitFor("client data 127.0.0.1:" + std::to_string(clients[299]->LocalPort()) + " last"));
        ASSERT_TRUE(server.Close(5));
        EXPECT_EQ(owner.CountPrefix("closed "), 300);
        EXPECT_EQ(ReadUntilEnd(*clients[0]), ECONNRESET);
    });
}

TEST(ClientServerLoad, AConnectionOverTheLimitIsResetAtOnceAndLogged) {
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([] {
        RecordingOwner owner;
        LogLines log;
        ClientServerOptions options;
        options.maxClients = 2;
        options.log = log.Sink();
        TcpServer server(owner, kLoopbackAddress, options);
        ASSERT_TRUE(server.OpenOnFreePort());
        RawSocket first(SOCK_STREAM), second(SOCK_STREAM), third(SOCK_STREAM);
        ASSERT_TRUE(first.Connect(server.Port()));
        ASSERT_TRUE(second.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted", 2));
        ASSERT_TRUE(third.Connect(server.Port())); // the OS completes the handshake ...
        const int end = ReadUntilEnd(third); // ... and the server ends it at once, not after a time-out
        EXPECT_TRUE(end == ECONNRESET || end == 0) << end;
        // The line is written right after the reset.
        const std::string refused = "refused client 127.0.0.1:" + std::to_string(third.LocalPort());
        for (int i = 0; i < 1000 && log.CountContaining(refused) == 0; ++i)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(log.CountContaining(refused), 1);
        EXPECT_EQ(owner.CountPrefix("accepted "), 2); // the owner never hears of it

        // A place that comes free is taken by the next client.
        const std::string firstPeer = "127.0.0.1:" + std::to_string(first.LocalPort());
        first.Close();
        ASSERT_TRUE(owner.WaitFor("closed " + firstPeer));
        RawSocket fourth(SOCK_STREAM);
        ASSERT_TRUE(fourth.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted", 3));
        ASSERT_TRUE(fourth.Send("in"));
        EXPECT_TRUE(owner.WaitFor("client data 127.0.0.1:" + std::to_string(fourth.LocalPort()) + " in"));
    });
}

// Messages of 1 KiB numbered in their first 4 bytes.
SharedMessage Numbered(std::uint32_t number, std::size_t size = 1024) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(size, static_cast<std::uint8_t>(number));
    for (int i = 0; i < 4; ++i)
        (*bytes)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(number >> (8 * i));
    return bytes;
}

std::uint32_t NumberOf(const std::string& message) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(message[static_cast<std::size_t>(i)])) << (8 * i);
    return n;
}

void ShrinkReceiveBuffer(RawSocket& socket) {
    const int size = 4096;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

TEST(ClientServerLoad, AClientThatStopsReadingIsDroppedAloneAndNeverGetsATornStream) {
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([] {
        RecordingOwner owner;
        LogLines log;
        ClientServerOptions options;
        options.maxQueuedBytes = 256 * 1024;
        options.socketSendBuffer = 16 * 1024; // the OS would otherwise take megabytes first
        options.log = log.Sink();
        TcpServer server(owner, kLoopbackAddress, options);
        ASSERT_TRUE(server.OpenOnFreePort());
        RawSocket stalled(SOCK_STREAM), reader(SOCK_STREAM);
        ShrinkReceiveBuffer(stalled);
        ASSERT_TRUE(stalled.Connect(server.Port()));
        ASSERT_TRUE(reader.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted", 2));
        const auto toStalled = ClientAt(owner, stalled.LocalPort());
        const auto toReader = ClientAt(owner, reader.LocalPort());
        ASSERT_TRUE(toStalled && toReader);

        constexpr std::uint32_t kCount = 2000; // 2 MiB: far more than the stalled client can hold
        std::string got;
        std::atomic<std::size_t> received{0};
        std::thread drain([&] {
            int error = 0;
            while (got.size() < kCount * 1024) {
                const std::string more = reader.Receive(error);
                if (more.empty()) break;
                got += more;
                received.store(got.size());
            }
        });
        std::uint32_t queuedToStalled = 0;
        for (std::uint32_t i = 0; i < kCount; ++i) {
            // The reader keeps up (a loaded machine may pause it): at most half its queue ahead.
            while (i * 1024u > received.load() + options.maxQueuedBytes / 2 && toReader->IsOpen())
                std::this_thread::sleep_for(1ms);
            const SharedMessage message = Numbered(i);
            ASSERT_TRUE(toReader->Queue(message));
            if (toStalled->Queue(message)) queuedToStalled = i + 1;
        }
        drain.join();
        ASSERT_EQ(got.size(), kCount * 1024u);
        for (std::uint32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(NumberOf(got.substr(i * 1024u, 1024)), i);

        EXPECT_LT(queuedToStalled, kCount);
        ASSERT_TRUE(owner.WaitFor("closed 127.0.0.1:" + std::to_string(stalled.LocalPort())));
        EXPECT_EQ(log.CountContaining("dropped client 127.0.0.1:" + std::to_string(stalled.LocalPort())), 1);
        EXPECT_FALSE(toStalled->IsOpen());

        // What did reach the stalled client is whole messages in order; only the last may be cut
        // short by the reset, and nothing ever follows a fragment.
        std::string stalledGot;
        int error = 0;
        for (;;) {
            const std::string more = stalled.Receive(error);
            if (more.empty()) break;
            stalledGot += more;
        }
        EXPECT_EQ(error, ECONNRESET);
        for (std::size_t i = 0; i + 1024 <= stalledGot.size(); i += 1024)
            ASSERT_EQ(NumberOf(stalledGot.substr(i, 1024)), i / 1024);
        EXPECT_LE(stalledGot.size() / 1024, queuedToStalled);
        EXPECT_EQ(owner.CountPrefix("closed "), 1);
    });
}

// A message for a client with nothing waiting leaves on the sender's thread; only what the socket
// does not take waits for the network thread. Shown with the network thread held up in a handler.
TEST(ClientServerLoad, AMessageToAnIdleClientLeavesAtOnceAndTheRestFollowsInOrder) {
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([] {
        RecordingOwner owner;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        owner.onClientData = [released](const std::string&) {
            released.wait();
            return true;
        };
        ClientServerOptions options;
        options.socketSendBuffer = 16 * 1024;
        TcpServer server(owner, kLoopbackAddress, options);
        ASSERT_TRUE(server.OpenOnFreePort());
        RawSocket busy(SOCK_STREAM), phone(SOCK_STREAM);
        ShrinkReceiveBuffer(phone);
        ASSERT_TRUE(busy.Connect(server.Port()));
        ASSERT_TRUE(phone.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted", 2));
        const auto toPhone = ClientAt(owner, phone.LocalPort());
        ASSERT_TRUE(toPhone);
        ASSERT_TRUE(busy.Send("hold"));
        ASSERT_TRUE(owner.WaitFor("client data")); // the network thread waits in the handler now

        ASSERT_TRUE(toPhone->Queue(Numbered(1, 100)));
        int error = 0;
        const std::string first = phone.Receive(error);
        ASSERT_EQ(first.size(), 100u) << error;
        EXPECT_EQ(NumberOf(first), 1u);

        // Far more than the two socket buffers hold: it starts at once, the rest waits queued, and
        // a message after it waits behind it.
        constexpr std::size_t kLarge = 512 * 1024;
        ASSERT_TRUE(toPhone->Queue(Numbered(2, kLarge)));
        ASSERT_TRUE(toPhone->Queue(Numbered(3, 100)));
        std::string got;
        while (got.size() < 16 * 1024) {
            const std::string more = phone.Receive(error);
            ASSERT_FALSE(more.empty()) << error;
            got += more;
        }
        release.set_value();
        while (got.size() < kLarge + 100) {
            const std::string more = phone.Receive(error);
            ASSERT_FALSE(more.empty()) << error;
            got += more;
        }
        ASSERT_EQ(got.size(), kLarge + 100);
        EXPECT_EQ(NumberOf(got), 2u);
        EXPECT_EQ(got.substr(4, kLarge - 4), std::string(kLarge - 4, '\x02'));
        EXPECT_EQ(NumberOf(got.substr(kLarge)), 3u);
        EXPECT_TRUE(toPhone->IsOpen());
    });
}

TEST(ClientServerLoad, ANewerFrameReplacesAnUnsentFrameOfTheSameDisplay) {
    NetnsThread ns;
    ASSERT_TRUE(ns.Ready()) << ns.Error();
    ns.Run([] {
        RecordingOwner owner;
        TcpServer server(owner, kLoopbackAddress);
        ASSERT_TRUE(server.OpenOnFreePort());
        RawSocket phone(SOCK_STREAM);
        ShrinkReceiveBuffer(phone);
        ASSERT_TRUE(phone.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted"));
        const auto connection = owner.Clients().at(0);

        // 30 frames of 200 KiB for each of two displays while the phone reads nothing: 12 MiB,
        // far past the 1 MiB queue, and yet the phone is not dropped.
        constexpr std::uint32_t kFrames = 30;
        constexpr std::size_t kFrameSize = 200 * 1024;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(connection->QueueFrame(101, Numbered(1000 + i, kFrameSize)));
            ASSERT_TRUE(connection->QueueFrame(102, Numbered(2000 + i, kFrameSize)));
        }
        ASSERT_TRUE(connection->Queue(Numbered(9999, kFrameSize))); // marks the end

        std::string got;
        int error = 0;
        while (got.size() < kFrameSize || got.size() % kFrameSize != 0 ||
               NumberOf(got.substr(got.size() - kFrameSize, 4)) != 9999) {
            const std::string more = phone.Receive(error);
            ASSERT_FALSE(more.empty()) << error;
            got += more;
        }
        std::map<std::uint32_t, std::vector<std::uint32_t>> byDisplay;
        for (std::size_t at = 0; at + kFrameSize < got.size(); at += kFrameSize) {
            const std::uint32_t n = NumberOf(got.substr(at, 4));
            byDisplay[n / 1000].push_back(n % 1000);
        }
        for (std::uint32_t display : {1u, 2u}) {
            SCOPED_TRACE(display);
            const auto& frames = byDisplay[display];
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.back(), kFrames - 1); // the latest frame always arrives
            EXPECT_LT(frames.size(), kFrames);     // older ones were skipped, not queued
            for (std::size_t i = 1; i < frames.size(); ++i)
                EXPECT_LT(frames[i - 1], frames[i]);
        }
        EXPECT_TRUE(connection->IsOpen());
    });
}

TEST(ClientServerLoad, KeepaliveDropsAPeerWhoseLinkWentDown) {
    NetnsThread host, phone;
    ASSERT_TRUE(host.Ready()) << host.Error();
    ASSERT_TRUE(phone.Ready()) << phone.Error();
    ASSERT_TRUE(host.Command({"ip", "link", "add", "vka", "type", "veth", "peer", "name", "phone", "netns",
                              std::to_string(phone.Tid())}));
    ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.73.0.1/24", "dev", "vka"}));
    ASSERT_TRUE(host.Command({"ip", "link", "set", "vka", "up"}));
    ASSERT_TRUE(phone.Command({"ip", "addr", "add", "10.73.0.2/24", "dev", "phone"}));
    ASSERT_TRUE(phone.Command({"ip", "link", "set", "phone", "up"}));

    RecordingOwner owner;
    ClientServerOptions options;
    // Seconds instead of the program's half minute, so the test is short.
    options.keepAliveIdleSeconds = 1;
    options.keepAliveIntervalSeconds = 1;
    options.keepAliveProbes = 2;
    std::unique_ptr<TcpServer> server;
    std::unique_ptr<RawSocket> local;
    host.Run([&] {
        server = std::make_unique<TcpServer>(owner, kAnyAddress, options);
        ASSERT_TRUE(server->OpenOnFreePort());
        local = std::make_unique<RawSocket>(SOCK_STREAM);
        ASSERT_TRUE(local->Connect(server->Port()));
    });
    ASSERT_TRUE(server && local);
    std::unique_ptr<RawSocket> remote;
    phone.Run([&] {
        remote = std::make_unique<RawSocket>(SOCK_STREAM);
        const sockaddr_in address = Endpoint(0x0A490001, server->Port());
        ASSERT_EQ(::connect(remote->fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    });
    ASSERT_TRUE(owner.WaitFor("accepted", 2));

    // The phone leaves the network without a word: no FIN, no reset ever arrives.
    ASSERT_TRUE(phone.Command({"ip", "link", "set", "phone", "down"}));
    EXPECT_TRUE(owner.WaitFor("closed 10.73.0.2:", 1, 15s));
    // The client on loopback answers the probes and stays.
    EXPECT_EQ(owner.CountPrefix("closed "), 1);
    ASSERT_TRUE(local->Send("alive"));
    EXPECT_TRUE(owner.WaitFor("client data 127.0.0.1:" + std::to_string(local->LocalPort()) + " alive"));
    host.Run([&] {
        server.reset();
        local.reset();
    });
    phone.Run([&] { remote.reset(); });
}

} // namespace
} // namespace vantrel::test
