#pragma once
#include <atomic>

#include "core/contract/Service.h"
#include "core/devices/VirtualJoystick.h"

namespace vantrel {

// The virtual joystick at step 9. Row 8 starts at "N/A" / "..."; with a joystick the program may
// use it turns "StandBy" with the joystick's name (and the devices another program holds),
// otherwise it says why not: no access, not installed, disabled, an unusable library, no device,
// every device held elsewhere. Readiness is fixed at this step for the rest of the run.
class JoystickService final : public Service {
public:
    explicit JoystickService(VirtualJoystick* joystick = nullptr) : joystick_(joystick) {}

    std::string_view Name() const override { return "joystick"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kJoystick; }

    // Read by the client threads before feeding a joystick message.
    bool Ready() const { return ready_.load(); }

private:
    VirtualJoystick* joystick_;
    std::atomic<bool> ready_{false};
};

}  // namespace vantrel
