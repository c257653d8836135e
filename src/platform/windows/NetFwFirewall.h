#pragma once
#include "core/platform/Firewall.h"

#include <string>

struct INetFwPolicy2;
struct INetFwRules;

namespace vantrel::windows_platform {

// What a rule of Windows' firewall says about itself when read back by name.
struct StoredFirewallRule {
    int protocol = 0;
    int direction = 0;
    std::string localPorts;  // "9100-9110", or one port
    bool enabled = false;
    bool allows = false;
};

// The ports as INetFwRule::LocalPorts takes them.
std::string LocalPortsText(const FirewallRule& rule);
// Whether the rule read back is the one added; empty when it is, otherwise what differs.
std::string StoredRuleDifference(const FirewallRule& wanted, const StoredFirewallRule& stored);

// The program's rules in Windows' firewall through INetFwPolicy2, for the current profiles.
// Every added rule is read back by name: a firewall that says it took a rule and holds nothing
// (Wine's) is a failure. RuleNames knows the program's own rules only. Every call runs on the thread that called Open, which joins COM's
// multithreaded apartment itself and leaves it in Close.
class NetFwFirewall final : public Firewall {
public:
    // Failure code of a rule that was taken but is not there as added when read back.
    static constexpr std::uint32_t kNotStored = 0x80070490;  // HRESULT of ERROR_NOT_FOUND

    NetFwFirewall() = default;
    ~NetFwFirewall() override { Close(); }
    NetFwFirewall(const NetFwFirewall&) = delete;
    NetFwFirewall& operator=(const NetFwFirewall&) = delete;

    bool Open(std::uint32_t& error) override;
    std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) override;
    bool AddRule(const FirewallRule& rule, std::uint32_t& error) override;
    bool RemoveRule(const std::string& name, std::uint32_t& error) override;
    void Close() override;
    bool IsWindowsFirewall() const override { return true; }

    // The rule of that name as the firewall holds it; nothing with the code when it holds none.
    std::optional<StoredFirewallRule> ReadBack(const std::string& name, std::uint32_t& error);

private:
    bool comJoined_ = false;
    INetFwPolicy2* policy_ = nullptr;
    INetFwRules* rules_ = nullptr;
};

}  // namespace vantrel::windows_platform
