#pragma once
// Waits for the server's discovery message, as a companion client does: it binds the first free
// UDP port of 9100 to 9105 (the ports the server announces itself to) and only listens.
#include "core/platform/Network.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel::posix {

inline constexpr std::uint16_t kFirstDiscoveryPort = 9100;
inline constexpr std::uint16_t kLastDiscoveryPort = 9105;

struct DiscoveredServer {
    SocketAddress server;     // the sender's address with the TCP port the message names
    std::uint16_t listenPort; // where the message came in
};

// listenAddress is an IPv4 literal; listening hears the port once it is bound. Datagrams that are
// not discovery messages are skipped. Nothing when no port could be bound (errorText says why) or
// no message came within timeoutSeconds.
std::optional<DiscoveredServer> WaitForDiscovery(const std::string& listenAddress, int timeoutSeconds,
                                                 std::string* errorText = nullptr,
                                                 const std::function<void(std::uint16_t)>& listening = {});

} // namespace vantrel::posix
