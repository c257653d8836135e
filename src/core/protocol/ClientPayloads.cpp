/*
 * Parses and encodes the payloads that companion clients send. Subscription lists are
 * comma-separated text tokens, each turned into a device number or an MFCD number offset by
 * kMfcdSubscriptionBase; the number after the letter is read by ReadLeadingInteger. Joystick
 * payloads are three little-endian 32-bit words, and ClassifyJoystickCode maps a control code to a
 * button, axis or POV index by its range.
 */
#include "core/protocol/ClientPayloads.h"

#include "core/protocol/LeadingInteger.h"

#include <algorithm>

namespace vantrel {
namespace {

// Subscription numbers are device numbers; anything outside 16 bits is no device.
constexpr std::int64_t kMaxSubscribedNumber = 0xFFFF;

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::optional<std::vector<std::uint32_t>> ParseSubscriptionList(std::span<const std::uint8_t> payload) {
    // The length check comes before any parsing, so a 512-byte list gives nullopt even when its
    // text is valid.
    if (payload.size() >= kSubscriptionListLimit) return std::nullopt;
    // When there is no zero byte, the whole payload is taken as text.
    const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(payload.data()),
                                static_cast<std::size_t>(end - payload.begin()));
    std::vector<std::uint32_t> out;
    std::size_t pos = 0;
    // Using <= lets the token after the last comma, or the single empty token of empty text, be
    // visited. pos is then size + 1 and the loop stops.
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string_view token = text.substr(pos, comma - pos);
        pos = comma + 1;
        // A token needs a letter and at least one more character to carry a number.
        if (token.size() < 2) continue;
        std::uint32_t base;
        switch (token[0]) {
        case 'd':
        case 'D':
            base = 0;
            break;
        case 'm':
        case 'M':
            base = kMfcdSubscriptionBase;
            break;
        default:
            continue;
        }
        // ReadLeadingInteger skips leading white space and accepts a sign and trailing text, so "d
        // 5", "d+5" and "d5x" all give 5. "d-1" is dropped below because its value is negative.
        const LeadingInteger n = ReadLeadingInteger(token.substr(1));
        if (!n.hasDigits || n.value < 0 || n.value > kMaxSubscribedNumber) continue;
        // Since n is at most 0xFFFF, base + n cannot overflow. For example, "d3,m1" gives 3 and
        // then 101.
        out.push_back(base + static_cast<std::uint32_t>(n.value));
    }
    return out;
}

std::optional<JoystickInput> ParseJoystickPayload(std::span<const std::uint8_t> payload) {
    if (payload.size() != Joystick::PayloadSize) return std::nullopt;
    // Device, code and value sit at byte offsets 0, 4 and 8.
    return JoystickInput{Get32(payload.data()), Get32(payload.data() + 4), Get32(payload.data() + 8)};
}

std::array<std::uint8_t, Joystick::PayloadSize> EncodeJoystickPayload(const JoystickInput& input) {
    std::array<std::uint8_t, Joystick::PayloadSize> out{};
    Put32(out.data(), input.device);
    Put32(out.data() + 4, input.code);
    Put32(out.data() + 8, input.value);
    return out;
}

JoystickTarget ClassifyJoystickCode(std::uint32_t code) {
    using namespace Joystick;
    if (code >= FirstButton && code <= LastButton) return {JoystickControl::Button, code};
    // For example, code 1001 gives 1001 - 952 = 49, which is axis usage 0x31.
    if (code >= FirstAxis && code <= LastAxis) return {JoystickControl::Axis, code - AxisUsageOffset};
    // For example, code 2003 gives POV 3, and code 2013 gives continuous POV 3.
    if (code >= FirstDiscretePov && code <= LastDiscretePov)
        return {JoystickControl::DiscretePov, code - DiscretePovOffset};
    if (code >= FirstContinuousPov && code <= LastContinuousPov)
        return {JoystickControl::ContinuousPov, code - ContinuousPovOffset};
    // Codes between the ranges, such as 129 to 1000, fall through to None with index 0.
    return {};
}

} // namespace vantrel
