/*
 * Checks the messages a client receives from the server. ParseDiscoveryMessage accepts only a
 * 34-byte message with a valid server header, dtype Discovery and dsize 6, and reads the announced
 * port from payload bytes 4 and 5.
 */
#include "core/protocol/ServerHeader.h"

#include "core/protocol/MessageBuilders.h"

namespace vantrel {

bool IsValidServerHeader(const MessageHeader& header) {
    return HasMessageTag(header) && header.version_major == kProtocolVersionMajor &&
           header.stype == Stype::FromServer;
}

std::optional<std::uint16_t> ParseDiscoveryMessage(std::span<const std::uint8_t> bytes) {
    // The size must match exactly, so a datagram with trailing bytes is rejected.
    if (bytes.size() != kDiscoveryMessageSize) return std::nullopt;
    const std::optional<MessageHeader> header = DecodeMessageHeader(bytes);
    if (!header || !IsValidServerHeader(*header) || header->dtype != Dtype::Discovery || header->dsize != 6)
        return std::nullopt;
    const std::uint16_t port =
        static_cast<std::uint16_t>(bytes[kMessageHeaderSize + 4] | (bytes[kMessageHeaderSize + 5] << 8));
    // Port 0 cannot be connected to, so it counts as no announcement.
    if (port == 0) return std::nullopt;
    return port;
}

} // namespace vantrel
