#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Failure codes of the firewall, in the HRESULT form the program's failure lines print.
namespace firewall_error {
inline constexpr std::uint32_t kFailed = 0x80004005;       // anything else
inline constexpr std::uint32_t kAccessDenied = 0x80070005; // no right to change the firewall
inline constexpr std::uint32_t kNotAvailable = 0x80040154; // no firewall tool on this machine
inline constexpr std::uint32_t kInvalidArgument = 0x80070057;
} // namespace firewall_error

inline constexpr int kProtocolTcp = 6;
inline constexpr int kProtocolUdp = 17;
inline constexpr int kDirectionIn = 1;
inline constexpr int kDirectionOut = 2;

// An allow rule for the program's ports.
struct FirewallRule {
    std::string name;
    int protocol = kProtocolTcp;
    int direction = kDirectionIn;
    std::uint16_t firstPort = 0;
    std::uint16_t lastPort = 0;
};

// Another firewall that would still drop the program's ports after the program's own rules
// accepted them (nftables goes on to every other table's hooks after an accept).
struct FirewallBlocker {
    enum class Kind { None, Ufw, Firewalld, Nftables };
    Kind kind = Kind::None;
    std::string family; // the table that drops ("inet", "filter") and its input chain
    std::string table;
    std::string chain;
};

// The system firewall, as far as the program's own rules go. Every call reports failure with a
// code in error.
class Firewall {
public:
    virtual ~Firewall() = default;
    // Starts a session; false when the firewall cannot be reached or changed by this process.
    virtual bool Open(std::uint32_t& error) = 0;
    // Names of the rules the program's firewall holds; nothing when they cannot be read.
    virtual std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) = 0;
    virtual bool AddRule(const FirewallRule& rule, std::uint32_t& error) = 0;
    // Removes every rule of that name.
    virtual bool RemoveRule(const std::string& name, std::uint32_t& error) = 0;
    virtual void Close() = 0;
    // The first other firewall known to drop input the program's rules accept; None when no
    // such firewall is known (or the rules cannot be read).
    virtual FirewallBlocker OtherBlocker() { return {}; }
    // Whether the pilot checks Windows' own firewall when the rules do not go in (the hint on the
    // status row names the firewall to look at); otherwise the system's nftables.
    virtual bool IsWindowsFirewall() const { return false; }
    // Asks the blocking firewall itself to accept the inbound rules' ports where it can be asked
    // (firewalld), in the zones the interfaces belong to (its default zone when there are none),
    // each for the lifetime only: what is not asked for again within it closes by itself. Asking
    // again renews what this program opened. The call may wait for the pilot's answer to a
    // password prompt. True with the zones where the ports are open; false with the reason when
    // it cannot, is refused or gets no answer.
    struct PortRequest {
        std::vector<FirewallRule> rules;
        std::vector<std::string> interfaces;
        std::chrono::seconds lifetime{0};
    };
    virtual bool OpenPortsInBlocker(const PortRequest& request, std::vector<std::string>& zones, std::string& reason) {
        reason = "the firewall cannot be asked";
        return false;
    }
    // Closes what OpenPortsInBlocker opened, in this run or in one that ended without closing,
    // waiting at most budget for the answers; false with the reason when some stay open (until
    // their lifetime ends).
    virtual bool ClosePortsInBlocker(std::chrono::milliseconds budget, std::string& reason) { return true; }
    // From any thread: a call of another thread that waits on the firewall returns now, and so
    // does every call after it, until ClearInterrupt.
    virtual void Interrupt() {}
    virtual void ClearInterrupt() {}
};

} // namespace vantrel
