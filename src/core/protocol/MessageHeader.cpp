/*
 * Converts MessageHeader to and from its 28-byte little-endian wire form field by field, so the
 * encoding does not depend on struct layout or host byte order. InitMessageHeader gives the
 * server's default header, and HasMessageTag compares the tag bytes with kMessageTag. The sized
 * overloads work on exactly 28 bytes; the unsized decode first checks the length.
 */
#include "core/protocol/MessageHeader.h"

#include <algorithm>

namespace vantrel {
namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* p) {
    // The bytes are promoted to int before shifting, so p[1] << 8 keeps its high byte before the
    // cast narrows the result.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

MessageHeader InitMessageHeader() {
    MessageHeader h;
    std::copy(kMessageTag.begin(), kMessageTag.end(), h.tag.begin());
    h.version_major = kProtocolVersionMajor;
    h.version_minor = kProtocolVersionMinor;
    h.stype = Stype::FromServer;
    // dtype 1 is the default, until a builder sets its own.
    h.dtype = Dtype::Discovery;
    return h;
}

bool HasMessageTag(const MessageHeader& header) {
    // The four-iterator form of std::equal also compares lengths, so a tag of another length never
    // matches.
    return std::equal(header.tag.begin(), header.tag.end(), kMessageTag.begin(), kMessageTag.end());
}

void EncodeMessageHeader(const MessageHeader& header, std::span<std::uint8_t, kMessageHeaderSize> out) {
    std::uint8_t* p = out.data();
    // Layout: tag 0–7, major 8, minor 10, stype 12, dtype 16, plane_id 20, deviceno 22, dsize 24,
    // which ends at byte 28.
    for (std::size_t i = 0; i < kMessageTagSize; ++i)
        p[i] = static_cast<std::uint8_t>(header.tag[i]);
    Put16(p + 8, header.version_major);
    Put16(p + 10, header.version_minor);
    Put32(p + 12, header.stype);
    Put32(p + 16, header.dtype);
    Put16(p + 20, header.plane_id);
    Put16(p + 22, header.deviceno);
    Put32(p + 24, header.dsize);
}

EncodedHeader EncodeMessageHeader(const MessageHeader& header) {
    EncodedHeader out{};
    EncodeMessageHeader(header, std::span<std::uint8_t, kMessageHeaderSize>(out));
    return out;
}

MessageHeader DecodeMessageHeader(std::span<const std::uint8_t, kMessageHeaderSize> bytes) {
    const std::uint8_t* p = bytes.data();
    MessageHeader h;
    for (std::size_t i = 0; i < kMessageTagSize; ++i)
        h.tag[i] = static_cast<char>(p[i]);
    h.version_major = Get16(p + 8);
    h.version_minor = Get16(p + 10);
    h.stype = Get32(p + 12);
    h.dtype = Get32(p + 16);
    h.plane_id = Get16(p + 20);
    h.deviceno = Get16(p + 22);
    h.dsize = Get32(p + 24);
    return h;
}

std::optional<MessageHeader> DecodeMessageHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMessageHeaderSize) return std::nullopt;
    // Bytes after the first 28 are ignored.
    return DecodeMessageHeader(bytes.first<kMessageHeaderSize>());
}

} // namespace vantrel
