// Windows' firewall through INetFwPolicy2: each rule read back after it was added, so that a
// firewall that takes rules and keeps none (Wine's) is reported as not opened.
#include "core/net/FirewallRules.h"
#include "platform/fake/RecordingLog.h"
#include "platform/windows/NetFwFirewall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace vantrel::windows_platform {
namespace {

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

TEST(NetFwFirewall, RuleReadBackIsComparedWithTheRuleAdded) {
    const FirewallRule tcpIn{"Vantrel (TCP-In)", kProtocolTcp, kDirectionIn, 9100, 9110};
    const StoredFirewallRule held{kProtocolTcp, kDirectionIn, "9100-9110", true, true};
    struct Case {
        const char* what;
        StoredFirewallRule stored;
        std::string difference;
    } cases[] = {
        {"as added", held, ""},
        {"other protocol", {kProtocolUdp, kDirectionIn, "9100-9110", true, true}, "protocol 17"},
        {"other direction", {kProtocolTcp, kDirectionOut, "9100-9110", true, true}, "direction 2"},
        {"other ports", {kProtocolTcp, kDirectionIn, "9100", true, true}, "ports \"9100\""},
        {"no ports", {kProtocolTcp, kDirectionIn, "", true, true}, "ports \"\""},
        {"disabled", {kProtocolTcp, kDirectionIn, "9100-9110", false, true}, "disabled"},
        {"blocking", {kProtocolTcp, kDirectionIn, "9100-9110", true, false}, "blocks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StoredRuleDifference(tcpIn, c.stored), c.difference);
    }
    EXPECT_EQ(LocalPortsText(tcpIn), "9100-9110");
    EXPECT_EQ(LocalPortsText({"one", kProtocolUdp, kDirectionIn, 9100, 9100}), "9100");
}

// The real firewall on a thread of its own, as the firewall service's worker runs it (the
// adapter joins COM there). Success only when every rule reads back as added; under Wine,
// whose firewall keeps nothing, that is a failure with its code.
TEST(NetFwFirewall, RulesCountAsAddedOnlyWhenTheyReadBack) {
    NetFwFirewall firewall;
    RecordingLog recorded;
    std::string failure;
    bool reached = false;
    std::vector<bool> held;
    std::thread worker([&] {
        reached = AddFirewallRules(firewall, Logger(recorded, "firewall"), &failure);
        std::uint32_t error = 0;
        ASSERT_TRUE(firewall.Open(error)) << std::hex << error;
        for (const auto& rule : ProgramFirewallRules()) {
            const auto stored = firewall.ReadBack(rule.name, error);
            held.push_back(stored && StoredRuleDifference(rule, *stored).empty());
        }
        firewall.Close();
        RemoveFirewallRules(firewall, Logger(recorded, "firewall"));
    });
    worker.join();
    ASSERT_TRUE(reached) << failure;
    ASSERT_EQ(held.size(), 4u);
    const bool allHeld = held == std::vector<bool>(4, true);
    EXPECT_EQ(failure.empty(), allHeld) << failure;
    if (UnderWine()) {
        EXPECT_FALSE(allHeld);
        EXPECT_EQ(failure.rfind("Firewall Rule Add failed: 0x", 0), 0u) << failure;
    }
}

}  // namespace
}  // namespace vantrel::windows_platform
