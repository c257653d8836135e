/*
 * Tests PortConnection, which wraps a connection and forwards relay messages in the form its Kind
 * needs, once Become has set that kind. A message is a shared, immutable byte vector, and Take
 * shows what reached the fake connection.
 */
#include <gtest/gtest.h>

#include "../net/RelayFakes.h"
#include "core/web/PortConnection.h"

#include <memory>
#include <vector>

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

SharedMessage Message(std::size_t size, std::uint8_t fill) {
    return std::make_shared<const Bytes>(size, fill);
}

struct Rig {
    std::shared_ptr<test::FakeConnection> inner = std::make_shared<test::FakeConnection>(SocketAddress{0x7F000001, 5000});
    PortConnection port{inner};
};

// Nothing reaches a connection before its first bytes, nor a browser's; a protocol client gets
// every message as it is.
TEST(PortConnection, OnlyAProtocolClientGetsTheRelaysMessagesAsTheyAre) {
    Rig rig;
    // Before Become the kind is unset, so Queue refuses and sends nothing.
    EXPECT_FALSE(rig.port.Queue(Message(29, 1)));
    rig.port.Become(PortConnection::Kind::Http);
    EXPECT_FALSE(rig.port.QueueFrame(1, Message(40, 2)));
    EXPECT_TRUE(rig.inner->Take().empty());
    EXPECT_TRUE(rig.inner->IsOpen());

    Rig client;
    client.port.Become(PortConnection::Kind::Protocol);
    EXPECT_TRUE(client.port.Queue(Message(29, 5)));
    EXPECT_EQ(client.inner->Take(), (std::vector<Bytes>{Bytes(29, 5)}));
}

// Each header starts with 0x82, a final binary frame, then the length. 29 fits in the second byte.
// 508 is 0x01FC after 126. 70000 is 0x011170 in eight big-endian bytes after 127.
TEST(PortConnection, OnAWebSocketEachMessageIsOneBinaryFrame) {
    struct Case {
        std::size_t size;
        Bytes header;
    } cases[] = {
        {29, {0x82, 29}},                                       // 7-bit length
        {508, {0x82, 126, 0x01, 0xFC}},                         // 16-bit length
        {70000, {0x82, 127, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}},  // 64-bit length
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.port.Become(PortConnection::Kind::Http);
        // A WebSocket is reached through Http, as after an upgrade request.
        rig.port.Become(PortConnection::Kind::WebSocket);
        ASSERT_TRUE(rig.port.Queue(Message(c.size, 7)));
        const auto sent = rig.inner->Take();
        ASSERT_EQ(sent.size(), 1u);
        Bytes expected = c.header;
        expected.insert(expected.end(), c.size, 7);
        EXPECT_EQ(sent[0], expected) << c.size;
    }
}

} // namespace
} // namespace vantrel
