/*
 * Checks the client payload parsers: subscription lists of letter-prefixed numbers, the fixed
 * 12-byte joystick payload with its encoder, and how joystick codes map to controls.
 */
#include "core/protocol/ClientPayloads.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// From the cases: d or D keeps the number, and m or M adds 100, so m1 gives 101. Empty,
// letterless, digitless and negative entries are dropped, as are oversized ones such as d70000.
// Digits stop at the first non-digit, so d10junk gives 10. Duplicates are kept, and a zero byte
// ends the text.
TEST(ClientPayloads, SubscriptionList) {
    const struct {
        std::string list;
        std::vector<std::uint32_t> numbers;
    } cases[] = {
        {"d3,D6,m1,M2", {3, 6, 101, 102}},
        {"d3,,x9,d,m,dx,m-1,d70000,d10junk,3", {3, 10}},
        {std::string("d3\0,d6", 6), {3}}, // the text ends at a zero byte
        {"", {}},
        {"m1,m1", {101, 101}},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseSubscriptionList(Bytes(c.list));
        ASSERT_TRUE(parsed.has_value()) << c.list;
        EXPECT_EQ(*parsed, c.numbers) << c.list;
    }
}

TEST(ClientPayloads, SubscriptionListOf512BytesIsRefused) {
    std::string list = "d3";
    // 511 bytes: "d3" followed by 509 commas, which are empty entries. One more comma makes 512,
    // and the whole list is refused.
    list.resize(511, ',');
    EXPECT_EQ(ParseSubscriptionList(Bytes(list)), std::vector<std::uint32_t>{3});
    list.push_back(',');
    EXPECT_FALSE(ParseSubscriptionList(Bytes(list)).has_value());
}

TEST(ClientPayloads, JoystickPayloadIsThreeLittleEndianValues) {
    // 16, then 1001 (0x03E9), then 0x12345678, each as four bytes low byte first; 11 or 13 bytes
    // are refused.
    const std::vector<std::uint8_t> bytes = {16, 0, 0, 0, 0xE9, 0x03, 0, 0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ParseJoystickPayload(bytes), (JoystickInput{16, 1001, 0x12345678}));
    const auto encoded = EncodeJoystickPayload({16, 1001, 0x12345678});
    EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), bytes);
    EXPECT_FALSE(ParseJoystickPayload(std::span(bytes).first(11)).has_value());
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ParseJoystickPayload(longer).has_value());
}

TEST(ClientPayloads, JoystickCodeRanges) {
    using enum JoystickControl;
    // Buttons are 1 to 128. Axes 1001 to 1008 give code - 1001 + 0x31, so 0x31 to 0x38. Discrete
    // POV 2001 to 2004 and continuous POV 2011 to 2014 each give 1 to 4. Every code just outside a
    // range gives None with 0.
    const std::pair<std::uint32_t, JoystickTarget> cases[] = {
        {0, {None, 0}},          {1, {Button, 1}},           {128, {Button, 128}},       {129, {None, 0}},
        {1000, {None, 0}},       {1001, {Axis, 0x31}},       {1008, {Axis, 0x38}},       {1009, {None, 0}},
        {2000, {None, 0}},       {2001, {DiscretePov, 1}},   {2004, {DiscretePov, 4}},   {2005, {None, 0}},
        {2010, {None, 0}},       {2011, {ContinuousPov, 1}}, {2014, {ContinuousPov, 4}}, {2015, {None, 0}},
        {0xFFFFFFFF, {None, 0}},
    };
    for (const auto& [code, target] : cases)
        EXPECT_EQ(ClassifyJoystickCode(code), target) << code;
}

} // namespace
} // namespace vantrel
