#pragma once
// Applies one joystick message from a client to the virtual joystick.
#include "core/devices/VirtualJoystick.h"
#include "core/protocol/ClientPayloads.h"

namespace vantrel {

// A device outside 1..16 is ignored without any driver call. Otherwise the device is acquired
// (the message is dropped when that fails) and the control code picks the one set call: a button,
// an axis usage, a discrete or a continuous hat. A code in no range makes no set call.
void FeedJoystick(VirtualJoystick& joystick, const JoystickInput& input);

} // namespace vantrel
