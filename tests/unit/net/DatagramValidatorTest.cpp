#include "core/net/DatagramValidator.h"

#include <gtest/gtest.h>
#include <string>

namespace vantrel {
namespace {

struct VerdictCase {
    std::string datagram;
    DatagramVerdict verdict;
};

TEST(DatagramValidator, Verdicts) {
    using enum DatagramVerdict;
    const VerdictCase cases[] = {
        {"dcsworld,2,0,1,8,1,0,0", Accepted},                          // 22 bytes: smallest heartbeat
        {"dcsworld,2,0,1,8,1,0", Ignored},                             // 20 bytes
        {"dcsworld 2,0,1,4,1,1,1,1", Ignored},                         // no comma at index 8
        {"xdcsworld,2,0,1,4,1,1,1,1", Ignored},                        // tag shifted, index 8 is 'd'
        {"dcsworlD,2,0,1,4,1,20,1,1", Rejected},                       // tag
        {"dcsworld,3,0,1,4,1,20,1,1", Rejected},                       // version_major
        {"dcsworld,2,7,1,4,1,20,1,1", Accepted},                       // version_minor is not checked
        {"dcsworld,2,0,2,4,1,20,1,1", Rejected},                       // stype from the server
        {"dcsworld,2,0,3,4,1,20,1,1", Rejected},                       // stype from a client
        {"dcsworld,2,0,1,0,1,20,1,1", Rejected},                       // dtype below range
        {"dcsworld,2,0,1,9,1,20,1,1", Rejected},                       // dtype above range
        {"dcsworld,2,0,1,1,1,20,1,1", Accepted},                       // dtype lowest
        {"dcsworld,x,0,1,4,1,20,1,1", Rejected},                       // non-number reads as 0
        {"dcsworld,2abc,0,1x,4y,1,20,1,1", Accepted},                  // leading-integer reading
        {"dcsworld, +2,0,1,4,1,20,1,1", Accepted},                     // white space and sign
        {"dcsworld,99999999999999999999999,0,1,4,1,20,1,1", Rejected}, // saturates, not 2
        {"dcsworld,2,0,1,4,123456", Accepted},                         // missing fields read as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateDatagram(c.datagram).verdict, c.verdict) << c.datagram;
}

TEST(DatagramValidator, ReadsHeaderAndWholePayload) {
    const std::string text = "dcsworld,2,0,1,4,6,17,19,1,0,0.0,0.5,0.0,1.0";
    const DatagramResult r = ValidateDatagram(text);
    ASSERT_EQ(r.verdict, DatagramVerdict::Accepted);
    EXPECT_TRUE(HasMessageTag(r.header));
    EXPECT_EQ(r.header.version_major, 2);
    EXPECT_EQ(r.header.stype, Stype::FromSimulator);
    EXPECT_EQ(r.header.dtype, Dtype::Values);
    EXPECT_EQ(r.header.plane_id, PlaneId::F16C);
    EXPECT_EQ(r.header.deviceno, DeviceNo::F16ValueSet);
    EXPECT_EQ(r.header.dsize, 19u);
    EXPECT_EQ(r.payload, "1,0,0.0,0.5,0.0,1.0");
    EXPECT_EQ(r.payload.data(), text.data() + text.size() - 19); // a view, not a copy
}

struct PayloadCase {
    std::string datagram;
    std::uint16_t plane, deviceno, minor;
    std::uint32_t dsize;
    std::string payload;
};

TEST(DatagramValidator, FieldsAndPayloadEdges) {
    const PayloadCase cases[] = {
        // Heartbeat ends after plane_id: the rest is neither read nor a payload.
        {"dcsworld,2,0,1,8,3,77,88,junk", 3, 0, 0, 0, ""},
        // dsize is taken as given, also when it disagrees with the payload.
        {"dcsworld,2,7,1,2,2,3,500,short", 2, 3, 7, 500, "short"},
        // No comma after dsize: no payload.
        {"dcsworld,2,0,1,4,2,20,0", 2, 20, 0, 0, ""},
        // Empty payload after the comma; zero bytes inside a payload are kept.
        {"dcsworld,2,0,1,4,2,20,1,", 2, 20, 0, 1, ""},
        {std::string("dcsworld,2,0,1,2,6,6,3,a\0b", 26), 6, 6, 0, 3, std::string("a\0b", 3)},
        // Fields wrap into their width as the C code's assignment does.
        {"dcsworld,2,0,1,2,65537,65542,4294967297,x", 1, 6, 0, 1, "x"},
    };
    for (const auto& c : cases) {
        const DatagramResult r = ValidateDatagram(c.datagram);
        ASSERT_EQ(r.verdict, DatagramVerdict::Accepted) << c.datagram;
        EXPECT_EQ(r.header.plane_id, c.plane) << c.datagram;
        EXPECT_EQ(r.header.deviceno, c.deviceno) << c.datagram;
        EXPECT_EQ(r.header.version_minor, c.minor) << c.datagram;
        EXPECT_EQ(r.header.dsize, c.dsize) << c.datagram;
        EXPECT_EQ(r.payload, c.payload) << c.datagram;
    }
}

} // namespace
} // namespace vantrel
