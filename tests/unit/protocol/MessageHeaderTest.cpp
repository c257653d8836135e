/*
 * Checks MessageHeader's defaults, its 28-byte little-endian encoding and decoding, and that the
 * tag must match in every byte.
 */
#include "core/protocol/MessageHeader.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel {
namespace {

TEST(MessageHeader, InitHoldsTheServerDefaults) {
    const MessageHeader h = InitMessageHeader();
    EXPECT_TRUE(HasMessageTag(h));
    EXPECT_EQ(h.version_major, 2);
    EXPECT_EQ(h.version_minor, 0);
    EXPECT_EQ(h.stype, Stype::FromServer);
    EXPECT_EQ(h.dtype, Dtype::Discovery);
    EXPECT_EQ(h.plane_id, 0);
    EXPECT_EQ(h.deviceno, 0);
    EXPECT_EQ(h.dsize, 0u);
}

// Every field gets a value whose bytes all differ, so a swapped, shifted or big-endian field shows.
TEST(MessageHeader, EncodesEveryFieldLittleEndianAtItsOffset) {
    MessageHeader h = InitMessageHeader();
    h.version_major = 0x0102;
    h.version_minor = 0x0304;
    h.stype = 0x05060708;
    h.dtype = 0x090A0B0C;
    h.plane_id = 0x0D0E;
    h.deviceno = 0x0F10;
    h.dsize = 0x11121314;
    const EncodedHeader bytes = EncodeMessageHeader(h);
    // Layout from the bytes: tag 0-7, version_major 8-9, version_minor 10-11, stype 12-15, dtype
    // 16-19, plane_id 20-21, deviceno 22-23, dsize 24-27, each field low byte first.
    const std::vector<std::uint8_t> expected = {'d',  'c',  's',  'w',  'o',  'r',  'l',  'd',  0x02, 0x01,
                                                0x04, 0x03, 0x08, 0x07, 0x06, 0x05, 0x0C, 0x0B, 0x0A, 0x09,
                                                0x0E, 0x0D, 0x10, 0x0F, 0x14, 0x13, 0x12, 0x11};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    // Decoding the encoded bytes gives back every field, so the two functions agree.
    EXPECT_EQ(DecodeMessageHeader(std::span<const std::uint8_t>(bytes)), h);
}

TEST(MessageHeader, DecodeNeedsAllTwentyEightBytes) {
    const EncodedHeader bytes = EncodeMessageHeader(InitMessageHeader());
    // 27 bytes, one short of a header, give no value.
    EXPECT_FALSE(DecodeMessageHeader(std::span<const std::uint8_t>(bytes).first(27)).has_value());
}

TEST(MessageHeader, TagMustMatchInEveryByte) {
    for (std::size_t i = 0; i < kMessageTagSize; ++i) {
        MessageHeader h = InitMessageHeader();
        // Every tag byte is a letter, so the XOR changes each position, and one wrong byte
        // anywhere rejects the tag.
        h.tag[i] = static_cast<char>(h.tag[i] ^ 0x20); // flips the letter's case
        EXPECT_FALSE(HasMessageTag(h)) << i;
    }
}

} // namespace
} // namespace vantrel
