#include "platform/linux/net/UdpServer.h"

#include <cerrno>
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
        sent = ::sendto(socket_, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<std::size_t>(sent) == count;
}

bool UdpServer::OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                          std::size_t count, const SocketAddress* sender) {
    if (sender == nullptr) return false;
    return receiver_.OnDatagram(bytes, count, *sender);
}

void UdpServer::DatagramLoop() {
    int fd;
    {
        std::shared_lock lock(socketMutex_);
        fd = socket_;
    }
    if (OnThreadStart()) {
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        while (state_.load() == kRunning) {
            int error = 0;
            const WaitResult wait = WaitReadable(fd, &wake_, -1, &error);
            if (wait == WaitResult::Woken) break;
            if (wait == WaitResult::Failed) {
                StoreError(error);
                break;
            }
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got < 0) {
                // Nothing queued after all, or an error report of an earlier send (an ICMP
                // unreachable from a script that has gone): neither ends reception.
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
