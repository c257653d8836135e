#include "platform/linux/net/ServerConnection.h"

#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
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
                                   std::shared_ptr<ConnectionMailbox> mailbox, const SocketAddress& local)
    : fd_(fd), peer_(peer), local_(local), key_(nextKey.fetch_add(1)), maxQueuedBytes_(maxQueuedBytes),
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
    std::size_t sent = 0;
    if (queue_.empty()) {
        // Nothing waits before it, so the sender writes it at once: a page costs no hand-off to
        // the network thread. Only what the socket does not take now waits in the queue.
        const std::optional<std::size_t> written = SendLocked(message->data(), message->size());
        if (!written) {
            closeRequested_ = true; // the network thread reports the end and closes
            PostLocked(lock);
            return false;
        }
        sent = *written;
        if (sent == message->size()) return true;
    }
    const std::size_t rest = message->size() - sent;
    if (queuedBytes_ + rest > maxQueuedBytes_) {
        // Dropping the message would tear the stream: the client goes instead.
        overflowed_ = true;
        closeRequested_ = true;
        PostLocked(lock);
        return false;
    }
    const bool wasEmpty = queue_.empty();
    queue_.push_back(Entry{message, sent, display, sent > 0});
    queuedBytes_ += rest;
    // A queue that was already waiting is in the network thread's hands (posted, or the socket is
    // watched for room); only the first message that has to wait needs to tell it.
    if (wasEmpty) PostLocked(lock);
    return true;
}

std::optional<std::size_t> ServerConnection::SendLocked(const std::uint8_t* bytes, std::size_t count) {
    for (;;) {
        const ssize_t written = ::send(fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return std::nullopt;
    }
}

void ServerConnection::PostLocked(std::unique_lock<std::mutex>& lock) {
    if (posted_) return;
    posted_ = true;
    lock.unlock();
    mailbox_->Post(shared_from_this());
}

bool ServerConnection::SetNoDelay(bool on) {
    // The server turns it on at accept; under the mutex, as every write, so it never changes
    // in the middle of one.
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const int value = on ? 1 : 0;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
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
        // Senders write too (to an empty queue), so every write happens under the lock: the
        // stream's bytes leave in queue order and never interleave. One non-blocking send at a
        // time keeps the lock short.
        std::lock_guard lock(mutex_);
        if (closed_) return WriteResult::Failed;
        if (queue_.empty()) return WriteResult::Empty;
        Entry& front = queue_.front();
        front.started = true; // from now on no newer frame may replace it
        const std::optional<std::size_t> written =
            SendLocked(front.message->data() + front.sent, front.message->size() - front.sent);
        if (!written) return WriteResult::Failed;
        if (*written == 0) return WriteResult::Blocked;
        front.sent += *written;
        queuedBytes_ -= *written;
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
    // Senders write only under the lock and only while closed_ is false, so no thread uses the
    // descriptor any more: it is closed outside the lock.
    HardCloseDescriptor(fd_);
}

} // namespace vantrel::posix
