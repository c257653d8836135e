#pragma once
// Checks of what a client receives from the server, shared by every client-side reader.
#include "core/protocol/MessageHeader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

// True for a header the server sends: tag "dcsworld", version_major 2, from the server.
bool IsValidServerHeader(const MessageHeader& header);

// The TCP port a discovery message announces; nothing when the bytes are not one.
std::optional<std::uint16_t> ParseDiscoveryMessage(std::span<const std::uint8_t> bytes);

} // namespace vantrel
