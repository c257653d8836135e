/*
 * Builds the binary messages the server sends. Every builder starts from InitMessageHeader, so
 * each message has the tag, version 2.0 and stype FromServer, and then sets dtype, plane, device
 * and dsize. The fixed-size messages fill std::array buffers that start zeroed, so any payload
 * bytes that are not set stay 0. Relays and pages take their versions, dtype and deviceno from the
 * received script header through CopiedFrom.
 */
#include "core/protocol/MessageBuilders.h"

#include <algorithm>

namespace vantrel {
namespace {

template <std::size_t N> void PutHeader(std::array<std::uint8_t, N>& out, const MessageHeader& h) {
    // Writes the header into the first 28 bytes of the array; the caller fills the payload after
    // it.
    EncodeMessageHeader(h, std::span<std::uint8_t, N>(out).template first<kMessageHeaderSize>());
}

// stype, tag and dsize are not copied, so the result always reads as coming from the server, with
// dsize 0 until a builder sets it.
MessageHeader CopiedFrom(const MessageHeader& received) {
    MessageHeader h = InitMessageHeader();
    h.version_major = received.version_major;
    h.version_minor = received.version_minor;
    h.dtype = received.dtype;
    h.plane_id = received.plane_id;
    h.deviceno = received.deviceno;
    return h;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

void BuildMessage(MessageHeader header, std::span<const std::uint8_t> payload,
                  std::vector<std::uint8_t>& out) {
    // dsize always follows the payload actually appended, whatever the caller's header held.
    header.dsize = static_cast<std::uint32_t>(payload.size());
    out.resize(kMessageHeaderSize + payload.size());
    EncodeMessageHeader(header, std::span<std::uint8_t>(out).first<kMessageHeaderSize>());
    std::copy(payload.begin(), payload.end(), out.begin() + kMessageHeaderSize);
}

std::vector<std::uint8_t> BuildMessage(MessageHeader header, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    BuildMessage(header, payload, out);
    return out;
}

std::array<std::uint8_t, kDiscoveryMessageSize> BuildDiscoveryMessage(std::uint16_t tcpPort) {
    MessageHeader h = InitMessageHeader();
    h.dtype = Dtype::Discovery;
    // The first four payload bytes stay zero from out{}. The port goes into bytes 4 and 5, low
    // byte first, so port 0x1F90 becomes 0x90 followed by 0x1F.
    h.dsize = 6;
    std::array<std::uint8_t, kDiscoveryMessageSize> out{};
    PutHeader(out, h);
    out[kMessageHeaderSize + 4] = static_cast<std::uint8_t>(tcpPort);
    out[kMessageHeaderSize + 5] = static_cast<std::uint8_t>(tcpPort >> 8);
    return out;
}

std::array<std::uint8_t, kLinkStatusMessageSize> BuildLinkStatusMessage(std::uint16_t currentPlane,
                                                                        char statusDigit) {
    MessageHeader h = InitMessageHeader();
    h.dtype = Dtype::LinkStatus;
    h.plane_id = currentPlane;
    h.dsize = 1;
    std::array<std::uint8_t, kLinkStatusMessageSize> out{};
    PutHeader(out, h);
    // The single payload byte is the character code of statusDigit.
    out[kMessageHeaderSize] = static_cast<std::uint8_t>(statusDigit);
    return out;
}

EncodedHeader BuildShutdownMessage() {
    MessageHeader h = InitMessageHeader();
    // The message is only a header: dtype Heartbeat with dsize 0.
    h.dtype = Dtype::Heartbeat;
    return EncodeMessageHeader(h);
}

void BuildValueSetRelay(const MessageHeader& received, std::string_view payload,
                        std::vector<std::uint8_t>& out) {
    BuildMessage(CopiedFrom(received), Bytes(payload), out);
}

std::array<std::uint8_t, kPageMessageSize> BuildPageMessage(const MessageHeader& received,
                                                            std::uint16_t planeId,
                                                            std::span<const std::uint8_t, kPageSize> page) {
    MessageHeader h = CopiedFrom(received);
    // Unlike the relay, the plane comes from the caller and not from the script's header.
    h.plane_id = planeId;
    h.dsize = static_cast<std::uint32_t>(kPageSize);
    std::array<std::uint8_t, kPageMessageSize> out{};
    PutHeader(out, h);
    std::copy(page.begin(), page.end(), out.begin() + kMessageHeaderSize);
    return out;
}

EncodedHeader BuildFrameHeader(std::uint16_t mfcd, std::uint32_t jpegSize) {
    MessageHeader h = InitMessageHeader();
    h.dtype = Dtype::Frame;
    h.deviceno = mfcd;
    // dsize counts the JPEG bytes that follow in a later send, although only the header is built
    // here.
    h.dsize = jpegSize;
    return EncodeMessageHeader(h);
}

} // namespace vantrel
