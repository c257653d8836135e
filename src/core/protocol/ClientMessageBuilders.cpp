/*
 * Builds messages as a client sends them. Every message starts from the initial header, marked as
 * coming from a client and carrying its type, plane and device number. Subscriptions carry short
 * text payloads, and joystick input goes into a fixed-size array rather than a vector.
 */
#include "core/protocol/ClientMessageBuilders.h"

#include "core/protocol/MessageBuilders.h"

#include <algorithm>

namespace vantrel {
namespace {

MessageHeader ClientHeader(std::uint32_t dtype, std::uint16_t planeId, std::uint16_t deviceno) {
    MessageHeader h = InitMessageHeader();
    h.stype = Stype::FromClient;
    h.dtype = dtype;
    h.plane_id = planeId;
    h.deviceno = deviceno;
    return h;
}

} // namespace

std::vector<std::uint8_t> BuildClientMessage(std::uint32_t dtype, std::uint16_t planeId,
                                             std::uint16_t deviceno, std::span<const std::uint8_t> payload) {
    return BuildMessage(ClientHeader(dtype, planeId, deviceno), payload);
}

std::vector<std::uint8_t> BuildSubscribeSingle(std::uint16_t planeId, std::uint16_t device) {
    // The payload is the character '1', not the byte value 1.
    const std::uint8_t one[] = {'1'};
    return BuildClientMessage(Dtype::Register, planeId, device, one);
}

std::vector<std::uint8_t> BuildSubscribeList(std::uint16_t planeId, std::string_view list) {
    // The list goes out as its text bytes, with no terminating zero.
    return BuildClientMessage(Dtype::Register, planeId, DeviceNo::SubscriptionList,
                              {reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
}

std::array<std::uint8_t, kMessageHeaderSize + Joystick::PayloadSize>
BuildJoystickMessage(std::uint16_t planeId, const JoystickInput& input) {
    MessageHeader h = ClientHeader(Dtype::Joystick, planeId, 0);
    // This path encodes the header itself rather than through BuildMessage, so dsize must be set
    // before encoding.
    h.dsize = static_cast<std::uint32_t>(Joystick::PayloadSize);
    std::array<std::uint8_t, kMessageHeaderSize + Joystick::PayloadSize> out{};
    EncodeMessageHeader(h, std::span<std::uint8_t>(out).first<kMessageHeaderSize>());
    const auto payload = EncodeJoystickPayload(input);
    // The payload starts right after the header, so the array holds exactly one whole message.
    std::copy(payload.begin(), payload.end(), out.begin() + kMessageHeaderSize);
    return out;
}

} // namespace vantrel
