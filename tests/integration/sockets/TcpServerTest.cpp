/*
 * Exercises posix::TcpServer against real loopback clients. It covers shutdown through Close and
 * through the destructor, a single connection ended by its peer or by the owner, handles kept past
 * their connection, bounded Close waits, reopening, and worker threads that stay asleep when idle.
 * RecordingOwner keeps what the server reports as text lines such as "accepted", "client data
 * <peer> <text>" and "closed <peer>", which the tests wait for and count. The server-side handles
 * come from owner.Clients().
 */
#include "platform/linux/net/TcpServer.h"

#include "RecordingOwner.h"
#include "RawSockets.h"
#include "platform/linux/net/ServerConnection.h"
#include "platform/linux/net/UdpServer.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

using posix::TcpServer;

// The server sees a loopback client's own local port as its peer port, so this yields the same
// peer text the owner records.
std::string PeerText(const RawSocket& client) {
    return "127.0.0.1:" + std::to_string(client.LocalPort());
}

// A client reads until the server's end of the connection shows; returns the errno of that end.
int ReadUntilEnd(RawSocket& client) {
    // Drains any data still queued and stops at the first empty read. The return is 0 for an
    // orderly end, the reset's errno, or EAGAIN if the five-second receive time-out passes.
    for (;;) {
        int error = 0;
        const std::string got = client.Receive(error);
        if (got.empty()) return error;
    }
}

// Server plus two clients; Open only returns once both are accepted, so owner.Clients() then holds
// two handles.
struct Connected {
    RecordingOwner owner;
    TcpServer server{owner, kAnyAddress};
    RawSocket first{SOCK_STREAM};
    RawSocket second{SOCK_STREAM};

    void Open() {
        ASSERT_TRUE(server.OpenOnFreePort()) << server.LastErrorText();
        ASSERT_TRUE(first.Connect(server.Port()));
        ASSERT_TRUE(second.Connect(server.Port()));
        // The second argument makes WaitFor wait for two "accepted" events, one per client.
        ASSERT_TRUE(owner.WaitFor("accepted", 2));
    }
};

TEST(TcpServer, CloseEndsAndJoinsEveryConnectionAndEachClientSeesAReset) {
    // A last message sent just before Close (the shutdown notice) still reaches each client.
    for (const std::string notice : {"", "notice"}) {
        SCOPED_TRACE(notice);
        Connected c;
        c.Open();
        ASSERT_TRUE(c.server.IsRunning());
        if (!notice.empty()) {
            for (const auto& client : c.owner.Clients())
                ASSERT_TRUE(client->Send(notice.data(), notice.size()));
        }
        // The argument bounds how long Close waits for the connection threads; true means they all
        // finished within it.
        ASSERT_TRUE(c.server.Close(5));
        // Both connection threads have reported their end by the time Close returns.
        EXPECT_EQ(c.owner.Count("closed " + PeerText(c.first)), 1);
        EXPECT_EQ(c.owner.Count("closed " + PeerText(c.second)), 1);
        for (RawSocket* client : {&c.first, &c.second}) {
            int error = 0;
            if (!notice.empty()) {
                EXPECT_EQ(client->Receive(error), notice);
            }
            // The client sees ECONNRESET rather than an orderly end of 0, so the server ends each
            // connection with a reset.
            EXPECT_EQ(ReadUntilEnd(*client), ECONNRESET);
        }
        EXPECT_FALSE(c.server.IsRunning());
        for (const auto& client : c.owner.Clients()) {
            EXPECT_FALSE(client->IsOpen());
            // Handles the owner still holds report closed and refuse to send once the server has
            // closed.
            EXPECT_FALSE(client->Send("x", 1));
        }
    }
}

// No Close is called here: leaving the scope runs the destructor, which must still report the end
// and reset the client.
TEST(TcpServer, DestroyingTheServerWithClientsConnectedFinishesTheirThreadsFirst) {
    RecordingOwner owner;
    RawSocket client(SOCK_STREAM);
    {
        TcpServer server(owner, kAnyAddress);
        ASSERT_TRUE(server.OpenOnFreePort());
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(owner.WaitFor("accepted"));
    }
    EXPECT_EQ(owner.Count("closed " + PeerText(client)), 1);
    EXPECT_EQ(ReadUntilEnd(client), ECONNRESET);
}

TEST(TcpServer, PeerClosingItsSideEndsOnlyThatConnectionAndReportsItOnce) {
    Connected c;
    c.Open();
    ASSERT_TRUE(c.first.Send("abc"));
    ASSERT_TRUE(c.owner.WaitFor("client data " + PeerText(c.first) + " abc"));
    const std::string firstPeer = PeerText(c.first);
    c.first.Close();
    ASSERT_TRUE(c.owner.WaitFor("closed " + firstPeer));

    // The other connection still delivers and receives.
    ASSERT_TRUE(c.second.Send("still here"));
    ASSERT_TRUE(c.owner.WaitFor("client data " + PeerText(c.second) + " still here"));
    const auto clients = c.owner.Clients();
    ASSERT_EQ(clients.size(), 2u);
    // Clients() order is not tied to connect order, so the handle whose peer is not the first
    // client is picked.
    const auto& second = clients[0]->PeerAddress().ToString() == firstPeer ? clients[1] : clients[0];
    // The option follows the argument (the server turned it on at accept).
    const int fd = dynamic_cast<posix::ServerConnection&>(*second).Descriptor();
    const auto noDelay = [fd] {
        int value = -1;
        socklen_t size = sizeof value;
        ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size);
        return value;
    };
    // Non-zero before any SetNoDelay call: the server turned TCP_NODELAY on when it accepted.
    EXPECT_NE(noDelay(), 0);
    EXPECT_TRUE(second->SetNoDelay(false));
    EXPECT_EQ(noDelay(), 0);
    EXPECT_TRUE(second->SetNoDelay(true));
    EXPECT_NE(noDelay(), 0);
    EXPECT_TRUE(second->Send("reply", 5));
    int error = 0;
    EXPECT_EQ(c.second.Receive(error), "reply");

    ASSERT_TRUE(c.server.Close(5));
    EXPECT_EQ(c.owner.Count("closed " + firstPeer), 1);
    // Exactly two "closed" events: the first client's end is not reported again by Close, and the
    // second is reported once.
    EXPECT_EQ(c.owner.CountPrefix("closed "), 2);
}

TEST(TcpServer, OwnerRefusingDataOrClosingAConnectionResetsOnlyThatClient) {
    struct Case {
        const char* name;
        bool byHardClose;
    };
    for (const Case& test : {Case{"data handler returns false", false}, Case{"owner hard-closes", true}}) {
        SCOPED_TRACE(test.name);
        Connected c;
        // A handler returning false refuses the data; "bye" is refused while any other text is
        // accepted.
        c.owner.onClientData = [](const std::string& text) { return text != "bye"; };
        c.Open();
        if (test.byHardClose) {
            for (const auto& client : c.owner.Clients()) {
                // Only the first client's handle is hard-closed; the second must go on working.
                if (client->PeerAddress().ToString() == PeerText(c.first)) client->HardClose();
            }
        } else {
            ASSERT_TRUE(c.first.Send("bye"));
        }
        ASSERT_TRUE(c.owner.WaitFor("closed " + PeerText(c.first)));
        EXPECT_EQ(ReadUntilEnd(c.first), ECONNRESET);
        ASSERT_TRUE(c.second.Send("ping"));
        EXPECT_TRUE(c.owner.WaitFor("client data " + PeerText(c.second) + " ping"));
        // One "closed" event proves the refusal or hard close ended only the first connection.
        EXPECT_EQ(c.owner.CountPrefix("closed "), 1);
    }
}

TEST(TcpServer, AHandleKeptPastItsConnectionNeverWritesToAReusedDescriptor) {
    RecordingOwner owner;
    TcpServer server(owner, kAnyAddress);
    ASSERT_TRUE(server.OpenOnFreePort());
    auto gone = std::make_unique<RawSocket>(SOCK_STREAM);
    ASSERT_TRUE(gone->Connect(server.Port()));
    ASSERT_TRUE(owner.WaitFor("accepted"));
    const auto old = owner.Clients().at(0);

    // Another thread keeps sending while the peer goes away.
    std::atomic<bool> sending{true};
    // The sender races the connection's end and stops at the first failed Send.
    std::thread sender([&] {
        while (sending.load()) {
            if (!old->Send("leak", 4)) break;
        }
    });
    gone.reset();
    ASSERT_TRUE(owner.WaitFor("closed"));
    sending.store(false);
    sender.join();
    // The connection thread resets the socket right after reporting the end.
    for (int i = 0; i < 1000 && old->IsOpen(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(old->IsOpen());

    // The next connection very likely gets the same descriptor number.
    RawSocket next(SOCK_STREAM);
    ASSERT_TRUE(next.Connect(server.Port()));
    ASSERT_TRUE(owner.WaitFor("accepted", 2));
    const auto fresh = owner.Clients().at(1);
    // Key tells connections apart even when the descriptor number is reused.
    EXPECT_NE(fresh->Key(), old->Key());
    // The stale handle refuses to send, so "leak" never reaches the new client.
    EXPECT_FALSE(old->Send("leak", 4));
    ASSERT_TRUE(fresh->Send("ok", 2));
    int error = 0;
    EXPECT_EQ(next.Receive(error), "ok");
}

// The handler blocks until `released` is set, so Close(0) returns false while a connection thread
// is inside it. After release, the destructor still joins, and the end is reported exactly once.
TEST(TcpServer, CloseWaitIsBoundedWhileAHandlerIsBusyAndDestructionStillJoins) {
    RecordingOwner owner;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The shared_future is captured by value, so the handler keeps its own copy independent of the
    // local variable's lifetime.
    owner.onClientData = [released](const std::string&) {
        released.wait();
        return true;
    };
    RawSocket client(SOCK_STREAM);
    {
        TcpServer server(owner, kAnyAddress);
        ASSERT_TRUE(server.OpenOnFreePort());
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send("hold"));
        ASSERT_TRUE(owner.WaitFor("client data"));
        EXPECT_FALSE(server.Close(0));
        release.set_value();
    }
    EXPECT_EQ(owner.CountPrefix("closed "), 1);
}

TEST(TcpServer, ReopensAfterCloseAndServesNewClients) {
    RecordingOwner owner;
    TcpServer server(owner, kAnyAddress);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server.OpenOnFreePort()) << server.LastErrorText();
        // Every round gets kFirstServerPort again, so Close released the listening port rather
        // than leaving it held.
        EXPECT_EQ(server.Port(), kFirstServerPort);
        RawSocket client(SOCK_STREAM);
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send("hi"));
        // Owner events add up over the rounds, so round r waits for r + 1 "client data" events in
        // all.
        ASSERT_TRUE(owner.WaitFor("client data", round + 1));
        ASSERT_TRUE(server.Close(5));
    }
}

// Context switches so far of every thread of this process whose name starts with "vantrel-".
std::map<std::string, long> WorkerSwitches() {
    std::map<std::string, long> switches;
    // Each entry of /proc/self/task is one thread. Its status file has both
    // voluntary_ctxt_switches and nonvoluntary_ctxt_switches, and since both contain
    // "ctxt_switches:", total is their sum.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line, name;
        long total = 0;
        while (std::getline(status, line)) {
            // The thread name follows "Name:" after any spaces or tabs.
            if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        }
        // The thread id is part of the key, so threads sharing a name stay apart.
        if (name.rfind("vantrel-", 0) == 0) switches[name + " " + task.path().filename().string()] = total;
    }
    return switches;
}

// Counts datagrams so the test can tell when the datagram thread has handled one.
struct SilentReceiver : DatagramReceiver {
    bool OnDatagram(const std::uint8_t*, std::size_t, const SocketAddress&) override {
        received.fetch_add(1);
        return true;
    }
    std::atomic<int> received{0};
};

TEST(Servers, IdleWorkersNeverWake) {
    RecordingOwner owner;
    posix::TcpServer server(owner, kAnyAddress);
    SilentReceiver receiver;
    posix::UdpServer udp(receiver, kLoopbackAddress);
    ASSERT_TRUE(server.OpenOnFreePort() && udp.OpenOnFreePort());
    RawSocket a(SOCK_STREAM), b(SOCK_STREAM), script(SOCK_DGRAM);
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    ASSERT_TRUE(a.Send("1") && b.Send("2") && script.SendTo(udp.Port(), "x"));
    ASSERT_TRUE(owner.WaitFor("client data", 2));
    // Waits until the datagram thread has delivered the script's datagram.
    while (receiver.received.load() == 0)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms); // every worker back in its wait

    const auto before = WorkerSwitches();
    ASSERT_EQ(before.size(), 2u); // the network thread (every client) and the datagram thread
    std::this_thread::sleep_for(300ms);
    // An equal map means the same worker threads and unchanged switch counts, so none woke during
    // the 300 ms.
    EXPECT_EQ(WorkerSwitches(), before);
}

} // namespace
} // namespace vantrel::test
