/*
 * Listen starts one network thread that runs a Loop. Each turn, the Loop polls the wake socket,
 * the listener and every client. It passes received bytes to the owner, writes queued bytes when a
 * socket has room, and acts on what connections posted to the mailbox. Close and the destructor
 * set stopping_ and signal the wake socket; the Loop then stops accepting and reading, flushes
 * queues until the close deadline, and drops every client. Because Listen first stops any earlier
 * Loop, at most one runs.
 */
#include "platform/windows/net/WinsockTcpServer.h"

#include "core/net/SocketOwner.h"
#include "core/protocol/ClientMessageFramer.h"
#include "platform/windows/net/WinsockConnection.h"

#include <mstcpip.h>

#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace vantrel::windows_platform {

namespace {
// Reads per readiness report of one client, so that a client sending without pause shares the
// thread with the others.
constexpr int kReadsPerTurn = 4;
// While closing, or while a client waits to be closed once its queue is out: how often the loop
// looks again.
constexpr int kFlushPollMs = 5;
using Clock = std::chrono::steady_clock;

// The result is ignored, so an option the system refuses leaves the default in place.
void SetOption(SOCKET s, int level, int name, int value) {
    ::setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}
} // namespace

class WinsockTcpServer::Loop {
public:
    // The read buffer holds one header plus the largest client payload, so a single recv can take
    // in the largest message the framer accepts.
    Loop(WinsockTcpServer& server, SOCKET listener)
        : server_(server), options_(server.options_), listener_(listener),
          mailbox_(std::make_shared<ConnectionMailbox>(server.wake_)),
          readBuffer_(kMessageHeaderSize + kMaxClientPayloadSize) {}

    // Emptying the mailbox releases the connection pointers still posted there. The listener is
    // closed here only if BeginClose has not already closed it.
    ~Loop() {
        mailbox_->Take();
        if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
    }

    // fds has a fixed layout: the wake socket first, then the listener (not while closing), then
    // one entry per client. The client at polled[i] sits at fds[next + i], and polled also keeps
    // each client alive for the turn.
    void Run() {
        std::vector<WSAPOLLFD> fds;
        std::vector<std::shared_ptr<WinsockConnection>> polled;
        while (!(closing_ && clients_.empty())) {
            fds.clear();
            polled.clear();
            fds.push_back({server_.wake_.Socket(), POLLRDNORM, 0});
            if (!closing_) fds.push_back({listener_, POLLRDNORM, 0});
            for (const auto& [s, client] : clients_) {
                // A client stays in the array even with no events asked for, which keeps the index
                // mapping to polled intact.
                const SHORT events = static_cast<SHORT>((closing_ ? 0 : POLLRDNORM) | (client->watchingWritable ? POLLWRNORM : 0));
                fds.push_back({s, events, 0});
                polled.push_back(client);
            }
            const int ready = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), WaitTime());
            // After a poll failure the loop ends, and every remaining client is dropped with a
            // reset below.
            if (ready == SOCKET_ERROR) {
                server_.StoreError(SocketErrorText());
                break;
            }
            std::size_t next = 0;
            if (fds[next++].revents != 0) server_.wake_.Drain();
            // Checked after draining, so a Close signal that arrived during the wait starts the
            // close in this same turn.
            if (server_.stopping_.load() && !closing_) BeginClose();
            if (!closing_ && fds.size() > next && fds[next].fd == listener_) {
                if (fds[next].revents != 0) Accept();
                ++next;
            }
            for (std::size_t i = 0; i < polled.size(); ++i) {
                const SHORT revents = fds[next + i].revents;
                // Skips a client dropped earlier in this turn, whose entry is still in polled.
                if (revents == 0 || !Serving(polled[i])) continue;
                Dispatch(polled[i], revents);
            }
            HandleMailbox();
            // The owner's answer becomes the next poll timeout, and -1 waits until a socket or the
            // wake socket is ready.
            ownerWait_ = closing_ ? -1 : server_.owner_.OnNetworkTurn();
            if (closing_) FlushForClose();
        }
        while (!clients_.empty())
            Drop(clients_.begin()->second, false);
    }

private:
    // Example: ownerWait_ 100 with one client waiting to close gives 5, ownerWait_ -1 also gives
    // 5, and ownerWait_ 2 stays 2.
    int WaitTime() const {
        if (closing_) return kFlushPollMs;
        int wait = ownerWait_;
        if (!closeWhenSent_.empty() && (wait < 0 || kFlushPollMs < wait)) wait = kFlushPollMs;
        return wait;
    }

    // Error flags are only looked at when there is nothing to read. A reset peer with data pending
    // is found by recv failing in Read instead. If Read drops the client, the write is skipped.
    void Dispatch(const std::shared_ptr<WinsockConnection>& client, SHORT revents) {
        if ((revents & POLLRDNORM) && !closing_) {
            if (!Read(client)) return;
        } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            Drop(client, false);
            return;
        }
        if (revents & POLLWRNORM) Write(client);
    }

    // The listener is non-blocking, so this takes every waiting connection and stops when accept
    // fails. Each connection over maxClients is reset and logged; the ones after it are still
    // taken.
    void Accept() {
        for (;;) {
            sockaddr_in peer{};
            int peerSize = sizeof peer;
            const SOCKET s = ::accept(listener_, reinterpret_cast<sockaddr*>(&peer), &peerSize);
            if (s == INVALID_SOCKET) return;  // none waiting (or one that gave up while queued)
            const SocketAddress address = FromSockaddr(peer);
            if (clients_.size() >= static_cast<std::size_t>(options_.maxClients)) {
                ResetAndClose(s);
                Log("refused client " + address.ToString() + ": " + std::to_string(clients_.size()) +
                    " clients are connected, the limit");
                continue;
            }
            SetNonBlocking(s, true);
            SetOption(s, IPPROTO_TCP, TCP_NODELAY, 1);
            if (options_.socketSendBuffer > 0) SetOption(s, SOL_SOCKET, SO_SNDBUF, options_.socketSendBuffer);
            // A peer that vanished (a phone that left the network) is found by keepalive probes.
            tcp_keepalive keepAlive{};
            keepAlive.onoff = 1;
            // Seconds become milliseconds: an idle time of 60 gives 60000.
            keepAlive.keepalivetime = static_cast<ULONG>(options_.keepAliveIdleSeconds) * 1000;
            keepAlive.keepaliveinterval = static_cast<ULONG>(options_.keepAliveIntervalSeconds) * 1000;
            DWORD returned = 0;
            ::WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
            sockaddr_in local{};
            int localSize = sizeof local;
            ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &localSize);
            auto client = std::make_shared<WinsockConnection>(s, address, FromSockaddr(local), options_.maxQueuedBytes,
                                                              mailbox_);
            // Keyed by socket handle, which is how Run matches a poll entry back to its client.
            clients_.emplace(s, client);
            // The client is already in the map when the owner hears of it, so a message queued
            // from inside the callback reaches a served connection.
            server_.owner_.OnClientAccepted(client);
        }
    }

    // False when the client is gone.
    bool Read(const std::shared_ptr<WinsockConnection>& client) {
        // At most four reads per report. A read shorter than the buffer means the socket is empty
        // for now. After four full reads the rest waits for the next poll, which reports it again.
        // Example: with a buffer of N bytes, reads of N, N and then 10 bytes stop after the third.
        for (int turn = 0; turn < kReadsPerTurn; ++turn) {
            const int got = ::recv(client->Socket(), reinterpret_cast<char*>(readBuffer_.data()),
                                   static_cast<int>(readBuffer_.size()), 0);
            if (got == SOCKET_ERROR) {
                if (::WSAGetLastError() == WSAEWOULDBLOCK) return true;
                Drop(client, false);
                return false;
            }
            // 0 is the peer's end of stream. The owner returning false also ends the client, with
            // a reset.
            if (got == 0 || !server_.owner_.OnClientData(client, readBuffer_.data(), static_cast<std::size_t>(got),
                                                         client->PeerAddress())) {
                Drop(client, false);
                return false;
            }
            if (static_cast<std::size_t>(got) < readBuffer_.size()) return true;
        }
        return true;
    }

    void Write(const std::shared_ptr<WinsockConnection>& client) {
        const WinsockConnection::WriteResult result = client->WriteQueued();
        if (result == WinsockConnection::WriteResult::Failed) {
            Drop(client, false);
            return;
        }
        // Blocked keeps the poll watching for room. Empty stops the watching, so an idle client
        // does not wake the loop.
        client->watchingWritable = result == WinsockConnection::WriteResult::Blocked;
    }

    // Senders post a connection when they need the network thread: to drop it, to write what they
    // could not, or to close it once its queue is out.
    void HandleMailbox() {
        for (const std::shared_ptr<WinsockConnection>& client : mailbox_->Take()) {
            if (!Serving(client)) continue;
            const WinsockConnection::Requests requests = client->TakeRequests();
            if (requests.close) {
                if (requests.overflowed)
                    Log("dropped client " + client->PeerAddress().ToString() + ": it stopped reading and its " +
                        std::to_string(options_.maxQueuedBytes / 1024) + " KiB queue is full");
                Drop(client, false);
                continue;
            }
            Write(client);
            if (requests.closeWhenSent) closeWhenSent_.push_back(client);
        }
        // A client told to close once its messages are out goes when the system has them all; the
        // graceful close then still delivers them.
        for (auto it = closeWhenSent_.begin(); it != closeWhenSent_.end();) {
            const bool gone = !Serving(*it);
            if (gone || !(*it)->HasQueued()) {
                if (!gone) Drop(*it, true);
                it = closeWhenSent_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The pointer is compared too, because a closed socket's handle value can come back for a
    // newly accepted client. The old object must not be mistaken for the new one.
    bool Serving(const std::shared_ptr<WinsockConnection>& client) const {
        const auto found = clients_.find(client->Socket());
        return found != clients_.end() && found->second == client;
    }

    // The deadline starts here, so every queue gets at most options_.closeFlush to empty before
    // the resets. Clients are copied first because Write may drop one and erase it from clients_.
    void BeginClose() {
        closing_ = true;
        closeDeadline_ = Clock::now() + options_.closeFlush;
        ::closesocket(listener_);
        listener_ = INVALID_SOCKET;
        std::vector<std::shared_ptr<WinsockConnection>> all;
        for (const auto& [s, client] : clients_)
            all.push_back(client);
        for (const auto& client : all)
            Write(client);
    }

    // While closing: a client whose queue is out goes at once (its last bytes still delivered);
    // when the time is up, every one goes with a reset.
    void FlushForClose() {
        // Clients are gathered first, because Drop erases from clients_. Before the deadline, a
        // client whose queue is out closes gracefully; after it, every client still here is reset.
        const bool late = Clock::now() >= closeDeadline_;
        std::vector<std::shared_ptr<WinsockConnection>> done;
        for (const auto& [s, client] : clients_)
            if (late || !client->HasQueued()) done.push_back(client);
        for (const auto& client : done)
            Drop(client, !late);
    }

    // The owner hears of the end first, then the connection is closed.
    void Drop(const std::shared_ptr<WinsockConnection> client, bool graceful) {
        clients_.erase(client->Socket());
        server_.owner_.OnClientClosed(client);
        client->CloseSocket(graceful);
    }

    void Log(const std::string& text) {
        if (options_.log)
            options_.log(text);
        else
            std::fprintf(stderr, "vantrel: client server: %s\n", text.c_str());
    }

    WinsockTcpServer& server_;
    const ClientServerOptions& options_;
    SOCKET listener_;
    std::shared_ptr<ConnectionMailbox> mailbox_;
    std::unordered_map<SOCKET, std::shared_ptr<WinsockConnection>> clients_;
    std::vector<std::shared_ptr<WinsockConnection>> closeWhenSent_;
    std::vector<std::uint8_t> readBuffer_;
    int ownerWait_ = -1;
    bool closing_ = false;
    Clock::time_point closeDeadline_;
};

WinsockTcpServer::WinsockTcpServer(SocketOwner& owner, std::uint32_t bindAddress, ClientServerOptions options)
    : owner_(owner), bindAddress_(bindAddress), options_(std::move(options)) {}

// Waits without a limit, because the Loop refers to this object's owner, options and wake socket.
WinsockTcpServer::~WinsockTcpServer() {
    stopping_.store(true);
    wake_.Signal();
    worker_.Wait(-1);
}

std::string WinsockTcpServer::LastErrorText() const {
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void WinsockTcpServer::StoreError(const std::string& text) {
    std::lock_guard lock(errorMutex_);
    // Error text is cut to its first 1024 characters.
    lastError_ = text.substr(0, 1024);
}

// Tries the ports in order and stores each before trying it, so Port() shows the one in use. When
// all fail, port_ is left one past the range: with a count of 3, it holds kFirstServerPort + 3.
bool WinsockTcpServer::OpenOnFreePort() {
    for (std::uint16_t port = kFirstServerPort; port < kFirstServerPort + kServerPortCount; ++port) {
        port_.store(port);
        if (Listen(port)) return true;
    }
    port_.store(kFirstServerPort + kServerPortCount);
    return false;
}

bool WinsockTcpServer::Listen(std::uint16_t port) {
    // Stops any earlier Loop first. If it does not end within 5 seconds, no second one is started.
    if (!Close(5)) return false;
    if (!wake_.Valid()) {
        StoreError("no wake-up socket: " + SocketErrorText());
        return false;
    }
    // Clears the signal Close just left, which would otherwise wake the new Loop for nothing.
    wake_.Drain();
    SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        StoreError(SocketErrorText());
        return false;
    }
    // Nobody else may take the port while it is ours.
    SetOption(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
    const sockaddr_in address = ToSockaddr(SocketAddress{bindAddress_, port});
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(s, SOMAXCONN) != 0 ||
        !SetNonBlocking(s, true)) {
        StoreError(SocketErrorText());
        ::closesocket(s);
        return false;
    }
    stopping_.store(false);
    // Set before the thread starts, so IsRunning is true as soon as Listen succeeds. The Loop sets
    // it false when Run returns.
    running_.store(true);
    std::string error;
    // The Loop owns s from here on. If the thread cannot start, the socket is closed below
    // instead.
    if (!worker_.Start(L"vantrel-net", [this, s] {
            Loop loop(*this, s);
            loop.Run();
            running_.store(false);
        }, &error)) {
        StoreError(error);
        running_.store(false);
        ::closesocket(s);
        return false;
    }
    return true;
}

bool WinsockTcpServer::Close(int waitSeconds) {
    stopping_.store(true);
    wake_.Signal();
    // A negative wait is passed on as 0. The result tells whether the Loop ended in time.
    const bool finished = worker_.Wait(waitSeconds < 0 ? 0 : waitSeconds);
    running_.store(false);
    return finished;
}

} // namespace vantrel::windows_platform
