// The program's firewall rules across runs, with the program started inside a network namespace
// of the test's own (it has no adapter there but loopback, so nothing it sends leaves it).
#include "ChildProcess.h"
#include "NetnsThread.h"
#include "TestSupport.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/NftFirewall.h"

#include <gtest/gtest.h>
#include <signal.h>

#ifdef VANTREL_PROGRAM

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

class FirewallProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveProgram("nft")) GTEST_SKIP() << "nftables (nft) is not installed";
        if (!ns.Ready()) GTEST_SKIP() << ns.Error();
        std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
    }

    std::unique_ptr<ChildProcess> Start(std::vector<std::string> wrapper = {}) {
        wrapper.push_back(VANTREL_PROGRAM);
        wrapper.push_back("--headless");
        const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                                     {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                                     {"XDG_RUNTIME_DIR", home.path().string()},
                                                     {"DISPLAY", ""}};
        // Started from the namespace's thread, the program lives in that namespace.
        return ns.Run([&] { return std::make_unique<ChildProcess>(wrapper, env); });
    }

    // Rule names of the program's table, in listing order; nothing when there is no table.
    std::optional<std::vector<std::string>> Rules() {
        return ns.Run([]() -> std::optional<std::vector<std::string>> {
            auto listed = linux_platform::RunCommand({"nft", "-a", "list", "table", "inet", "vantrel"});
            if (listed.exitCode != 0) return std::nullopt;
            std::vector<std::string> names;
            for (const auto& rule : linux_platform::ParseNftRules(listed.output))
                names.push_back(rule.comment);
            return names;
        });
    }

    test::NetnsThread ns;
    test::TempDir home;
};

const std::vector<std::string> kFourRules{"Vantrel (TCP-In)", "Vantrel (UDP-In)", "Vantrel (TCP-Out)",
                                          "Vantrel (UDP-Out)"};

TEST_F(FirewallProgramTest, AKilledRunLeavesRulesTheNextRunReusesAndRemoves) {
    auto first = Start();
    ASSERT_TRUE(first->WaitForLine("STATUS 0 Firewall | Success", 15s));
    EXPECT_EQ(Rules(), kFourRules);
    first->Signal(SIGKILL); // no teardown: the rules stay
    first->Wait(10s);
    EXPECT_EQ(Rules(), kFourRules);

    auto second = Start();
    ASSERT_TRUE(second->WaitForLine("STATUS 0 Firewall | Success", 15s));
    EXPECT_EQ(Rules(), kFourRules);
    second->Signal(SIGINT);
    EXPECT_EQ(second->Wait(15s), 0);
    EXPECT_EQ(Rules(), std::nullopt);
}

// A hand-written table drops input by policy: the program's own rules go in, but row 0 names
// that table and the command that opens the ports instead of saying "Success".
TEST_F(FirewallProgramTest, AnotherTableThatDropsIsNamedNotASuccess) {
    ASSERT_TRUE(ns.Command({"nft", "add table inet filter ; add chain inet filter input { type filter hook input "
                                   "priority 0 ; policy drop ; } ; add rule inet filter input iif lo accept"}));
    auto program = Start();
    ASSERT_TRUE(program->WaitForLine("STATUS 0 Firewall | N/A", 15s));
    const std::string row = program->Lines().back();
    EXPECT_NE(row.find("The nftables table \"inet filter\" still drops"), std::string::npos) << row;
    EXPECT_NE(row.find("sudo nft insert rule inet filter input udp dport 9100-9110 accept"), std::string::npos) << row;
    EXPECT_EQ(Rules(), kFourRules);
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(15s), 0);
    EXPECT_EQ(Rules(), std::nullopt);
}

TEST_F(FirewallProgramTest, WithoutTheRightTheProgramRunsAndSaysWhatToOpen) {
    const std::string setpriv = "/usr/bin/setpriv";
    if (!std::filesystem::exists(setpriv)) GTEST_SKIP() << "setpriv is not installed";
    auto program = Start({setpriv, "--bounding-set", "-net_admin", "--"});
    ASSERT_TRUE(program->WaitForLine("STATUS 0 Firewall | N/A | ", 15s));
    const std::string row = program->Lines().back();
    EXPECT_NE(row.find("9100-9110"), std::string::npos) << row;
    ASSERT_TRUE(program->WaitForLine("STATUS 9 ", 15s)) << "the start-up goes on";
    // The failure line goes to the program's log, not among the event lines.
    const std::string log = test::ReadFileBytes(home.path() / ".local/state/Morvane/vantrel.log");
    EXPECT_NE(log.find("firewall: CoCreateInstance for INetFwPolicy2 failed: 0x80070005"), std::string::npos) << log;
    for (const auto& line : program->Lines()) EXPECT_EQ(line.find("CoCreateInstance"), std::string::npos) << line;
    EXPECT_EQ(Rules(), std::nullopt);
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(15s), 0);
}

} // namespace
} // namespace vantrel

#endif
