// The supervision sequence in virtual time, with the real servers on loopback and the
// firewall, adapters and processes of the test's own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "core/app/CVantrelController.h"
#include "core/app/DemoInstallation.h"
#include "platform/fake/FakeFirewall.h"
#include "platform/fake/FakeNetworkAdapters.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// A stand-in for the export script's socket: sends heartbeats to the link from a port of its own.
class ScriptSocket {
public:
    ScriptSocket() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~ScriptSocket() { ::close(fd_); }
    void Send(const std::string& text, uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_;
};

struct Supervision : ::testing::Test {
    test::TempDir home;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener recorder;
    FakeFirewall firewall;
    FakeNetworkAdapters adapters;
    FakeProcessTable processes;
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    std::unique_ptr<CVantrelController> controller;

    void SetUp() override {
        AdapterInfo eth;
        eth.adapterName = eth.friendlyName = "eth0";
        eth.connectionStatus = connection_status::kConnected;
        eth.ip = {0x0A000002, "10.0.0.2", "255.255.255.0"};
        AdapterInfo wifi = eth;
        wifi.adapterName = wifi.friendlyName = "wlan0";
        wifi.connectionStatus = connection_status::kMediaDisconnected;
        wifi.ip = {0xC0A80002, "192.168.0.2", "255.255.255.0"};
        adapters.SetAdapters(std::vector<AdapterInfo>{eth, wifi});
    }

    void Make() {
        ControllerEnvironment env;
        env.discovery = DiscoveryEnvironment{home.path(), "pilot", [] { return uint64_t{1700000000}; }};
        env.network = &network;
        env.udpTable = &udpTable;
        env.clientBindAddress = kLoopbackAddress;
        env.adapters = &adapters;
        env.firewall = &firewall;
        env.processes = &processes;
        // The link judges heartbeats by the same virtual clock the timers run on.
        env.clock = &scheduler.Time();
        env.linkEnvironment.sleep = [](std::chrono::milliseconds) {};
        controller = std::make_unique<CVantrelController>(settings, scheduler, recorder, StartupOptions{}, env);
    }

    StatusRows::Row Row(int row) { return controller->Status().Snapshot().at(static_cast<size_t>(row)); }
    SimulatorLink& Link() { return *controller->Services().Find<RelayService>()->Link(); }

    // Waits in real time for the datagram thread to take a heartbeat in.
    void Heartbeat(ScriptSocket& script) {
        int64_t before = Link().LastHeartbeat();
        script.Send("dcsworld,2,0,1,8,6,0,0", Link().Server().Port());
        for (int i = 0; i < 500 && Link().LastHeartbeat() == before; ++i)
            std::this_thread::sleep_for(2ms);
    }
};

TEST_F(Supervision, EveryServiceComesUpAndTeardownTakesTheFirewallRulesAway) {
    Make();
    controller->Start();
    EXPECT_TRUE(recorder.Has("message 206"));  // no installation here
    scheduler.AdvanceBy(4000ms);
    ASSERT_EQ(controller->Status().Count(), 10u);
    EXPECT_EQ(Row(status_row::kFirewall).status, "Success");
    EXPECT_EQ(firewall.Rules().size(), 4u);
    EXPECT_EQ(Row(status_row::kAdapters).description, "Network adapter <2 ea> detected.");
    EXPECT_EQ(Row(status_row::kSimulatorServer).status, "Success");
    int tcpPort = controller->ClientPort();
    EXPECT_EQ(Row(status_row::kClientServer).description,
              "Mobile Com-Server <" + std::to_string(tcpPort) + "> open success");
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS not running.");
    EXPECT_EQ(Row(status_row::kRunCheck).image, status_image::kNotAvailable);
    EXPECT_EQ(Row(status_row::kScript).status, "N/A");

    // Discovery goes out through the connected adapter only, on six ports, with the TCP port.
    adapters.TakeSent();
    scheduler.AdvanceBy(1500ms);
    auto sent = adapters.TakeSent();
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].adapter, "eth0");
        EXPECT_EQ(sent[i].port, 9100 + i);
        ASSERT_EQ(sent[i].bytes.size(), 34u);
        EXPECT_EQ(sent[i].bytes[32] | (sent[i].bytes[33] << 8), tcpPort);
    }

    controller->Stop();
    EXPECT_TRUE(firewall.Rules().empty());
    EXPECT_EQ(controller->ClientPort(), 0);  // closed
}

// Another firewall that still drops the phones' connections: row 0 names it and the command
// that opens the ports, instead of "Success".
TEST_F(Supervision, AnotherFirewallThatStillDropsIsNamedOnRowZero) {
    struct Case {
        FirewallBlocker blocker;
        std::string description;
    } cases[] = {
        {{FirewallBlocker::Kind::Ufw, "ip", "filter", "INPUT"},
         "ufw still drops the phones' connections. Open TCP and UDP 9100-9110 with: sudo ufw allow 9100:9110/tcp && "
         "sudo ufw allow 9100:9110/udp"},
        {{FirewallBlocker::Kind::Nftables, "inet", "filter", "input"},
         "The nftables table \"inet filter\" still drops the phones' connections. Open TCP and UDP 9100-9110 with: "
         "sudo nft insert rule inet filter input tcp dport 9100-9110 accept && sudo nft insert rule inet filter "
         "input udp dport 9100-9110 accept"},
    };
    for (const auto& c : cases) {
        firewall.SetBlocker(c.blocker);
        Make();
        controller->Start();
        scheduler.AdvanceBy(4000ms);
        EXPECT_EQ(Row(status_row::kFirewall).status, "N/A");
        EXPECT_EQ(Row(status_row::kFirewall).image, status_image::kNotAvailable);
        EXPECT_EQ(Row(status_row::kFirewall).description, c.description);
        EXPECT_EQ(firewall.Rules().size(), 4u) << "the program's own rules still go in";
        controller->Stop();
        EXPECT_TRUE(firewall.Rules().empty());
        controller.reset();
    }
}

// Wi-Fi that comes up after start, a wired link unplugged for good, then no network at all:
// row 1 and the announcements follow without a restart.
TEST_F(Supervision, AdaptersThatComeAndGoAfterStart) {
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_EQ(Row(status_row::kAdapters).description, "Network adapter <2 ea> detected.");

    AdapterInfo wifi;
    wifi.adapterName = wifi.friendlyName = "wlan0";
    wifi.connectionStatus = connection_status::kConnected;
    wifi.ip = {0xC0A80007, "192.168.0.7", "255.255.255.0"};
    adapters.SetAdapters(std::vector<AdapterInfo>{wifi});
    controller->OnNetworkChanged();
    EXPECT_EQ(Row(status_row::kAdapters).description, "Network adapter <1 ea> detected.");
    ASSERT_EQ(controller->Adapters().size(), 1u);
    EXPECT_EQ(controller->Adapters()[0].info.ip.text, "192.168.0.7");
    adapters.TakeSent();
    scheduler.AdvanceBy(1500ms);
    auto sent = adapters.TakeSent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].adapter, "wlan0");
    EXPECT_EQ(adapters.OpenSockets(), 1) << "eth0's socket closes with its adapter";

    adapters.SetAdapters(std::vector<AdapterInfo>{});
    controller->OnNetworkChanged();
    EXPECT_EQ(Row(status_row::kAdapters).description, "Network adapter not found.");
    EXPECT_EQ(Row(status_row::kAdapters).image, status_image::kNotAvailable);
    EXPECT_EQ(adapters.OpenSockets(), 0);

    controller->Stop();
    adapters.SetAdapters(std::vector<AdapterInfo>{wifi});
    controller->OnNetworkChanged();
    EXPECT_EQ(adapters.OpenSockets(), 0) << "nothing opens after teardown";
}

TEST_F(Supervision, RunCheckFollowsTheSimulatorAndItsLink) {
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);

    processes.Add(4711, "DCS_updater.exe");
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS updating now.");
    EXPECT_EQ(Row(status_row::kRunCheck).image, status_image::kUpdating);
    processes.Remove(4711);

    processes.Add(4712, "DCS.exe");
    ScriptSocket script;
    Heartbeat(script);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - in cockpit!");
    EXPECT_TRUE(recorder.Has("link 1"));
    EXPECT_TRUE(recorder.Has("plane 6"));

    // Heartbeats stop while the script's socket stays open: paused within about three seconds.
    scheduler.AdvanceBy(3000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - paused!");
    EXPECT_TRUE(recorder.Has("link 2"));

    Heartbeat(script);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - in cockpit!");
}

TEST_F(Supervision, ASimulatorThatNeverTalksIsAddedAsAnInstallationOnTheThirdWaitingTick) {
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path() / "elsewhere", install));
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_EQ(controller->Installations().InstallationCount(), 0);
    EXPECT_EQ(Row(status_row::kScript).status, "N/A");

    processes.Add(5000, "DCS.exe", (install.installPath / "bin/DCS.exe").string());
    scheduler.AdvanceBy(2000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - waiting...");
    EXPECT_EQ(controller->Installations().InstallationCount(), 0);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(controller->Installations().InstallationCount(), 1);
    EXPECT_TRUE(recorder.Has("message 205"));
    EXPECT_TRUE(scheduler.IsArmed(timer_id::kRunCheck));
    // The script went into the added installation, and row 6 says so.
    EXPECT_EQ(Row(status_row::kScript).status, "StandBy");
    EXPECT_EQ(Row(status_row::kScript).image, status_image::kSuccess);
}

TEST_F(Supervision, LanguageChangeRelabelsRowsWithoutReopeningTheServers) {
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    uint16_t udpPort = Link().Server().Port();
    int tcpPort = controller->ClientPort();
    controller->SetLanguage(Language::Korean);
    scheduler.AdvanceBy(4000ms);
    EXPECT_EQ(Row(status_row::kClientServer).item, std::string(LoadString(156, Language::Korean)));
    EXPECT_EQ(Link().Server().Port(), udpPort);
    EXPECT_EQ(controller->ClientPort(), tcpPort);
    EXPECT_EQ(firewall.Rules().size(), 4u);  // added once, whatever the re-runs
}

}  // namespace
}  // namespace vantrel
