#include "core/contract/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

class NamedService : public Service {
public:
    NamedService(std::string name, int step, int order) : name_(std::move(name)), step_(step), order_(order) {}
    std::string_view Name() const override { return name_; }
    int Step() const override { return step_; }
    void Start(ServiceHost&) override {}
    int TeardownOrder() const override { return order_; }

private:
    std::string name_;
    int step_;
    int order_;
};

std::vector<std::string> Names(const std::vector<Service*>& services) {
    std::vector<std::string> out;
    for (const Service* s : services) out.emplace_back(s->Name());
    return out;
}

// The program's own steps and teardown: the serial device goes first, the servers next, the
// firewall after them, and the simulator's files are put back last; services of one rank stop
// in reverse registration order.
TEST(ServiceRegistryTest, StepsInRegistrationOrderTeardownByRank) {
    ServiceRegistry registry;
    registry.Add(std::make_unique<NamedService>("firewall", 2, teardown_order::kFirewall));
    registry.Add(std::make_unique<NamedService>("servers", 4, teardown_order::kServers));
    registry.Add(std::make_unique<NamedService>("script", 8, teardown_order::kSimulatorFiles));
    registry.Add(std::make_unique<NamedService>("frames", 8, teardown_order::kFrames));
    registry.Add(std::make_unique<NamedService>("icp", 10, teardown_order::kSerial));
    registry.Add(std::make_unique<NamedService>("first default", 9, teardown_order::kDefault));
    registry.Add(std::make_unique<NamedService>("second default", 9, teardown_order::kDefault));

    EXPECT_EQ(Names(registry.AtStep(8)), (std::vector<std::string>{"script", "frames"}));
    EXPECT_TRUE(registry.AtStep(3).empty());
    EXPECT_EQ(Names(registry.InTeardownOrder()),
              (std::vector<std::string>{"icp", "frames", "servers", "firewall", "second default", "first default",
                                        "script"}));
}

}  // namespace
}  // namespace vantrel
