/*
 * Keeps firewall rules, failure codes, a blocker and the port requests in memory under one mutex,
 * so a test on one thread can inspect what code on another did. Each rule operation first checks
 * its configured failure code and, when it is nonzero, returns false with that code; otherwise it
 * acts on the rule list. OpenPortsInBlocker records every request and, once HoldRequests has been
 * called, blocks on the condition variable until Answer or Interrupt releases it.
 */
#include "platform/fake/FakeFirewall.h"

#include <algorithm>

namespace vantrel {

void FakeFirewall::SetFailures(Failures failures) {
    std::lock_guard lock(mutex_);
    failures_ = failures;
}

void FakeFirewall::Insert(const FirewallRule& rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back(rule);
}

std::vector<FirewallRule> FakeFirewall::Rules() const {
    std::lock_guard lock(mutex_);
    return rules_;
}

bool FakeFirewall::Open(std::uint32_t& error) {
    std::lock_guard lock(mutex_);
    // A zero code means no failure; a nonzero code fails the call, is handed back in error, and
    // leaves open_ unchanged.
    if (failures_.open) {
        error = failures_.open;
        return false;
    }
    open_ = true;
    return true;
}

std::optional<std::vector<std::string>> FakeFirewall::RuleNames(std::uint32_t& error) {
    std::lock_guard lock(mutex_);
    if (failures_.list) {
        error = failures_.list;
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Names come in insertion order, and duplicates stay, because neither Insert nor AddRule looks
    // for an existing name.
    for (const auto& rule : rules_)
        names.push_back(rule.name);
    return names;
}

bool FakeFirewall::AddRule(const FirewallRule& rule, std::uint32_t& error) {
    std::lock_guard lock(mutex_);
    if (failures_.add) {
        error = failures_.add;
        return false;
    }
    rules_.push_back(rule);
    return true;
}

bool FakeFirewall::RemoveRule(const std::string& name, std::uint32_t& error) {
    std::lock_guard lock(mutex_);
    if (failures_.remove) {
        error = failures_.remove;
        return false;
    }
    // Every rule with that name goes; a name that matches none still counts as success.
    std::erase_if(rules_, [&](const FirewallRule& rule) { return rule.name == name; });
    return true;
}

void FakeFirewall::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool FakeFirewall::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

FirewallBlocker FakeFirewall::OtherBlocker() {
    std::lock_guard lock(mutex_);
    return blocker_;
}

void FakeFirewall::SetBlocker(FirewallBlocker blocker) {
    std::lock_guard lock(mutex_);
    blocker_ = std::move(blocker);
}

bool FakeFirewall::OpenPortsInBlocker(const PortRequest& request, std::vector<std::string>& zones, std::string& reason) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    waiting_ = true;
    // Without hold_ the predicate is already true, so the request is granted at once. An earlier
    // Answer stays in answer_, so later requests also pass until HoldRequests clears it.
    answered_.wait(lock, [this] { return !hold_ || answer_ || interrupted_; });
    waiting_ = false;
    // The interrupt is checked before the answer, so it wins even over a grant.
    if (interrupted_) {
        reason = "no answer: the program is ending";
        return false;
    }
    // An empty answer_ here means the request was never held; a granted answer falls through to
    // success.
    if (answer_ && !answer_->first) {
        reason = answer_->second;
        return false;
    }
    zones.clear();
    // For example, interfaces {"eth0", "wlan0"} give {"zone-eth0", "zone-wlan0"}, and no
    // interfaces give {"public"}; the result is remembered as the open zones.
    for (const auto& name : request.interfaces) zones.push_back("zone-" + name);
    if (zones.empty()) zones.push_back("public");
    openZones_ = zones;
    return true;
}

// The budget is ignored: every open zone is closed and the call always succeeds.
bool FakeFirewall::ClosePortsInBlocker(std::chrono::milliseconds, std::string&) {
    std::lock_guard lock(mutex_);
    openZones_.clear();
    return true;
}

void FakeFirewall::Interrupt() {
    std::lock_guard lock(mutex_);
    // interrupted_ stays set, so every later request also fails at once until ClearInterrupt.
    interrupted_ = true;
    answered_.notify_all();
}

void FakeFirewall::ClearInterrupt() {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
}

void FakeFirewall::HoldRequests() {
    std::lock_guard lock(mutex_);
    // Clearing the old answer keeps an earlier Answer from releasing the next held request.
    hold_ = true;
    answer_.reset();
}

void FakeFirewall::Answer(bool grant, std::string reason) {
    std::lock_guard lock(mutex_);
    // An answer given before any request is waiting is kept and applies to the next requests.
    answer_ = std::make_pair(grant, std::move(reason));
    answered_.notify_all();
}

std::vector<Firewall::PortRequest> FakeFirewall::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeFirewall::RequestWaiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::vector<std::string> FakeFirewall::OpenZones() const {
    std::lock_guard lock(mutex_);
    return openZones_;
}

} // namespace vantrel
