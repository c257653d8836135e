#pragma once
// Link and IPv4 address notices from the kernel's routing socket, read from the raw bytes of one
// receive. Everything is bounds-checked: a short or lying length ends the walk, never a read
// past the buffer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::linux_platform {

struct RouteChange {
    enum class Kind { LinkChanged, LinkRemoved, AddressAdded, AddressRemoved };
    Kind kind = Kind::LinkChanged;
    int interfaceIndex = 0;
    // Link notices: the interface's name and whether it is up with carrier.
    std::string name;
    bool running = false;
    // Address notices: the IPv4 address as its numeric value (10.0.0.1 is 0x0A000001).
    std::uint32_t address = 0;
};

std::vector<RouteChange> ParseRouteMessages(std::span<const std::uint8_t> bytes);

} // namespace vantrel::linux_platform
