#pragma once
// The machine's IPv4 UDP endpoints: the link check asks whether the script's socket still exists.
#include "core/platform/Network.h"

#include <cstdint>
#include <vector>

namespace vantrel {

class UdpTable {
public:
    virtual ~UdpTable() = default;
    // Local addresses of every IPv4 UDP socket on this machine; empty when the table cannot be read.
    virtual std::vector<SocketAddress> LocalEndpoints() const = 0;

    bool HasLocalPort(std::uint16_t port) const {
        for (const auto& endpoint : LocalEndpoints()) {
            if (endpoint.port == port) return true;
        }
        return false;
    }
};

} // namespace vantrel
