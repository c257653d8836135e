#pragma once
#include "core/app/Service.h"

namespace vantrel {

// The virtual joystick at step 9. Row 8 starts at "N/A" / "..."; the joystick reports ready
// through the row once a driver answers.
class JoystickService final : public Service {
public:
    std::string_view Name() const override { return "joystick"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kJoystick; }
};

}  // namespace vantrel
