#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// Connection states of an adapter, numbered as the network connections folder numbers them.
namespace connection_status {
inline constexpr int kDisconnected = 0;
inline constexpr int kConnected = 2;
inline constexpr int kMediaDisconnected = 7;
} // namespace connection_status

// Media and adapter types, numbered likewise.
namespace media_type {
inline constexpr int kNone = 0;
inline constexpr int kLan = 3;
} // namespace media_type
namespace adapter_type {
inline constexpr int kOther = 1;
inline constexpr int kEthernet = 6;
inline constexpr int kPpp = 23;
inline constexpr int kWireless = 71;
} // namespace adapter_type

// IPv4 addresses are carried as their numeric value (10.0.0.1 is 0x0A000001), never in network
// byte order; texts are dotted quads.
struct AdapterAddress {
    std::uint32_t value = 0;
    std::string text;
    std::string mask;
    bool operator==(const AdapterAddress&) const = default;
};

// One network adapter as the system reports it. Fields the system does not know stay empty.
struct AdapterInfo {
    std::string adapterName;
    std::string description;
    std::string friendlyName;
    int connectionStatus = connection_status::kDisconnected;
    int mediaType = media_type::kNone;
    int adapterType = adapter_type::kOther;
    int interfaceIndex = 0;
    AdapterAddress ip;
    AdapterAddress gateway;
    AdapterAddress dhcpServer;
    AdapterAddress primaryWins;
    AdapterAddress secondaryWins;
    bool operator==(const AdapterInfo&) const = default;
};

// A UDP socket that sends from one adapter only.
class AdapterSocket {
public:
    virtual ~AdapterSocket() = default;
    // True when every byte went out.
    virtual bool SendTo(std::uint32_t destination, std::uint16_t port,
                        std::span<const std::uint8_t> bytes) = 0;
};

// The machine's network adapters and their broadcast sockets.
class NetworkAdapters {
public:
    virtual ~NetworkAdapters() = default;
    // Every adapter in the system's order; nothing when the enumeration failed.
    virtual std::optional<std::vector<AdapterInfo>> List() = 0;
    // A socket bound to the adapter's address that may broadcast and whose datagrams leave
    // through that adapter only; null when it cannot be made.
    virtual std::unique_ptr<AdapterSocket> OpenBroadcastSocket(const AdapterInfo& adapter) = 0;
    // A descriptor that turns readable when a link or an address came, changed or went (-1:
    // none); the controller thread watches it and then calls TakeChanges, which is true when
    // the adapters should be read again.
    virtual int ChangeDescriptor() { return -1; }
    virtual bool TakeChanges() { return false; }
};

} // namespace vantrel
