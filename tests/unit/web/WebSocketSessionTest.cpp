#include <gtest/gtest.h>

#include "core/web/WebSocketSession.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as a browser sends it: final, masked, short payload.
Bytes ClientFrame(std::uint8_t opcode, const std::string& payload) {
    const std::uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    Bytes frame{static_cast<std::uint8_t>(0x80 | opcode), static_cast<std::uint8_t>(0x80 | payload.size())};
    for (const std::uint8_t byte : mask)
        frame.push_back(byte);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame.push_back(static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]);
    return frame;
}

struct Frame {
    int opcode = -1;
    std::string payload;
};

// Exactly one whole unmasked frame with a short payload, nothing before or after it.
std::optional<Frame> OneFrame(const Bytes& bytes) {
    if (bytes.size() < 2 || (bytes[1] & 0x80) || (bytes[1] & 0x7f) > 125) return std::nullopt;
    if (bytes.size() != 2u + (bytes[1] & 0x7f)) return std::nullopt;
    return Frame{bytes[0] & 0x0f, std::string(bytes.begin() + 2, bytes.end())};
}

// The control frames the session writes itself: each must reach the connection in one write, so
// that a relay message queued from another thread can never land between its header and payload.
TEST(WebSocketSession, EachControlFrameItWritesIsOneWrite) {
    struct Case {
        const char* name;
        Bytes in;
        int opcode;
        std::string payload;
    } cases[] = {
        {"a close with its code is answered in kind", ClientFrame(8, std::string("\x03\xe8", 2) + "bye"), 8,
         std::string("\x03\xe8", 2) + "bye"},
        {"a ping with a payload is answered with it", ClientFrame(9, "are you there"), 10, "are you there"},
        {"a text message is refused with 1003", ClientFrame(1, "hello"), 8,
         std::string("\x03\xeb", 2) + "binary messages only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> writes;
        WebSocketSession session(
            1024,
            [&](std::span<const std::uint8_t> bytes) {
                writes.emplace_back(bytes.begin(), bytes.end());
                return true;
            },
            [](std::span<const std::uint8_t>) { return true; });
        session.Feed(c.in);
        ASSERT_EQ(writes.size(), 1u);
        const std::optional<Frame> frame = OneFrame(writes[0]);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->opcode, c.opcode);
        EXPECT_EQ(frame->payload, c.payload);
    }
}

TEST(WebSocketSession, AConnectionThatCannotTakeTheAnswerEndsTheSession) {
    WebSocketSession session(
        1024, [](std::span<const std::uint8_t>) { return false; }, [](std::span<const std::uint8_t>) { return true; });
    EXPECT_FALSE(session.Feed(ClientFrame(9, "ping")));
}

} // namespace
} // namespace vantrel
