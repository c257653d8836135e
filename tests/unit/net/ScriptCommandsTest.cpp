/*
 * Checks the text commands built for the export script: the fixed aircraft and export-device
 * commands, ICP commands with integer or fractional values, and client messages relayed as
 * comma-separated text through both the returning overload and the buffer-filling one.
 */
#include "core/net/ScriptCommands.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Copies the view's characters without any terminator, so embedded zero bytes are kept.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(ScriptCommands, FixedCommands) {
    EXPECT_EQ(FormatSetAircraft(PlaneId::F16C), "dcsworld,2,0,2,4,6,0,0,0");
    // An unknown aircraft puts 0 in the field where the F16C has 6.
    EXPECT_EQ(FormatSetAircraft(PlaneId::Unknown), "dcsworld,2,0,2,4,0,0,0,0");
    EXPECT_EQ(FormatExportDeviceOn(DeviceNo::A10Cdu), "dcsworld,2,0,2,7,1,3,1,1");
    EXPECT_EQ(FormatExportDeviceOn(10), "dcsworld,2,0,2,7,1,10,1,1");
}

TEST(ScriptCommands, IcpCommandInBothForms) {
    // Integer values print without a decimal point. Doubles print with one decimal, so 0.06
    // becomes 0.1.
    EXPECT_EQ(FormatIcpCommand(3015, 1), "dcsworld,2,0,2,6,6,6,9,17,3015,1");
    EXPECT_EQ(FormatIcpCommand(3030, -1), "dcsworld,2,0,2,6,6,6,9,17,3030,-1");
    EXPECT_EQ(FormatIcpCommand(3032, 1.0), "dcsworld,2,0,2,6,6,6,9,17,3032,1.0");
    EXPECT_EQ(FormatIcpCommand(3032, -0.5), "dcsworld,2,0,2,6,6,6,9,17,3032,-0.5");
    EXPECT_EQ(FormatIcpCommand(3032, 0.06), "dcsworld,2,0,2,6,6,6,9,17,3032,0.1");
}

struct RelayCase {
    const char* name;
    MessageHeader header;
    std::vector<std::uint8_t> payload;
    std::string text;
};

MessageHeader ClientHeader(std::uint32_t dtype, std::uint16_t plane, std::uint16_t device,
                           std::uint32_t dsize) {
    MessageHeader h = InitMessageHeader();
    h.stype = Stype::FromClient;
    h.dtype = dtype;
    h.plane_id = plane;
    h.deviceno = device;
    h.dsize = dsize;
    return h;
}

TEST(ScriptCommands, RelayedClientMessage) {
    MessageHeader minor7 = ClientHeader(Dtype::Query, 2, 24, 0);
    minor7.version_minor = 7;
    // After the tag come the two versions, 2, then dtype, plane, device and dsize. The payload
    // follows only when dsize is not 0. Text stops at the payload's first zero byte, so a zero
    // first byte leaves just the trailing comma.
    const RelayCase cases[] = {
        {"clickable action", ClientHeader(Dtype::Input, 2, 6, 13), Bytes("25,3001,1.000"),
         "dcsworld,2,0,2,6,2,6,13,25,3001,1.000"},
        {"no payload field when dsize is 0",
         ClientHeader(Dtype::Query, 2, 24, 0),
         {},
         "dcsworld,2,0,2,5,2,24,0"},
        {"versions are the client's", minor7, {}, "dcsworld,2,7,2,5,2,24,0"},
        {"payload ends at its first zero byte", ClientHeader(Dtype::Input, 6, 6, 6),
         Bytes(std::string("1,2\0,3", 6)), "dcsworld,2,0,2,6,6,6,6,1,2"},
        {"zero first byte leaves the comma", ClientHeader(Dtype::Values, 1, 25, 2),
         Bytes(std::string("\0x", 2)), "dcsworld,2,0,2,4,1,25,2,"},
        {"large numbers in full", ClientHeader(0xFFFFFFFFu, 65535, 65535, 1), Bytes("z"),
         "dcsworld,2,0,2,4294967295,65535,65535,1,z"},
    };
    // Reused across all cases, so each call must replace what the previous case left in it rather
    // than append.
    std::string reused;
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRelayedClientMessage(c.header, c.payload), c.text) << c.name;
        FormatRelayedClientMessage(c.header, c.payload, reused);
        EXPECT_EQ(reused, c.text) << c.name;
    }
}

} // namespace
} // namespace vantrel
