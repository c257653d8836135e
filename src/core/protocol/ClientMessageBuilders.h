#pragma once
// Messages as a companion client sends them (used by the reference client and the tests).
#include "core/protocol/ClientPayloads.h"
#include "core/protocol/MessageHeader.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

// Header from a client with the given fields, dsize the payload's length, then the payload.
std::vector<std::uint8_t> BuildClientMessage(std::uint32_t dtype, std::uint16_t planeId,
                                             std::uint16_t deviceno, std::span<const std::uint8_t> payload);

// Subscribe to one device: payload "1".
std::vector<std::uint8_t> BuildSubscribeSingle(std::uint16_t planeId, std::uint16_t device);

// Subscribe to a list such as "d3,d6,m1" (deviceno 999).
std::vector<std::uint8_t> BuildSubscribeList(std::uint16_t planeId, std::string_view list);

std::array<std::uint8_t, kMessageHeaderSize + Joystick::PayloadSize>
BuildJoystickMessage(std::uint16_t planeId, const JoystickInput& input);

} // namespace vantrel
