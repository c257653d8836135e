#pragma once
// The header every message of the protocol starts with. On the wire (TCP, discovery) it is 28
// bytes, little-endian, no padding; the struct itself is never copied to the wire as memory.
#include "core/protocol/ProtocolCodes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

struct MessageHeader {
    std::array<char, kMessageTagSize> tag{}; // no terminator
    std::uint16_t version_major = 0;
    std::uint16_t version_minor = 0;
    std::uint32_t stype = 0;
    std::uint32_t dtype = 0;
    std::uint16_t plane_id = 0;
    std::uint16_t deviceno = 0;
    std::uint32_t dsize = 0;

    bool operator==(const MessageHeader&) const = default;
};

using EncodedHeader = std::array<std::uint8_t, kMessageHeaderSize>;

// Tag "dcsworld", version 2.0, from the server, dtype 1, everything else 0.
MessageHeader InitMessageHeader();

// True when the 8 tag bytes are exactly "dcsworld".
bool HasMessageTag(const MessageHeader& header);

void EncodeMessageHeader(const MessageHeader& header, std::span<std::uint8_t, kMessageHeaderSize> out);
EncodedHeader EncodeMessageHeader(const MessageHeader& header);

MessageHeader DecodeMessageHeader(std::span<const std::uint8_t, kMessageHeaderSize> bytes);
// Reads the header at the start of bytes; nothing when fewer than 28 bytes are given.
std::optional<MessageHeader> DecodeMessageHeader(std::span<const std::uint8_t> bytes);

} // namespace vantrel
