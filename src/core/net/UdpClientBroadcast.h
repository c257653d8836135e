#pragma once
#include "core/platform/Network.h"
#include "core/platform/NetworkAdapters.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr std::uint32_t kLimitedBroadcastAddress = 0xFFFFFFFF;
inline constexpr std::uint16_t kDiscoveryBasePort = 9100;
inline constexpr int kDiscoveryPortCount = 6;
// A base port that lists the adapters without opening any socket.
inline constexpr std::uint16_t kListOnlyBasePort = 65535;

// What the adapter list of the main window needs to know of one adapter.
struct AdapterView {
    AdapterInfo info;
    bool hasSocket = false;
    // Friendly name, or the description when there is none.
    std::string DisplayName() const;
    // Adapters without an address are counted but not listed.
    bool Listed() const { return !info.ip.text.empty() && info.ip.text != "0.0.0.0"; }
    bool operator==(const AdapterView&) const = default;
};

// Announces the client server on every connected adapter: one socket per adapter, datagrams to
// the destination (the limited broadcast, or loopback in the demo) on six consecutive ports.
// Open reads the adapters; Refresh reads them again when the system reports a change. Safe to
// call from any thread.
class UdpClientBroadcast {
public:
    explicit UdpClientBroadcast(NetworkAdapters& adapters,
                                std::uint32_t destination = kLimitedBroadcastAddress);
    ~UdpClientBroadcast();
    UdpClientBroadcast(const UdpClientBroadcast&) = delete;
    UdpClientBroadcast& operator=(const UdpClientBroadcast&) = delete;

    // Re-reads the adapters and opens their sockets; false (with no adapters) when they could
    // not be listed.
    bool Open(std::uint16_t basePort = kDiscoveryBasePort);
    void Close();
    // Reads the adapters again while open: an adapter whose link and address stayed keeps its
    // socket, a new or changed one gets a new socket, and a gone one's socket is closed. True
    // when the list the window shows changed. A failed enumeration keeps the list as it was.
    bool Refresh();
    // Sends to every adapter (adapterAddress 0) or to the one with that address, on each port.
    bool Broadcast(std::span<const std::uint8_t> bytes, std::uint32_t adapterAddress = 0);
    // The discovery message announcing the client server's port, to every adapter.
    void SendDiscovery(std::uint16_t tcpPort);

    std::vector<AdapterView> Adapters() const;
    std::size_t AdapterCount() const;
    std::uint16_t BasePort() const;

private:
    struct Record {
        AdapterInfo info;
        std::unique_ptr<AdapterSocket> socket;
    };
    Record MakeRecord(AdapterInfo info, std::uint16_t basePort, std::vector<Record>* reusable);

    NetworkAdapters& adapters_;
    const std::uint32_t destination_;
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    std::uint16_t basePort_ = kDiscoveryBasePort;
    bool open_ = false;
};

} // namespace vantrel
