/*
 * Builds rtnetlink messages byte by byte from the kernel's header structs and checks what
 * ParseRouteMessages makes of them. Link notices and IPv4 address notices should become
 * RouteChange values, and a walk over malformed bytes should stop where it must. Message wraps a
 * body in an nlmsghdr and Attribute wraps a value in an rtattr. Link and Address assemble whole
 * notices from both, and Describe prints each result as one string so a case compares in a single
 * check.
 */
#include "platform/linux/net/RouteMessages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <vector>

namespace vantrel::linux_platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = RouteChange::Kind;

// Copies the object's raw bytes in host order, which is how netlink headers are laid out on the
// same machine.
template <typename T> void Append(Bytes& out, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Pads with zeros to a multiple of 4 bytes, the alignment netlink uses; the padding is not counted
// in the length fields written before it.
void Pad(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}

// lengthSlack is added to rta_len only, so a positive value makes the attribute claim more bytes
// than actually follow it, as in the 64-byte case below.
Bytes Attribute(unsigned short type, const Bytes& value, int lengthSlack = 0) {
    Bytes out;
    rtattr header{static_cast<unsigned short>(sizeof(rtattr) + value.size() + lengthSlack), type};
    Append(out, header);
    out.insert(out.end(), value.begin(), value.end());
    Pad(out);
    return out;
}

// The same slack applies to nlmsg_len; Pad then aligns the whole message, so the stated length can
// differ from the bytes present.
Bytes Message(unsigned short type, const Bytes& body, int lengthSlack = 0) {
    Bytes out;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof(nlmsghdr) + body.size() + lengthSlack);
    header.nlmsg_type = type;
    Append(out, header);
    out.insert(out.end(), body.begin(), body.end());
    Pad(out);
    return out;
}

// An ifinfomsg followed by one IFLA_IFNAME attribute holding the name and its terminating zero;
// nameSlack inflates only that attribute's length.
Bytes Link(unsigned short type, int index, const std::string& name, unsigned flags, int nameSlack = 0) {
    Bytes body;
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    link.ifi_index = index;
    link.ifi_flags = flags;
    Append(body, link);
    Bytes text(name.begin(), name.end());
    text.push_back(0);
    const Bytes attribute = Attribute(IFLA_IFNAME, text, nameSlack);
    body.insert(body.end(), attribute.begin(), attribute.end());
    return Message(type, body);
}

// The prefix length is fixed at 24. IFA_ADDRESS carries the peer when one is given and otherwise
// the local address, while IFA_LOCAL always carries the local one. The point-to-point case
// therefore shows which of the two the parser reports.
Bytes Address(unsigned short type, int index, Bytes local, Bytes peer = {}, unsigned char family = AF_INET) {
    Bytes body;
    ifaddrmsg address{};
    address.ifa_family = family;
    address.ifa_prefixlen = 24;
    address.ifa_index = static_cast<unsigned>(index);
    Append(body, address);
    for (const Bytes& attribute : {Attribute(IFA_ADDRESS, peer.empty() ? local : peer), Attribute(IFA_LOCAL, local)})
        body.insert(body.end(), attribute.begin(), attribute.end());
    return Message(type, body);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string Describe(const std::vector<RouteChange>& changes) {
    std::string text;
    for (const auto& c : changes) {
        const char* kinds[] = {"link", "link-gone", "addr", "addr-gone"};
        char address[32];
        std::snprintf(address, sizeof address, "%08x", c.address);
        text += std::string(kinds[static_cast<int>(c.kind)]) + " " + std::to_string(c.interfaceIndex) + " " +
                c.name + (c.running ? " running" : "") + " " + address + ";";
    }
    return text;
}

struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
};

TEST(RouteMessages, NoticesFromBytes) {
    const Bytes up = Link(RTM_NEWLINK, 5, "wlan0", IFF_UP | IFF_RUNNING);
    const Bytes renewal = Join({Address(RTM_DELADDR, 5, {10, 71, 1, 1}), Address(RTM_NEWADDR, 5, {10, 71, 1, 5})});
    // Corrupted copies of up, each changing only its first header byte; up itself stays intact for
    // the other cases.
    Bytes lyingLength = up;
    lyingLength[0] += 4; // the header claims more than was received
    Bytes tinyLength = up;
    tinyLength[0] = 8;   // shorter than its own header
    // An empty expected string means no change was returned. After a bad length the walk stops, so
    // a good message following it is lost, as with tinyLength then up. A message ahead of a bad
    // one is kept, as with up then lyingLength.
    const Case cases[] = {
        {"a link with carrier", up, "link 5 wlan0 running 00000000;"},
        {"a link without carrier", Link(RTM_NEWLINK, 6, "eth1", IFF_UP), "link 6 eth1 00000000;"},
        {"a link removed", Link(RTM_DELLINK, 6, "eth1", 0), "link-gone 6 eth1 00000000;"},
        {"an address renewed", renewal, "addr-gone 5  0a470101;addr 5  0a470105;"},
        {"the local end of a point-to-point link, not its peer",
         Address(RTM_NEWADDR, 7, {10, 8, 0, 2}, {10, 8, 0, 1}), "addr 7  0a080002;"},
        {"IPv6 addresses are not adapters' addresses",
         Address(RTM_NEWADDR, 5, Bytes(16, 0xfe), {}, AF_INET6), ""},
        {"unknown messages are stepped over", Join({Message(RTM_NEWROUTE, Bytes(12, 0)), up}),
         "link 5 wlan0 running 00000000;"},
        {"a message longer than the bytes ends the walk", Join({up, lyingLength}),
         "link 5 wlan0 running 00000000;"},
        {"a length below the header ends the walk", Join({tinyLength, up}), ""},
        {"a cut-off message is dropped", Bytes(up.begin(), up.end() - 9), ""},
        {"a fixed part too short for a link", Message(RTM_NEWLINK, Bytes(8, 0)), ""},
        {"an attribute longer than its message", Link(RTM_NEWLINK, 9, "veth0", 0, 64), "link 9  00000000;"},
        {"a name without its terminator", Message(RTM_NEWLINK, Join({Bytes(sizeof(ifinfomsg), 0),
                                                                     Attribute(IFLA_IFNAME, {'a', 'b', 'c'})})),
         "link 0 abc 00000000;"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseRouteMessages(c.bytes)), c.expected) << c.what;
}

} // namespace
} // namespace vantrel::linux_platform
