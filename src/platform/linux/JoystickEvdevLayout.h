#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::linux_platform {

// How a virtual joystick device (128 buttons, 8 axes, 4 hats) is laid out in evdev codes, and
// how the values clients send are turned into evdev values.
//
// Buttons: games under Wine or Proton reach an evdev joystick through SDL or through Wine's own
// evdev backend. Both number the buttons in ascending key-code order from BTN_JOYSTICK
// (SDL first BTN_JOYSTICK..KEY_MAX, then the codes below; Wine BTN_MISC..KEY_MAX). Only about 80
// codes are joystick buttons by name, so the 128 buttons use every code at or above BTN_JOYSTICK
// that no classifier takes for something else: not a keyboard key (udev would tag the device
// ID_INPUT_KEY and the desktop would read presses as keys), not a mouse button (0x110..0x11f)
// and not a touch, pen or finger tool (BTN_TOUCH, BTN_TOOL_PEN, BTN_STYLUS, BTN_TOOL_FINGER
// make it a touchscreen, tablet or touchpad). Keeping all of them at or above BTN_JOYSTICK makes
// button n the n-th button in SDL and in Wine alike.
namespace joystick_layout {

inline constexpr int kButtons = 128;
inline constexpr int kHats = 4;
inline constexpr std::int32_t kAxisMin = 0;
inline constexpr std::int32_t kAxisMax = 32768;
inline constexpr std::int32_t kAxisCentre = 16384;
// Axis usages as clients name them: 0x30 X (never set by a client), 0x31 Y .. 0x38 wheel.
inline constexpr std::uint32_t kFirstAxisUsage = 0x30;
inline constexpr std::uint32_t kLastAxisUsage = 0x38;

// Key codes of buttons 1..128, ascending.
const std::array<std::uint16_t, kButtons>& ButtonCodes();
// Key code of a button 1..128; nothing for any other number.
std::optional<std::uint16_t> ButtonCode(std::uint32_t button);

// Absolute axis code of an axis usage, as the kernel maps HID joysticks: X, Y, Z, Rx, Ry, Rz,
// then slider to ABS_THROTTLE, dial to ABS_RUDDER and wheel to ABS_WHEEL.
std::optional<std::uint16_t> AxisCode(std::uint32_t usage);
// An axis position in 0..32768; larger values are held at the end of the range.
std::int32_t AxisValue(std::uint32_t value);

struct HatPosition {
    std::int32_t x = 0;  // -1 left, 1 right
    std::int32_t y = 0;  // -1 up, 1 down
    bool operator==(const HatPosition&) const = default;
};
// ABS_HAT<n>X / ABS_HAT<n>Y of hat 1..4.
std::optional<std::uint16_t> HatXCode(std::uint32_t hat);
// Discrete hat: 0 north, 1 east, 2 south, 3 west; anything else is neutral.
HatPosition DiscreteHat(std::uint32_t value);
// Continuous hat: hundredths of a degree clockwise from north, 0..35999, rounded to the nearest
// of eight directions; anything else (-1 included) is neutral.
HatPosition ContinuousHat(std::uint32_t value);

} // namespace joystick_layout
} // namespace vantrel::linux_platform
