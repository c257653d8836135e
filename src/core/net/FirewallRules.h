#pragma once
#include "core/platform/Firewall.h"

#include <array>
#include <string>

#include "core/log/Log.h"

namespace vantrel {

inline constexpr std::uint16_t kFirewallFirstPort = 9100;
inline constexpr std::uint16_t kFirewallLastPort = 9110;

// The program's four allow rules, in the order they are added and removed.
const std::array<FirewallRule, 4>& ProgramFirewallRules();

// Adds each rule that is not there yet; a rule of the same name is left as it is. True when the
// firewall could be reached, whatever happened to the single rules. Each failure is a warning
// in the log ("<call> failed: 0x<code>"); the first one also goes to failure when given, which
// stays empty only when every rule is in place.
bool AddFirewallRules(Firewall& firewall, const Logger& log = {}, std::string* failure = nullptr);
// Removes the four rules; true when the firewall could be reached.
bool RemoveFirewallRules(Firewall& firewall, const Logger& log = {});

} // namespace vantrel
