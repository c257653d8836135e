/*
 * Adds and removes the program's four firewall allow rules, TCP and UDP in each direction over
 * ports 9100 to 9110, through the platform Firewall. Each call opens the firewall and reads its
 * rule names afresh before each rule. It acts only where a rule's presence calls for it, then
 * closes the firewall again.
 */
#include "core/net/FirewallRules.h"

#include <algorithm>
#include <cstdio>

namespace vantrel {

namespace {

std::string FailureLine(const char* what, std::uint32_t code) {
    char line[96];
    // A code of 1 for "get_Rules" reads "get_Rules failed: 0x00000001"; a line longer than 95
    // characters is cut.
    std::snprintf(line, sizeof line, "%s failed: 0x%08lx", what, static_cast<unsigned long>(code));
    return line;
}

} // namespace

const std::array<FirewallRule, 4>& ProgramFirewallRules() {
    // Built once, on the first call, and kept for the life of the process.
    static const std::array<FirewallRule, 4> rules{{
        {"Vantrel (TCP-In)", kProtocolTcp, kDirectionIn, kFirewallFirstPort, kFirewallLastPort},
        {"Vantrel (TCP-Out)", kProtocolTcp, kDirectionOut, kFirewallFirstPort, kFirewallLastPort},
        {"Vantrel (UDP-In)", kProtocolUdp, kDirectionIn, kFirewallFirstPort, kFirewallLastPort},
        {"Vantrel (UDP-Out)", kProtocolUdp, kDirectionOut, kFirewallFirstPort, kFirewallLastPort},
    }};
    return rules;
}

bool AddFirewallRules(Firewall& firewall, const Logger& log, std::string* failure) {
    // Every failure is logged, but only the first reaches failure, since later ones find it
    // already filled.
    const auto fail = [&](const std::string& line) {
        log.Warning(line);
        if (failure && failure->empty()) *failure = line;
    };
    std::uint32_t error = 0;
    if (!firewall.Open(error)) {
        fail(FailureLine("CoCreateInstance for INetFwPolicy2", error));
        return false;
    }
    for (const auto& rule : ProgramFirewallRules()) {
        // A failed read skips only this rule; the next rule tries the read again.
        auto names = firewall.RuleNames(error);
        if (!names) {
            fail(FailureLine("get_Rules", error));
            continue;
        }
        if (std::find(names->begin(), names->end(), rule.name) != names->end()) continue;
        if (!firewall.AddRule(rule, error)) fail(FailureLine("Firewall Rule Add", error));
    }
    firewall.Close();
    // Failures of single rules do not change the result: true only means the firewall opened.
    return true;
}

bool RemoveFirewallRules(Firewall& firewall, const Logger& log) {
    std::uint32_t error = 0;
    if (!firewall.Open(error)) {
        log.Warning(FailureLine("CoCreateInstance for INetFwPolicy2", error));
        return false;
    }
    for (const auto& rule : ProgramFirewallRules()) {
        auto names = firewall.RuleNames(error);
        if (!names) {
            log.Warning(FailureLine("get_Rules", error));
            continue;
        }
        if (std::find(names->begin(), names->end(), rule.name) == names->end()) continue;
        // The outcome of RemoveRule is neither logged nor returned.
        firewall.RemoveRule(rule.name, error);
    }
    firewall.Close();
    return true;
}

} // namespace vantrel
