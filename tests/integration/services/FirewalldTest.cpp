// The program's ports through firewalld's D-Bus interface, against a stand-in for firewalld on a
// private bus of the test's own (see FirewalldStandIn.h).
#include "ChildProcess.h"
#include "FirewalldStandIn.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "core/log/Log.h"
#include "core/net/FirewallRules.h"
#include "platform/linux/FirewalldFirewall.h"

#include <gtest/gtest.h>
#include <signal.h>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

using linux_platform::FirewalldFirewall;

const std::set<std::string> kBoth{"9100-9110/tcp", "9100-9110/udp"};

TEST(Firewalld, RunningOnlyWhileItsNameIsOwned) {
    FirewalldStandIn serving;
    ASSERT_TRUE(serving.Ready()) << serving.Error();
    EXPECT_TRUE(FirewalldFirewall::Running(serving.Address()));
    FirewalldStandIn bare(false);
    ASSERT_TRUE(bare.Ready()) << bare.Error();
    EXPECT_FALSE(FirewalldFirewall::Running(bare.Address()));
    EXPECT_FALSE(FirewalldFirewall::Running("unix:path=" + (serving.Address().substr(10) + ".none")));
}

// One run of the program's rules: added at the start, removed at the end.
TEST(Firewalld, OpensThePortsForTheRunAndClosesOnlyWhatItOpened) {
    struct Case {
        const char* name;
        std::set<std::string> openBefore; // by the user
        bool refused;                     // polkit says no
        std::set<std::string> openDuringRun;
        bool blocks; // row 0 names firewalld
        std::set<std::string> openAfter;
    };
    const Case cases[] = {
        {"nothing open before", {}, false, kBoth, false, {}},
        {"the user's TCP range stays open", {"9100-9110/tcp"}, false, kBoth, false, {"9100-9110/tcp"}},
        {"both open by the user already", kBoth, false, kBoth, false, kBoth},
        {"not authorised: firewalld is named", {}, true, {}, true, {}},
        {"not authorised, half open by the user", {"9100-9110/udp"}, true, {"9100-9110/udp"}, true, {"9100-9110/udp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirewalldStandIn firewalld;
        ASSERT_TRUE(firewalld.Ready()) << firewalld.Error();
        for (const auto& port : c.openBefore) firewalld.OpenPort(port);
        firewalld.Refuse(c.refused);
        FirewalldFirewall firewall(firewalld.Address());

        EXPECT_TRUE(AddFirewallRules(firewall));
        EXPECT_EQ(firewalld.OpenPorts(), c.openDuringRun);
        EXPECT_EQ(firewall.OtherBlocker().kind,
                  c.blocks ? FirewallBlocker::Kind::Firewalld : FirewallBlocker::Kind::None);
        EXPECT_TRUE(RemoveFirewallRules(firewall));
        EXPECT_EQ(firewalld.OpenPorts(), c.openAfter);
        for (const std::string& zone : firewalld.Zones()) EXPECT_EQ(zone, "") << "the default zone";
    }
}

TEST(Firewalld, WithoutFirewalldOnTheBusNothingOpens) {
    FirewalldStandIn bare(false);
    ASSERT_TRUE(bare.Ready()) << bare.Error();
    FirewalldFirewall firewall(bare.Address());
    std::uint32_t error = 0;
    ASSERT_TRUE(firewall.Open(error));
    EXPECT_FALSE(firewall.RuleNames(error).has_value());
    EXPECT_EQ(error, firewall_error::kNotAvailable);
    EXPECT_EQ(firewall.OtherBlocker().kind, FirewallBlocker::Kind::Firewalld);
}

#ifdef VANTREL_PROGRAM
// The program finds firewalld on its system bus, opens the ports through it, says so on row 0,
// and closes them when it ends.
TEST(Firewalld, TheProgramOpensThePortsThroughFirewalldAndClosesThemAtExit) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    FirewalldStandIn firewalld;
    ASSERT_TRUE(firewalld.Ready()) << firewalld.Error();
    TempDir home;
    auto env = ProgramEnvironment(home.path(), home.path());
    env["DBUS_SYSTEM_BUS_ADDRESS"] = firewalld.Address();
    ChildProcess program({VANTREL_PROGRAM, "--headless"}, env);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForLine("STATUS 0 Firewall | Success", 30s));
    EXPECT_EQ(firewalld.OpenPorts(), kBoth);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), 0);
    EXPECT_EQ(firewalld.OpenPorts(), std::set<std::string>{});
}
#endif

} // namespace
} // namespace vantrel::test
