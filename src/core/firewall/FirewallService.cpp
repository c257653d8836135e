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
    // The program's accept does not end nftables' evaluation: another table's drop still drops.
    const FirewallBlocker blocker = added ? firewall_->OtherBlocker() : FirewallBlocker{};
    rulesAdded_ = true;
    if (blocker.kind != FirewallBlocker::Kind::None) {
        const std::string text = BlockedText(host, blocker);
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
    if (rulesAdded_ && firewall_) RemoveFirewallRules(*firewall_, host.LoggerFor("firewall"));
}

}  // namespace vantrel
