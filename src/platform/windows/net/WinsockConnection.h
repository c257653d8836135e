#pragma once
// One client of the TCP server. Any thread may queue whole messages; a message for an empty queue
// is written at once by its sender, non-blocking, and what the socket does not take waits in the
// queue, which the network thread writes out when the socket has room. Only the network thread
// reads and closes the socket. The queue is bounded: a message past the bound is refused and the
// connection is marked for a reset.
#include "core/platform/Network.h"
#include "platform/windows/net/SocketSupport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::windows_platform {

class WinsockConnection;

// Where connections tell the network thread they have something for it.
class ConnectionMailbox {
public:
    explicit ConnectionMailbox(WakeSocket& wake) : wake_(wake) {}
    void Post(std::shared_ptr<WinsockConnection> connection);
    std::vector<std::shared_ptr<WinsockConnection>> Take();

private:
    WakeSocket& wake_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WinsockConnection>> posted_;
};

class WinsockConnection final : public ClientConnection, public std::enable_shared_from_this<WinsockConnection> {
public:
    WinsockConnection(SOCKET s, const SocketAddress& peer, const SocketAddress& local, std::size_t maxQueuedBytes,
                      std::shared_ptr<ConnectionMailbox> mailbox);
    ~WinsockConnection() override;

    bool Send(const void* bytes, std::size_t count) override;
    bool Queue(const SharedMessage& message) override;
    bool QueueFrame(std::uint32_t display, const SharedMessage& frame) override;
    bool SetNoDelay(bool on) override;
    void HardClose() override;
    void CloseWhenSent() override;
    bool IsOpen() const override;
    SocketAddress PeerAddress() const override { return peer_; }
    SocketAddress LocalAddress() const override { return local_; }
    std::uint64_t Key() const override { return key_; }

    // Network thread only.
    SOCKET Socket() const { return socket_; }
    enum class WriteResult { Empty, Blocked, Failed };
    WriteResult WriteQueued();
    struct Requests {
        bool close = false;
        bool overflowed = false;
        bool closeWhenSent = false;
    };
    Requests TakeRequests();
    bool HasQueued() const;
    // graceful: what was written still reaches the peer before the end; otherwise a reset.
    void CloseSocket(bool graceful);
    bool watchingWritable = false;

private:
    struct Entry {
        SharedMessage message;
        std::size_t sent = 0;
        std::uint32_t display = 0;
    };
    bool QueueLocked(const SharedMessage& message, std::uint32_t display, std::unique_lock<std::mutex>& lock);
    WriteResult WriteLocked();
    void PostLocked(std::unique_lock<std::mutex>& lock);

    const SOCKET socket_;
    const SocketAddress peer_;
    const SocketAddress local_;
    const std::uint64_t key_;
    const std::size_t maxQueuedBytes_;
    const std::shared_ptr<ConnectionMailbox> mailbox_;

    mutable std::mutex mutex_;  // guards everything below and every write to the socket
    std::deque<Entry> queue_;
    std::size_t queuedBytes_ = 0;
    bool posted_ = false;
    bool closeRequested_ = false;
    bool overflowed_ = false;
    bool closeWhenSent_ = false;
    bool closed_ = false;
};

} // namespace vantrel::windows_platform
