/*
 * Cuts a client's TCP byte stream into whole messages by walking each fed read. A message lying
 * wholly inside the current read is handed out as a view into that read, with no copy. A message
 * cut by the end of a read is copied into pending_ and completed from the start of the following
 * reads by TakeFromPending. A failed header check or an oversized dsize ends the framer for good.
 */
#include "core/protocol/ClientMessageFramer.h"

#include <algorithm>

namespace vantrel {
namespace {

// A header that may be walked: valid, and with a payload that fits the bound.
bool Acceptable(const MessageHeader& h) {
    // Keeping dsize within the bound also keeps a pending message inside the capacity reserved in
    // the constructor.
    return IsValidClientHeader(h) && h.dsize <= kMaxClientPayloadSize;
}

} // namespace

bool IsValidClientHeader(const MessageHeader& header) {
    return HasMessageTag(header) && header.version_major == kProtocolVersionMajor &&
           header.stype == Stype::FromClient;
}

ClientMessageFramer::ClientMessageFramer() {
    pending_.reserve(kMessageHeaderSize + kMaxClientPayloadSize);
}

void ClientMessageFramer::Feed(std::span<const std::uint8_t> bytes) {
    // After End, fed bytes are ignored, so Next keeps answering EndConnection.
    if (!ended_) input_ = bytes;
}

FramerStep ClientMessageFramer::End() {
    ended_ = true;
    // Dropping input and pending bytes makes pendingBytes report 0 once the connection is ended.
    input_ = {};
    pending_.clear();
    releasePending_ = false;
    return FramerStep::EndConnection;
}

FramerStep ClientMessageFramer::Next(ClientMessage& out) {
    if (ended_) return FramerStep::EndConnection;
    // The message handed out last time viewed pending_, so pending_ is cleared only now, when that
    // view may no longer be used.
    if (releasePending_) {
        pending_.clear();
        releasePending_ = false;
    }
    // Bytes still pending belong to a message that the new read continues, so they must be
    // completed before anything else in the read is framed.
    if (!pending_.empty()) return TakeFromPending(out);
    if (input_.empty()) return FramerStep::NeedMore;
    // A header cut by the end of the read is copied, so that the next read can complete it.
    if (input_.size() < kMessageHeaderSize) return TakeFromPending(out);

    const MessageHeader h = DecodeMessageHeader(input_.first<kMessageHeaderSize>());
    if (!Acceptable(h)) return End();
    const std::size_t total = kMessageHeaderSize + h.dsize;
    // For example, a 40-byte read holding a header with dsize 20 needs 48 bytes, so all 40 are
    // copied and NeedMore is returned. The next read then supplies the last 8.
    if (input_.size() < total) return TakeFromPending(out);
    out.header = h;
    out.payload = input_.subspan(kMessageHeaderSize, h.dsize);
    // Skip past this message; any bytes left are the start of the next one.
    input_ = input_.subspan(total);
    return FramerStep::Message;
}

// Moves bytes of the current read into the pending message until it is whole or the read is used.
FramerStep ClientMessageFramer::TakeFromPending(ClientMessage& out) {
    auto take = [this](std::size_t want) {
        const std::size_t n = std::min(want, input_.size());
        pending_.insert(pending_.end(), input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
        input_ = input_.subspan(n);
    };
    // Only a message whose header is still incomplete reaches this branch, so the header is
    // decoded and checked exactly once for each pending message.
    if (pending_.size() < kMessageHeaderSize) {
        take(kMessageHeaderSize - pending_.size());
        if (pending_.size() < kMessageHeaderSize) return FramerStep::NeedMore;
        pendingHeader_ =
            DecodeMessageHeader(std::span<const std::uint8_t>(pending_).first<kMessageHeaderSize>());
        if (!Acceptable(pendingHeader_)) return End();
    }
    const std::size_t total = kMessageHeaderSize + pendingHeader_.dsize;
    // take never copies more than it is asked for, so pending_ never grows past total and this
    // subtraction cannot wrap.
    take(total - pending_.size());
    if (pending_.size() < total) return FramerStep::NeedMore;
    out.header = pendingHeader_;
    // The payload runs from byte 28 to the end of pending_, which is exactly dsize bytes.
    out.payload = std::span<const std::uint8_t>(pending_).subspan(kMessageHeaderSize);
    releasePending_ = true;
    return FramerStep::Message;
}

} // namespace vantrel
