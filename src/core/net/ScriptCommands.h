#pragma once
// Text-form messages the server sends to the simulator-side script.
#include "core/protocol/MessageHeader.h"

#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

// "dcsworld,2,0,2,4,<plane>,0,0,0": the script keeps the sixth field as its fallback aircraft.
std::string FormatSetAircraft(std::uint16_t planeId);

// "dcsworld,2,0,2,7,1,<device>,1,1": switch export of one indication device on.
std::string FormatExportDeviceOn(std::uint16_t indicationDevice);

// A client's message rewritten for the script: its header numbers with stype 2, then, when dsize
// is not 0, "," and the payload up to its first zero byte. payload is what was received.
std::string FormatRelayedClientMessage(const MessageHeader& header, std::span<const std::uint8_t> payload);
// The same into out (cleared first), so that a caller can reuse its capacity.
void FormatRelayedClientMessage(const MessageHeader& header, std::span<const std::uint8_t> payload,
                                std::string& out);

// F-16C ICP command: "dcsworld,2,0,2,6,6,6,9,17,<command>,<value>". The integer form prints the
// value as "%d", the other as "%0.1f" (always with a decimal point, whatever the C locale).
std::string FormatIcpCommand(int commandId, int value);
std::string FormatIcpCommand(int commandId, double value);

} // namespace vantrel
