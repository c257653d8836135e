/*
 * Wraps blocking IPv4 sockets that tests use to hold ports, act as clients and play the export
 * script's side. Endpoint builds addresses in network byte order from host-order values. RawSocket
 * owns one descriptor and closes it at most once. Every receive gives up after five seconds, so a
 * test waiting on a silent peer fails instead of hanging.
 */
#pragma once
// Plain POSIX sockets standing in for other programs and for companion clients.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::test {

// The ip and port are given in host order; htonl and htons turn, for example, INADDR_LOOPBACK into
// the bytes of 127.0.0.1.
inline sockaddr_in Endpoint(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}

class RawSocket {
public:
    // SOCK_CLOEXEC keeps the descriptor out of child processes. If socket fails, fd_ is -1 and
    // every later call fails rather than touching another descriptor.
    explicit RawSocket(int type) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        // The receive time-out bounds Receive, so ReadUntilEnd returns with an error code instead
        // of blocking forever on a connection that stays silent.
        const timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawSocket() { Close(); }
    // Copies are deleted because two owners would close the same descriptor number twice.
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    int fd() const { return fd_; }
    // Setting fd_ to -1 makes a later Close or the destructor do nothing, so they never close a
    // number the process has since reused.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Bind(std::uint32_t ip, std::uint16_t port) {
        const auto address = Endpoint(ip, port);
        return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // This binds on every address with a backlog of four, enough for the few clients a test
    // connects before the server accepts them.
    bool Listen(std::uint16_t port) { return Bind(INADDR_ANY, port) && ::listen(fd_, 4) == 0; }
    bool Connect(std::uint16_t port) {
        const auto address = Endpoint(INADDR_LOOPBACK, port);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a send to a reset peer into a failed call instead of a SIGPIPE that
        // would end the test process. A partial send also counts as failure.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendTo(std::uint16_t port, const std::string& bytes) {
        const auto address = Endpoint(INADDR_LOOPBACK, port);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address) == static_cast<ssize_t>(bytes.size());
    }
    // Up to capacity bytes; "" with errorCode set on error or time-out, "" with 0 at the end.
    std::string Receive(int& errorCode, std::size_t capacity = 65536) {
        // A received count of 0 (orderly end) and a negative count both yield an empty string.
        // errorCode tells them apart: 0 for an orderly end, or errno such as EAGAIN on time-out or
        // ECONNRESET on a reset.
        std::string buffer(capacity, '\0');
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        errorCode = got < 0 ? errno : 0;
        buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return buffer;
    }
    // After Bind(..., 0) or an implicit bind by SendTo, this reads the port the kernel chose. If
    // getsockname fails, the zeroed address yields port 0.
    std::uint16_t LocalPort() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

private:
    int fd_;
};

} // namespace vantrel::test
