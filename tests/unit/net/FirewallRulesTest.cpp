/*
 * Checks the program's firewall rules and the add and remove helpers against a FakeFirewall, with
 * a RecordingLog behind the Logger to catch every failure line. The four rules cover ports 9100 to
 * 9110 for TCP and UDP in each direction. Adding goes by rule name, so repeats and a foreign rule
 * of the same name are left alone. Removal deletes rules by those names only. Failure cases inject
 * error codes into the fake and check the return values, the logged lines and the failure text.
 */
#include "core/net/FirewallRules.h"

#include "platform/fake/FakeFirewall.h"

#include <gtest/gtest.h>

#include "platform/fake/RecordingLog.h"
#include <string>
#include <vector>

namespace vantrel {
namespace {

const std::vector<std::string> kNames{"Vantrel (TCP-In)", "Vantrel (TCP-Out)", "Vantrel (UDP-In)",
                                      "Vantrel (UDP-Out)"};

std::vector<std::string> NamesOf(const std::vector<FirewallRule>& rules) {
    std::vector<std::string> names;
    for (const auto& rule : rules)
        names.push_back(rule.name);
    return names;
}

class FirewallRulesTest : public ::testing::Test {
protected:
    FakeFirewall firewall;
    RecordingLog recorded;
    // Every line written through sink lands in recorded, so an empty Texts() shows that nothing
    // failed.
    Logger sink{recorded, "firewall"};
};

TEST_F(FirewallRulesTest, RulesDescribeThePortsBothWays) {
    const auto& rules = ProgramFirewallRules();
    EXPECT_EQ(NamesOf({rules.begin(), rules.end()}), kNames);
    const int protocols[] = {kProtocolTcp, kProtocolTcp, kProtocolUdp, kProtocolUdp};
    const int directions[] = {kDirectionIn, kDirectionOut, kDirectionIn, kDirectionOut};
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].protocol, protocols[i]);
        EXPECT_EQ(rules[i].direction, directions[i]);
        EXPECT_EQ(rules[i].firstPort, 9100);
        EXPECT_EQ(rules[i].lastPort, 9110);
    }
}

TEST_F(FirewallRulesTest, AddingTwiceKeepsOneOfEach) {
    std::string failure;
    // The optional failure string receives the first failure line and stays empty on success.
    EXPECT_TRUE(AddFirewallRules(firewall, sink, &failure));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(AddFirewallRules(firewall, sink));
    EXPECT_EQ(NamesOf(firewall.Rules()), kNames);
    EXPECT_TRUE(recorded.Texts().empty());
    EXPECT_FALSE(firewall.IsOpen());

    EXPECT_TRUE(RemoveFirewallRules(firewall, sink));
    EXPECT_TRUE(firewall.Rules().empty());
    EXPECT_TRUE(recorded.Texts().empty());
}

TEST_F(FirewallRulesTest, RuleOfTheSameNameIsLeftAlone) {
    firewall.Insert({"Vantrel (UDP-In)", kProtocolUdp, kDirectionIn, 5000, 5000});
    firewall.Insert({"Other program", kProtocolTcp, kDirectionIn, 80, 80});
    ASSERT_TRUE(AddFirewallRules(firewall, sink));
    const auto rules = firewall.Rules();
    // Two inserted rules, then the three missing program rules appended in order. The existing
    // UDP-In keeps its port 5000.
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].firstPort, 5000);
    EXPECT_EQ(NamesOf({rules.begin() + 2, rules.end()}),
              (std::vector<std::string>{"Vantrel (TCP-In)", "Vantrel (TCP-Out)", "Vantrel (UDP-Out)"}));

    ASSERT_TRUE(RemoveFirewallRules(firewall, sink));
    EXPECT_EQ(NamesOf(firewall.Rules()), std::vector<std::string>{"Other program"});
}

TEST_F(FirewallRulesTest, FailuresPrintTheirLine) {
    struct Case {
        const char* what;
        FakeFirewall::Failures failures;
        bool reached;
        std::vector<std::string> addLines;
    } cases[] = {
        {"no right to the firewall",
         {firewall_error::kAccessDenied, 0, 0, 0},
         false,
         {"CoCreateInstance for INetFwPolicy2 failed: 0x80070005"}},
        {"rules unreadable",
         {0, firewall_error::kFailed, 0, 0},
         true,
         std::vector<std::string>(4, "get_Rules failed: 0x80004005")},
        {"rule refused",
         {0, 0, firewall_error::kInvalidArgument, 0},
         true,
         std::vector<std::string>(4, "Firewall Rule Add failed: 0x80070057")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFirewall failing;
        failing.SetFailures(c.failures);
        recorded.Clear();
        std::string failure;
        EXPECT_EQ(AddFirewallRules(failing, sink, &failure), c.reached);
        EXPECT_EQ(recorded.Texts(), c.addLines);
        EXPECT_EQ(failure, c.addLines.front()) << "the first failure is the one row 0 shows";
        EXPECT_TRUE(failing.Rules().empty());
        recorded.Clear();
        EXPECT_EQ(RemoveFirewallRules(failing, sink), c.reached);
    }
}

} // namespace
} // namespace vantrel
