#pragma once
#include "core/platform/Firewall.h"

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

private:
    mutable std::mutex mutex_;
    Failures failures_;
    std::vector<FirewallRule> rules_;
    FirewallBlocker blocker_;
    bool open_ = false;
};

} // namespace vantrel
