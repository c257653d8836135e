#include "platform/linux/net/RouteMessages.h"

#include <algorithm>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

namespace vantrel::linux_platform {

namespace {

constexpr std::size_t Align(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Copies a header out of the buffer: the bytes need not be aligned for it.
template <typename T> bool ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// Calls each(type, payload) for the attributes that follow a message's fixed header.
template <typename F> void ForEachAttribute(std::span<const std::uint8_t> attributes, F each) {
    std::size_t offset = 0;
    rtattr attribute{};
    while (ReadAt(attributes, offset, attribute)) {
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > attributes.size() - offset) return;
        each(attribute.rta_type, attributes.subspan(offset + sizeof(rtattr), attribute.rta_len - sizeof(rtattr)));
        offset += Align(attribute.rta_len);
    }
}

void ParseLink(const nlmsghdr& header, std::span<const std::uint8_t> body, std::vector<RouteChange>& out) {
    ifinfomsg link{};
    if (!ReadAt(body, 0, link)) return;
    RouteChange change;
    change.kind = header.nlmsg_type == RTM_DELLINK ? RouteChange::Kind::LinkRemoved : RouteChange::Kind::LinkChanged;
    change.interfaceIndex = link.ifi_index;
    change.running = (link.ifi_flags & IFF_UP) && (link.ifi_flags & IFF_RUNNING);
    ForEachAttribute(body.subspan(std::min(body.size(), Align(sizeof link))),
                     [&](unsigned type, std::span<const std::uint8_t> value) {
                         if (type != IFLA_IFNAME) return;
                         const auto* text = reinterpret_cast<const char*>(value.data());
                         change.name.assign(text, ::strnlen(text, value.size()));
                     });
    out.push_back(std::move(change));
}

void ParseAddress(const nlmsghdr& header, std::span<const std::uint8_t> body, std::vector<RouteChange>& out) {
    ifaddrmsg address{};
    if (!ReadAt(body, 0, address) || address.ifa_family != AF_INET) return;
    RouteChange change;
    change.kind = header.nlmsg_type == RTM_DELADDR ? RouteChange::Kind::AddressRemoved
                                                   : RouteChange::Kind::AddressAdded;
    change.interfaceIndex = static_cast<int>(address.ifa_index);
    // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's on a point-to-point link.
    bool haveLocal = false;
    ForEachAttribute(body.subspan(std::min(body.size(), Align(sizeof address))),
                     [&](unsigned type, std::span<const std::uint8_t> value) {
                         if ((type != IFA_LOCAL && type != IFA_ADDRESS) || value.size() < 4) return;
                         if (haveLocal) return;
                         change.address = std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 |
                                          std::uint32_t{value[2]} << 8 | value[3];
                         haveLocal = type == IFA_LOCAL;
                     });
    out.push_back(change);
}

} // namespace

std::vector<RouteChange> ParseRouteMessages(std::span<const std::uint8_t> bytes) {
    std::vector<RouteChange> out;
    std::size_t offset = 0;
    nlmsghdr header{};
    while (ReadAt(bytes, offset, header)) {
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size() - offset) break;
        const auto body = bytes.subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
        switch (header.nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
            ParseLink(header, body, out);
            break;
        case RTM_NEWADDR:
        case RTM_DELADDR:
            ParseAddress(header, body, out);
            break;
        default:
            break;
        }
        offset += Align(header.nlmsg_len);
    }
    return out;
}

} // namespace vantrel::linux_platform
