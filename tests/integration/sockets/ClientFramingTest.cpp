/*
 * Checks that a per-connection framer rebuilds client messages whatever way TCP splits or joins
 * them, and that bytes which are not a message close only the connection that sent them.
 * FramingOwner extends RecordingOwner: on accept it attaches a fresh framer as the connection's
 * context, and on each read it feeds the bytes, records every complete message as text, then
 * records the read itself. Its return value decides whether the server keeps the connection, and
 * it is false once the framer reports EndConnection.
 */
#include "RecordingOwner.h"
#include "RawSockets.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/ClientMessageFramer.h"
#include "platform/linux/net/TcpServer.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

// Keeps one framer per connection in the connection's context, as the relay does.
class FramingOwner : public RecordingOwner {
public:
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override {
        client->SetContext(std::make_shared<ClientMessageFramer>());
        RecordingOwner::OnClientAccepted(client);
    }
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count, const SocketAddress& peer) override {
        // The context is set on accept, so every connection that delivers data already has its
        // framer.
        const bool keep = Frame(*client->ContextAs<ClientMessageFramer>(), bytes, count);
        // Recorded after framing, so a test that saw this read also sees its messages.
        RecordingOwner::OnClientData(client, bytes, count, peer);
        return keep;
    }
    bool Frame(ClientMessageFramer& framer, const std::uint8_t* bytes, std::size_t count) {
        framer.Feed({bytes, count});
        ClientMessage message;
        for (;;) {
            // Drains every complete message from one feed: two messages in a single read give
            // Message twice, then NeedMore.
            switch (framer.Next(message)) {
            case FramerStep::Message:
                Note("message " + std::to_string(message.header.dtype) + " " +
                     std::to_string(message.header.deviceno) + " [" +
                     std::string(message.payload.begin(), message.payload.end()) + "]");
                break;
            case FramerStep::NeedMore:
                return true;
            case FramerStep::EndConnection:
                return false;
            }
        }
    }
    void Note(const std::string& line) {
        std::lock_guard lock(mutex_);
        messages_.push_back(line);
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    // Note runs on the server's network thread while Messages is read on the test thread, so both
    // take this mutex.
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ClientFraming, MessagesSplitOrJoinedByTheStreamArriveWholeAndGarbageEndsOnlyItsClient) {
    FramingOwner owner;
    posix::TcpServer server(owner, kAnyAddress);
    ASSERT_TRUE(server.OpenOnFreePort());
    RawSocket client(SOCK_STREAM), bystander(SOCK_STREAM);
    ASSERT_TRUE(client.Connect(server.Port()) && bystander.Connect(server.Port()));

    const std::string subscribe = Bytes(BuildSubscribeList(2, "d3,m1"));
    const std::string input = Bytes(BuildSubscribeSingle(6, 6));
    // Two messages in one write, then one message in three writes that arrive as three reads.
    ASSERT_TRUE(client.Send(subscribe + input));
    ASSERT_TRUE(owner.WaitFor("client data"));
    // The cuts split subscribe into the byte ranges [0,10), [10,31) and [31,size), sent as three
    // separate writes.
    const std::size_t cuts[] = {0, 10, 31, subscribe.size()};
    for (int part = 0; part < 3; ++part) {
        ASSERT_TRUE(client.Send(subscribe.substr(cuts[part], cuts[part + 1] - cuts[part])));
        // The counts are cumulative: the first combined write was read 1, so the three pieces are
        // reads 2 to 4.
        ASSERT_TRUE(owner.WaitFor("client data", part + 2));
    }
    // The list subscription is expected as type 7, device 999 and payload "d3,m1", and the single
    // one as type 7, device 6 and payload "1".
    EXPECT_EQ(owner.Messages(), (std::vector<std::string>{"message 7 999 [d3,m1]", "message 7 6 [1]",
                                                          "message 7 999 [d3,m1]"}));

    // Bytes that are no message end that connection alone.
    ASSERT_TRUE(client.Send("this is not a message of ours at all"));
    ASSERT_TRUE(owner.WaitFor("closed"));
    ASSERT_TRUE(bystander.Send(input));
    // The bystander is still served after the other connection closed, and its message arrives
    // whole.
    ASSERT_TRUE(owner.WaitFor("client data 127.0.0.1:" + std::to_string(bystander.LocalPort())));
    EXPECT_EQ(owner.Messages().back(), "message 7 6 [1]");
    // Exactly one close was recorded, the connection that sent the garbage.
    EXPECT_EQ(owner.CountPrefix("closed"), 1);
}

} // namespace
} // namespace vantrel::test
