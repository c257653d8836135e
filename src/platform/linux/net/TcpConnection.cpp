/*
 * A TCP connection whose descriptor lifetime follows a reader count kept under mutex_. Receive
 * holds a reference while it waits and reads outside the lock. HardClose with readers present only
 * shuts the read side. The last ReleaseReader then closes the descriptor. Send writes every byte
 * under the mutex.
 */
#include "platform/linux/net/TcpConnection.h"

#include "platform/linux/net/SocketSupport.h"

#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vantrel::posix {

namespace {
// Process-wide counter: the first connection gets key 1.
std::atomic<std::uint64_t> nextKey{1};
}

TcpConnection::TcpConnection(int fd, const SocketAddress& peer, bool heldByReader)
    : fd_(fd), readers_(heldByReader ? 1 : 0), peer_(peer), key_(nextKey.fetch_add(1)) {}

TcpConnection::~TcpConnection() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

bool TcpConnection::Send(const void* bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    if (closed_ || fd_ < 0) return false;
    const auto* data = static_cast<const char*>(bytes);
    while (count > 0) {
        // Loops over partial writes, and holding the lock keeps one message's bytes contiguous.
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
        const ssize_t sent = ::send(fd_, data, count, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // Bytes already sent stay sent.
            return false;
        }
        data += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool TcpConnection::SetNoDelay(bool on) {
    std::lock_guard lock(mutex_);
    if (closed_ || fd_ < 0) return false;
    const int value = on ? 1 : 0;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

void TcpConnection::HardClose() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    if (readers_ > 0) {
        // Wakes the reader (its read returns 0); it releases the descriptor.
        ::shutdown(fd_, SHUT_RD);
    } else {
        CloseLocked();
    }
}

bool TcpConnection::IsOpen() const {
    std::lock_guard lock(mutex_);
    return !closed_ && fd_ >= 0;
}

long TcpConnection::Receive(void* buffer, std::size_t capacity, int timeoutMs) {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || fd_ < 0) return -1;
        // Taken under the lock, so HardClose cannot close fd while the wait and recv below use
        // this copy.
        ++readers_;
        fd = fd_;
    }
    long result = -1;
    switch (WaitReadable(fd, nullptr, timeoutMs, nullptr)) {
    case WaitResult::TimedOut:
        result = 0;
        break;
    case WaitResult::Readable: {
        ssize_t got;
        do {
            // MSG_DONTWAIT keeps a readiness that has vanished from blocking while the reference
            // is held.
            got = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        // recv returning 0 (peer gone, or HardClose's shutdown) leaves -1. EAGAIN gives 0, as a
        // timeout does.
        if (got > 0)
            result = static_cast<long>(got);
        else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            result = 0;
        break;
    }
    default:
        break;
    }
    ReleaseReader();
    return result;
}

void TcpConnection::ReleaseReader() {
    std::lock_guard lock(mutex_);
    if (readers_ > 0) --readers_;
    // A HardClose that came during the read deferred the close to here.
    if (readers_ == 0 && closed_) CloseLocked();
}

void TcpConnection::CloseLocked() {
    closed_ = true;
    // HardCloseDescriptor ignores -1, so the destructor's CloseLocked after an earlier close does
    // nothing.
    HardCloseDescriptor(fd_);
    fd_ = -1;
}

} // namespace vantrel::posix
