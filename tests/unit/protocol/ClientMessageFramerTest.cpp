/*
 * Feeds byte streams of client messages to ClientMessageFramer the way a connection thread would.
 * Walk hands over each read with Feed, then calls Next until it stops yielding Message, copying
 * each header and payload before the read buffer is overwritten. The tests cut the same
 * three-message stream at every pair of offsets and into single bytes, and run three hundred
 * messages through. They also check that the first bad header ends the connection for good and
 * that a partial payload stays pending until its last byte arrives.
 */
#include "core/protocol/ClientMessageFramer.h"

#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/MessageBuilders.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Headers and copied payloads in arrival order, and whether the framer asked to end the
// connection.
struct Walked {
    std::vector<std::pair<MessageHeader, Bytes>> messages;
    bool ended = false;
};

// Feeds the stream cut at the given offsets, one read per piece, as a connection thread would.
Walked Walk(const Bytes& stream, const std::vector<std::size_t>& cuts = {}) {
    ClientMessageFramer framer;
    Walked w;
    std::size_t from = 0;
    // The stream's size is appended as the last end, so cuts {a, b} give three reads, [0,a), [a,b)
    // and [b,size), any of which may be empty.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (const std::size_t to : ends) {
        // Each read lives in its own buffer that is gone after the read, as a socket buffer is reused.
        Bytes read(stream.begin() + static_cast<std::ptrdiff_t>(from),
                   stream.begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
        framer.Feed(read);
        ClientMessage m;
        FramerStep step;
        // Next is drained after every Feed, since one read can complete several messages or none.
        while ((step = framer.Next(m)) == FramerStep::Message)
            w.messages.emplace_back(m.header, Bytes(m.payload.begin(), m.payload.end()));
        // Overwriting the read after its messages are taken means a framer that kept the caller's
        // bytes instead of its own copy would hand later messages 0xAA bytes, failing the payload
        // checks.
        std::fill(read.begin(), read.end(), 0xAA);
        // After EndConnection no further reads are fed, as the connection would be closed.
        if (step == FramerStep::EndConnection) {
            w.ended = true;
            break;
        }
    }
    return w;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Str(std::string_view s) {
    return {s.begin(), s.end()};
}

// The three messages: a subscription list with payload "d3,m1,m2", a query with an empty payload,
// and an input with payload "9,3001,1".
const Bytes kSubscribe = BuildSubscribeList(PlaneId::A10C, "d3,m1,m2");
const Bytes kQuery = BuildClientMessage(Dtype::Query, PlaneId::A10C, DeviceNo::A10MasterCautionQuery, {});
const Bytes kInput =
    BuildClientMessage(Dtype::Input, PlaneId::A10C, DeviceNo::ClickableAction, Str("9,3001,1"));

void ExpectThreeMessages(const Walked& w, const std::string& context) {
    ASSERT_EQ(w.messages.size(), 3u) << context;
    EXPECT_FALSE(w.ended) << context;
    EXPECT_EQ(w.messages[0].first.deviceno, DeviceNo::SubscriptionList) << context;
    EXPECT_EQ(w.messages[0].second, Str("d3,m1,m2")) << context;
    EXPECT_EQ(w.messages[1].first.dtype, Dtype::Query) << context;
    EXPECT_TRUE(w.messages[1].second.empty()) << context;
    EXPECT_EQ(w.messages[2].first.dtype, Dtype::Input) << context;
    EXPECT_EQ(w.messages[2].second, Str("9,3001,1")) << context;
}

TEST(ClientMessageFramer, SeveralMessagesInOneRead) {
    ExpectThreeMessages(Walk(Concat({kSubscribe, kQuery, kInput})), "one read");
}

// Every way of cutting the stream into three reads: headers and payloads split anywhere,
// reads ending exactly at message boundaries, and empty reads.
TEST(ClientMessageFramer, MessagesSplitAcrossReadsAtEveryOffset) {
    const Bytes stream = Concat({kSubscribe, kQuery, kInput});
    // a runs from 0 to the stream's size and b from a to the size, both inclusive. Every pair of
    // split points is tried, including empty first, middle or last reads.
    for (std::size_t a = 0; a <= stream.size(); ++a)
        for (std::size_t b = a; b <= stream.size(); ++b)
            ExpectThreeMessages(Walk(stream, {a, b}), std::to_string(a) + "/" + std::to_string(b));
}

TEST(ClientMessageFramer, OneByteReads) {
    const Bytes stream = Concat({kSubscribe, kQuery, kInput});
    std::vector<std::size_t> cuts;
    // Cuts at 1 to size-1 make one read per byte.
    for (std::size_t i = 1; i < stream.size(); ++i)
        cuts.push_back(i);
    ExpectThreeMessages(Walk(stream, cuts), "one byte per read");
}

TEST(ClientMessageFramer, ManyMessagesInOneRead) {
    Bytes stream;
    for (std::uint16_t i = 0; i < 300; ++i) {
        // Message i carries i % 40 copies of the letter 'a' + i % 26 and device number i. Message
        // 27, for example, carries 27 copies of 'b', and message 0 has an empty payload.
        const std::string payload(i % 40, static_cast<char>('a' + i % 26));
        const Bytes m = BuildClientMessage(Dtype::Input, PlaneId::F16C, i, Str(payload));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // One cut just past the middle splits the 300 messages over two reads.
    const Walked w = Walk(stream, {stream.size() / 2 + 5});
    ASSERT_EQ(w.messages.size(), 300u);
    for (std::uint16_t i = 0; i < 300; ++i) {
        EXPECT_EQ(w.messages[i].first.deviceno, i);
        EXPECT_EQ(w.messages[i].second, Bytes(i % 40, static_cast<std::uint8_t>('a' + i % 26)));
    }
}

TEST(ClientMessageFramer, ClientBuildersRoundTrip) {
    // A joystick input whose value has four different bytes, checked after a round trip through
    // the framer and ParseJoystickPayload.
    const JoystickInput joy{3, Joystick::FirstAxis, 0x12345678};
    const auto joystick = BuildJoystickMessage(PlaneId::Ka50, joy);
    const Walked w = Walk(Concat(
        {BuildSubscribeSingle(PlaneId::F16C, DeviceNo::F16Ded), Bytes(joystick.begin(), joystick.end())}));
    ASSERT_EQ(w.messages.size(), 2u);
    const MessageHeader& single = w.messages[0].first;
    EXPECT_TRUE(IsValidClientHeader(single));
    EXPECT_EQ(single.dtype, Dtype::Register);
    EXPECT_EQ(single.plane_id, PlaneId::F16C);
    EXPECT_EQ(single.deviceno, DeviceNo::F16Ded);
    EXPECT_EQ(w.messages[0].second, Str("1"));
    EXPECT_EQ(w.messages[1].first.dtype, Dtype::Joystick);
    EXPECT_EQ(w.messages[1].first.plane_id, PlaneId::Ka50);
    EXPECT_EQ(ParseJoystickPayload(w.messages[1].second), joy);
}

// Decodes a built message's header, lets change alter it, and re-encodes it over the first
// kMessageHeaderSize bytes of a copy, so the payload stays as built.
Bytes WithHeader(const Bytes& message, void (*change)(MessageHeader&)) {
    MessageHeader h = DecodeMessageHeader(std::span<const std::uint8_t>(message)).value();
    change(h);
    Bytes out = message;
    EncodeMessageHeader(h, std::span<std::uint8_t>(out).first<kMessageHeaderSize>());
    return out;
}

TEST(ClientMessageFramer, FirstInvalidMessageEndsTheConnection) {
    const struct {
        const char* name;
        void (*change)(MessageHeader&);
    } cases[] = {
        {"upper-case D at the tag's end", [](MessageHeader& h) { h.tag[7] = 'D'; }},
        {"tag's first byte", [](MessageHeader& h) { h.tag[0] = 'x'; }},
        {"version_major 1", [](MessageHeader& h) { h.version_major = 1; }},
        {"stype from the server", [](MessageHeader& h) { h.stype = Stype::FromServer; }},
        {"stype from the script", [](MessageHeader& h) { h.stype = Stype::FromSimulator; }},
        {"dsize one past the bound", [](MessageHeader& h) { h.dsize = kMaxClientPayloadSize + 1; }},
        {"dsize 4 GiB", [](MessageHeader& h) { h.dsize = 0xFFFFFFFFu; }},
    };
    for (const auto& c : cases) {
        const Bytes bad = WithHeader(kQuery, c.change);
        // The bad message needs no payload bytes to be refused, and what follows it is never walked.
        const Bytes stream = Concat({kInput, Bytes(bad.begin(), bad.begin() + kMessageHeaderSize), kQuery});
        // Cut 0 gives an empty first read and the whole stream in the second. kInput.size() + 10
        // ends the first read ten bytes into the bad header.
        for (const std::size_t cut : {std::size_t{0}, kInput.size() + 10}) {
            const Walked w = Walk(stream, {cut});
            EXPECT_TRUE(w.ended) << c.name << " cut " << cut;
            // Only the input ahead of the bad header comes through; the query behind it never
            // appears.
            ASSERT_EQ(w.messages.size(), 1u) << c.name << " cut " << cut;
            EXPECT_EQ(w.messages[0].first.dtype, Dtype::Input) << c.name;
        }
    }
}

TEST(ClientMessageFramer, ChangesThatKeepAMessageValid) {
    // version_minor is not checked; a payload of exactly the bound is waited for, not refused.
    const Walked minor = Walk(WithHeader(kQuery, [](MessageHeader& h) { h.version_minor = 7; }));
    EXPECT_EQ(minor.messages.size(), 1u);
    EXPECT_FALSE(minor.ended);

    // Plane 1, device 6 and a payload exactly kMaxClientPayloadSize bytes long, delivered in three
    // reads.
    const Bytes largest = BuildClientMessage(Dtype::Input, 1, 6, Bytes(kMaxClientPayloadSize, 'x'));
    const Walked w = Walk(largest, {100, 5000});
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].second.size(), kMaxClientPayloadSize);
}

// Once ended, the framer answers EndConnection even when a valid query is fed afterwards.
TEST(ClientMessageFramer, EndedFramerStaysEnded) {
    ClientMessageFramer framer;
    const Bytes bad = WithHeader(kQuery, [](MessageHeader& h) { h.version_major = 3; });
    ClientMessage m;
    framer.Feed(bad);
    EXPECT_EQ(framer.Next(m), FramerStep::EndConnection);
    framer.Feed(kQuery);
    EXPECT_EQ(framer.Next(m), FramerStep::EndConnection);
}

TEST(ClientMessageFramer, IncompletePayloadIsHeldNotRead) {
    ClientMessageFramer framer;
    ClientMessage m;
    const Bytes part(kInput.begin(), kInput.end() - 3);
    framer.Feed(part);
    EXPECT_EQ(framer.Next(m), FramerStep::NeedMore);
    // pendingBytes counts buffered bytes not yet framed: here the header and all but the last
    // three payload bytes.
    EXPECT_EQ(framer.pendingBytes(), part.size());
    // An empty Feed changes nothing and still yields NeedMore.
    framer.Feed({});
    EXPECT_EQ(framer.Next(m), FramerStep::NeedMore);
    const Bytes rest(kInput.end() - 3, kInput.end());
    framer.Feed(rest);
    ASSERT_EQ(framer.Next(m), FramerStep::Message);
    EXPECT_EQ(Bytes(m.payload.begin(), m.payload.end()), Str("9,3001,1"));
    // Taking the message empties the buffer, so the next call returns NeedMore with zero pending.
    EXPECT_EQ(framer.Next(m), FramerStep::NeedMore);
    EXPECT_EQ(framer.pendingBytes(), 0u);
}

} // namespace
} // namespace vantrel
