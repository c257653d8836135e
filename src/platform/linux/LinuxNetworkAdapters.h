#pragma once
#include "core/platform/NetworkAdapters.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::linux_platform {

class RouteMonitor;

// Default gateway per interface name from the text of /proc/net/route.
std::map<std::string, std::uint32_t> ParseDefaultGateways(std::string_view routeTable);

// "10.0.0.1" for 0x0A000001.
std::string FormatIpv4(std::uint32_t address);

// The machine's IPv4 adapters from getifaddrs, loopback excluded: one record per interface with
// its first address, named after the interface; connected when the link is up and running.
// Broadcast sockets are pinned to their interface, so a limited broadcast leaves through the
// adapter it was meant for and no other.
class LinuxNetworkAdapters : public NetworkAdapters {
public:
    explicit LinuxNetworkAdapters(std::filesystem::path procRoot = "/proc",
                                  std::filesystem::path sysRoot = "/sys");
    ~LinuxNetworkAdapters() override;

    std::optional<std::vector<AdapterInfo>> List() override;
    std::unique_ptr<AdapterSocket> OpenBroadcastSocket(const AdapterInfo& adapter) override;
    // Routing-socket notices of the namespace of the thread that first asks for the descriptor.
    int ChangeDescriptor() override;
    bool TakeChanges() override;

private:
    std::filesystem::path procRoot_;
    std::filesystem::path sysRoot_;
    std::unique_ptr<RouteMonitor> monitor_;
};

// The loopback interface as the only adapter, for a demo that must not reach the network: its
// socket cannot broadcast and sends to loopback addresses only.
class LoopbackOnlyAdapters : public NetworkAdapters {
public:
    std::optional<std::vector<AdapterInfo>> List() override;
    std::unique_ptr<AdapterSocket> OpenBroadcastSocket(const AdapterInfo& adapter) override;
};

} // namespace vantrel::linux_platform
