/*
 * Lists the machine's IPv4 adapters and opens UDP sockets tied to one of them. List walks the
 * getifaddrs entries twice: first to collect each interface's hardware type from its link-layer
 * entry, then to build one AdapterInfo per interface. It adds the default gateway parsed from the
 * route table in procRoot_ and the driver name or device kind from sysRoot_. OpenBroadcastSocket
 * hands back a socket that owns its descriptor. Change notices come from a RouteMonitor that is
 * only created by the first ChangeDescriptor call, so TakeChanges reports nothing before that
 * call.
 */
#include "platform/linux/LinuxNetworkAdapters.h"

#include "platform/linux/ReadSmallFile.h"
#include "platform/linux/net/RouteMonitor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::linux_platform {

namespace fs = std::filesystem;

namespace {

// The Flags column bit of a route that goes through the address in its Gateway column.
constexpr unsigned kRouteGatewayFlag = 0x2; // RTF_GATEWAY

// An unreadable file reads as empty text, which the callers take as having nothing to offer.
std::string ReadText(const fs::path& path) {
    return ReadSmallFile(path).value_or(std::string{});
}

std::uint32_t ToHost(const sockaddr* address) {
    if (!address || address->sa_family != AF_INET) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// The order of the tests matters: a Wi-Fi interface also reports ARPHRD_ETHER, so the sysfs
// wireless check must come before it. A hardwareType of -1 (no link-layer entry) ends in kOther. A
// filesystem error counts as the entry not existing.
int AdapterTypeOf(const fs::path& sysNet, const std::string& name, unsigned flags, int hardwareType) {
    if (flags & IFF_POINTOPOINT) return adapter_type::kPpp;
    std::error_code ec;
    if (fs::exists(sysNet / name / "wireless", ec) || fs::exists(sysNet / name / "phy80211", ec)) {
        return adapter_type::kWireless;
    }
    if (hardwareType == ARPHRD_ETHER) return adapter_type::kEthernet;
    return adapter_type::kOther;
}

// The driver's name where the interface sits on a device, otherwise the interface's kind.
std::string DescriptionOf(const fs::path& sysNet, const std::string& name) {
    std::error_code ec;
    // For example, a driver link ending in ".../drivers/e1000e" gives "e1000e". A virtual
    // interface has no device link, so the DEVTYPE line of its uevent file (such as "bridge") is
    // used instead, and failing that the interface name.
    fs::path driver = fs::read_symlink(sysNet / name / "device" / "driver", ec);
    if (!ec && !driver.filename().empty()) return driver.filename().string();
    std::string uevent = ReadText(sysNet / name / "uevent");
    std::istringstream lines(uevent);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("DEVTYPE=")) return line.substr(8);
    }
    return name;
}

std::string MaskText(std::uint32_t mask) {
    return FormatIpv4(mask);
}

// Owns a descriptor until release(), so each early return in OpenBoundSocket closes it.
class FdSocket {
public:
    explicit FdSocket(int fd) : fd_(fd) {}
    ~FdSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdSocket(const FdSocket&) = delete;
    FdSocket& operator=(const FdSocket&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Non-blocking: a full send queue drops one announcement instead of stalling the timer thread.
int OpenBoundSocket(std::uint32_t address, bool broadcast) {
    FdSocket fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    if (broadcast) {
        int on = 1;
        // Without SO_BROADCAST the kernel refuses to send to a broadcast address.
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    // Port 0 lets the kernel pick a free local port.
    local.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return -1;
    // Ownership passes to the caller, which hands the descriptor to a socket class that closes it
    // in its destructor.
    return fd.release();
}

// Sends through one interface: IP_PKTINFO names the outgoing interface on every datagram, which
// a bound address alone does not guarantee for a limited broadcast.
class PinnedSocket : public AdapterSocket {
public:
    PinnedSocket(int fd, int interfaceIndex, std::uint32_t source)
        : fd_(fd), interfaceIndex_(interfaceIndex), source_(source) {}
    ~PinnedSocket() override { ::close(fd_); }

    bool SendTo(std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(destination);
        to.sin_port = htons(port);
        iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = interfaceIndex_;
        // ipi_ifindex forces the outgoing interface and ipi_spec_dst sets the datagram's source
        // address, both read on each sendmsg call.
        info.ipi_spec_dst.s_addr = htonl(source_);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
        ssize_t sent;
        do {
            // Retried only when a signal interrupts the call. On this non-blocking socket a full
            // queue fails with EAGAIN, and the datagram is lost.
            sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // Anything but the whole payload counts as a failure.
        return sent == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
    int interfaceIndex_;
    std::uint32_t source_;
};

// Refuses every destination off the loopback network, whatever the caller asks for.
class LoopbackSocket : public AdapterSocket {
public:
    explicit LoopbackSocket(int fd) : fd_(fd) {}
    ~LoopbackSocket() override { ::close(fd_); }

    bool SendTo(std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
        // The host-order top byte must be 127: 0x7F000001 passes, while 0x0A000001 is refused
        // before any system call.
        if ((destination >> 24) != 127) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(destination);
        to.sin_port = htons(port);
        ssize_t sent;
        do {
            sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (sent < 0 && errno == EINTR);
        return sent == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
};

} // namespace

std::string FormatIpv4(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Columns are Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask, with the addresses
// and flags in hexadecimal. A line with fewer than eight fields, or a field that is not entirely
// hex, is skipped.
std::map<std::string, std::uint32_t> ParseDefaultGateways(std::string_view routeTable) {
    std::map<std::string, std::uint32_t> gateways;
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        auto hex = [](const std::string& text, std::uint32_t& value) {
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
            return ec == std::errc{} && ptr == text.data() + text.size();
        };
        std::uint32_t dest = 0, gw = 0, flagBits = 0, maskBits = 0;
        if (!hex(destination, dest) || !hex(gateway, gw) || !hex(flags, flagBits) || !hex(mask, maskBits))
            continue;
        // Only default routes are kept: destination and mask 0, gateway flag set, gateway
        // non-zero. For example, on a little-endian machine the field "0101A8C0" reads as
        // 0x0101A8C0, and ntohl turns it into 0xC0A80101, which is 192.168.1.1.
        if (dest != 0 || maskBits != 0 || !(flagBits & kRouteGatewayFlag) || gw == 0) continue;
        // The kernel prints the network-order word as a host integer.
        gateways.emplace(iface, ntohl(gw)); // the first default route of an interface wins
    }
    return gateways;
}

// Every file this class reads lies under these two roots.
LinuxNetworkAdapters::LinuxNetworkAdapters(fs::path procRoot, fs::path sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

LinuxNetworkAdapters::~LinuxNetworkAdapters() = default;

int LinuxNetworkAdapters::ChangeDescriptor() {
    // Created on first use, in the calling thread.
    if (!monitor_) monitor_ = std::make_unique<RouteMonitor>();
    return monitor_->Descriptor();
}

bool LinuxNetworkAdapters::TakeChanges() {
    // False when no monitor exists yet.
    return monitor_ && monitor_->TakeChanges();
}

std::optional<std::vector<AdapterInfo>> LinuxNetworkAdapters::List() {
    ifaddrs* list = nullptr;
    // nullopt means the listing failed, while an empty vector means there are no adapters.
    if (::getifaddrs(&list) != 0) return std::nullopt;
    // The calling thread's view: /proc/net follows the process's first thread, whose network
    // namespace may differ.
    std::string routes = ReadText(procRoot_ / "thread-self" / "net" / "route");
    // Falls back to the process-wide table when the per-thread file is missing or empty.
    if (routes.empty()) routes = ReadText(procRoot_ / "net" / "route");
    const auto gateways = ParseDefaultGateways(routes);
    const fs::path sysNet = sysRoot_ / "class" / "net";
    // Link-layer entries carry the hardware type, read here rather than from /sys, which shows
    // the interfaces of the namespace it was mounted in.
    std::map<std::string, int> hardwareTypes;
    // The first pass fills the map, so the second pass finds the type wherever the AF_PACKET entry
    // sits in the list.
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET && entry->ifa_name) {
            hardwareTypes[entry->ifa_name] =
                reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr)->sll_hatype;
        }
    }
    std::vector<AdapterInfo> adapters;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        // An address label ("eth0:1") names an extra address of its interface.
        std::string name = entry->ifa_name;
        // "eth0:1" becomes "eth0"; a name without a colon stays whole, because find returns npos.
        name = name.substr(0, name.find(':'));
        // Linear scan, so only the first IPv4 address of an interface makes a record.
        bool known = false;
        for (const auto& adapter : adapters)
            known = known || adapter.adapterName == name;
        if (known) continue; // the first address stands for the adapter

        AdapterInfo info;
        info.adapterName = name;
        info.friendlyName = name;
        info.description = DescriptionOf(sysNet, name);
        // The interface must be both administratively up and have a running link to count as
        // connected.
        const bool running = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        info.connectionStatus =
            running ? connection_status::kConnected : connection_status::kMediaDisconnected;
        info.mediaType = media_type::kLan;
        auto hardware = hardwareTypes.find(name);
        info.adapterType = AdapterTypeOf(sysNet, name, entry->ifa_flags,
                                         hardware == hardwareTypes.end() ? -1 : hardware->second);
        // Yields 0 when the name no longer exists, and OpenBroadcastSocket then refuses the
        // adapter.
        info.interfaceIndex = static_cast<int>(::if_nametoindex(name.c_str()));
        info.ip.value = ToHost(entry->ifa_addr);
        info.ip.text = FormatIpv4(info.ip.value);
        info.ip.mask = MaskText(ToHost(entry->ifa_netmask));
        if (auto gateway = gateways.find(name); gateway != gateways.end()) {
            info.gateway.value = gateway->second;
            info.gateway.text = FormatIpv4(gateway->second);
            info.gateway.mask = "0.0.0.0";
        }
        adapters.push_back(std::move(info));
    }
    ::freeifaddrs(list);
    return adapters;
}

std::unique_ptr<AdapterSocket> LinuxNetworkAdapters::OpenBroadcastSocket(const AdapterInfo& adapter) {
    // A point-to-point link has no broadcast address to reach clients on.
    if (adapter.interfaceIndex <= 0 || adapter.ip.value == 0 || adapter.adapterType == adapter_type::kPpp) {
        return nullptr;
    }
    // Bound to the adapter's own address with broadcasting allowed; the PinnedSocket takes over
    // the descriptor.
    const int fd = OpenBoundSocket(adapter.ip.value, true);
    if (fd < 0) return nullptr;
    return std::make_unique<PinnedSocket>(fd, adapter.interfaceIndex, adapter.ip.value);
}

// A fixed record, built without asking the system for its interfaces; interfaceIndex is 0 if no
// "lo" exists.
std::optional<std::vector<AdapterInfo>> LoopbackOnlyAdapters::List() {
    AdapterInfo info;
    info.adapterName = "lo";
    info.friendlyName = "lo";
    info.description = "loopback";
    info.connectionStatus = connection_status::kConnected;
    info.mediaType = media_type::kLan;
    info.interfaceIndex = static_cast<int>(::if_nametoindex("lo"));
    info.ip.value = 0x7F000001;
    info.ip.text = "127.0.0.1";
    info.ip.mask = "255.0.0.0";
    return std::vector<AdapterInfo>{info};
}

std::unique_ptr<AdapterSocket> LoopbackOnlyAdapters::OpenBroadcastSocket(const AdapterInfo& adapter) {
    // Only a 127.x.x.x address gets a socket; anything else gets nullptr.
    if ((adapter.ip.value >> 24) != 127) return nullptr;
    // No SO_BROADCAST: the kernel itself refuses any broadcast from this socket.
    const int fd = OpenBoundSocket(adapter.ip.value, false);
    if (fd < 0) return nullptr;
    return std::make_unique<LoopbackSocket>(fd);
}

} // namespace vantrel::linux_platform
