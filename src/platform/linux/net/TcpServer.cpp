#include "platform/linux/net/TcpServer.h"

#include "core/net/SocketOwner.h"
#include "core/protocol/ClientMessageFramer.h"

#include <cerrno>
#include <cstdio>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::posix {
namespace {

// epoll tags of the loop's own descriptors; a client's tag is its descriptor + kFirstClientTag.
constexpr std::uint64_t kListenerTag = 0;
constexpr std::uint64_t kStopTag = 1;
constexpr std::uint64_t kMailboxTag = 2;
constexpr std::uint64_t kFirstClientTag = 3;

// Reads per readiness report of one client, so that a client sending without pause shares the
// thread with the others (epoll reports it again on the next round).
constexpr int kReadsPerTurn = 4;
// Pause of the accept side when the process is out of descriptors; the connection waits queued.
constexpr int kAcceptBackoffMs = 100;
// While closing: how often the loop looks whether the last bytes have been acknowledged.
constexpr int kFlushPollMs = 5;

using Clock = std::chrono::steady_clock;

void SetOption(int fd, int level, int name, int value) {
    ::setsockopt(fd, level, name, &value, sizeof value);
}

// Bytes written but not yet acknowledged by the peer; a reset now would discard them.
int UnacknowledgedBytes(int fd) {
    int pending = 0;
    if (::ioctl(fd, SIOCOUTQ, &pending) != 0) return 0;
    return pending;
}

} // namespace

class TcpServer::Loop {
public:
    Loop(TcpServer& server, int listener)
        : server_(server), options_(server.options_), listener_(listener),
          mailbox_(std::make_shared<ConnectionMailbox>()), readBuffer_(kMessageHeaderSize + kMaxClientPayloadSize) {}

    ~Loop() {
        // Connections still posted would keep themselves and the mailbox alive.
        mailbox_->Take();
        if (epoll_ >= 0) ::close(epoll_);
    }

    void Run() {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0 || !mailbox_->Valid()) {
            server_.StoreError(errno);
            return;
        }
        Watch(listener_, EPOLLIN, kListenerTag);
        Watch(server_.wake_.Descriptor(), EPOLLIN, kStopTag);
        Watch(mailbox_->Descriptor(), EPOLLIN, kMailboxTag);

        std::vector<epoll_event> events(64);
        while (!Finished()) {
            const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), WaitTime());
            if (ready < 0) {
                if (errno == EINTR) continue;
                server_.StoreError(errno);
                break;
            }
            for (int i = 0; i < ready; ++i)
                Dispatch(events[static_cast<std::size_t>(i)]);
            HandleMailbox();
            ownerWait_ = closing_ ? -1 : server_.owner_.OnNetworkTurn();
            if (acceptPaused_ && Clock::now() >= acceptResume_) ResumeAccepting();
            if (closing_) FlushForClose();
        }
        // Whatever is left (a stop that arrived with a failing wait, or the flush time is up).
        while (!clients_.empty())
            Drop(clients_.begin()->second);
    }

private:
    bool Finished() const { return closing_ && clients_.empty(); }

    int WaitTime() const {
        if (closing_) return kFlushPollMs;
        int wait = acceptPaused_ ? kAcceptBackoffMs : -1;
        if (ownerWait_ >= 0 && (wait < 0 || ownerWait_ < wait)) wait = ownerWait_;
        // A client to close once its last bytes are acknowledged is looked at again soon: no
        // event says when the acknowledgement came.
        if (!closeWhenSent_.empty() && (wait < 0 || kFlushPollMs < wait)) wait = kFlushPollMs;
        return wait;
    }

    void Watch(int fd, std::uint32_t events, std::uint64_t tag) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = tag;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }

    void Rewatch(ServerConnection& client) {
        epoll_event event{};
        // While closing nothing more is read; only the queue is written out.
        event.events = (closing_ ? 0u : static_cast<std::uint32_t>(EPOLLIN | EPOLLRDHUP)) |
                       (client.watchingWritable ? static_cast<std::uint32_t>(EPOLLOUT) : 0u);
        event.data.u64 = static_cast<std::uint64_t>(client.Descriptor()) + kFirstClientTag;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, client.Descriptor(), &event);
    }

    void Dispatch(const epoll_event& event) {
        switch (event.data.u64) {
        case kListenerTag:
            if (!closing_) Accept();
            return;
        case kStopTag:
            if (!closing_) BeginClose();
            return;
        case kMailboxTag:
            return; // handled after every round
        default:
            break;
        }
        const int fd = static_cast<int>(event.data.u64 - kFirstClientTag);
        auto found = clients_.find(fd);
        if (found == clients_.end()) return;
        const std::shared_ptr<ServerConnection> client = found->second;
        if ((event.events & EPOLLIN) && !closing_) {
            if (!Read(client)) return;
        } else if (event.events & (EPOLLERR | EPOLLHUP)) {
            Drop(client);
            return;
        }
        if (event.events & EPOLLOUT) Write(client);
    }

    void Accept() {
        for (;;) {
            sockaddr_in peer{};
            socklen_t peerSize = sizeof peer;
            const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerSize,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) PauseAccepting();
                return;
            }
            const SocketAddress address = FromSockaddr(peer);
            if (clients_.size() >= static_cast<std::size_t>(options_.maxClients)) {
                HardCloseDescriptor(fd);
                Log("refused client " + address.ToString() + ": " + std::to_string(clients_.size()) +
                    " clients are connected, the limit");
                continue;
            }
            SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
            if (options_.socketSendBuffer > 0) SetOption(fd, SOL_SOCKET, SO_SNDBUF, options_.socketSendBuffer);
            SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
            SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, options_.keepAliveIdleSeconds);
            SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, options_.keepAliveIntervalSeconds);
            SetOption(fd, IPPROTO_TCP, TCP_KEEPCNT, options_.keepAliveProbes);
            // Keepalive probes only go out while nothing is unacknowledged; this bounds the other
            // case, a peer that vanished with data on its way to it.
            SetOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT,
                      1000 * (options_.keepAliveIdleSeconds +
                              options_.keepAliveIntervalSeconds * options_.keepAliveProbes));
            sockaddr_in local{};
            socklen_t localSize = sizeof local;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize);
            auto client = std::make_shared<ServerConnection>(fd, address, options_.maxQueuedBytes, mailbox_,
                                                             FromSockaddr(local));
            clients_.emplace(fd, client);
            server_.clientCount_.store(clients_.size());
            Watch(fd, EPOLLIN | EPOLLRDHUP, static_cast<std::uint64_t>(fd) + kFirstClientTag);
            server_.owner_.OnClientAccepted(client);
        }
    }

    void PauseAccepting() {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        acceptPaused_ = true;
        acceptResume_ = Clock::now() + std::chrono::milliseconds(kAcceptBackoffMs);
    }

    void ResumeAccepting() {
        acceptPaused_ = false;
        if (!closing_) Watch(listener_, EPOLLIN, kListenerTag);
    }

    // False when the client is gone.
    bool Read(const std::shared_ptr<ServerConnection>& client) {
        for (int turn = 0; turn < kReadsPerTurn; ++turn) {
            const ssize_t got = ::recv(client->Descriptor(), readBuffer_.data(), readBuffer_.size(), 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                Drop(client);
                return false;
            }
            if (got == 0 ||
                !server_.owner_.OnClientData(client, readBuffer_.data(), static_cast<std::size_t>(got),
                                             client->PeerAddress())) {
                Drop(client);
                return false;
            }
            if (static_cast<std::size_t>(got) < readBuffer_.size()) return true;
        }
        return true;
    }

    void Write(const std::shared_ptr<ServerConnection>& client) {
        const ServerConnection::WriteResult result = client->WriteQueued();
        if (result == ServerConnection::WriteResult::Failed) {
            Drop(client);
            return;
        }
        const bool blocked = result == ServerConnection::WriteResult::Blocked;
        if (blocked != client->watchingWritable) {
            client->watchingWritable = blocked;
            Rewatch(*client);
        }
    }

    void HandleMailbox() {
        for (const std::shared_ptr<ServerConnection>& client : mailbox_->Take()) {
            if (!Serving(client)) continue;
            const ServerConnection::Requests requests = client->TakeRequests();
            if (requests.close) {
                if (requests.overflowed)
                    Log("dropped client " + client->PeerAddress().ToString() + ": it stopped reading and its " +
                        std::to_string(options_.maxQueuedBytes / 1024) + " KiB queue is full");
                Drop(client);
                continue;
            }
            Write(client);
            if (requests.closeWhenSent) closeWhenSent_.push_back(client);
        }
        // A client told to close once its messages are out goes when they have been acknowledged.
        for (auto it = closeWhenSent_.begin(); it != closeWhenSent_.end();) {
            const std::shared_ptr<ServerConnection>& client = *it;
            const bool gone = !Serving(client);
            if (gone || Delivered(*client)) {
                if (!gone) Drop(client);
                it = closeWhenSent_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool Serving(const std::shared_ptr<ServerConnection>& client) const {
        const auto found = clients_.find(client->Descriptor());
        return found != clients_.end() && found->second == client;
    }

    bool Delivered(const ServerConnection& client) const {
        return !client.HasQueued() && UnacknowledgedBytes(client.Descriptor()) == 0;
    }

    void BeginClose() {
        closing_ = true;
        closeDeadline_ = Clock::now() + options_.closeFlush;
        // The stop event stays signalled; listening to it further would wake the loop each round.
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, server_.wake_.Descriptor(), nullptr);
        if (!acceptPaused_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        server_.CloseSocket();
        listener_ = -1;
        std::vector<std::shared_ptr<ServerConnection>> all;
        for (const auto& [fd, client] : clients_)
            all.push_back(client);
        for (const auto& client : all) {
            Rewatch(*client);
            Write(client);
        }
    }

    // While closing: a client whose messages have all been acknowledged goes at once; when the
    // time is up, every one goes.
    void FlushForClose() {
        const bool late = Clock::now() >= closeDeadline_;
        std::vector<std::shared_ptr<ServerConnection>> done;
        for (const auto& [fd, client] : clients_)
            if (late || Delivered(*client)) done.push_back(client);
        for (const auto& client : done)
            Drop(client);
    }

    // The owner hears of the end first, then the connection is reset.
    void Drop(const std::shared_ptr<ServerConnection> client) {
        const int fd = client->Descriptor();
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        clients_.erase(fd);
        server_.clientCount_.store(clients_.size());
        server_.owner_.OnClientClosed(client);
        client->CloseDescriptor();
    }

    void Log(const std::string& text) {
        if (options_.log) {
            options_.log(text);
        } else {
            std::fprintf(stderr, "vantrel: client server: %s\n", text.c_str());
        }
    }

    TcpServer& server_;
    const ClientServerOptions& options_;
    int listener_;
    int epoll_ = -1;
    std::shared_ptr<ConnectionMailbox> mailbox_;
    std::unordered_map<int, std::shared_ptr<ServerConnection>> clients_;
    std::vector<std::shared_ptr<ServerConnection>> closeWhenSent_;
    // One read buffer for every client: the framer's bound, the largest message a client sends.
    std::vector<std::uint8_t> readBuffer_;
    bool acceptPaused_ = false;
    Clock::time_point acceptResume_;
    int ownerWait_ = -1; // what the owner asked for after the last round
    bool closing_ = false;
    Clock::time_point closeDeadline_;
};

TcpServer::TcpServer(SocketOwner& owner, std::uint32_t bindAddress, ClientServerOptions options)
    : IBaseSocket(bindAddress), owner_(owner), options_(std::move(options)) {}

TcpServer::~TcpServer() {
    Shutdown();
}

bool TcpServer::Listen(std::uint16_t port) {
    return OpenSocket(SOCK_STREAM, port, "vantrel-net", [this] {
        int listener;
        {
            std::shared_lock lock(socketMutex_);
            listener = socket_;
        }
        if (OnThreadStart()) {
            Loop loop(*this, listener);
            loop.Run();
            CloseSocket();
        }
        clientCount_.store(0);
        OnThreadEnd();
    });
}

bool TcpServer::OpenOnFreePort() {
    return OpenOnFreePortWith([this](std::uint16_t port) { return Listen(port); });
}

} // namespace vantrel::posix
