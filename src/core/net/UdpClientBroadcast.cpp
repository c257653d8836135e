/*
 * Keeps one record per listed network adapter and sends datagrams through the records' sockets on
 * kDiscoveryPortCount consecutive ports. A record owns a socket only when the adapter is connected
 * and the base port is not the list-only one. Open rebuilds the records from scratch. Refresh
 * rebuilds them but moves sockets over from old records with the same link, so unchanged adapters
 * keep theirs. One mutex guards the records, the base port and the open flag, and records that are
 * replaced or closed are destroyed after the lock is released.
 */
#include "core/net/UdpClientBroadcast.h"

#include "core/protocol/MessageBuilders.h"

namespace vantrel {

std::string AdapterView::DisplayName() const {
    return info.friendlyName.empty() ? info.description : info.friendlyName;
}

UdpClientBroadcast::UdpClientBroadcast(NetworkAdapters& adapters, std::uint32_t destination)
    : adapters_(adapters), destination_(destination) {}

UdpClientBroadcast::~UdpClientBroadcast() {
    Close();
}

namespace {

// A socket stays valid while what it was bound and pinned to stays.
bool SameLink(const AdapterInfo& a, const AdapterInfo& b) {
    // A socket is reused only when all five fields match; any difference makes MakeRecord open a
    // new one.
    return a.adapterName == b.adapterName && a.interfaceIndex == b.interfaceIndex && a.ip.value == b.ip.value &&
           a.connectionStatus == b.connectionStatus && a.adapterType == b.adapterType;
}

} // namespace

UdpClientBroadcast::Record UdpClientBroadcast::MakeRecord(AdapterInfo info, std::uint16_t basePort,
                                                          std::vector<Record>* reusable) {
    Record record{std::move(info), nullptr};
    // A cable-less adapter keeps its record (it is still listed) but gets no socket.
    if (basePort == kListOnlyBasePort || record.info.connectionStatus == connection_status::kMediaDisconnected)
        return record;
    if (reusable) {
        for (auto& old : *reusable) {
            // Moving the socket out leaves the old record null, so a later duplicate entry cannot
            // take the same socket twice.
            if (old.socket && SameLink(old.info, record.info)) {
                record.socket = std::move(old.socket);
                return record;
            }
        }
    }
    // Open passes no reusable list, so every connected adapter gets a newly opened socket here.
    record.socket = adapters_.OpenBroadcastSocket(record.info);
    return record;
}

bool UdpClientBroadcast::Open(std::uint16_t basePort) {
    // Closing first means Open never reuses a socket, unlike Refresh.
    Close();
    std::vector<Record> records;
    auto listed = adapters_.List();
    if (listed) {
        for (auto& info : *listed)
            records.push_back(MakeRecord(std::move(info), basePort, nullptr));
    }
    std::lock_guard lock(mutex_);
    basePort_ = basePort;
    records_ = std::move(records);
    open_ = true;
    // A failed listing still leaves the broadcaster open with no records, so a later Refresh can
    // fill it.
    return listed.has_value();
}

bool UdpClientBroadcast::Refresh() {
    // The adapters are listed before the lock is taken; only MakeRecord and the swap run under it.
    auto listed = adapters_.List();
    std::vector<Record> old;
    {
        std::lock_guard lock(mutex_);
        if (!open_ || !listed) return false;
        std::vector<AdapterView> before;
        for (const auto& record : records_)
            before.push_back(AdapterView{record.info, record.socket != nullptr});
        std::vector<Record> records;
        std::vector<AdapterView> after;
        for (auto& info : *listed) {
            records.push_back(MakeRecord(std::move(info), basePort_, &records_));
            after.push_back(AdapterView{records.back().info, records.back().socket != nullptr});
        }
        old.swap(records_);
        records_ = std::move(records);
        // Only the views are compared, but records_ has already been replaced even when this
        // returns false.
        if (before == after) return false;
    }
    return true; // the sockets left in old close here, outside the lock
}

void UdpClientBroadcast::Close() {
    std::vector<Record> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(records_);
        open_ = false;
    }
}

bool UdpClientBroadcast::Broadcast(std::span<const std::uint8_t> bytes, std::uint32_t adapterAddress) {
    std::lock_guard lock(mutex_);
    // Each port goes to every adapter before the next port. Base 9100 gives ports 9100 to 9105,
    // while base 65533 sends on 65533 to 65535 and stops.
    for (int offset = 0; offset < kDiscoveryPortCount; ++offset) {
        const int port = basePort_ + offset;
        if (port > 0xFFFF) break;
        for (auto& record : records_) {
            if (!record.socket) continue;
            if (adapterAddress != 0 && record.info.ip.value != adapterAddress) continue;
            record.socket->SendTo(destination_, static_cast<std::uint16_t>(port), bytes);
        }
    }
    // Returns true whatever each SendTo reports.
    return true;
}

void UdpClientBroadcast::SendDiscovery(std::uint16_t tcpPort) {
    const auto message = BuildDiscoveryMessage(tcpPort);
    Broadcast(message);
}

std::vector<AdapterView> UdpClientBroadcast::Adapters() const {
    std::lock_guard lock(mutex_);
    std::vector<AdapterView> views;
    views.reserve(records_.size());
    for (const auto& record : records_)
        views.push_back(AdapterView{record.info, record.socket != nullptr});
    return views;
}

std::size_t UdpClientBroadcast::AdapterCount() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

std::uint16_t UdpClientBroadcast::BasePort() const {
    std::lock_guard lock(mutex_);
    return basePort_;
}

} // namespace vantrel
