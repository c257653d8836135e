#pragma once
// Payloads of the messages a companion client sends: subscription lists and joystick input.
#include "core/protocol/ProtocolCodes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

// Subscription numbers of a list registration, in list order: "d<n>"/"D<n>" gives indication
// device n, "m<n>"/"M<n>" gives 100 + n; other tokens, and tokens without a number after the
// letter, are skipped. The text ends at the first zero byte. Nothing when the payload is
// kSubscriptionListLimit bytes or longer (the client is then left without subscriptions).
std::optional<std::vector<std::uint32_t>> ParseSubscriptionList(std::span<const std::uint8_t> payload);

struct JoystickInput {
    std::uint32_t device = 0; // virtual joystick 1 to 16
    std::uint32_t code = 0;   // button, axis or POV code, see JoystickTarget
    std::uint32_t value = 0;  // passed to the joystick unchanged

    bool operator==(const JoystickInput&) const = default;
};

// Three little-endian 32-bit values; nothing unless the payload is exactly 12 bytes.
std::optional<JoystickInput> ParseJoystickPayload(std::span<const std::uint8_t> payload);
std::array<std::uint8_t, Joystick::PayloadSize> EncodeJoystickPayload(const JoystickInput& input);

enum class JoystickControl { None, Button, Axis, DiscretePov, ContinuousPov };

struct JoystickTarget {
    JoystickControl control = JoystickControl::None;
    // Button number, axis usage (0x31 to 0x38) or POV number (1 to 4); 0 for None.
    std::uint32_t index = 0;

    bool operator==(const JoystickTarget&) const = default;
};

JoystickTarget ClassifyJoystickCode(std::uint32_t code);

} // namespace vantrel
