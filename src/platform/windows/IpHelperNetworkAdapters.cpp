/*
 * Lists the machine's IPv4 adapters through GetAdaptersAddresses and turns each entry that is not
 * loopback into an AdapterInfo. Each AdapterInfo holds the first IPv4 address with its prefix
 * mask, the first gateway, the DHCP server and up to two WINS servers. OpenBroadcastSocket gives a
 * UDP socket with broadcast enabled, bound to one adapter's address and pinned to its interface
 * index, wrapped so it closes itself. Addresses are kept in host byte order and converted only at
 * the socket calls.
 */
#include "platform/windows/IpHelperNetworkAdapters.h"

#include "core/platform/Network.h"
#include "platform/windows/WideText.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

namespace vantrel::windows_platform {

namespace {

std::uint32_t HostOrder(const SOCKADDR* address) {
    if (address == nullptr || address->sa_family != AF_INET) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

AdapterAddress MakeAddress(std::uint32_t value, std::uint32_t mask) {
    AdapterAddress out;
    out.value = value;
    out.text = SocketAddress{value, 0}.IpText();
    out.mask = SocketAddress{mask, 0}.IpText();
    return out;
}

std::uint32_t PrefixMask(unsigned length) {
    // Example: length 24 gives ~((1 << 8) - 1) = 0xFFFFFF00, that is 255.255.255.0. Lengths 0 and
    // 32 or more are handled apart because shifting a 32-bit value by 32 is undefined.
    return length == 0 ? 0 : length >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - length)) - 1);
}

int AdapterTypeOf(IFTYPE type) {
    switch (type) {
    case IF_TYPE_ETHERNET_CSMACD: return adapter_type::kEthernet;
    case IF_TYPE_IEEE80211: return adapter_type::kWireless;
    case IF_TYPE_PPP: return adapter_type::kPpp;
    default: return adapter_type::kOther;
    }
}

class PinnedBroadcastSocket : public AdapterSocket {
public:
    explicit PinnedBroadcastSocket(SOCKET s) : socket_(s) {}
    ~PinnedBroadcastSocket() override { ::closesocket(socket_); }
    bool SendTo(std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(destination);
        to.sin_port = htons(port);
        const int sent = ::sendto(socket_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // Succeeds only when sendto reports every byte sent; a partial send or a negative
        // SOCKET_ERROR counts as failure.
        return sent >= 0 && static_cast<std::size_t>(sent) == bytes.size();
    }

private:
    SOCKET socket_;
};

} // namespace

std::optional<std::vector<AdapterInfo>> IpHelperNetworkAdapters::List() {
    std::vector<unsigned char> buffer(32 * 1024);
    const ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_INCLUDE_WINS_INFO | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_ANYCAST;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW, size holds the needed size, so the buffer grows to that plus 4096
    // and the call repeats, up to four attempts. If the last attempt still overflows, that result
    // falls through to the nullopt return.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        ULONG size = static_cast<ULONG>(buffer.size());
        result = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == ERROR_BUFFER_OVERFLOW) buffer.resize(size + 4096);
    }
    // No adapters gives an empty list, kept apart from a failed query, which gives nullopt.
    if (result == ERROR_NO_DATA) return std::vector<AdapterInfo>{};
    if (result != NO_ERROR) return std::nullopt;
    std::vector<AdapterInfo> adapters;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
        if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        AdapterInfo info;
        info.adapterName = a->AdapterName != nullptr ? a->AdapterName : "";
        info.description = a->Description != nullptr ? Narrow(a->Description) : "";
        info.friendlyName = a->FriendlyName != nullptr ? Narrow(a->FriendlyName) : "";
        // Any state other than up, such as down or testing, is reported as media disconnected.
        info.connectionStatus = a->OperStatus == IfOperStatusUp ? connection_status::kConnected
                                                                : connection_status::kMediaDisconnected;
        info.mediaType = media_type::kLan;
        info.adapterType = AdapterTypeOf(a->IfType);
        info.interfaceIndex = static_cast<int>(a->IfIndex);
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            // Only the first unicast entry with a nonzero IPv4 address is kept, with its mask
            // built from the on-link prefix length.
            if (const std::uint32_t ip = HostOrder(u->Address.lpSockaddr); ip != 0) {
                info.ip = MakeAddress(ip, PrefixMask(u->OnLinkPrefixLength));
                break;
            }
        }
        for (auto* g = a->FirstGatewayAddress; g != nullptr; g = g->Next) {
            if (const std::uint32_t ip = HostOrder(g->Address.lpSockaddr); ip != 0) {
                info.gateway = MakeAddress(ip, 0);
                break;
            }
        }
        if (const std::uint32_t dhcp = HostOrder(a->Dhcpv4Server.lpSockaddr); dhcp != 0)
            info.dhcpServer = MakeAddress(dhcp, 0);
        int wins = 0;
        // The counter fills primaryWins first and secondaryWins second. Entries without an IPv4
        // address do not count toward the two.
        for (auto* w = a->FirstWinsServerAddress; w != nullptr && wins < 2; w = w->Next) {
            if (const std::uint32_t ip = HostOrder(w->Address.lpSockaddr); ip != 0)
                (wins++ == 0 ? info.primaryWins : info.secondaryWins) = MakeAddress(ip, 0);
        }
        adapters.push_back(std::move(info));
    }
    return adapters;
}

std::unique_ptr<AdapterSocket> IpHelperNetworkAdapters::OpenBroadcastSocket(const AdapterInfo& adapter) {
    // A point-to-point link has no broadcast address to reach clients on.
    if (adapter.interfaceIndex <= 0 || adapter.ip.value == 0 || adapter.adapterType == adapter_type::kPpp)
        return nullptr;
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of child processes.
    SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return nullptr;
    const BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    // The interface index in network byte order, as IP_UNICAST_IF wants it.
    const DWORD index = htonl(static_cast<u_long>(adapter.interfaceIndex));
    ::setsockopt(s, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof index);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(adapter.ip.value);
    // Binding to the adapter's own address makes datagrams leave with that source address; the
    // port is left at 0, so the system picks one.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::closesocket(s);
        return nullptr;
    }
    return std::make_unique<PinnedBroadcastSocket>(s);
}

} // namespace vantrel::windows_platform
