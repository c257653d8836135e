#pragma once
// Checks a datagram from the simulator-side script (text form) and reads its header fields.
#include "core/protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

enum class DatagramVerdict {
    Ignored,  // too short, or no "," at index 8: not a protocol message at all
    Rejected, // looks like one but a field check failed
    Accepted,
};

struct DatagramResult {
    DatagramVerdict verdict = DatagramVerdict::Ignored;
    // Filled when accepted. A heartbeat carries only tag, versions, stype, dtype and plane_id.
    MessageHeader header;
    // Everything after the comma that ends the dsize field; views the datagram's bytes.
    std::string_view payload;
};

inline constexpr std::size_t kMinDatagramSize = 22;

// dsize is taken as the script wrote it; it is not checked against the payload's length.
DatagramResult ValidateDatagram(std::string_view datagram);
DatagramResult ValidateDatagram(std::span<const std::uint8_t> datagram);

} // namespace vantrel
