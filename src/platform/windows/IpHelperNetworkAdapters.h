#pragma once
#include "core/platform/NetworkAdapters.h"
#include "platform/windows/WinsockSession.h"

namespace vantrel::windows_platform {

// The machine's IPv4 adapters from GetAdaptersAddresses (loopback left out, as the connections
// folder leaves it out); broadcast sockets bound to an adapter's address and pinned to its
// interface (IP_UNICAST_IF).
class IpHelperNetworkAdapters : public NetworkAdapters {
public:
    std::optional<std::vector<AdapterInfo>> List() override;
    std::unique_ptr<AdapterSocket> OpenBroadcastSocket(const AdapterInfo& adapter) override;

private:
    WinsockSession winsock_;
};

} // namespace vantrel::windows_platform
