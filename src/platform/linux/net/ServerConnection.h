#pragma once
// One client of the TCP server. Any thread may queue whole messages. A message for an empty queue
// is written at once by its sender, non-blocking; what the socket does not take waits in the
// queue, which only the server's network thread writes out. The network thread alone reads from
// the socket and closes it. The queue is bounded: a message that would pass the bound is refused
// and the connection is marked for a hard close, so a client that stops reading costs a bounded
// amount of memory and nobody else any time.
#include "core/platform/Network.h"
#include "platform/linux/net/SocketSupport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantrel::posix {

class ServerConnection;

// Where connections report that they have something for the network thread (new messages, a
// close request): a list and an eventfd the thread waits on.
class ConnectionMailbox {
public:
    int Descriptor() const { return event_.Descriptor(); }
    bool Valid() const { return event_.Valid(); }
    void Post(std::shared_ptr<ServerConnection> connection);
    // Network thread: everything posted since the last call.
    std::vector<std::shared_ptr<ServerConnection>> Take();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<ServerConnection>> posted_;
    WakeEvent event_;
};

class ServerConnection final : public ClientConnection, public std::enable_shared_from_this<ServerConnection> {
public:
    ServerConnection(int fd, const SocketAddress& peer, std::size_t maxQueuedBytes,
                     std::shared_ptr<ConnectionMailbox> mailbox, const SocketAddress& local = {});
    ~ServerConnection() override;

    // ClientConnection, any thread.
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
    int Descriptor() const { return fd_; }
    enum class WriteResult { Empty, Blocked, Failed };
    // Writes queued messages until the queue is empty or the socket takes no more.
    WriteResult WriteQueued();
    struct Requests {
        bool close = false;        // HardClose, or the queue's bound was passed
        bool overflowed = false;   // ... because of the bound
        bool closeWhenSent = false;
    };
    Requests TakeRequests();
    bool HasQueued() const;
    std::size_t QueuedBytes() const;
    // Resets the connection and releases the descriptor; nothing can be queued afterwards.
    void CloseDescriptor();
    // Whether the network thread listens for writability (it does while the socket is full).
    bool watchingWritable = false;

private:
    struct Entry {
        SharedMessage message;
        std::size_t sent = 0;         // bytes already written
        std::uint32_t display = 0;    // frames: the display; other messages: 0
        bool started = false;         // its first bytes have been written
    };
    bool QueueLocked(const SharedMessage& message, std::uint32_t display, std::unique_lock<std::mutex>& lock);
    // One non-blocking send with the lock held: the bytes taken (0 when the socket is full), or
    // nothing when the connection failed.
    std::optional<std::size_t> SendLocked(const std::uint8_t* bytes, std::size_t count);
    void PostLocked(std::unique_lock<std::mutex>& lock);

    const int fd_;
    const SocketAddress peer_;
    const SocketAddress local_;
    const std::uint64_t key_;
    const std::size_t maxQueuedBytes_;
    const std::shared_ptr<ConnectionMailbox> mailbox_;

    mutable std::mutex mutex_; // guards everything below, and every write to the socket
    std::deque<Entry> queue_;
    std::size_t queuedBytes_ = 0; // unsent bytes of queue_
    bool posted_ = false;         // in the mailbox, not yet taken
    bool closeRequested_ = false;
    bool overflowed_ = false;
    bool closeWhenSent_ = false;
    bool closed_ = false;
};

} // namespace vantrel::posix
