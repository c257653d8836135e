// The program's nftables rules, changed only inside a network namespace the test makes.
#include "platform/linux/NftFirewall.h"

#include "NetnsThread.h"
#include "core/net/FirewallRules.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/net/ConnectWithTimeout.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake/RecordingLog.h"
#include <map>

namespace vantrel {
namespace {

using linux_platform::NftFirewall;
using linux_platform::NftRule;
using linux_platform::RunCommand;

// Each test gets a fresh NetnsThread, so any table it makes disappears with that test's namespace.
class NftFirewallTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveProgram("nft")) GTEST_SKIP() << "nftables (nft) is not installed";
        if (!ns.Ready()) GTEST_SKIP() << ns.Error();
    }

    // The table's rules as "chain: rule text" by name; nothing when there is no table.
    std::optional<std::map<std::string, std::string>> Table() {
        // nft has to run on the namespace thread, because the table exists only there.
        return ns.Run([]() -> std::optional<std::map<std::string, std::string>> {
            auto listed = RunCommand({"nft", "list", "table", "inet", "vantrel"});
            // A nonzero exit is taken to mean there is no table, which is what the tests compare
            // against after removal.
            if (listed.exitCode != 0) return std::nullopt;
            // Only the handle listing goes to ParseNftRules; the plain listing is kept to cut the
            // rule texts from.
            auto handles = RunCommand({"nft", "-a", "list", "table", "inet", "vantrel"});
            std::map<std::string, std::string> rules;
            for (const auto& rule : linux_platform::ParseNftRules(handles.output)) {
                // The map would quietly keep only one of two rules with the same comment, so a
                // duplicate is flagged here.
                EXPECT_FALSE(rules.count(rule.comment)) << "two rules named " << rule.comment;
                rules[rule.comment] = rule.chain;
            }
            // Rule texts, to see what a rule matches.
            std::string text = listed.output;
            for (auto& [name, chain] : rules) {
                // For a line such as "\t\ttcp dport 9100-9110 accept comment \"X\"", this keeps
                // "tcp dport 9100-9110 accept", and chain "input" becomes "input: tcp dport
                // 9100-9110 accept".
                auto at = text.find("comment \"" + name + "\"");
                auto start = text.rfind('\n', at) + 1;
                std::string line = text.substr(start, at - start);
                line.erase(0, line.find_first_not_of(" \t"));
                chain += ": " + line.substr(0, line.find_last_not_of(' ') + 1);
            }
            return rules;
        });
    }

    bool Add(Firewall& firewall) {
        // The recording sink collects whatever the rule helpers log, so tests can check that
        // success logs nothing.
        return ns.Run([&] { return AddFirewallRules(firewall, sink); });
    }
    bool Remove(Firewall& firewall) {
        return ns.Run([&] { return RemoveFirewallRules(firewall, sink); });
    }

    test::NetnsThread ns;
    RecordingLog recorded;
    Logger sink{recorded, "firewall"};
};

TEST_F(NftFirewallTest, OneOfEachAfterRepeatedStartsAndNoneAfterExit) {
    NftFirewall firewall;
    ASSERT_TRUE(Add(firewall));
    // The second Add must not duplicate anything: the map has to match exactly, and Table also
    // flags repeated names.
    ASSERT_TRUE(Add(firewall));
    const std::map<std::string, std::string> expected{
        {"Vantrel (TCP-In)", "input: tcp dport 9100-9110 accept"},
        {"Vantrel (TCP-Out)", "output: tcp sport 9100-9110 accept"},
        {"Vantrel (UDP-In)", "input: udp dport 9100-9110 accept"},
        {"Vantrel (UDP-Out)", "output: udp dport 9100-9110 accept"},
    };
    EXPECT_EQ(Table(), expected);
    EXPECT_TRUE(recorded.Texts().empty());

    ASSERT_TRUE(Remove(firewall));
    // After removal, listing the table fails, so neither the rules nor the emptied table remain.
    EXPECT_EQ(Table(), std::nullopt) << "the emptied table stays behind";
    // A second Remove still succeeds and logs nothing.
    ASSERT_TRUE(Remove(firewall)); // nothing left to remove is not a failure
    EXPECT_TRUE(recorded.Texts().empty());
}

TEST_F(NftFirewallTest, ForeignRulesAreLeftAlone) {
    // Seeds a table holding a rule with one of the program's names but a different port, plus a
    // rule under a name of its own.
    ASSERT_TRUE(
        ns.Command({"nft", "add table inet vantrel ; "
                           "add chain inet vantrel input { type filter hook input priority 0 ; } ; "
                           "add rule inet vantrel input udp dport 5000 accept comment \"Vantrel (UDP-In)\" ; "
                           "add rule inet vantrel input tcp dport 22 accept comment \"kept\""}));
    NftFirewall firewall;
    ASSERT_TRUE(Add(firewall));
    auto table = Table();
    ASSERT_TRUE(table);
    // Five means the four program names plus "kept": the existing UDP-In rule was neither
    // duplicated nor replaced, as its port-5000 text shows.
    EXPECT_EQ(table->size(), 5u);
    EXPECT_EQ((*table)["Vantrel (UDP-In)"], "input: udp dport 5000 accept");

    ASSERT_TRUE(Remove(firewall));
    const std::map<std::string, std::string> kept{{"kept", "input: tcp dport 22 accept"}};
    // Remove leaves the foreign rule, so the table stays and holds only that rule.
    EXPECT_EQ(Table(), kept);
}

TEST_F(NftFirewallTest, WithoutTheRightNothingChanges) {
    if (!test::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv is not installed";
    // The firewall runs nft through setpriv with net_admin dropped from the bounding set, so nft
    // runs without that capability.
    NftFirewall unprivileged({"setpriv", "--bounding-set", "-net_admin", "--", "nft"});
    // This path cannot be started, which covers the case of nft being absent.
    NftFirewall missing({"/nonexistent/nft"});
    struct Case {
        const char* what;
        NftFirewall* firewall;
        const char* line;
    } cases[] = {
        {"no CAP_NET_ADMIN", &unprivileged, "CoCreateInstance for INetFwPolicy2 failed: 0x80070005"},
        {"no nft", &missing, "CoCreateInstance for INetFwPolicy2 failed: 0x80040154"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.Clear();
        // Each broken firewall must fail on Add with exactly one logged line, leave no table
        // behind and fail on Remove as well.
        EXPECT_FALSE(Add(*c.firewall));
        EXPECT_EQ(recorded.Texts(), std::vector<std::string>{c.line});
        EXPECT_EQ(Table(), std::nullopt);
        EXPECT_FALSE(Remove(*c.firewall));
    }
}

TEST_F(NftFirewallTest, RuleNamesCannotEscapeTheirQuotes) {
    NftFirewall firewall;
    std::uint32_t error = 0;
    // The names carry a quote with extra nft commands, a newline, a backslash, a semicolon, and
    // one is empty; each must be refused as an invalid argument.
    const char* names[] = {"x\" ; flush ruleset ; #", "a\nb", "back\\slash", "semi;colon", ""};
    for (const char* name : names) {
        FirewallRule rule{name, kProtocolTcp, kDirectionIn, 9100, 9110};
        EXPECT_FALSE(ns.Run([&] { return firewall.AddRule(rule, error); })) << name;
        EXPECT_EQ(error, firewall_error::kInvalidArgument);
    }
    // No table exists afterwards, so none of the names reached nft as a command.
    EXPECT_EQ(Table(), std::nullopt);
}

// A hand-written table whose input chain drops by policy: the program's own accept does not let
// a phone in, so the program must not call that a success; the command it gives opens the ports.
TEST(NftFirewallOtherTables, ADropPolicyElsewhereIsFoundAndTheGivenCommandLetsThePhoneIn) {
    if (!test::HaveProgram("nft") || !test::HaveProgram("ip")) GTEST_SKIP() << "needs nft and ip";
    // Two namespaces joined by a veth pair play the host and the remote device.
    test::NetnsThread host, phone;
    if (!host.Ready()) GTEST_SKIP() << host.Error();
    ASSERT_TRUE(phone.Ready());
    // The peer end "far" is created straight into the phone's namespace by naming its thread id.
    ASSERT_TRUE(host.Command({"ip", "link", "add", "vfw", "type", "veth", "peer", "name", "far", "netns",
                              std::to_string(phone.Tid())}));
    ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.74.1.1/24", "dev", "vfw"}));
    ASSERT_TRUE(host.Command({"ip", "link", "set", "vfw", "up"}));
    ASSERT_TRUE(phone.Command({"ip", "addr", "add", "10.74.1.2/24", "dev", "far"}));
    ASSERT_TRUE(phone.Command({"ip", "link", "set", "far", "up"}));
    // Outside the program's table, this base chain drops every new inbound connection except on
    // loopback.
    ASSERT_TRUE(host.Command({"nft", "add table inet filter ; add chain inet filter input { type filter hook input "
                                     "priority 0 ; policy drop ; } ; add rule inet filter input ct state "
                                     "established,related accept ; add rule inet filter input iif lo accept"}));

    // The client server, listening on every address.
    const int server = host.Run([] {
        // Created on the host thread, so the socket belongs to the host namespace; the zeroed
        // address listens on every address, and port 9101 lies inside the program's 9100-9110
        // range.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(9101);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    });
    ASSERT_GE(server, 0);
    auto phoneConnects = [&] {
        // Connects from the phone's namespace with a 2-second limit and reports only whether that
        // succeeded.
        return phone.Run([] { return posix::ConnectWithTimeout("10.74.1.1", 9101, 2) != nullptr; });
    };

    NftFirewall firewall;
    const auto added = host.Run([&] { return AddFirewallRules(firewall); });
    ASSERT_TRUE(added);
    const FirewallBlocker blocker = host.Run([&] { return firewall.OtherBlocker(); });
    EXPECT_EQ(blocker.kind, FirewallBlocker::Kind::Nftables);
    EXPECT_EQ(blocker.family + " " + blocker.table + " " + blocker.chain, "inet filter input");
    // A packet has to pass every base chain hooked at input, so the drop policy here wins over the
    // program's own accept.
    EXPECT_FALSE(phoneConnects()) << "the program's own accept let the phone in after all";

    // The command row 0 gives for it.
    for (const char* protocol : {"tcp", "udp"}) {
        // insert puts each accept at the head of the chain, ahead of the drop policy.
        ASSERT_TRUE(host.Command({"nft", "insert", "rule", "inet", "filter", "input", protocol, "dport", "9100-9110",
                                  "accept"}));
    }
    // With the ports open, no other table is reported as blocking anymore.
    EXPECT_EQ(host.Run([&] { return firewall.OtherBlocker(); }).kind, FirewallBlocker::Kind::None);
    EXPECT_TRUE(phoneConnects());

    // Removes the program's rules, and the listening socket is closed after that.
    host.Run([&] { return RemoveFirewallRules(firewall); });
    ::close(server);
}

} // namespace
} // namespace vantrel
