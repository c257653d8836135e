/*
 * Checks IcpMessageStream, which cuts serial reads into line requests, key messages and wheel
 * messages. It carries an unfinished message over to the next Feed. FeedAll keeps one stream
 * across reads and joins what each Feed returns, in the short form Describe prints.
 */
#include "core/serial/IcpMessageStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// L then the selector character, or K or W then number=value, separated by spaces.
std::string Describe(const std::vector<IcpMessage>& messages) {
    std::string out;
    for (const IcpMessage& m : messages) {
        if (!out.empty()) out += ' ';
        switch (m.kind) {
        case IcpMessage::Kind::LineRequest: out += std::string("L") + m.selector; break;
        case IcpMessage::Kind::Key: out += "K" + std::to_string(m.number) + "=" + std::to_string(m.value); break;
        case IcpMessage::Kind::Wheel: out += "W" + std::to_string(m.number) + "=" + std::to_string(m.value); break;
        }
    }
    return out;
}

std::string FeedAll(const std::vector<std::string>& reads) {
    IcpMessageStream stream;
    std::string out;
    for (const std::string& r : reads) {
        std::string d = Describe(stream.Feed(reinterpret_cast<const std::uint8_t*>(r.data()), r.size()));
        if (!d.empty()) out += (out.empty() ? "" : " ") + d;
    }
    return out;
}

TEST(IcpMessageStream, SplitsReadsIntoMessagesByForm) {
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        const char* messages;
    };
    // From the cases: "@4LCD" plus one selector character is a request, and "$6[" number "," value
    // "]" is a key. A wheel is "#6[" number "," plus two value digits, with no closing byte.
    // Numbers stop at a non-digit, and line feeds and noise before a message are skipped. Unknown
    // forms such as "!6[" or "$7[" give nothing.
    const Case cases[] = {
        {"one line request", {"@4LCD6"}, "L6"},
        {"two messages in one read", {"@4LCD0@4LCD1"}, "L0 L1"},
        {"press and release in one read", {"$6[20,1]$6[20,0]"}, "K20=1 K20=0"},
        {"request then key in one read", {"@4LCD6$6[07,0]"}, "L6 K7=0"},
        {"one message over two reads", {"$6[2", "0,0]"}, "K20=0"},
        {"split inside the prefix", {"@4L", "CD3"}, "L3"},
        {"byte by byte", {"#", "6", "[", "0", "1", ",", "1", "1"}, "W1=11"},
        {"wheel without its closing byte", {"#6[00,06"}, "W0=6"},
        {"number ends at a non-digit", {"$6[2X,1]"}, "K2=1"},
        {"line feed after a request is skipped", {"@4LCD0\n@4LCD1\n"}, "L0 L1"},
        {"noise before a message", {"xx@@4LCD2"}, "L2"},
        {"other selectors still framed", {"@4LCD5"}, "L5"},
        {"unknown message", {"!6[00,1]"}, ""},
        {"key form of another device", {"$7[01,1]"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FeedAll(c.reads), c.messages) << c.what;
}

TEST(IcpMessageStream, KeepsOnlyAnUnfinishedMessage) {
    IcpMessageStream stream;
    std::string noise(500, 'z');
    // 500 bytes with no message start are dropped, not buffered.
    EXPECT_TRUE(stream.Feed(reinterpret_cast<const std::uint8_t*>(noise.data()), noise.size()).empty());
    EXPECT_EQ(stream.PendingBytes(), 0u);
    std::string partial = "zz$6[1";
    stream.Feed(reinterpret_cast<const std::uint8_t*>(partial.data()), partial.size());
    // Of "zz$6[1" only "$6[1", 4 bytes, is kept; "2,1]" then completes key 12.
    EXPECT_EQ(stream.PendingBytes(), 4u);
    std::string rest = "2,1]";
    EXPECT_EQ(Describe(stream.Feed(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size())), "K12=1");
    EXPECT_EQ(stream.PendingBytes(), 0u);
}

} // namespace
} // namespace vantrel
