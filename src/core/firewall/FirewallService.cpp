#include "core/firewall/FirewallService.h"

#include "core/app/ServiceHost.h"
#include "core/app/SupervisionIds.h"
#include "core/net/FirewallRules.h"

namespace vantrel {

int FirewallService::Step() const { return timer_id::kFirewall; }

void FirewallService::Start(ServiceHost& host) {
    bool added = firewall_ && AddFirewallRules(*firewall_, host.LoggerFor("firewall"));
    host.SetStatusRow(status_row::kFirewall, added ? status_image::kSuccess : status_image::kNotAvailable,
                      host.Text(StringId::FirewallItem), host.Text(added ? StringId::Success : StringId::NotAvailable),
                      host.Text(StringId::FirewallHintLinux));
    // Set whatever the result: the teardown then tries to remove whatever may have been added.
    rulesAdded_ = true;
}

void FirewallService::Stop(ServiceHost& host) {
    if (rulesAdded_ && firewall_) RemoveFirewallRules(*firewall_, host.LoggerFor("firewall"));
}

}  // namespace vantrel
