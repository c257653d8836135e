/*
 * Small POSIX helpers for the socket classes: error text, a reset-on-close, conversions between
 * the host-order SocketAddress and sockaddr_in, an eventfd used as a wake signal, and a poll-based
 * wait on one descriptor that a wake event can interrupt.
 */
#include "platform/linux/net/SocketSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::posix {

std::string ErrorText(int code) {
    char buffer[1024];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(code);
}

void HardCloseDescriptor(int fd) {
    if (fd < 0) return;
    linger option{};
    // Linger on with a zero timeout makes close send a reset and discard unsent data, instead of a
    // graceful FIN.
    option.l_onoff = 1;
    option.l_linger = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    ::close(fd);
}

SocketAddress FromSockaddr(const sockaddr_in& address) {
    return SocketAddress{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

sockaddr_in ToSockaddr(const SocketAddress& address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address.ip);
    result.sin_port = htons(address.port);
    return result;
}

// The counter starts at 0. Non-blocking, so Reset on an unsignalled event returns at once.
WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
    if (fd_ >= 0) ::close(fd_);
}

void WakeEvent::Signal() {
    const std::uint64_t one = 1;
    // Adds 1 to the counter, which stays non-zero, and so readable, until Reset.
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeEvent::Reset() {
    std::uint64_t value = 0;
    // One read returns the whole counter and sets it to 0, however many Signals came before.
    [[maybe_unused]] ssize_t got = ::read(fd_, &value, sizeof value);
}

WaitResult WaitReadable(int fd, const WakeEvent* wake, int timeoutMs, int* errorCode) {
    // Without a wake event, the second entry is -1 and only one entry is polled.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake != nullptr ? wake->Descriptor() : -1, POLLIN, 0}};
    for (;;) {
        // After EINTR, poll restarts with the full timeout.
        const int ready = ::poll(fds, wake != nullptr ? 2 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            if (errorCode != nullptr) *errorCode = errno;
            return WaitResult::Failed;
        }
        if (ready == 0) return WaitResult::TimedOut;
        // Woken wins when both descriptors are ready.
        if (wake != nullptr && fds[1].revents != 0) return WaitResult::Woken;
        if (fds[0].revents & POLLNVAL) {
            if (errorCode != nullptr) *errorCode = EBADF;
            return WaitResult::Failed;
        }
        // Hang-up and error count as readable: the read that follows reports them.
        return WaitResult::Readable;
    }
}

} // namespace vantrel::posix
