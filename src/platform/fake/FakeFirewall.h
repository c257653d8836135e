#pragma once
#include "core/platform/Firewall.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace vantrel {

// An in-memory firewall; each operation can be made to fail with a given code.
class FakeFirewall : public Firewall {
public:
    struct Failures {
        std::uint32_t open = 0;
        std::uint32_t list = 0;
        std::uint32_t add = 0;
        std::uint32_t remove = 0;
    };

    void SetFailures(Failures failures);
    // Puts a rule in place as another program would.
    void Insert(const FirewallRule& rule);
    std::vector<FirewallRule> Rules() const;

    bool Open(std::uint32_t& error) override;
    std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) override;
    bool AddRule(const FirewallRule& rule, std::uint32_t& error) override;
    bool RemoveRule(const std::string& name, std::uint32_t& error) override;
    void Close() override;
    FirewallBlocker OtherBlocker() override;
    // Another firewall that drops, as the machine would report it.
    void SetBlocker(FirewallBlocker blocker);

    bool IsOpen() const;

    // firewalld's part: each interface is in the zone "zone-<interface>", none in "public".
    bool OpenPortsInBlocker(const PortRequest& request, std::vector<std::string>& zones, std::string& reason) override;
    bool ClosePortsInBlocker(std::chrono::milliseconds budget, std::string& reason) override;
    void Interrupt() override;
    void ClearInterrupt() override;
    // From now on a request waits, as on a password prompt, until Answer or an interrupt.
    void HoldRequests();
    // Answers the waiting request and those after it: granted, or refused for the reason.
    void Answer(bool grant, std::string reason = {});
    std::vector<PortRequest> Requests() const;
    bool RequestWaiting() const;
    // The zones where the ports are open now.
    std::vector<std::string> OpenZones() const;

private:
    mutable std::mutex mutex_;
    Failures failures_;
    std::vector<FirewallRule> rules_;
    FirewallBlocker blocker_;
    bool open_ = false;
    mutable std::condition_variable answered_;
    bool hold_ = false;
    bool interrupted_ = false;
    bool waiting_ = false;
    std::optional<std::pair<bool, std::string>> answer_;
    std::vector<PortRequest> requests_;
    std::vector<std::string> openZones_;
};

} // namespace vantrel
