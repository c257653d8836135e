#pragma once
// Binary messages the server sends to companion clients and to the network.
#include "core/protocol/MessageHeader.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr std::size_t kDiscoveryMessageSize = kMessageHeaderSize + 6;
inline constexpr std::size_t kLinkStatusMessageSize = kMessageHeaderSize + 1;
inline constexpr std::size_t kPageSize = 480; // 10 x 24 or 5 x 24 cells of 16 bits
inline constexpr std::size_t kPageMessageSize = kMessageHeaderSize + kPageSize;

// Header plus payload, with dsize set to the payload's length; out is replaced, its capacity kept.
void BuildMessage(MessageHeader header, std::span<const std::uint8_t> payload,
                  std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> BuildMessage(MessageHeader header, std::span<const std::uint8_t> payload);

// Announces the TCP port: a zero 32-bit value, then the port, both little-endian.
std::array<std::uint8_t, kDiscoveryMessageSize> BuildDiscoveryMessage(std::uint16_t tcpPort);

// statusDigit is one of the LinkStatus characters, sent as ASCII.
std::array<std::uint8_t, kLinkStatusMessageSize> BuildLinkStatusMessage(std::uint16_t currentPlane,
                                                                        char statusDigit);

EncodedHeader BuildShutdownMessage();

// Relays a value set from the script: versions, dtype, plane_id and deviceno copied from the
// script's message, from the server, dsize the payload's length.
void BuildValueSetRelay(const MessageHeader& received, std::string_view payload,
                        std::vector<std::uint8_t>& out);

// A 480-byte CDU or DED page: versions, dtype and deviceno copied from the script's message.
std::array<std::uint8_t, kPageMessageSize> BuildPageMessage(const MessageHeader& received,
                                                            std::uint16_t planeId,
                                                            std::span<const std::uint8_t, kPageSize> page);

// Header of a screen frame; the JPEG image follows in a send of its own.
EncodedHeader BuildFrameHeader(std::uint16_t mfcd, std::uint32_t jpegSize);

} // namespace vantrel
