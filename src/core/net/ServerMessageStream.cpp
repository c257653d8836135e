/*
 * Splits a byte stream from the server into whole protocol messages and recognises the server's
 * discovery datagram. Feed appends bytes, and Next hands out one message at a time as a view into
 * the buffer. Consumed bytes are erased only at the next Feed, so a payload span from Next stays
 * valid until then. A rejected header makes the stream bad for good and drops its buffer.
 */
#include "core/net/ServerMessageStream.h"

#include "core/net/MessageBuilders.h"

namespace vantrel {

bool IsValidServerHeader(const MessageHeader& header) {
    return HasMessageTag(header) && header.version_major == kProtocolVersionMajor &&
           header.stype == Stype::FromServer;
}

void ServerMessageStream::Feed(std::span<const std::uint8_t> bytes) {
    if (bad_) return;
    if (consumed_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

ServerStreamStep ServerMessageStream::Next(ServerMessage& out) {
    if (bad_) return ServerStreamStep::Bad;
    const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(buffer_).subspan(consumed_);
    const std::optional<MessageHeader> header = DecodeMessageHeader(rest);
    if (!header) return ServerStreamStep::NeedMore;
    // Size is checked before waiting for the payload, so an oversized dsize fails at once instead
    // of letting the buffer grow while it waits.
    if (!IsValidServerHeader(*header) || header->dsize > kMaxServerPayloadSize) {
        bad_ = true;
        buffer_.clear();
        consumed_ = 0;
        return ServerStreamStep::Bad;
    }
    if (rest.size() < kMessageHeaderSize + header->dsize) return ServerStreamStep::NeedMore;
    out.header = *header;
    out.payload = rest.subspan(kMessageHeaderSize, header->dsize);
    consumed_ += kMessageHeaderSize + header->dsize;
    return ServerStreamStep::Message;
}

std::optional<std::uint16_t> ParseDiscoveryMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kDiscoveryMessageSize) return std::nullopt;
    const std::optional<MessageHeader> header = DecodeMessageHeader(bytes);
    if (!header || !IsValidServerHeader(*header) || header->dtype != Dtype::Discovery || header->dsize != 6)
        return std::nullopt;
    // The port is little-endian in payload bytes 4 and 5: 0x34 then 0x12 gives 0x1234, which is
    // 4660.
    const std::uint16_t port =
        static_cast<std::uint16_t>(bytes[kMessageHeaderSize + 4] | (bytes[kMessageHeaderSize + 5] << 8));
    if (port == 0) return std::nullopt;
    return port;
}

} // namespace vantrel
