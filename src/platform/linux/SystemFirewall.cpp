/*
 * Joins the nftables rules with firewalld: OtherBlocker asks nftables first and falls back to
 * firewalld, and OpenPortsInBlocker turns inbound rules into firewalld port entries.
 */
#include "platform/linux/SystemFirewall.h"

#include <algorithm>

namespace vantrel::linux_platform {

FirewallBlocker SystemFirewall::OtherBlocker() {
    FirewallBlocker blocker = nft_.OtherBlocker();
    // Only the kind changes; the rest of nftables' result is kept.
    if (blocker.kind == FirewallBlocker::Kind::None && firewalld_.Running())
        blocker.kind = FirewallBlocker::Kind::Firewalld;
    return blocker;
}

bool SystemFirewall::OpenPortsInBlocker(const PortRequest& request, std::vector<std::string>& zones,
                                        std::string& reason) {
    if (!firewalld_.Running()) {
        reason = "firewalld is not running on the system bus";
        return false;
    }
    // firewalld's zones filter what comes in; what goes out passes.
    std::vector<FirewalldPort> ports;
    for (const FirewallRule& rule : request.rules) {
        if (rule.direction != kDirectionIn) continue;
        // Example: an inbound UDP rule for 9100-9110 gives range "9100-9110" with "udp"; every
        // other protocol value becomes "tcp".
        FirewalldPort port{std::to_string(rule.firstPort) + "-" + std::to_string(rule.lastPort),
                           rule.protocol == kProtocolUdp ? "udp" : "tcp", {}};
        // An entry equal to one already listed is not added again.
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(std::move(port));
    }
    return firewalld_.Open(ports, request.interfaces, request.lifetime, zones, reason);
}

}  // namespace vantrel::linux_platform
