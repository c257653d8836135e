#include "platform/linux/JoystickEvdevLayout.h"

#include <linux/input-event-codes.h>

namespace vantrel::linux_platform::joystick_layout {

namespace {

struct CodeRange {
    std::uint16_t first;
    std::uint16_t last;
};

// Ascending; see the header for why these and no others.
constexpr CodeRange kButtonRanges[] = {
    {BTN_JOYSTICK, BTN_JOYSTICK + 0x1f},           // joystick and gamepad buttons, 0x120..0x13f
    {BTN_TOOL_DOUBLETAP, BTN_TOOL_DOUBLETAP},      // 0x14d: a finger count, meaningless without BTN_TOUCH
    {BTN_WHEEL, BTN_WHEEL + 0x0f},                 // gear buttons and the free codes after them, 0x150..0x15f
    {BTN_DPAD_UP, BTN_DPAD_UP + 0x0f},             // d-pad and the free codes after it, 0x220..0x22f
    {BTN_TRIGGER_HAPPY, KEY_MAX - 1},              // BTN_TRIGGER_HAPPY1..40 and the free codes up to KEY_MAX
};

constexpr std::array<std::uint16_t, kButtons> MakeButtonCodes() {
    std::array<std::uint16_t, kButtons> codes{};
    std::size_t n = 0;
    for (const CodeRange& range : kButtonRanges)
        for (unsigned code = range.first; code <= range.last && n < codes.size(); ++code)
            codes[n++] = static_cast<std::uint16_t>(code);
    return codes;
}

constexpr std::array<std::uint16_t, kButtons> kButtonCodes = MakeButtonCodes();
static_assert(kButtonCodes[kButtons - 1] == KEY_MAX - 1, "the ranges hold exactly 128 codes");

constexpr HatPosition kNeutral{0, 0};
// Clockwise from north in steps of 45 degrees.
constexpr HatPosition kDirections[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

} // namespace

const std::array<std::uint16_t, kButtons>& ButtonCodes() { return kButtonCodes; }

std::optional<std::uint16_t> ButtonCode(std::uint32_t button) {
    if (button < 1 || button > static_cast<std::uint32_t>(kButtons)) return std::nullopt;
    return kButtonCodes[button - 1];
}

std::optional<std::uint16_t> AxisCode(std::uint32_t usage) {
    if (usage < kFirstAxisUsage || usage > kLastAxisUsage) return std::nullopt;
    // ABS_X..ABS_WHEEL are 0..8 in usage order (ABS_THROTTLE 6, ABS_RUDDER 7, ABS_WHEEL 8).
    return static_cast<std::uint16_t>(ABS_X + (usage - kFirstAxisUsage));
}

std::int32_t AxisValue(std::uint32_t value) {
    return value > static_cast<std::uint32_t>(kAxisMax) ? kAxisMax : static_cast<std::int32_t>(value);
}

std::optional<std::uint16_t> HatXCode(std::uint32_t hat) {
    if (hat < 1 || hat > static_cast<std::uint32_t>(kHats)) return std::nullopt;
    return static_cast<std::uint16_t>(ABS_HAT0X + 2 * (hat - 1));
}

HatPosition DiscreteHat(std::uint32_t value) {
    return value <= 3 ? kDirections[2 * value] : kNeutral;
}

HatPosition ContinuousHat(std::uint32_t value) {
    if (value >= 36000) return kNeutral;
    return kDirections[((value + 2250) / 4500) % 8];
}

} // namespace vantrel::linux_platform::joystick_layout
