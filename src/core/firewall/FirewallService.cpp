#include "core/firewall/FirewallService.h"

#include "core/contract/ServiceHost.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/FirewallRules.h"
#include "core/platform/Scheduler.h"

namespace vantrel {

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

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

const std::string kLifetimeMinutes = std::to_string(FirewallService::kPortLifetime.count() / 60);

}  // namespace

FirewallService::FirewallService(Firewall* firewall, Interfaces interfaces)
    : firewall_(firewall), interfaces_(std::move(interfaces)) {}

// The worker ends before the members it uses go (Stop has normally ended it already).
FirewallService::~FirewallService() {
    if (firewall_ && started_ && !stopped_) firewall_->Interrupt();
    worker_.Finish({});
}

int FirewallService::Step() const { return timer_id::kFirewall; }

void FirewallService::Start(ServiceHost& host) {
    // Again after a language switch: the firewall is not asked twice, row 0 is shown anew.
    if (started_) return Show(host);
    started_ = true;
    if (!firewall_) {
        outcome_.kind = Outcome::Kind::Rules;
        return Show(host);
    }
    Show(host);  // waiting, until the worker's answer comes
    askedInterfaces_ = interfaces_ ? interfaces_() : std::vector<std::string>{};
    worker_.Post([this, &host, log = host.LoggerFor("firewall"), interfaces = askedInterfaces_] {
        Outcome outcome;
        outcome.kind = Outcome::Kind::Rules;
        // A rule the firewall refused or does not hold is no success, even when others went in;
        // row 0 then names the failure. A firewall out of reach shows the hint alone (the log
        // holds the line).
        const bool reached = AddFirewallRules(*firewall_, log, &outcome.reason);
        outcome.rulesAdded = reached && outcome.reason.empty();
        if (!reached) outcome.reason.clear();
        // The program's accept does not end nftables' evaluation: another table's drop still
        // drops. firewalld is told apart even when nftables cannot be read, by its name on the bus.
        outcome.blocker = firewall_->OtherBlocker();
        if (outcome.blocker.kind == FirewallBlocker::Kind::Firewalld)
            outcome = AskFirewalld(interfaces, false);
        else if (outcome.blocker.kind != FirewallBlocker::Kind::None)
            outcome.kind = Outcome::Kind::Blocked;
        Deliver(host, std::move(outcome));
    });
}

FirewallService::Outcome FirewallService::AskFirewalld(const std::vector<std::string>& interfaces, bool renewal) {
    const auto& all = ProgramFirewallRules();
    Firewall::PortRequest request{{all.begin(), all.end()}, interfaces, kPortLifetime};
    Outcome outcome;
    outcome.blocker.kind = FirewallBlocker::Kind::Firewalld;
    if (firewall_->OpenPortsInBlocker(request, outcome.zones, outcome.reason)) {
        outcome.kind = Outcome::Kind::FirewalldOpen;
        outcome.reason.clear();
    } else {
        outcome.kind = renewal ? Outcome::Kind::FirewalldNotRenewed : Outcome::Kind::FirewalldRefused;
    }
    return outcome;
}

void FirewallService::AskAgain(ServiceHost& host, std::vector<std::string> interfaces) {
    askedInterfaces_ = interfaces;
    worker_.Post([this, &host, interfaces = std::move(interfaces)] { Deliver(host, AskFirewalld(interfaces, true)); });
}

void FirewallService::Deliver(ServiceHost& host, Outcome outcome) {
    host.Timers().Post([this, &host, alive = std::weak_ptr<int>(alive_), outcome = std::move(outcome)]() mutable {
        if (alive.expired() || !host.IsRunning()) return;
        Apply(host, std::move(outcome));
    });
}

void FirewallService::Apply(ServiceHost& host, Outcome outcome) {
    const Logger log = host.LoggerFor("firewall");
    const bool zonesChanged = outcome.zones != outcome_.zones;
    outcome_ = std::move(outcome);
    Show(host);
    if (outcome_.kind == Outcome::Kind::FirewalldOpen) {
        if (zonesChanged)
            log.Info("firewalld accepts TCP and UDP 9100-9110 in " + Joined(outcome_.zones) + ", renewed every " +
                     std::to_string(kRenewEvery.count()) + " s for " + std::to_string(kPortLifetime.count()) + " s");
        if (!asking_) host.Timers().Arm(timer_id::kFirewallRenewal, kRenewEvery, true);
        asking_ = true;
        // The network may have changed while firewalld was asked.
        if (interfaces_) {
            auto now = interfaces_();
            if (now != askedInterfaces_) AskAgain(host, std::move(now));
        }
        return;
    }
    if (outcome_.kind == Outcome::Kind::FirewalldRefused || outcome_.kind == Outcome::Kind::FirewalldNotRenewed) {
        // A refusal or a prompt left unanswered ends the asking for this run: no prompt again.
        host.Timers().Kill(timer_id::kFirewallRenewal);
        asking_ = false;
    }
    if (outcome_.kind != Outcome::Kind::Rules) log.Warning(Row(host).description);
}

FirewallService::RowText FirewallService::Row(const ServiceHost& host) const {
    using Kind = Outcome::Kind;
    const std::string success = host.Text(StringId::Success);
    const std::string na = host.Text(StringId::NotAvailable);
    switch (outcome_.kind) {
    case Kind::Waiting:
        return {status_image::kUpdating, host.Text(StringId::StandBy), host.Text(StringId::FirewallWaitingForPermission)};
    case Kind::Rules: {
        std::string hint = host.Text(firewall_ && firewall_->IsWindowsFirewall() ? StringId::FirewallHint
                                                                                   : StringId::FirewallHintLinux);
        if (!outcome_.rulesAdded && !outcome_.reason.empty()) hint += " (" + outcome_.reason + ")";
        return {outcome_.rulesAdded ? status_image::kSuccess : status_image::kNotAvailable,
                outcome_.rulesAdded ? success : na, hint};
    }
    case Kind::Blocked: return {status_image::kNotAvailable, na, BlockedText(host, outcome_.blocker)};
    case Kind::FirewalldOpen:
        return {status_image::kSuccess, success,
                FillIn(host.Text(StringId::FirewalldOpenedForThisRun), {Joined(outcome_.zones), kLifetimeMinutes})};
    case Kind::FirewalldRefused:
        return {status_image::kNotAvailable, na, FillIn(host.Text(StringId::FirewalldRefused), {outcome_.reason})};
    case Kind::FirewalldNotRenewed:
        return {status_image::kNotAvailable, na,
                FillIn(host.Text(StringId::FirewalldNotRenewed), {outcome_.reason, kLifetimeMinutes})};
    }
    return {};
}

void FirewallService::Show(ServiceHost& host) const {
    const RowText row = Row(host);
    host.SetStatusRow(status_row::kFirewall, row.image, host.Text(StringId::FirewallItem), row.status, row.description);
}

bool FirewallService::OnTimer(ServiceHost& host, int id) {
    if (id != timer_id::kFirewallRenewal) return false;
    if (asking_) AskAgain(host, interfaces_ ? interfaces_() : askedInterfaces_);
    return true;
}

void FirewallService::NetworkChanged(ServiceHost& host) {
    if (!asking_ || !interfaces_) return;
    auto now = interfaces_();
    if (now != askedInterfaces_) AskAgain(host, std::move(now));
}

void FirewallService::Stop(ServiceHost& host) {
    host.Timers().Kill(timer_id::kFirewallRenewal);
    asking_ = false;
    if (!started_ || !firewall_ || stopped_) return;
    stopped_ = true;
    // A call still waiting on a password prompt returns now; what it may yet open is recorded
    // and closed below, or closes by itself at the end of its lifetime.
    firewall_->Interrupt();
    worker_.Finish([this, log = host.LoggerFor("firewall")] {
        firewall_->ClearInterrupt();
        std::string reason;
        if (!firewall_->ClosePortsInBlocker(kCloseBudget, reason))
            log.Warning("firewalld did not close TCP and UDP 9100-9110 (" + reason + "): they close by themselves within " +
                        kLifetimeMinutes + " minutes of their last renewal, or at the program's next start");
        RemoveFirewallRules(*firewall_, log);
    });
}

}  // namespace vantrel
