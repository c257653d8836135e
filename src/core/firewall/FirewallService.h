#pragma once
#include "core/contract/Service.h"

namespace vantrel {

class Firewall;

// Opens the program's ports in the firewall at step 2 and takes the rules out at the end.
// Row 0: "Success" when the firewall took the rules, otherwise "N/A"; both with the hint of
// which ports to open.
class FirewallService final : public Service {
public:
    explicit FirewallService(Firewall* firewall) : firewall_(firewall) {}

    std::string_view Name() const override { return "firewall"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kFirewall; }
    void Stop(ServiceHost& host) override;

private:
    Firewall* firewall_;
    bool rulesAdded_ = false;
};

}  // namespace vantrel
