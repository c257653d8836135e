/*
 * Splits the server's bytes into messages. Feed appends bytes to one buffer, and Next hands out
 * the next whole message as a span into that buffer, moving consumed_ forward. Bytes already
 * handed out are removed only at the next Feed, so a payload span stays valid until then.
 */
#include "client/ServerMessageStream.h"

namespace vantrel {

void ServerMessageStream::Feed(std::span<const std::uint8_t> bytes) {
    if (bad_) return;
    // Dropping the consumed prefix here, not in Next, keeps earlier payload spans pointing at live
    // bytes.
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
    if (!IsValidServerHeader(*header) || header->dsize > kMaxServerPayloadSize) {
        bad_ = true;
        buffer_.clear();
        consumed_ = 0;
        return ServerStreamStep::Bad;
    }
    // A partial payload consumes nothing, so the same header is decoded again after the next Feed.
    if (rest.size() < kMessageHeaderSize + header->dsize) return ServerStreamStep::NeedMore;
    out.header = *header;
    out.payload = rest.subspan(kMessageHeaderSize, header->dsize);
    consumed_ += kMessageHeaderSize + header->dsize;
    return ServerStreamStep::Message;
}

} // namespace vantrel
