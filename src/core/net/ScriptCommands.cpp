/*
 * Builds the comma-separated text commands the server sends to the export script. Each one starts
 * with the message tag, a protocol version and the from-server stype, then the dtype and its
 * fields. Numbers are printed with std::to_chars, so the output never depends on the C locale. The
 * fixed commands carry the server's own version, while a relayed client message keeps the client's
 * header numbers.
 */
#include "core/net/ScriptCommands.h"

#include "core/protocol/ProtocolCodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel {
namespace {

// A 64-bit integer needs at most 20 digits and a sign, so 24 characters are enough.
template <typename T> void AppendNumber(std::string& out, T value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendFixed1(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0.0; // "%0.1f" would print inf/nan, which the script cannot use
    // Fixed notation of the largest finite double runs past 300 digits, so 400 characters hold any
    // finite value with its one decimal.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    out.append(buf, res.ptr);
}

// "dcsworld,<major>,<minor>,2,"
void AppendServerPrefix(std::string& out, std::uint16_t major, std::uint16_t minor) {
    out.append(kMessageTag);
    out.push_back(',');
    AppendNumber(out, major);
    out.push_back(',');
    AppendNumber(out, minor);
    out.push_back(',');
    AppendNumber(out, Stype::FromServer);
    out.push_back(',');
}

// This is the shared head of both ICP forms; only the final value field differs between them.
std::string IcpPrefix(int commandId) {
    std::string out;
    AppendServerPrefix(out, kProtocolVersionMajor, kProtocolVersionMinor);
    // dtype input, aircraft F-16C, clickable action, then a fixed 9 (not a length) and the device.
    out.append("6,6,6,9,");
    AppendNumber(out, kF16UfcDeviceId);
    out.push_back(',');
    AppendNumber(out, commandId);
    out.push_back(',');
    return out;
}

} // namespace

std::string FormatSetAircraft(std::uint16_t planeId) {
    std::string out;
    AppendServerPrefix(out, kProtocolVersionMajor, kProtocolVersionMinor);
    AppendNumber(out, Dtype::Values);
    out.push_back(',');
    AppendNumber(out, planeId);
    out.append(",0,0,0");
    return out;
}

std::string FormatExportDeviceOn(std::uint16_t indicationDevice) {
    std::string out;
    AppendServerPrefix(out, kProtocolVersionMajor, kProtocolVersionMinor);
    AppendNumber(out, Dtype::Register);
    out.append(",1,");
    AppendNumber(out, indicationDevice);
    out.append(",1,1"); // dsize 1, action 1 = on
    return out;
}

void FormatRelayedClientMessage(const MessageHeader& header, std::span<const std::uint8_t> payload,
                                std::string& out) {
    // Clearing keeps the capacity, so formatting many messages into one buffer avoids
    // reallocations.
    out.clear();
    // The client's version goes through, not the server's.
    AppendServerPrefix(out, header.version_major, header.version_minor);
    AppendNumber(out, header.dtype);
    out.push_back(',');
    AppendNumber(out, header.plane_id);
    out.push_back(',');
    AppendNumber(out, header.deviceno);
    out.push_back(',');
    AppendNumber(out, header.dsize);
    // With dsize 0 the text ends at the dsize field, with no trailing comma.
    if (header.dsize != 0) {
        out.push_back(',');
        // Without a zero byte, the whole payload is copied. For example, "3001,1", a zero byte and
        // then "x" give the tail ",3001,1".
        const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
        out.append(payload.begin(), end);
    }
}

std::string FormatRelayedClientMessage(const MessageHeader& header, std::span<const std::uint8_t> payload) {
    std::string out;
    FormatRelayedClientMessage(header, payload, out);
    return out;
}

std::string FormatIcpCommand(int commandId, int value) {
    std::string out = IcpPrefix(commandId);
    AppendNumber(out, value);
    return out;
}

std::string FormatIcpCommand(int commandId, double value) {
    std::string out = IcpPrefix(commandId);
    AppendFixed1(out, value);
    return out;
}

} // namespace vantrel
