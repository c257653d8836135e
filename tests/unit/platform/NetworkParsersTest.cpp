#include "platform/linux/LinuxNetworkAdapters.h"
#include "platform/linux/NftFirewall.h"

#include <gtest/gtest.h>

namespace vantrel::linux_platform {
namespace {

TEST(DefaultGateways, FromRouteTable) {
    const char* table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t FE01A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n" // second default: first wins
        "wlan0\t00000000\t00000000\t0001\t0\t0\t600\t00000000\t0\t0\t0\n" // no gateway flag
        "tun0\t00000000\t0100080A\t0003\t0\t0\t50\t00000080\t0\t0\t0\n"   // half of the space only
        "br0\t00000000\t0100000A\t0003\n"                                 // cut short
        "wg0\t00000000\tzz\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const auto gateways = ParseDefaultGateways(table);
    const std::map<std::string, std::uint32_t> expected{{"eth0", 0xC0A80101}};
    EXPECT_EQ(gateways, expected);
    EXPECT_TRUE(ParseDefaultGateways("").empty());
}

TEST(Ipv4Text, DottedQuad) {
    EXPECT_EQ(FormatIpv4(0xC0A80101), "192.168.1.1");
    EXPECT_EQ(FormatIpv4(0), "0.0.0.0");
    EXPECT_EQ(FormatIpv4(0xFFFFFFFF), "255.255.255.255");
}

TEST(NftListing, RulesWithChainHandleAndComment) {
    const char* listing = "table inet vantrel { # handle 7\n"
                          "\tchain input { # handle 1\n"
                          "\t\ttype filter hook input priority filter; policy accept;\n"
                          "\t\ttcp dport 9100-9110 accept comment \"Vantrel (TCP-In)\" # handle 3\n"
                          "\t\tudp dport 53 accept # handle 5\n"
                          "\t}\n"
                          "\n"
                          "\tchain output { # handle 2\n"
                          "\t\ttype filter hook output priority filter; policy accept;\n"
                          "\t\tudp dport 9100-9110 accept comment \"Vantrel (UDP-Out)\" # handle 12\n"
                          "\t\tudp dport 1 accept comment \"broken # handle x\n"
                          "\t}\n"
                          "}\n";
    const auto rules = ParseNftRules(listing);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].chain, "input");
    EXPECT_EQ(rules[0].handle, 3);
    EXPECT_EQ(rules[0].comment, "Vantrel (TCP-In)");
    EXPECT_EQ(rules[1].handle, 5);
    EXPECT_EQ(rules[1].comment, "");
    EXPECT_EQ(rules[2].chain, "output");
    EXPECT_EQ(rules[2].handle, 12);
    EXPECT_EQ(rules[2].comment, "Vantrel (UDP-Out)");
    EXPECT_TRUE(ParseNftRules("").empty());
    EXPECT_TRUE(ParseNftRules("table inet vantrel { # handle 7\n}\n").empty());
}

} // namespace
} // namespace vantrel::linux_platform
