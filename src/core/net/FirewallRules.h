#pragma once
#include "core/platform/Firewall.h"

#include <array>
#include <functional>
#include <string>

namespace vantrel {

inline constexpr std::uint16_t kFirewallFirstPort = 9100;
inline constexpr std::uint16_t kFirewallLastPort = 9110;

// The program's four allow rules, in the order they are added and removed.
const std::array<FirewallRule, 4>& ProgramFirewallRules();

// Receives the failure lines (each ends in a newline); the default writes standard output.
using FirewallLineSink = std::function<void(const std::string& line)>;
void WriteLineToStandardOutput(const std::string& line);

// Adds each rule that is not there yet; a rule of the same name is left as it is. True when the
// firewall could be reached, whatever happened to the single rules.
bool AddFirewallRules(Firewall& firewall, const FirewallLineSink& sink = WriteLineToStandardOutput);
// Removes the four rules; true when the firewall could be reached.
bool RemoveFirewallRules(Firewall& firewall, const FirewallLineSink& sink = WriteLineToStandardOutput);

} // namespace vantrel
