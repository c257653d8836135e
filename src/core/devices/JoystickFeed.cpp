/*
 * Turns one client joystick message into at most one driver set call, passing the client's value
 * through unchanged.
 */
#include "core/devices/JoystickFeed.h"

namespace vantrel {

void FeedJoystick(VirtualJoystick& joystick, const JoystickInput& input) {
    if (input.device < Joystick::FirstDevice || input.device > Joystick::LastDevice) return;
    // AcquireVJD runs before every set call and has to succeed again for a device this process
    // already holds.
    if (!joystick.AcquireVJD(input.device)) return;
    const JoystickTarget target = ClassifyJoystickCode(input.code);
    switch (target.control) {
    case JoystickControl::Button: joystick.SetBtn(input.value, input.device, target.index); break;
    case JoystickControl::Axis: joystick.SetAxis(input.value, input.device, target.index); break;
    case JoystickControl::DiscretePov: joystick.SetDiscPov(input.value, input.device, target.index); break;
    case JoystickControl::ContinuousPov: joystick.SetContPov(input.value, input.device, target.index); break;
    case JoystickControl::None: break;
    }
}

}  // namespace vantrel
