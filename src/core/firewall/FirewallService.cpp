#include "core/firewall/FirewallService.h"

#include "core/contract/ServiceHost.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/FirewallRules.h"
#include "core/platform/Firewall.h"

#include <string>

namespace vantrel {

int FirewallService::Step() const { return timer_id::kFirewall; }

namespace {

// Row 0's words for the firewall that still drops, with the command that opens the ports.
std::string BlockedText(const ServiceHost& host, const FirewallBlocker& blocker) {
    using Kind = FirewallBlocker::Kind;
    if (blocker.kind == Kind::Ufw) return host.Text(StringId::FirewallBlockedByUfw);
    if (blocker.kind == Kind::Firewalld) return host.Text(StringId::FirewallBlockedByFirewalld);
    // The table's name, then the chain the two commands insert into.
    const std::string table = blocker.family + " " + blocker.table;
    const std::string chain = table + " " + blocker.chain;
    return FillIn(host.Text(StringId::FirewallBlockedByNftables), {table, chain, chain});
}

} // namespace

void FirewallService::Start(ServiceHost& host) {
    const Logger log = host.LoggerFor("firewall");
    bool added = firewall_ && AddFirewallRules(*firewall_, log);
    rulesAdded_ = true;
    // The program's accept does not end nftables' evaluation: another table's drop still drops.
    // firewalld is told apart even when nftables cannot be read, by its name on the system bus.
    const FirewallBlocker blocker = firewall_ ? firewall_->OtherBlocker() : FirewallBlocker{};
    std::string text;
    if (blocker.kind == FirewallBlocker::Kind::Firewalld) {
        const auto& all = ProgramFirewallRules();
        std::string reason;
        blockerOpened_ = firewall_->OpenPortsInBlocker({all.begin(), all.end()}, reason);
        if (blockerOpened_) {
            log.Info("firewalld accepts TCP and UDP 9100-9110 for this run");
            host.SetStatusRow(status_row::kFirewall, status_image::kSuccess, host.Text(StringId::FirewallItem),
                              host.Text(StringId::Success), host.Text(StringId::FirewalldOpenedForThisRun));
            return;
        }
        text = FillIn(host.Text(StringId::FirewalldRefused), {reason});
    } else if (blocker.kind != FirewallBlocker::Kind::None) {
        text = BlockedText(host, blocker);
    }
    if (!text.empty()) {
        log.Warning(text);
        host.SetStatusRow(status_row::kFirewall, status_image::kNotAvailable, host.Text(StringId::FirewallItem),
                          host.Text(StringId::NotAvailable), text);
        return;
    }
    host.SetStatusRow(status_row::kFirewall, added ? status_image::kSuccess : status_image::kNotAvailable,
                      host.Text(StringId::FirewallItem), host.Text(added ? StringId::Success : StringId::NotAvailable),
                      host.Text(StringId::FirewallHintLinux));
}

void FirewallService::Stop(ServiceHost& host) {
    const Logger log = host.LoggerFor("firewall");
    std::string reason;
    if (blockerOpened_ && !firewall_->ClosePortsInBlocker(reason))
        log.Warning("firewalld did not close TCP and UDP 9100-9110: " + reason +
                    " (they close when firewalld reloads; now: sudo firewall-cmd --remove-port=9100-9110/tcp "
                    "--remove-port=9100-9110/udp)");
    blockerOpened_ = false;
    if (rulesAdded_ && firewall_) RemoveFirewallRules(*firewall_, log);
}

}  // namespace vantrel
