#pragma once
#include "core/platform/Firewall.h"

#include <set>
#include <string>

struct sd_bus;

namespace vantrel::linux_platform {

// firewalld's D-Bus names: where it runs, the program's ports are opened through it.
inline constexpr const char* kFirewalldName = "org.fedoraproject.FirewallD1";
inline constexpr const char* kFirewalldPath = "/org/fedoraproject/FirewallD1";
inline constexpr const char* kFirewalldZoneInterface = "org.fedoraproject.FirewallD1.zone";

// The program's ports opened through firewalld's D-Bus interface, in its runtime configuration
// only (gone at firewalld's next reload or restart, never written to its permanent one), in the
// default zone. Only the ports this object opened are closed again: a port the user opened stays
// open. firewalld does not filter what leaves the machine, so the outbound rules need nothing
// and always count as present. Runs on one thread (the controller's).
class FirewalldFirewall : public Firewall {
public:
    // busAddress: a D-Bus address ("unix:path=..."); empty for the system bus.
    explicit FirewalldFirewall(std::string busAddress = {});
    ~FirewalldFirewall() override;
    FirewalldFirewall(const FirewalldFirewall&) = delete;
    FirewalldFirewall& operator=(const FirewalldFirewall&) = delete;

    // True when firewalld holds its name on that bus.
    static bool Running(const std::string& busAddress = {});

    bool Open(std::uint32_t& error) override;
    std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) override;
    bool AddRule(const FirewallRule& rule, std::uint32_t& error) override;
    bool RemoveRule(const std::string& name, std::uint32_t& error) override;
    void Close() override;
    // firewalld itself while TCP or UDP 9100-9110 is not open in its default zone (the program
    // could not open them, say for want of the right).
    FirewallBlocker OtherBlocker() override;

private:
    // Whether the range of that protocol ("tcp", "udp") is open; nothing when firewalld did not
    // answer.
    std::optional<bool> PortOpen(const char* protocol, std::uint32_t& error);

    std::string busAddress_;
    sd_bus* bus_ = nullptr;
    std::set<std::string> opened_; // the rules whose ports this object opened
};

} // namespace vantrel::linux_platform
