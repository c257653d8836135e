#pragma once
#include "core/app/Service.h"

namespace vantrel {

// The serial ICP device at step 10. Row 9 starts at "N/A" / "..."; with the `Serial` setting
// "Off" it stays so and no port is opened.
class IcpService final : public Service {
public:
    std::string_view Name() const override { return "icp"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kSerial; }
};

}  // namespace vantrel
