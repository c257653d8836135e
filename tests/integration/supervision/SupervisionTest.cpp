// The supervision sequence in virtual time, with the real servers on loopback and the
// firewall, adapters and processes of the test's own.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "core/app/CVantrelController.h"
#include "core/app/DemoInstallation.h"
#include "core/sim/ScriptInstaller.h"
#include "core/bms/FalconService.h"
#include "core/platform/FalconSharedMemory.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/protocol/MessageHeader.h"
#include "core/protocol/ProtocolCodes.h"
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

// A companion client on the client server: it registers for an aircraft and keeps the link
// status notices it hears, as "<digit> <aircraft>".
class StatusClient {
public:
    StatusClient(posix::LinuxNetworkFactory& network, int port, std::uint16_t aircraft)
        : connection_(network.ConnectWithTimeout("127.0.0.1", static_cast<std::uint16_t>(port), 5, nullptr)) {
        if (!connection_) return;
        const auto registration = BuildSubscribeSingle(aircraft, DeviceNo::F16Ded);
        connection_->Send(registration.data(), registration.size());
    }
    bool Connected() const { return connection_ != nullptr; }

    // Every link status that arrives until the connection has been quiet for a while.
    std::vector<std::string> Statuses(std::chrono::milliseconds quiet = 400ms) {
        std::vector<std::string> out;
        while (true) {
            std::uint8_t chunk[4096];
            const long got = connection_->Receive(chunk, sizeof chunk, static_cast<int>(quiet.count()));
            if (got <= 0) break;
            buffer_.insert(buffer_.end(), chunk, chunk + got);
            while (buffer_.size() >= kMessageHeaderSize) {
                const MessageHeader h = DecodeMessageHeader(std::span<const std::uint8_t, kMessageHeaderSize>(
                    buffer_.data(), kMessageHeaderSize));
                if (buffer_.size() < kMessageHeaderSize + h.dsize) break;
                if (h.dtype == Dtype::LinkStatus && h.dsize >= 1)
                    out.push_back(std::string(1, static_cast<char>(buffer_[kMessageHeaderSize])) + " " +
                                  std::to_string(h.plane_id));
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(kMessageHeaderSize + h.dsize));
            }
        }
        return out;
    }

private:
    std::unique_ptr<StreamConnection> connection_;
    std::vector<std::uint8_t> buffer_;
};

// Falcon BMS as the test runs it; the reader's process checks can be waited for.
class SwitchableFalcon : public FalconSharedMemory {
public:
    bool IsFalconRunning() override {
        std::lock_guard lock(mutex_);
        ++checks_;
        changed_.notify_all();
        return running_;
    }
    std::optional<DedBlocks> ReadDed() override { return DedBlocks{}; }
    void CloseAreas() override {}
    void SetRunning(bool running) {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    // Until the reader has looked `total` times in all (false after ten seconds).
    bool WaitForChecks(int total) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return checks_ >= total; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    int checks_ = 0;
};

// The processes of the test, and how often a running process's executable was looked up.
class CountingProcessTable : public ProcessTable {
public:
    explicit CountingProcessTable(const ProcessTable& inner) : inner_(inner) {}
    std::vector<ProcessEntry> List() const override { return inner_.List(); }
    std::filesystem::path ExecutablePath(std::uint32_t pid) const override {
        ++pathLookups;
        return inner_.ExecutablePath(pid);
    }
    mutable std::atomic<int> pathLookups{0};

private:
    const ProcessTable& inner_;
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
    FalconSharedMemory* falcon = nullptr;
    const ProcessTable* processTable = &processes;
    const Clock* clock = nullptr;  // default: the scheduler's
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
        env.processes = processTable;
        env.falcon = falcon;
        // The link judges heartbeats by the same virtual clock the timers run on.
        env.clock = clock ? clock : &scheduler.Time();
        env.linkEnvironment.sleep = [](std::chrono::milliseconds) {};
        controller = std::make_unique<CVantrelController>(settings, scheduler, recorder, StartupOptions{}, env);
    }

    StatusRows::Row Row(int row) { return controller->Status().Snapshot().at(static_cast<size_t>(row)); }

    // The firewall answers on a thread of its own; the answer reaches row 0 through the
    // controller thread's posted tasks.
    StatusRows::Row FirewallRowOnceAnswered() {
        for (int i = 0; i < 2500 && Row(status_row::kFirewall).image == status_image::kUpdating; ++i) {
            scheduler.RunPosted();
            std::this_thread::sleep_for(2ms);
        }
        return Row(status_row::kFirewall);
    }
    // Waits in real time until the firewall's worker has a request waiting (or count requests).
    bool FirewallRequests(std::size_t count) {
        for (int i = 0; i < 2500 && firewall.Requests().size() < count; ++i) std::this_thread::sleep_for(2ms);
        return firewall.Requests().size() >= count;
    }
    SimulatorLink& Link() { return *controller->Services().Find<RelayService>()->Link(); }

    // Waits in real time until the client server has taken a registration for the aircraft in.
    bool Registered(std::int32_t aircraft) {
        RelayService& relay = *controller->Services().Find<RelayService>();
        for (int i = 0; i < 2500; ++i) {
            for (const auto& client : relay.Relay().Clients())
                if (client.aircraft == aircraft) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Waits in real time for the datagram thread to take a heartbeat in and apply its aircraft.
    void Heartbeat(ScriptSocket& script, int aircraft = 6) {
        int64_t before = Link().LastHeartbeat();
        script.Send("dcsworld,2,0,1,8," + std::to_string(aircraft) + ",0,0", Link().Server().Port());
        for (int i = 0; i < 500 && (Link().LastHeartbeat() == before || Link().CurrentAircraft() != aircraft); ++i)
            std::this_thread::sleep_for(2ms);
    }
};

TEST_F(Supervision, EveryServiceComesUpAndTeardownTakesTheFirewallRulesAway) {
    Make();
    controller->Start();
    EXPECT_TRUE(recorder.Has("message 206"));  // no installation here
    scheduler.AdvanceBy(4000ms);
    ASSERT_EQ(controller->Status().Count(), 10u);
    EXPECT_EQ(FirewallRowOnceAnswered().status, "Success");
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

// A firewall that refuses the rules (or takes them and keeps none) is no success: row 0 says
// N/A with the failure.
TEST_F(Supervision, RulesTheFirewallRefusedAreNotASuccess) {
    firewall.SetFailures({0, 0, firewall_error::kInvalidArgument, 0});
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    EXPECT_EQ(FirewallRowOnceAnswered().status, "N/A");
    EXPECT_EQ(Row(status_row::kFirewall).image, status_image::kNotAvailable);
    EXPECT_EQ(Row(status_row::kFirewall).description,
              "Check the firewall (nftables) and open TCP and UDP ports 9100-9110. (Firewall Rule Add failed: 0x80070057)");
    controller->Stop();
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
        EXPECT_EQ(FirewallRowOnceAnswered().status, "N/A");
        EXPECT_EQ(Row(status_row::kFirewall).image, status_image::kNotAvailable);
        EXPECT_EQ(Row(status_row::kFirewall).description, c.description);
        EXPECT_EQ(firewall.Rules().size(), 4u) << "the program's own rules still go in";
        controller->Stop();
        EXPECT_TRUE(firewall.Rules().empty());
        controller.reset();
    }
}

// firewalld may hold a call for a minute on a password prompt. The window's thread goes on
// meanwhile: the sequence runs to its last step and row 0 says it waits for permission; the
// program's end does not wait for the answer.
TEST_F(Supervision, APromptThatWaitsNeverHoldsTheWindowThread) {
    firewall.SetBlocker({FirewallBlocker::Kind::Firewalld, "", "", ""});
    firewall.HoldRequests();
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_TRUE(FirewallRequests(1));
    EXPECT_TRUE(firewall.RequestWaiting());
    ASSERT_EQ(controller->Status().Count(), 10u) << "every step ran while the firewall waited";
    EXPECT_EQ(Row(status_row::kFirewall).status, "StandBy");
    EXPECT_EQ(Row(status_row::kFirewall).description,
              "Waiting for permission: the firewall is asked to accept TCP and UDP 9100-9110 (answer the password "
              "prompt if one is open).");
    scheduler.AdvanceBy(1500ms);
    EXPECT_FALSE(adapters.TakeSent().empty()) << "discovery goes on";

    controller->Stop();  // returns although the prompt was never answered
    EXPECT_TRUE(firewall.Rules().empty());
    EXPECT_TRUE(firewall.OpenZones().empty());
}

// firewalld opens the ports in the zones of the interfaces discovery announces on, for ten
// minutes at a time: renewed every five while the program runs, asked again when the network
// changes, and not asked again (no prompt) once the pilot refused.
TEST_F(Supervision, FirewalldPortsFollowTheAnnouncedInterfacesAndAreRenewed) {
    firewall.SetBlocker({FirewallBlocker::Kind::Firewalld, "", "", ""});
    firewall.HoldRequests();
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_TRUE(FirewallRequests(1));
    firewall.Answer(true);
    const auto row = FirewallRowOnceAnswered();
    EXPECT_EQ(row.status, "Success");
    EXPECT_EQ(row.description,
              "firewalld accepts TCP and UDP 9100-9110 while the program runs (zone: zone-eth0). They close when it "
              "ends, or by themselves within 10 minutes if it cannot close them.");
    // wlan0's medium is disconnected: discovery does not announce there.
    EXPECT_EQ(firewall.Requests()[0].interfaces, std::vector<std::string>{"eth0"});
    EXPECT_EQ(firewall.Requests()[0].lifetime, std::chrono::seconds(600));

    AdapterInfo wifi;
    wifi.adapterName = wifi.friendlyName = "wlan0";
    wifi.connectionStatus = connection_status::kConnected;
    wifi.ip = {0xC0A80007, "192.168.0.7", "255.255.255.0"};
    adapters.SetAdapters(std::vector<AdapterInfo>{wifi});
    controller->OnNetworkChanged();
    ASSERT_TRUE(FirewallRequests(2));
    EXPECT_EQ(firewall.Requests()[1].interfaces, std::vector<std::string>{"wlan0"});

    scheduler.AdvanceBy(300s);
    ASSERT_TRUE(FirewallRequests(3)) << "renewed";
    for (int i = 0; i < 2500 && firewall.OpenZones() != std::vector<std::string>{"zone-wlan0"}; ++i)
        std::this_thread::sleep_for(2ms);
    scheduler.RunPosted();
    EXPECT_NE(Row(status_row::kFirewall).description.find("(zone: zone-wlan0)"), std::string::npos);

    firewall.HoldRequests();
    scheduler.AdvanceBy(300s);
    ASSERT_TRUE(FirewallRequests(4));
    firewall.Answer(false, "NotAuthorizedException: org.fedoraproject.FirewallD1.all");
    for (int i = 0; i < 2500 && Row(status_row::kFirewall).status != "N/A"; ++i) {
        scheduler.RunPosted();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(Row(status_row::kFirewall).description,
              "firewalld did not renew the ports (NotAuthorizedException: org.fedoraproject.FirewallD1.all): they "
              "close by themselves within 10 minutes. Open TCP and UDP 9100-9110 with: sudo firewall-cmd "
              "--add-port=9100-9110/tcp --add-port=9100-9110/udp");
    scheduler.AdvanceBy(600s);
    EXPECT_EQ(firewall.Requests().size(), 4u) << "a refusal is not followed by another prompt";
    controller->Stop();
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
    ASSERT_EQ(controller->InstallationCount(), 0);
    EXPECT_EQ(Row(status_row::kScript).status, "N/A");

    processes.Add(5000, "DCS.exe", install.installPath / "bin/DCS.exe");
    scheduler.AdvanceBy(2000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - waiting...");
    EXPECT_EQ(controller->InstallationCount(), 0);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(controller->InstallationCount(), 1);
    EXPECT_TRUE(recorder.Has("message 205"));
    EXPECT_TRUE(scheduler.IsArmed(timer_id::kRunCheck));
    // The script went into the added installation, and row 6 says so.
    EXPECT_EQ(Row(status_row::kScript).status, "StandBy");
    EXPECT_EQ(Row(status_row::kScript).image, status_image::kSuccess);
}

TEST_F(Supervision, ASilentScriptGetsRowFiveToNameTheLineThatMayKeepItFromRunning) {
    DemoInstallation install;
    ASSERT_TRUE(DemoInstallation::Create(home.path(), install));
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_EQ(controller->InstallationCount(), 1);
    // Another tool's installer put its line in front of the hook, and that tool's file is gone.
    const std::string gone = "dofile(lfs.writedir()..[[Scripts\\Gone\\Gone.lua]])";
    std::ofstream(install.savedGames / "Scripts/Export.lua", std::ios::binary | std::ios::trunc)
        << gone << "\n" << kExportHookLine << "\n";
    processes.Add(4712, "DCS.exe");
    scheduler.AdvanceBy(5000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - waiting...");
    scheduler.AdvanceBy(12000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description,
              "DCS - waiting... If a mission runs, line 1 of Export.lua may keep the export script from running: " + gone);
    ScriptSocket script;
    Heartbeat(script);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - in cockpit!");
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
    EXPECT_EQ(FirewallRowOnceAnswered().image, status_image::kSuccess);
    EXPECT_EQ(firewall.Rules().size(), 4u);  // added once, whatever the re-runs
}

// The simulator quitting ends its link whatever the process check knew of it: every client
// hears "0" once, the aircraft and the page go, and a new start brings it all back.
TEST_F(Supervision, SimulatorQuittingIsLostOnceAndANewStartBringsEverythingBack) {
    struct Case {
        const char* what;
        bool processSeen;  // a "DCS.exe" the run check recognises
    };
    const Case cases[] = {{"recognised process", true}, {"process not recognised", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        controller->Start();
        scheduler.AdvanceBy(4000ms);
        StatusClient client(network, controller->ClientPort(), PlaneId::F16C);
        ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Registered(PlaneId::F16C));
        RelayService& relay = *controller->Services().Find<RelayService>();

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            if (c.processSeen) processes.Add(4712, "DCS.exe");
            auto script = std::make_unique<ScriptSocket>();
            Heartbeat(*script);
            const std::string page = test::ReadFileBytes(test::TestDataPath("indication/f16c_COM_2.txt"));
            script->Send("dcsworld,2,0,1,2,6,6," + std::to_string(page.size()) + "," + page, Link().Server().Port());
            for (int i = 0; i < 500 && relay.Relay().Page().LastKind() != PageKind::Ded; ++i)
                std::this_thread::sleep_for(2ms);
            scheduler.AdvanceBy(1000ms);
            // Connected comes before the heartbeat's aircraft is applied.
            EXPECT_EQ(client.Statuses(), std::vector<std::string>{"1 0"});
            EXPECT_EQ(controller->CurrentLinkState(), LinkState::Connected);
            EXPECT_EQ(relay.Relay().Page().LastKind(), PageKind::Ded);
            if (c.processSeen) {
                EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS - in cockpit!");
            }

            // The simulator quits: its process and its socket go, heartbeats stop.
            processes.Remove(4712);
            script.reset();
            scheduler.AdvanceBy(3000ms);
            EXPECT_EQ(client.Statuses(), std::vector<std::string>{"0 0"});
            EXPECT_EQ(controller->CurrentLinkState(), LinkState::None);
            EXPECT_EQ(controller->CurrentAircraft(), 0);
            EXPECT_EQ(relay.Relay().Page().LastKind(), PageKind::None);
            EXPECT_EQ(relay.Relay().Page().ReadLine(0), PageModel::Line{});
            EXPECT_EQ(Row(status_row::kRunCheck).description, "DCS not running.");
            EXPECT_EQ(Row(status_row::kPlane).status, "N/A");
            // Once: later checks have nothing more to tell.
            scheduler.AdvanceBy(5000ms);
            EXPECT_EQ(client.Statuses(), std::vector<std::string>{});
        }
        controller->Stop();
        controller.reset();
        recorder.Take();
    }
}

// A silent script whose socket stays open keeps the link paused while the simulator's process
// runs; with no process to be seen the pause ends in "lost" after ten silent seconds.
TEST_F(Supervision, PauseWithoutASimulatorProcessEndsAfterTenSilentSeconds) {
    for (bool processSeen : {true, false}) {
        SCOPED_TRACE(processSeen);
        Make();
        controller->Start();
        scheduler.AdvanceBy(4000ms);
        if (processSeen) processes.Add(4712, "DCS.exe");
        ScriptSocket script;
        Heartbeat(script);
        scheduler.AdvanceBy(3000ms);
        EXPECT_EQ(controller->CurrentLinkState(), LinkState::Paused);
        scheduler.AdvanceBy(6000ms);
        EXPECT_EQ(controller->CurrentLinkState(), LinkState::Paused);
        scheduler.AdvanceBy(2000ms);
        EXPECT_EQ(controller->CurrentLinkState(), processSeen ? LinkState::Paused : LinkState::None);
        scheduler.AdvanceBy(600000ms);
        EXPECT_EQ(controller->CurrentLinkState(), processSeen ? LinkState::Paused : LinkState::None);
        processes.Remove(4712);
        controller->Stop();
        controller.reset();
    }
}

// Heartbeat age is measured on the monotonic clock: the wall clock stepping either way while the
// simulator flies, or after it paused, changes nothing.
TEST_F(Supervision, WallClockStepsDoNotPauseOrHoldTheLink) {
    struct SteppedClock : Clock {
        const Clock& inner;
        std::atomic<std::int64_t> step{0};
        explicit SteppedClock(const Clock& c) : inner(c) {}
        std::int64_t MonotonicMs() const override { return inner.MonotonicMs(); }
        std::int64_t WallSeconds() const override { return inner.WallSeconds() + step.load(); }
    };
    for (std::int64_t step : {3600, -3600}) {
        SCOPED_TRACE(step);
        SteppedClock stepped(scheduler.Time());
        clock = &stepped;
        Make();
        controller->Start();
        scheduler.AdvanceBy(4000ms);
        processes.Add(4712, "DCS.exe");
        ScriptSocket script;
        Heartbeat(script);
        stepped.step.store(step);
        scheduler.AdvanceBy(1000ms);
        EXPECT_EQ(controller->CurrentLinkState(), LinkState::Connected);
        // Heartbeats stop: paused after the window, whichever way the wall clock went.
        scheduler.AdvanceBy(2000ms);
        EXPECT_EQ(controller->CurrentLinkState(), LinkState::Paused);
        processes.Remove(4712);
        controller->Stop();
        controller.reset();
        clock = nullptr;
    }
}

// A pause and its end leave the capture as it is; a new script address points it anew.
TEST_F(Supervision, CaptureIsPointedAgainOnlyForANewScriptAddress) {
    CountingProcessTable counting(processes);
    processTable = &counting;
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    processes.Add(4712, "DCS.exe", "/games/DCS/bin/DCS.exe");
    ScriptSocket script;
    Heartbeat(script);
    auto waitForLookups = [&](int n) {
        for (int i = 0; i < 500 && counting.pathLookups.load() < n; ++i)
            std::this_thread::sleep_for(2ms);
        return counting.pathLookups.load();
    };
    EXPECT_EQ(waitForLookups(1), 1);
    struct Step {
        const char* what;
        std::chrono::milliseconds advance;
        bool heartbeat;
        int state;
        int lookups;
    };
    const Step steps[] = {
        {"flying", 0ms, false, LinkState::Connected, 1},
        {"paused", 3000ms, false, LinkState::Paused, 1},
        {"resumed", 0ms, true, LinkState::Connected, 1},
        {"paused again", 3000ms, false, LinkState::Paused, 1},
        {"resumed again", 0ms, true, LinkState::Connected, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.heartbeat) Heartbeat(script);
        scheduler.AdvanceBy(step.advance + 1000ms);
        EXPECT_EQ(controller->CurrentLinkState(), step.state);
        EXPECT_EQ(counting.pathLookups.load(), step.lookups);
    }
    // A new mission: the script's new socket.
    ScriptSocket next;
    Heartbeat(next);
    EXPECT_EQ(waitForLookups(2), 2);
}

// One run, three simulators: DCS, then Falcon BMS, then DCS again. Each is followed, and the
// clients hear of each; the Falcon BMS reader starts again whenever DCS has gone.
TEST_F(Supervision, DcsThenFalconBmsThenDcsAgainInOneRun) {
    SwitchableFalcon bms;
    falcon = &bms;
    Make();
    controller->Start();
    scheduler.AdvanceBy(4000ms);
    FalconReader& reader = controller->Services().Find<FalconService>()->Reader();
    StatusClient client(network, controller->ClientPort(), PlaneId::F16C);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Registered(PlaneId::F16C));
    // The listener hears of an aircraft last, after the plane row's task has been posted.
    auto waitForAircraft = [&](std::int64_t aircraft) {
        for (int i = 0; i < 2500 && (recorder.Planes().empty() || recorder.Planes().back() != aircraft); ++i)
            std::this_thread::sleep_for(2ms);
        scheduler.AdvanceBy(10ms);  // the plane row is written on the controller thread
        return controller->CurrentAircraft() == aircraft;
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // DCS flies.
        processes.Add(4712, "DCS.exe");
        auto script = std::make_unique<ScriptSocket>();
        Heartbeat(*script);
        ASSERT_TRUE(waitForAircraft(6));
        scheduler.AdvanceBy(1000ms);
        EXPECT_FALSE(reader.IsReaderRunning());
        EXPECT_EQ(Row(status_row::kPlane).description, "F/16C Viper");
        EXPECT_EQ(client.Statuses(), std::vector<std::string>{"1 0"});

        // DCS quits; the reader runs again.
        processes.Remove(4712);
        script.reset();
        scheduler.AdvanceBy(3000ms);
        EXPECT_TRUE(reader.IsReaderRunning());
        EXPECT_EQ(client.Statuses(), std::vector<std::string>{"0 0"});

        // Falcon BMS flies, then quits.
        bms.SetRunning(true);
        ASSERT_TRUE(waitForAircraft(PlaneId::F16Bms));
        EXPECT_EQ(Row(status_row::kPlane).description, "F/16C Viper for BMS");
        EXPECT_EQ(client.Statuses(), std::vector<std::string>{"1 7"});
        bms.SetRunning(false);
        ASSERT_TRUE(waitForAircraft(0));
        EXPECT_EQ(Row(status_row::kPlane).status, "N/A");
        EXPECT_EQ(client.Statuses(), std::vector<std::string>{"0 0"});
    }
    // The reader's thread reads this test's Falcon BMS until the controller stops it.
    controller->Stop();
}

// A simulator talking before the run check knows its process (or one it never knows): the
// Falcon BMS reader that starts meanwhile and finds nothing leaves that aircraft alone.
TEST_F(Supervision, FalconReaderThatFindsNothingLeavesTheLinksAircraft) {
    SwitchableFalcon bms;
    falcon = &bms;
    Make();
    controller->Start();
    // Both servers are open (steps 4 and 5); the run check (step 7) has not run yet.
    for (int i = 0; i < 300 && controller->ClientPort() == 0; ++i) scheduler.AdvanceBy(10ms);
    ASSERT_NE(controller->ClientPort(), 0);
    ASSERT_FALSE(controller->Services().Find<FalconService>()->Reader().IsReaderRunning());
    StatusClient client(network, controller->ClientPort(), PlaneId::F16C);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Registered(PlaneId::F16C));
    ScriptSocket script;
    Heartbeat(script);
    ASSERT_EQ(controller->CurrentAircraft(), 6);
    EXPECT_EQ(client.Statuses(), std::vector<std::string>{"1 0"});
    for (int i = 0; i < 4; ++i) {
        Heartbeat(script);
        scheduler.AdvanceBy(1000ms);
    }
    ASSERT_TRUE(controller->Services().Find<FalconService>()->Reader().IsReaderRunning());
    // Its first look, and the second after its pause: whatever the first led to has happened.
    ASSERT_TRUE(bms.WaitForChecks(2));
    EXPECT_EQ(controller->CurrentAircraft(), 6);
    Heartbeat(script);
    scheduler.AdvanceBy(1000ms);
    EXPECT_EQ(controller->CurrentLinkState(), LinkState::Connected);
    EXPECT_EQ(client.Statuses(), std::vector<std::string>{});
    EXPECT_FALSE(recorder.Has("plane 0"));
}

}  // namespace
}  // namespace vantrel
