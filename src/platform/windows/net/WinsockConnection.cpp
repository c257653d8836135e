/*
 * Queues outgoing messages for each TCP connection and writes them from whichever thread finds the
 * queue empty, leaving the rest to a network thread reached through ConnectionMailbox. Any change
 * that thread must act on, such as a blocked write, a failure, an overflow or a close, posts the
 * connection to the mailbox once, and the mailbox's WakeSocket wakes that thread. The thread then
 * calls TakeRequests and WriteQueued. mutex_ guards all connection state. The connection must be
 * owned by a shared_ptr, because posting uses shared_from_this.
 */
#include "platform/windows/net/WinsockConnection.h"

#include <atomic>
#include <utility>

namespace vantrel::windows_platform {

namespace {
// Starts at 1 and is incremented atomically, so each connection in the process gets a distinct
// key.
std::atomic<std::uint64_t> g_nextKey{1};
} // namespace

void ConnectionMailbox::Post(std::shared_ptr<WinsockConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(connection));
    }
    // Signals after the lock is released, so the woken thread can call Take without waiting.
    wake_.Signal();
}

std::vector<std::shared_ptr<WinsockConnection>> ConnectionMailbox::Take() {
    std::lock_guard lock(mutex_);
    // Takes the whole list and leaves it empty; a connection posted after this call appears in the
    // next Take.
    return std::exchange(posted_, {});
}

WinsockConnection::WinsockConnection(SOCKET s, const SocketAddress& peer, const SocketAddress& local,
                                     std::size_t maxQueuedBytes, std::shared_ptr<ConnectionMailbox> mailbox)
    : socket_(s), peer_(peer), local_(local), key_(g_nextKey.fetch_add(1)), maxQueuedBytes_(maxQueuedBytes),
      mailbox_(std::move(mailbox)) {}

WinsockConnection::~WinsockConnection() {
    // A connection not yet closed is reset rather than ended in order.
    CloseSocket(false);
}

bool WinsockConnection::Send(const void* bytes, std::size_t count) {
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    // The bytes are copied into a new shared buffer, so the caller's memory is not kept.
    return Queue(std::make_shared<const std::vector<std::uint8_t>>(begin, begin + count));
}

bool WinsockConnection::Queue(const SharedMessage& message) {
    std::unique_lock lock(mutex_);
    return QueueLocked(message, 0, lock);
}

bool WinsockConnection::QueueFrame(std::uint32_t display, const SharedMessage& frame) {
    std::unique_lock lock(mutex_);
    // Latest wins: a frame of this display that has not begun to leave is replaced.
    for (auto& entry : queue_) {
        if (entry.display == display && entry.sent == 0) {
            // For example, replacing a 1000-byte frame with a 1200-byte one raises queuedBytes_ by
            // 200. Only entries with nothing sent are replaced, since a partly sent frame must
            // finish for the stream to stay whole.
            queuedBytes_ = queuedBytes_ - entry.message->size() + frame->size();
            entry.message = frame;
            return true;
        }
    }
    return QueueLocked(frame, display, lock);
}

bool WinsockConnection::QueueLocked(const SharedMessage& message, std::uint32_t display,
                                    std::unique_lock<std::mutex>& lock) {
    // Nothing is accepted once closing has begun. An empty message succeeds without being queued.
    if (closed_ || closeRequested_ || closeWhenSent_ || !message) return false;
    if (message->empty()) return true;
    // For example, with a limit of 1,000,000 and 900,000 bytes queued, a 200,000-byte message
    // overflows. The connection is then marked for closing rather than dropping just that message.
    if (queuedBytes_ + message->size() > maxQueuedBytes_) {
        overflowed_ = true;
        closeRequested_ = true;
        PostLocked(lock);
        return false;
    }
    const bool wasEmpty = queue_.empty();
    queue_.push_back(Entry{message, 0, display});
    queuedBytes_ += message->size();
    if (!wasEmpty) return true;  // the network thread is already writing this queue out
    // The caller writes at once; whatever the socket will not take stays queued.
    const WriteResult result = WriteLocked();
    if (result == WriteResult::Failed) {
        closeRequested_ = true;
        PostLocked(lock);
        return false;
    }
    // A blocked write is posted so the network thread waits until the socket is writable and
    // finishes the queue.
    if (result == WriteResult::Blocked) PostLocked(lock);
    return true;
}

WinsockConnection::WriteResult WinsockConnection::WriteLocked() {
    while (!queue_.empty()) {
        Entry& entry = queue_.front();
        const std::size_t left = entry.message->size() - entry.sent;
        const int sent = ::send(socket_, reinterpret_cast<const char*>(entry.message->data() + entry.sent),
                                static_cast<int>(left), 0);
        if (sent == SOCKET_ERROR) {
            // WSAEWOULDBLOCK means the send buffer is full; any other error fails the connection.
            return ::WSAGetLastError() == WSAEWOULDBLOCK ? WriteResult::Blocked : WriteResult::Failed;
        }
        entry.sent += static_cast<std::size_t>(sent);
        // queuedBytes_ counts only bytes not yet handed to the system.
        queuedBytes_ -= static_cast<std::size_t>(sent);
        // A partial send means the buffer is full, so writing stops here.
        if (entry.sent < entry.message->size()) return WriteResult::Blocked;
        queue_.pop_front();
    }
    return WriteResult::Empty;
}

WinsockConnection::WriteResult WinsockConnection::WriteQueued() {
    std::lock_guard lock(mutex_);
    if (closed_) return WriteResult::Failed;
    return WriteLocked();
}

void WinsockConnection::PostLocked(std::unique_lock<std::mutex>& lock) {
    // posted_ keeps a connection in the mailbox at most once until TakeRequests clears it.
    if (posted_) return;
    posted_ = true;
    // The shared pointer keeps the connection alive while it waits in the mailbox.
    auto self = shared_from_this();
    // The lock is dropped while posting and taken again after, so other threads may change the
    // state in between.
    lock.unlock();
    mailbox_->Post(std::move(self));
    lock.lock();
}

WinsockConnection::Requests WinsockConnection::TakeRequests() {
    std::lock_guard lock(mutex_);
    // Clearing posted_ lets a later request post again; the request flags themselves stay set.
    posted_ = false;
    return Requests{closeRequested_, overflowed_, closeWhenSent_};
}

bool WinsockConnection::HasQueued() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

bool WinsockConnection::SetNoDelay(bool on) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const BOOL value = on ? TRUE : FALSE;
    return ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

void WinsockConnection::HardClose() {
    std::unique_lock lock(mutex_);
    // Repeated calls post only once.
    if (closed_ || closeRequested_) return;
    closeRequested_ = true;
    PostLocked(lock);
}

void WinsockConnection::CloseWhenSent() {
    std::unique_lock lock(mutex_);
    if (closed_ || closeWhenSent_) return;
    closeWhenSent_ = true;
    PostLocked(lock);
}

bool WinsockConnection::IsOpen() const {
    std::lock_guard lock(mutex_);
    // A requested close already counts as not open, before the network thread closes the socket.
    return !closed_ && !closeRequested_;
}

void WinsockConnection::CloseSocket(bool graceful) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // Queued bytes not yet handed to the system are dropped, whether the close is graceful or not.
    queue_.clear();
    queuedBytes_ = 0;
    if (graceful) {
        // The bytes the system holds still go out, then the end of the stream.
        ::shutdown(socket_, SD_SEND);
        ::closesocket(socket_);
    } else {
        ResetAndClose(socket_);
    }
}

} // namespace vantrel::windows_platform
