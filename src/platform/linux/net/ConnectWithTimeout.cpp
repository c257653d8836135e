#include "platform/linux/net/ConnectWithTimeout.h"

#include "platform/linux/net/SocketSupport.h"
#include "platform/linux/net/TcpConnection.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vantrel::posix {

namespace {

bool ResolveIpv4(const std::string& host, in_addr& out, std::string& error) {
    if (!host.empty() && std::isdigit(static_cast<unsigned char>(host[0]))) {
        if (::inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
        error = "not an IPv4 address: " + host;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        error = status != 0 ? ::gai_strerror(status) : "no IPv4 address for " + host;
        return false;
    }
    out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

bool SetBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

} // namespace

std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string& host, std::uint16_t port,
                                                     int timeoutSeconds, std::string* errorText) {
    std::string error;
    const auto fail = [&](int fd) -> std::unique_ptr<StreamConnection> {
        HardCloseDescriptor(fd);
        if (errorText != nullptr) *errorText = error;
        return nullptr;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = ErrorText(errno);
        return fail(-1);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!ResolveIpv4(host, address.sin_addr, error)) return fail(fd);
    if (!SetBlocking(fd, false)) {
        error = ErrorText(errno);
        return fail(fd);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            error = ErrorText(errno);
            return fail(fd);
        }
        pollfd wait{fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&wait, 1, timeoutSeconds < 0 ? 0 : timeoutSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            error = ready == 0 ? ErrorText(ETIMEDOUT) : ErrorText(errno);
            return fail(fd);
        }
        // Writable also means failed here: the outcome is in SO_ERROR.
        int status = 0;
        socklen_t size = sizeof status;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0) {
            error = ErrorText(status != 0 ? status : errno);
            return fail(fd);
        }
    }
    if (!SetBlocking(fd, true)) {
        error = ErrorText(errno);
        return fail(fd);
    }
    return std::make_unique<TcpConnection>(fd, FromSockaddr(address), false);
}

} // namespace vantrel::posix
