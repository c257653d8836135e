#pragma once
// Splits the byte stream of one client connection into messages. Messages follow each other with
// no separator, each 28 + dsize bytes, and TCP may cut the stream anywhere: a read can hold
// several messages, or a part of one. A message that spans reads is kept here and completed by
// the following reads.
#include "core/protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

// Largest payload a client may send. The largest message a client legitimately sends is a
// message relayed to the export script, which the script takes with a single receive of its
// socket library's default size, 8192 bytes: a longer relay can never reach it whole. Every other
// client message is far smaller (a subscription list is ignored from 512 bytes on, a joystick
// message carries 12). A larger dsize is therefore garbage or hostile, and waiting for (and
// buffering) up to 4 GiB of it must not be possible.
inline constexpr std::size_t kMaxClientPayloadSize = 8192;

struct ClientMessage {
    MessageHeader header;
    std::span<const std::uint8_t> payload; // exactly header.dsize bytes
};

enum class FramerStep {
    Message,       // out holds the next message
    NeedMore,      // every byte fed so far is used; feed the next read
    EndConnection, // a message failed validation or announced an oversized payload
};

// True when a client's header may be processed: tag "dcsworld", version_major 2, from a client.
bool IsValidClientHeader(const MessageHeader& header);

class ClientMessageFramer {
public:
    ClientMessageFramer();

    // Hands over the bytes of one read. They must stay valid, and Next must be called until it
    // returns NeedMore or EndConnection, before the next read is fed.
    void Feed(std::span<const std::uint8_t> bytes);

    // The next whole message. Its payload views the fed bytes or the framer's own buffer and is
    // valid until the next call of Next or Feed. Once EndConnection is returned, it stays so.
    FramerStep Next(ClientMessage& out);

    // Bytes of an incomplete message held for the next read.
    std::size_t pendingBytes() const { return releasePending_ ? 0 : pending_.size(); }

private:
    FramerStep TakeFromPending(ClientMessage& out);
    FramerStep End();

    std::vector<std::uint8_t> pending_; // reserved once for the largest message: no growth later
    std::span<const std::uint8_t> input_;
    MessageHeader pendingHeader_;
    bool releasePending_ = false; // the pending message was handed out; drop it on the next call
    bool ended_ = false;
};

} // namespace vantrel
