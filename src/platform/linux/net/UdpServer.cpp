#include "platform/linux/net/UdpServer.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace vantrel::posix {

UdpServer::UdpServer(DatagramReceiver& receiver, std::uint32_t bindAddress)
    : IBaseSocket(bindAddress), receiver_(receiver) {}

UdpServer::~UdpServer() {
    Shutdown();
}

bool UdpServer::Bind(std::uint16_t port) {
    return OpenSocket(SOCK_DGRAM, port, "vantrel-udp", [this] { DatagramLoop(); });
}

bool UdpServer::OpenOnFreePort() {
    const bool opened = OpenOnFreePortWith([this](std::uint16_t port) { return Bind(port); });
    if (opened) bound_.store(true);
    return opened;
}

bool UdpServer::SendTo(const SocketAddress& to, const void* bytes, std::size_t count) {
    std::shared_lock lock(socketMutex_);
    if (socket_ < 0) return false;
    const sockaddr_in address = ToSockaddr(to);
    ssize_t sent;
    do {
        // The receive loop makes the socket blocking; a command never waits for room.
        sent = ::sendto(socket_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<std::size_t>(sent) == count;
}

bool UdpServer::OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                          std::size_t count, const SocketAddress* sender) {
    if (sender == nullptr) return false;
    return receiver_.OnDatagram(bytes, count, *sender);
}

void UdpServer::WakeWorker() {
    std::shared_lock lock(socketMutex_);
    // On an unconnected datagram socket this reports ENOTCONN, yet it ends a waiting receive (it
    // returns 0) and every later one.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RD);
}

void UdpServer::DatagramLoop() {
    int fd;
    {
        std::shared_lock lock(socketMutex_);
        fd = socket_;
    }
    if (OnThreadStart()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        while (state_.load() == kRunning) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                           &fromSize);
            // Close sets the state before it wakes the receive.
            if (state_.load() != kRunning) break;
            if (got < 0) {
                // A signal, or an error report of an earlier send (an ICMP unreachable from a
                // script that has gone): neither ends reception.
                continue;
            }
            const SocketAddress sender = FromSockaddr(from);
            if (!OnReceive(nullptr, buffer.data(), static_cast<std::size_t>(got), &sender)) break;
        }
        CloseSocket();
    }
    OnThreadEnd();
}

} // namespace vantrel::posix
