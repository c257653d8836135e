#include "platform/linux/net/DiscoveryListener.h"

#include "core/protocol/ServerHeader.h"
#include "platform/linux/net/SocketSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::posix {

std::optional<DiscoveredServer> WaitForDiscovery(const std::string& listenAddress, int timeoutSeconds,
                                                 std::string* errorText,
                                                 const std::function<void(std::uint16_t)>& listening) {
    auto fail = [&](std::string text) -> std::optional<DiscoveredServer> {
        if (errorText) *errorText = std::move(text);
        return std::nullopt;
    };
    in_addr address{};
    if (::inet_pton(AF_INET, listenAddress.c_str(), &address) != 1)
        return fail("'" + listenAddress + "' is no IPv4 address");

    int fd = -1;
    std::uint16_t bound = 0;
    int lastError = 0;
    for (std::uint16_t port = kFirstDiscoveryPort; port <= kLastDiscoveryPort && bound == 0; ++port) {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail("socket: " + ErrorText(errno));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = address;
        local.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
            bound = port;
        } else {
            lastError = errno;
            ::close(fd);
            fd = -1;
        }
    }
    if (bound == 0) return fail("no free UDP port from 9100 to 9105: " + ErrorText(lastError));
    if (listening) listening(bound);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::uint8_t buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        int error = 0;
        const WaitResult wait = WaitReadable(fd, nullptr, static_cast<int>(left.count()), &error);
        if (wait == WaitResult::TimedOut) break;
        if (wait != WaitResult::Readable) {
            ::close(fd);
            return fail("waiting for discovery: " + ErrorText(error));
        }
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (got <= 0) continue;
        if (auto port = ParseDiscoveryMessage({buffer, static_cast<std::size_t>(got)})) {
            ::close(fd);
            SocketAddress server = FromSockaddr(sender);
            server.port = *port;
            return DiscoveredServer{server, bound};
        }
    }
    ::close(fd);
    return fail("no discovery message on UDP port " + std::to_string(bound) + " within " +
                std::to_string(timeoutSeconds) + " s");
}

} // namespace vantrel::posix
