#pragma once
#include "core/contract/Service.h"

namespace vantrel {

class Firewall;

// Opens the program's ports in the firewall at step 2 and takes the rules out at the end.
// Row 0: "Success" when the firewall took the rules and nothing known still drops, otherwise
// "N/A" with the hint of which ports to open. Where firewalld would still drop, it is asked to
// accept the ports for this run.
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
    bool blockerOpened_ = false;  // firewalld accepts the ports until Stop
};

}  // namespace vantrel
