/*
 * Checks the server's message builders by decoding their output: a 28-byte header followed by the
 * payload. Each header is compared with the server defaults plus the expected type, plane, device
 * and payload size. Relayed messages start from a script header whose fields all differ from the
 * defaults, showing which fields a builder copies and which it resets.
 */
#include "core/protocol/MessageBuilders.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// value() throws if the bytes are shorter than a header, which fails the test.
template <typename Bytes> MessageHeader HeaderOf(const Bytes& bytes) {
    return DecodeMessageHeader(std::span<const std::uint8_t>(bytes.data(), bytes.size())).value();
}

template <typename Bytes> std::vector<std::uint8_t> PayloadOf(const Bytes& bytes) {
    return {bytes.begin() + kMessageHeaderSize, bytes.end()};
}

// InitMessageHeader's defaults with the four fields a builder sets.
MessageHeader Expected(std::uint32_t dtype, std::uint16_t plane, std::uint16_t device, std::uint32_t dsize) {
    MessageHeader h = InitMessageHeader();
    h.dtype = dtype;
    h.plane_id = plane;
    h.deviceno = device;
    h.dsize = dsize;
    return h;
}

// A message from the script whose header fields all differ from the server's defaults.
MessageHeader FromScript(std::uint32_t dtype, std::uint16_t plane, std::uint16_t device) {
    MessageHeader h = InitMessageHeader();
    h.version_minor = 7;
    h.stype = Stype::FromSimulator;
    h.dtype = dtype;
    h.plane_id = plane;
    h.deviceno = device;
    // The tests expect dsize replaced by the real payload length, so a copied 999 would show.
    h.dsize = 999;
    return h;
}

TEST(MessageBuilders, Discovery) {
    const auto msg = BuildDiscoveryMessage(9100);
    // 34 bytes: the 28-byte header and a 6-byte payload whose last two bytes hold 9100 (0x238C),
    // low byte first.
    ASSERT_EQ(msg.size(), 34u);
    EXPECT_EQ(HeaderOf(msg), Expected(Dtype::Discovery, 0, 0, 6));
    EXPECT_EQ(PayloadOf(msg), (std::vector<std::uint8_t>{0, 0, 0, 0, 0x8C, 0x23}));
}

TEST(MessageBuilders, LinkStatusCarriesAnAsciiDigit) {
    for (const char digit :
         {LinkStatus::Lost, LinkStatus::InCockpit, LinkStatus::Paused, LinkStatus::Resumed}) {
        const auto msg = BuildLinkStatusMessage(PlaneId::A10C, digit);
        // 29 bytes: the header and one ASCII digit.
        ASSERT_EQ(msg.size(), 29u);
        EXPECT_EQ(HeaderOf(msg), Expected(Dtype::LinkStatus, PlaneId::A10C, 0, 1));
        EXPECT_EQ(msg.back(), static_cast<std::uint8_t>(digit));
        EXPECT_GE(msg.back(), '0');
    }
}

TEST(MessageBuilders, ShutdownAndFrameHeader) {
    EXPECT_EQ(HeaderOf(BuildShutdownMessage()), Expected(Dtype::Heartbeat, 0, 0, 0));
    EXPECT_EQ(HeaderOf(BuildFrameHeader(DeviceNo::Mfcd2, 123456)), Expected(Dtype::Frame, 0, 2, 123456));
}

TEST(MessageBuilders, ValueSetRelayCopiesTheScriptsFields) {
    // out ends at 47 bytes, so the builder replaces the older contents instead of appending. The
    // header keeps the script's version_minor 7 but takes the server's stype and dsize 19, the
    // text's length.
    std::vector<std::uint8_t> out(5000, 0xEE); // a reused buffer holding an older, longer message
    BuildValueSetRelay(FromScript(Dtype::Values, PlaneId::F16C, DeviceNo::F16ValueSet), "1,0,0.0,0.5,0.0,1.0",
                       out);
    ASSERT_EQ(out.size(), 28u + 19u);
    MessageHeader expected = Expected(Dtype::Values, PlaneId::F16C, DeviceNo::F16ValueSet, 19);
    expected.version_minor = 7;
    EXPECT_EQ(HeaderOf(out), expected);
    EXPECT_EQ(std::string(out.begin() + 28, out.end()), "1,0,0.0,0.5,0.0,1.0");
}

TEST(MessageBuilders, PageIs508BytesWithTheScriptsFields) {
    std::array<std::uint8_t, kPageSize> page{};
    std::iota(page.begin(), page.end(), std::uint8_t{1});
    // The plane comes from the second argument, not the script's Unknown. dsize is kPageSize, 480,
    // so the message is 508 bytes.
    const auto msg = BuildPageMessage(FromScript(Dtype::Indication, PlaneId::Unknown, DeviceNo::A10Cdu),
                                      PlaneId::A10C, page);
    ASSERT_EQ(msg.size(), 508u);
    MessageHeader expected = Expected(Dtype::Indication, PlaneId::A10C, DeviceNo::A10Cdu, 480);
    expected.version_minor = 7;
    EXPECT_EQ(HeaderOf(msg), expected);
    EXPECT_EQ(PayloadOf(msg), std::vector<std::uint8_t>(page.begin(), page.end()));
}

} // namespace
} // namespace vantrel
