/*
 * Tests four client-side pieces: a splitter that cuts a byte stream into server messages, the
 * discovery message parser, the text and JSON formatting of page and other messages, and the
 * command-line parser. Inputs come from the protocol's message builders, and results are compared
 * as strings. Each stream test uses a fresh ServerMessageStream, because a splitter that has
 * answered Bad keeps answering Bad.
 */
#include "core/protocol/MessageBuilders.h"
#include "client/ReferenceClientOptions.h"
#include "client/ServerMessageStream.h"
#include "client/ServerMessageText.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

// Concatenates the byte vectors in order, giving one stream as if the messages arrived back to
// back.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies a fixed-size builder result into a vector so that it can be joined or have single bytes
// changed.
template <std::size_t N> std::vector<std::uint8_t> Vec(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

TEST(ServerMessageStream, SplitsAnyCutOfTheStreamAndRefusesWhatIsNoServerMessage) {
    MessageHeader values = InitMessageHeader();
    values.dtype = Dtype::Values;
    values.plane_id = 6;
    values.deviceno = 17;
    std::vector<std::uint8_t> valueSet;
    BuildValueSetRelay(values, "1,0,0.5", valueSet);
    // The stream holds four messages: link status, the value set, shutdown and discovery. The
    // first three are checked by their dtype and payload, for example "9:1" for the link status
    // with payload '1', and the discovery message is only counted.
    const auto stream = Join({Vec(BuildLinkStatusMessage(6, '1')), valueSet, Vec(BuildShutdownMessage()),
                              Vec(BuildDiscoveryMessage(9101))});
    // Every cut into two reads gives the same four messages.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        // Cut runs from 0 to the full size, so one of the two reads is empty at each end. Next is
        // drained after each Feed, so the splitter must keep a partial header or payload until the
        // second read completes it.
        ServerMessageStream splitter;
        std::vector<std::string> got;
        for (auto part : {std::span<const std::uint8_t>(stream).first(cut),
                          std::span<const std::uint8_t>(stream).subspan(cut)}) {
            splitter.Feed(part);
            ServerMessage m;
            while (splitter.Next(m) == ServerStreamStep::Message)
                got.push_back(std::to_string(m.header.dtype) + ":" +
                              std::string(m.payload.begin(), m.payload.end()));
        }
        ASSERT_EQ(got.size(), 4u) << "cut at " << cut;
        EXPECT_EQ(got[0], "9:1");
        EXPECT_EQ(got[1], "4:1,0,0.5");
        EXPECT_EQ(got[2], "8:");
    }

    // Flipping bit 0x40 at any of these offsets must make the header fail. The valid shutdown
    // message fed next still yields Bad, because the splitter does not recover once it has failed.
    for (std::size_t corrupt : {std::size_t{0}, std::size_t{8}, std::size_t{12}}) {
        auto bad = Vec(BuildLinkStatusMessage(6, '1'));
        bad[corrupt] ^= 0x40;
        ServerMessageStream splitter;
        splitter.Feed(bad);
        ServerMessage m;
        EXPECT_EQ(splitter.Next(m), ServerStreamStep::Bad) << corrupt;
        splitter.Feed(Vec(BuildShutdownMessage()));
        EXPECT_EQ(splitter.Next(m), ServerStreamStep::Bad);
    }
    // A header whose dsize is one past kMaxServerPayloadSize is refused from the header alone,
    // before any payload bytes arrive.
    MessageHeader huge = InitMessageHeader();
    huge.dsize = static_cast<std::uint32_t>(kMaxServerPayloadSize + 1);
    ServerMessageStream splitter;
    const auto hugeHeader = EncodeMessageHeader(huge);
    splitter.Feed(hugeHeader);
    ServerMessage m;
    EXPECT_EQ(splitter.Next(m), ServerStreamStep::Bad);
}

TEST(ServerMessageStream, DiscoveryMessages) {
    EXPECT_EQ(ParseDiscoveryMessage(BuildDiscoveryMessage(9100)), std::optional<std::uint16_t>(9100));
    auto wrongType = BuildDiscoveryMessage(9100);
    // Byte 16 carries the dtype, so writing LinkStatus there turns the message into one the
    // discovery parser refuses.
    wrongType[16] = Dtype::LinkStatus;
    EXPECT_EQ(ParseDiscoveryMessage(wrongType), std::nullopt);
    const auto shortOne = BuildDiscoveryMessage(9100);
    // A message cut to 33 bytes is refused, and so is one announcing port 0.
    EXPECT_EQ(ParseDiscoveryMessage(std::span<const std::uint8_t>(shortOne).first(33)), std::nullopt);
    EXPECT_EQ(ParseDiscoveryMessage(BuildDiscoveryMessage(0)), std::nullopt);
}

TEST(ServerMessageText, PagesShowTheirRowsWithInverseCellsMarked) {
    // Each cell takes two bytes: the character at the even offset and an attribute at the odd one,
    // where 1 marks an inverse cell.
    std::array<std::uint8_t, kPageSize> page{};
    const std::string row0 = "COM1  123.45";
    for (std::size_t i = 0; i < row0.size(); ++i)
        page[i * 2] = static_cast<std::uint8_t>(row0[i]);
    page[2 * 6 + 1] = 1; // '1' of 123.45 inverse
    page[2 * 7 + 1] = 1;
    // The offset is 2 * (24 * 4 + 23) = 238, which is row 4, column 23. It renders as '?' because
    // the byte is not printable.
    page[2 * (24 * 4 + 23)] = 0xB0; // not printable ASCII, last cell of the last DED row
    MessageHeader h = InitMessageHeader();
    h.dtype = Dtype::Indication;
    // The device comes from h.deviceno, which is set before each call. The payload starts after
    // the 28-byte encoded header.
    const auto text = [&](std::uint16_t plane, std::uint16_t device, bool json) {
        const auto message = BuildPageMessage(h, plane, page);
        const auto decoded = *DecodeMessageHeader(std::span<const std::uint8_t>(message));
        return FormatServerMessage({decoded, std::span<const std::uint8_t>(message).subspan(28)}, json);
    };
    h.deviceno = 6;
    // Inverse columns 6 and 7 are marked on the line below the row. Because the row line starts
    // with '|', the marks appear after 7 spaces.
    EXPECT_EQ(text(6, 6, false), "DED page, aircraft 6 F/16C Viper (^ marks inverse cells)\n"
                                 "+------------------------+\n"
                                 "|COM1  123.45            |\n"
                                 "       ^^\n"
                                 "|                        |\n"
                                 "|                        |\n"
                                 "|                        |\n"
                                 "|                       ?|\n"
                                 "+------------------------+");
    // In JSON each row is padded to 24 characters. Inverse marks sit at columns 6 and 7 of a
    // 24-character string, and rows without inverse cells get "".
    const std::string json = text(6, 6, true);
    EXPECT_EQ(json.rfind("{\"type\":\"page\",\"page\":\"DED\",\"aircraft\":6,\"device\":6,", 0), 0u);
    EXPECT_NE(json.find("\"rows\":[\"COM1  123.45            \",\""), std::string::npos);
    EXPECT_NE(json.find("\"inverse\":[\"      ^^                \",\"\",\"\",\"\",\"\"]"), std::string::npos);
    h.deviceno = 3;
    const std::string cdu = text(2, 3, false);
    EXPECT_EQ(std::count(cdu.begin(), cdu.end(), '\n'), 12); // title, frame, 10 rows, frame: no inverse
    // Device 6 of the A-10C is no page: shown as text.
    h.deviceno = 6;
    EXPECT_EQ(text(2, 6, false).substr(0, 27), "TEXT aircraft 2 device 6: C");
}

TEST(ServerMessageText, CduCellsHoldTwoByteCharactersAndSymbols) {
    // Each 16-bit cell is stored low byte first. In the expected row, 0x1A shows as '<', 0x1B as
    // '>', 0x12 as '*', 0x14 as '#' and 0x7F as '?'. The cells 0xB0C2 and 0x90D1 give their two
    // bytes in text order. That makes eight characters, padded with 16 spaces to 24 columns, and a
    // CDU page has no inverse marks.
    std::array<std::uint8_t, kPageSize> page{};
    const std::uint16_t cells[] = {0x1A, 'W', 0xB0C2, 0x12, 0x14, 0x1B, 0x90D1, 0x7F};
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        page[i * 2] = static_cast<std::uint8_t>(cells[i]);
        page[i * 2 + 1] = static_cast<std::uint8_t>(cells[i] >> 8);
    }
    const PageText text = DecodePage(page, 10);
    ASSERT_EQ(text.rows.size(), 10u);
    EXPECT_EQ(text.rows[0], "<W\xC2\xB0*#>\xD1\x90?                ");
    EXPECT_EQ(text.inverse[0], "");
}

TEST(ServerMessageText, JsonStringsAreEscaped) {
    EXPECT_EQ(JsonString("a\"b\\c\nd\x01\xB0 \xC2\xB0"), "\"a\\\"b\\\\c\\nd\\u0001\\u00b0 \xC2\xB0\"");
}

TEST(ReferenceClientOptions, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string registration; // "" when none; "error" when refused
    };
    // The aircraft is given by name or by number, and a repeated -d builds a list in the order
    // given. Ports 0 and 70000, aircraft 0 and 8, -d without -a, and mixing -d with --list are
    // refused.
    const Case cases[] = {
        {{"127.0.0.1:9101", "-a", "a10c"}, "device 3"},
        {{"host:9101", "--aircraft", "F-16C"}, "device 6"},
        {{"host:9101", "-a", "1", "-d", "6", "-d", "3"}, "list d6,d3"},
        {{"--discover", "-a", "2", "--list", "d3,m1"}, "list d3,m1"},
        {{"--discover"}, ""},
        {{}, "error"},
        {{"--discover", "host:1"}, "error"},
        {{"host"}, "error"},
        {{"host:0"}, "error"},
        {{"host:70000"}, "error"},
        {{"host:1", "-a", "8"}, "error"},
        {{"host:1", "-a", "0"}, "error"},
        {{"host:1", "-d", "3"}, "error"},
        {{"host:1", "-a", "2", "-d", "3", "--list", "d3"}, "error"},
        {{"host:1", "--click", "1,2"}, "error"},
        // Inputs are relayed only for a registered aircraft.
        {{"host:1", "--click", "17,3001,1"}, "error"},
        {{"host:1", "--joystick", "1,1001,16384"}, "error"},
        {{"host:1", "--query-caution"}, "error"},
        {{"host:1", "-a", "a10c", "--query-caution"}, "device 3"},
        {{"host:1", "--joystick", "1,2,x"}, "error"},
        {{"host:1", "--timeout"}, "error"},
        {{"host:1", "--frobnicate"}, "error"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const ParsedOptions parsed = ParseReferenceClientOptions(c.args);
        // A refusal must leave options empty and give a non-empty error message.
        if (c.registration == "error") {
            EXPECT_FALSE(parsed.options.has_value());
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
        EXPECT_EQ(DescribeRegistration(*parsed.options), c.registration);
    }
    // The address is split at the colon into host and port. A click keeps its text, and a joystick
    // input is parsed into three numbers.
    const auto full = ParseReferenceClientOptions(
        {"10.0.0.2:9102", "-a", "viper", "--click", "17,3001,1", "--joystick", "1,1001,16384", "--json"});
    ASSERT_TRUE(full.options);
    EXPECT_EQ(full.options->host, "10.0.0.2");
    EXPECT_EQ(full.options->port, 9102);
    EXPECT_EQ(full.options->clicks.at(0).text, "17,3001,1");
    EXPECT_EQ(full.options->joystick.at(0), (JoystickInput{1, 1001, 16384}));
    EXPECT_TRUE(full.options->json);
}

} // namespace
} // namespace vantrel::test
