#pragma once
#include "core/platform/UdpTable.h"

namespace vantrel::windows_platform {

// The machine's IPv4 UDP endpoints from GetExtendedUdpTable.
class IpHelperUdpTable : public UdpTable {
public:
    std::vector<SocketAddress> LocalEndpoints() const override;
};

} // namespace vantrel::windows_platform
