/*
 * Feeds fixed text to the Linux network and firewall parsers and compares what they extract. That
 * covers default gateways from a kernel route table, the chain that would stop incoming traffic in
 * an nft ruleset, dotted IPv4 text, and rules with their handles and comments from an nft listing.
 * No command is run; each parser works only on the string given.
 */
#include "platform/linux/LinuxNetworkAdapters.h"
#include "platform/linux/NftFirewall.h"

#include <gtest/gtest.h>

namespace vantrel::linux_platform {
namespace {

TEST(DefaultGateways, FromRouteTable) {
    // Fields are hexadecimal in little-endian byte order: "0101A8C0" read as bytes C0 A8 01 01
    // gives 0xC0A80101. Only the first eth0 row meets every condition of a default route through a
    // gateway.
    const char* table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t FE01A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n" // second default: first wins
        "wlan0\t00000000\t00000000\t0001\t0\t0\t600\t00000000\t0\t0\t0\n" // no gateway flag
        "tun0\t00000000\t0100080A\t0003\t0\t0\t50\t00000080\t0\t0\t0\n"   // half of the space only
        "br0\t00000000\t0100000A\t0003\n"                                 // cut short
        "wg0\t00000000\tzz\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // The result maps interface name to gateway address; the unmarked rows with a bad mask, short
    // field list or unreadable hex are dropped.
    const auto gateways = ParseDefaultGateways(table);
    const std::map<std::string, std::uint32_t> expected{{"eth0", 0xC0A80101}};
    EXPECT_EQ(gateways, expected);
    // Empty input yields an empty map.
    EXPECT_TRUE(ParseDefaultGateways("").empty());
}

TEST(InputBlocker, OtherTablesThatStillDrop) {
    // The "vantrel" table passed below is never reported, even with a drop policy, as one case
    // checks.
    const char* ownTable = "table inet vantrel {\n\tchain input {\n\t\ttype filter hook input priority filter; "
                           "policy accept;\n\t\ttcp dport 9100-9110 accept comment \"Vantrel (TCP-In)\"\n\t}\n}\n";
    auto table = [](const std::string& head, const std::string& chains) {
        return head + " {\n" + chains + "}\n";
    };
    // An empty type leaves a regular chain with no hook, which a jump can reach but traffic cannot
    // enter directly.
    auto chain = [](const std::string& name, const std::string& type, const std::vector<std::string>& rules) {
        std::string text = "\tchain " + name + " {\n";
        if (!type.empty()) text += "\t\t" + type + "\n";
        for (const auto& rule : rules) text += "\t\t" + rule + "\n";
        return text + "\t}\n";
    };
    const std::string dropPolicy = "type filter hook input priority filter; policy drop;";
    const std::string acceptPolicy = "type filter hook input priority filter; policy accept;";
    struct Case {
        const char* what;
        std::string ruleset;
        // The number is the cast Kind. These cases expect 3 for a drop policy or a final catch-all
        // drop, 2 for a final reject, and 1 for a jump chain that opens nothing.
        std::string found; // "<kind> <family> <table> <chain>", or "" for none
    } cases[] = {
        {"nothing but the program's own table", ownTable, ""},
        {"a hand-written drop policy",
         ownTable + table("table inet filter", chain("input", dropPolicy, {"ct state established,related accept"})),
         "3 inet filter input"},
        {"a last rule that drops everything",
         table("table ip guard", chain("in", acceptPolicy, {"iif \"lo\" accept", "counter packets 3 bytes 180 drop"})),
         "3 ip guard in"},
        {"a last rule that drops only some", table("table ip guard", chain("in", acceptPolicy, {"tcp dport 22 drop"})), ""},
        {"a drop policy on output only",
         table("table inet filter", chain("output", "type filter hook output priority filter; policy drop;", {})), ""},
        {"a drop policy in a chain no hook reaches", table("table inet filter", chain("input", "", {"drop"})), ""},
        {"the ports already opened for both protocols",
         table("table inet filter", chain("input", dropPolicy,
                                          {"tcp dport 9100-9110 accept", "udp dport 9100-9110 accept"})),
         ""},
        {"only TCP opened", table("table inet filter", chain("input", dropPolicy, {"tcp dport 9100-9110 accept"})),
         "3 inet filter input"},
        {"ufw through iptables-nft",
         table("table ip filter", chain("INPUT", dropPolicy, {"counter packets 0 bytes 0 jump ufw-before-logging-input"}) +
                                      chain("ufw-before-logging-input", "", {})),
         "1 ip filter INPUT"},
        {"ufw with the ports allowed",
         table("table ip filter",
               chain("INPUT", dropPolicy, {"counter packets 0 bytes 0 jump ufw-user-input"}) +
                   chain("ufw-user-input", "",
                         {"meta l4proto tcp tcp dport 9100-9110 counter packets 0 bytes 0 accept",
                          "meta l4proto udp udp dport 9100-9110 counter packets 0 bytes 0 accept"})),
         ""},
        {"firewalld's final reject",
         table("table inet firewalld",
               chain("filter_INPUT", "type filter hook input priority filter + 10; policy accept;",
                     {"ct state { established, related } accept", "jump filter_INPUT_ZONES",
                      "reject with icmpx admin-prohibited"})),
         "2 inet firewalld filter_INPUT"},
        {"the program's own table never counts", table("table inet vantrel", chain("input", dropPolicy, {})), ""},
        {"a listing cut off inside a chain", "table inet filter {\n\tchain input {\n\t\t" + dropPolicy + "\n", ""},
    };
    // Cases cover drops on output only, drops on a hookless chain, and a listing cut off
    // mid-chain. All of these expect no blocker, as does a jump target that accepts the port range
    // for both TCP and UDP.
    for (const auto& c : cases) {
        const FirewallBlocker b = FindInputBlocker(c.ruleset, "vantrel");
        // None becomes an empty string, so the no-blocker cases compare with "".
        const std::string found = b.kind == FirewallBlocker::Kind::None
                                      ? ""
                                      : std::to_string(static_cast<int>(b.kind)) + " " + b.family + " " + b.table +
                                            " " + b.chain;
        EXPECT_EQ(found, c.found) << c.what;
    }
}

// The value holds the first octet in its top byte: 0xC0A80101 is 192, 168, 1, 1.
TEST(Ipv4Text, DottedQuad) {
    EXPECT_EQ(FormatIpv4(0xC0A80101), "192.168.1.1");
    EXPECT_EQ(FormatIpv4(0), "0.0.0.0");
    EXPECT_EQ(FormatIpv4(0xFFFFFFFF), "255.255.255.255");
}

// A rule is a line inside a chain that ends in "# handle N". The type line and the table and chain
// headers are not rules. The line with an unclosed quote and the handle "x" yields nothing.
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
    // Three rules, not four: the broken last line of the output chain is skipped.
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
    // Handles on table and chain headers never become rules.
    EXPECT_TRUE(ParseNftRules("table inet vantrel { # handle 7\n}\n").empty());
}

} // namespace
} // namespace vantrel::linux_platform
