#include "platform/linux/net/ServerConnection.h"

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <utility>

namespace vantrel::posix {
namespace {

std::atomic<std::uint64_t> nextKey{1};

} // namespace

void ConnectionMailbox::Post(std::shared_ptr<ServerConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(connection));
    }
    event_.Signal();
}

std::vector<std::shared_ptr<ServerConnection>> ConnectionMailbox::Take() {
    event_.Reset();
    std::lock_guard lock(mutex_);
    return std::exchange(posted_, {});
}

ServerConnection::ServerConnection(int fd, const SocketAddress& peer, std::size_t maxQueuedBytes,
                                   std::shared_ptr<ConnectionMailbox> mailbox)
    : fd_(fd), peer_(peer), key_(nextKey.fetch_add(1)), maxQueuedBytes_(maxQueuedBytes),
      mailbox_(std::move(mailbox)) {}

ServerConnection::~ServerConnection() {
    CloseDescriptor(); // nothing when the server closed it
}

bool ServerConnection::Send(const void* bytes, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    return Queue(std::make_shared<const std::vector<std::uint8_t>>(first, first + count));
}

bool ServerConnection::Queue(const SharedMessage& message) {
    std::unique_lock lock(mutex_);
    return QueueLocked(message, 0, lock);
}

bool ServerConnection::QueueFrame(std::uint32_t display, const SharedMessage& frame) {
    if (display == 0) return Queue(frame); // 0 marks the messages that are not frames
    std::unique_lock lock(mutex_);
    if (closed_ || closeRequested_ || closeWhenSent_) return false;
    for (Entry& entry : queue_) {
        if (entry.display != display || entry.started) continue;
        // The older frame has not begun to leave: the newer one takes its place in the queue.
        const std::size_t without = queuedBytes_ - entry.message->size();
        if (without + frame->size() > maxQueuedBytes_) break;
        queuedBytes_ = without + frame->size();
        entry.message = frame;
        return true;
    }
    return QueueLocked(frame, display, lock);
}

bool ServerConnection::QueueLocked(const SharedMessage& message, std::uint32_t display,
                                   std::unique_lock<std::mutex>& lock) {
    if (closed_ || closeRequested_ || closeWhenSent_) return false;
    if (message->empty()) return true;
    if (queuedBytes_ + message->size() > maxQueuedBytes_) {
        // Dropping the message would tear the stream: the client goes instead.
        overflowed_ = true;
        closeRequested_ = true;
        PostLocked(lock);
        return false;
    }
    queue_.push_back(Entry{message, 0, display, false});
    queuedBytes_ += message->size();
    PostLocked(lock);
    return true;
}

void ServerConnection::PostLocked(std::unique_lock<std::mutex>& lock) {
    if (posted_) return;
    posted_ = true;
    lock.unlock();
    mailbox_->Post(shared_from_this());
}

bool ServerConnection::SetNoDelay(bool) {
    // The server sets TCP_NODELAY when it accepts the connection.
    std::lock_guard lock(mutex_);
    return !closed_;
}

void ServerConnection::HardClose() {
    std::unique_lock lock(mutex_);
    if (closed_ || closeRequested_) return;
    closeRequested_ = true;
    PostLocked(lock);
}

void ServerConnection::CloseWhenSent() {
    std::unique_lock lock(mutex_);
    if (closed_ || closeWhenSent_) return;
    closeWhenSent_ = true;
    PostLocked(lock);
}

bool ServerConnection::IsOpen() const {
    std::lock_guard lock(mutex_);
    return !closed_ && !closeRequested_;
}

ServerConnection::Requests ServerConnection::TakeRequests() {
    std::lock_guard lock(mutex_);
    posted_ = false;
    return Requests{closeRequested_, overflowed_, closeWhenSent_};
}

bool ServerConnection::HasQueued() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

std::size_t ServerConnection::QueuedBytes() const {
    std::lock_guard lock(mutex_);
    return queuedBytes_;
}

ServerConnection::WriteResult ServerConnection::WriteQueued() {
    for (;;) {
        SharedMessage message;
        std::size_t sent = 0;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return WriteResult::Failed;
            if (queue_.empty()) return WriteResult::Empty;
            Entry& front = queue_.front();
            front.started = true; // from now on no newer frame may replace it
            message = front.message;
            sent = front.sent;
        }
        // Only this thread removes entries, so the front stays in place while the lock is free.
        const ssize_t written =
            ::send(fd_, message->data() + sent, message->size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return WriteResult::Blocked;
            return WriteResult::Failed;
        }
        std::lock_guard lock(mutex_);
        Entry& front = queue_.front();
        front.sent += static_cast<std::size_t>(written);
        queuedBytes_ -= static_cast<std::size_t>(written);
        if (front.sent == front.message->size()) queue_.pop_front();
    }
}

void ServerConnection::CloseDescriptor() {
    std::deque<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        dropped.swap(queue_);
        queuedBytes_ = 0;
    }
    // Only the network thread uses the descriptor, so it is closed outside the lock.
    HardCloseDescriptor(fd_);
}

} // namespace vantrel::posix
