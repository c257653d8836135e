#pragma once
// The companion client's side of the stream: splits what the server sends into messages. Like the
// server's framer it keeps a message that spans reads until it is whole.
#include "core/protocol/ServerHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

// Frames are the largest messages the server sends; a JPEG of an exported display stays far
// below this. A larger dsize means the stream is not what it should be.
inline constexpr std::size_t kMaxServerPayloadSize = 16u << 20;

struct ServerMessage {
    MessageHeader header;
    std::span<const std::uint8_t> payload; // header.dsize bytes, valid until the next Feed or Next
};

enum class ServerStreamStep { Message, NeedMore, Bad };

class ServerMessageStream {
public:
    void Feed(std::span<const std::uint8_t> bytes);
    // Once Bad is returned the stream stays bad.
    ServerStreamStep Next(ServerMessage& out);

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t consumed_ = 0; // bytes of buffer_ already handed out
    bool bad_ = false;
};

} // namespace vantrel
