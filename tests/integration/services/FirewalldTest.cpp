// firewalld asked over D-Bus to accept the phones' ports. firewalld itself would change this
// machine's firewall, so a stand-in answers for it: it owns firewalld's name on a private bus
// (a real dbus-daemon started here) and serves the zone methods the program calls.
#include "ChildProcess.h"
#include "NetnsThread.h"
#include "TestSupport.h"
#include "platform/linux/FirewalldPorts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using linux_platform::FirewalldPort;
using linux_platform::FirewalldPorts;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// A dbus-daemon of the test's own, listening in a temporary folder.
class PrivateBus {
public:
    PrivateBus() {
        const auto config = dir.path() / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><listen>unix:path="
                              << (dir.path() / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                                 "<allow receive_sender=\"*\"/></policy></busconfig>\n";
        daemon = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            kDaemon, "--config-file=" + config.string(), "--nofork", "--nopidfile", "--nosyslog"});
        for (int i = 0; i < 100 && !std::filesystem::exists(dir.path() / "bus"); ++i)
            std::this_thread::sleep_for(50ms);
    }
    bool Ready() const { return std::filesystem::exists(dir.path() / "bus"); }
    std::string Address() const { return "unix:path=" + (dir.path() / "bus").string(); }

private:
    test::TempDir dir;
    std::unique_ptr<test::ChildProcess> daemon;
};

// firewalld's name and the methods the program calls, on a thread of its own. Like firewalld it
// answers one call at a time: a call that waits (as firewalld waits on polkit's password prompt)
// holds back those after it. Ports are "zone:port/protocol".
class FirewalldStandIn {
public:
    struct Setup {
        std::set<std::string> openBefore;
        std::map<std::string, std::string> zoneOfInterface;  // others: in no zone
        std::set<std::string> refused;                       // protocols whose changes polkit refuses
        std::map<std::string, std::chrono::milliseconds> answerAfter;  // per protocol, for additions
    };
    static Setup With(const std::function<void(Setup&)>& fill) {
        Setup setup;
        fill(setup);
        return setup;
    }
    explicit FirewalldStandIn(const std::string& address, Setup setup = {}) : setup_(std::move(setup)) {
        open_ = setup_.openBefore;
        std::promise<bool> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, address, &ready] { Serve(address, ready); });
        ok_ = started.get();
    }
    ~FirewalldStandIn() {
        stop_ = true;
        thread_.join();
    }
    bool Ok() const { return ok_; }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::set<std::string> Open() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    static FirewalldStandIn& Self(void* data) { return *static_cast<FirewalldStandIn*>(data); }

    static int Query(sd_bus_message* m, void* data, sd_bus_error*) {
        const char *zone, *port, *protocol;
        if (int r = sd_bus_message_read(m, "sss", &zone, &port, &protocol); r < 0) return r;
        auto& self = Self(data);
        std::lock_guard lock(self.mutex_);
        return sd_bus_reply_method_return(m, "b", self.open_.count(std::string(zone) + ":" + port + "/" + protocol) != 0);
    }
    static int DefaultZone(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "s", "public"); }
    static int ZoneOfInterface(sd_bus_message* m, void* data, sd_bus_error*) {
        const char* interface;
        if (int r = sd_bus_message_read(m, "s", &interface); r < 0) return r;
        const auto& zones = Self(data).setup_.zoneOfInterface;
        const auto it = zones.find(interface);
        return sd_bus_reply_method_return(m, "s", it == zones.end() ? "" : it->second.c_str());
    }
    static int Change(sd_bus_message* m, void* data, sd_bus_error* error, bool add) {
        const char *zone, *port, *protocol;
        int timeout = 0;
        int r = add ? sd_bus_message_read(m, "sssi", &zone, &port, &protocol, &timeout)
                    : sd_bus_message_read(m, "sss", &zone, &port, &protocol);
        if (r < 0) return r;
        auto& self = Self(data);
        if (self.setup_.refused.count(protocol))
            return sd_bus_error_set(error, "org.fedoraproject.FirewallD1.NotAuthorizedException",
                                    "org.fedoraproject.FirewallD1.all");
        if (add && self.setup_.answerAfter.count(protocol)) std::this_thread::sleep_for(self.setup_.answerAfter.at(protocol));
        std::lock_guard lock(self.mutex_);
        const std::string key = std::string(zone) + ":" + port + "/" + protocol;
        self.calls_.push_back(std::string(add ? "add " : "remove ") + key + (add ? " " + std::to_string(timeout) : ""));
        if (add == (self.open_.count(key) != 0))
            return sd_bus_error_set(error, "org.fedoraproject.FirewallD1.Exception",
                                    (std::string(add ? "ALREADY_ENABLED: " : "NOT_ENABLED: ") + key).c_str());
        if (add) self.open_.insert(key);
        else self.open_.erase(key);
        return sd_bus_reply_method_return(m, "s", zone);
    }
    static int Add(sd_bus_message* m, void* data, sd_bus_error* e) { return Change(m, data, e, true); }
    static int Remove(sd_bus_message* m, void* data, sd_bus_error* e) { return Change(m, data, e, false); }

    void Serve(const std::string& address, std::promise<bool>& ready) {
        static const sd_bus_vtable kZone[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("queryPort", "sss", "b", Query, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("addPort", "sssi", "s", Add, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("removePort", "sss", "s", Remove, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("getZoneOfInterface", "s", "s", ZoneOfInterface, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        static const sd_bus_vtable kMain[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("getDefaultZone", "", "s", DefaultZone, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        sd_bus* bus = nullptr;
        sd_bus_slot* zoneSlot = nullptr;
        sd_bus_slot* mainSlot = nullptr;
        bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                  sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                  sd_bus_add_object_vtable(bus, &zoneSlot, "/org/fedoraproject/FirewallD1",
                                           "org.fedoraproject.FirewallD1.zone", kZone, this) >= 0 &&
                  sd_bus_add_object_vtable(bus, &mainSlot, "/org/fedoraproject/FirewallD1",
                                           "org.fedoraproject.FirewallD1", kMain, this) >= 0 &&
                  sd_bus_request_name(bus, "org.fedoraproject.FirewallD1", 0) >= 0;
        ready.set_value(ok);
        while (ok && !stop_) {
            int r = sd_bus_process(bus, nullptr);
            if (r < 0) break;
            if (r == 0) sd_bus_wait(bus, 50'000);
        }
        sd_bus_slot_unref(zoneSlot);
        sd_bus_slot_unref(mainSlot);
        if (bus != nullptr) sd_bus_flush_close_unref(bus);
    }

    const Setup setup_;
    std::mutex mutex_;
    std::set<std::string> open_;
    std::vector<std::string> calls_;
    std::atomic<bool> stop_{false};
    bool ok_ = false;
    std::thread thread_;
};

const std::vector<FirewalldPort> kPorts{{"9100-9110", "tcp", ""}, {"9100-9110", "udp", ""}};
constexpr std::chrono::seconds kLifetime{600};

class FirewalldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDaemon)) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.Ready()) << "the private bus did not start";
    }
    std::filesystem::path Record() const { return state.path() / "firewalld-ports"; }
    PrivateBus bus;
    test::TempDir state;
};

// The phones' interfaces are in zones of their own: the ports open there, for a lifetime, and
// each is in the record before firewalld is asked; closing empties both.
TEST_F(FirewalldTest, PortsOpenInTheInterfacesZonesForALifetimeAndClose) {
    FirewalldStandIn firewalld(bus.Address(), FirewalldStandIn::With([](auto& s) { s.zoneOfInterface = {{"wlan0", "home"}}; }));
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address(), Record());
    ASSERT_TRUE(ports.Running());
    std::vector<std::string> zones;
    std::string reason;
    ASSERT_TRUE(ports.Open(kPorts, {"wlan0", "eth0"}, kLifetime, zones, reason)) << reason;
    EXPECT_EQ(zones, (std::vector<std::string>{"home", "public"}));  // eth0 is in no zone: the default one
    EXPECT_EQ(firewalld.Open(), (std::set<std::string>{"home:9100-9110/tcp", "home:9100-9110/udp",
                                                        "public:9100-9110/tcp", "public:9100-9110/udp"}));
    for (const auto& call : firewalld.Calls()) EXPECT_TRUE(call.ends_with(" 600")) << call;
    EXPECT_EQ(FirewalldPorts(bus.Address(), Record()).Recorded().size(), 4u) << "the record is on disk";

    // Asked again (a renewal, eth0 gone): each port of the record is taken out and in again, which
    // gives it a new lifetime; the zone no longer asked for is closed.
    ASSERT_TRUE(ports.Open(kPorts, {"wlan0"}, kLifetime, zones, reason)) << reason;
    EXPECT_EQ(firewalld.Open(), (std::set<std::string>{"home:9100-9110/tcp", "home:9100-9110/udp"}));
    EXPECT_EQ(firewalld.Calls().size(), 4u + 2u + 4u);

    ASSERT_TRUE(ports.Close(3s, reason)) << reason;
    EXPECT_TRUE(firewalld.Open().empty());
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

TEST_F(FirewalldTest, APortThePilotOpenedIsNeitherAddedNorClosed) {
    FirewalldStandIn firewalld(bus.Address(), FirewalldStandIn::With([](auto& s) { s.openBefore = {"public:9100-9110/udp"}; }));
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address(), Record());
    std::vector<std::string> zones;
    std::string reason;
    ASSERT_TRUE(ports.Open(kPorts, {}, kLifetime, zones, reason)) << reason;
    ASSERT_TRUE(ports.Close(3s, reason)) << reason;
    EXPECT_EQ(firewalld.Calls(), (std::vector<std::string>{"add public:9100-9110/tcp 600", "remove public:9100-9110/tcp"}));
    EXPECT_EQ(firewalld.Open(), std::set<std::string>{"public:9100-9110/udp"});
}

// polkit refuses UDP only: the TCP port that did open is still closed at the end.
TEST_F(FirewalldTest, ARefusalIsReportedAndWhatDidOpenStillCloses) {
    FirewalldStandIn firewalld(bus.Address(), FirewalldStandIn::With([](auto& s) { s.refused = {"udp"}; }));
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address(), Record());
    std::vector<std::string> zones;
    std::string reason;
    EXPECT_FALSE(ports.Open(kPorts, {}, kLifetime, zones, reason));
    EXPECT_EQ(reason, "9100-9110/udp in public: org.fedoraproject.FirewallD1.all");
    EXPECT_EQ(ports.Recorded(), (std::vector<FirewalldPort>{{"9100-9110", "tcp", "public"}}));
    ASSERT_TRUE(ports.Close(3s, reason)) << reason;
    EXPECT_TRUE(firewalld.Open().empty());
}

// The pilot answers the prompt after the call's limit: the port opens all the same. It was
// recorded before firewalld was asked, so the end closes it; a call still waiting returns at
// once when interrupted.
TEST_F(FirewalldTest, APromptAnsweredLateIsClosedAtTheEnd) {
    FirewalldStandIn firewalld(bus.Address(), FirewalldStandIn::With([](auto& s) { s.answerAfter = {{"udp", 1500ms}}; }));
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address(), Record(), 300ms);
    std::vector<std::string> zones;
    std::string reason;
    EXPECT_FALSE(ports.Open(kPorts, {}, kLifetime, zones, reason));
    EXPECT_EQ(reason, "9100-9110/udp in public: no answer within 300 ms");
    EXPECT_EQ(ports.Recorded().size(), 2u);
    ASSERT_TRUE(ports.Close(5s, reason)) << reason;
    EXPECT_TRUE(firewalld.Open().empty());
    EXPECT_EQ(firewalld.Calls().back(), "remove public:9100-9110/udp");

    FirewalldPorts waiting(bus.Address(), Record(), 60s);
    std::thread interrupter([&] {
        std::this_thread::sleep_for(300ms);
        waiting.Interrupt();
    });
    EXPECT_FALSE(waiting.Open(kPorts, {}, kLifetime, zones, reason));
    interrupter.join();
    EXPECT_EQ(reason, "9100-9110/udp in public: no answer: the program is ending");
    waiting.ClearInterrupt();
    ASSERT_TRUE(waiting.Close(5s, reason)) << reason;
    EXPECT_TRUE(firewalld.Open().empty());
}

TEST_F(FirewalldTest, WithoutFirewalldOrWithoutABusNothingIsAsked) {
    EXPECT_FALSE(FirewalldPorts(bus.Address()).Running());
    FirewalldPorts nowhere("unix:path=/nonexistent/bus");
    EXPECT_FALSE(nowhere.Running());
    std::vector<std::string> zones;
    std::string reason;
    EXPECT_FALSE(nowhere.Open(kPorts, {}, kLifetime, zones, reason));
    EXPECT_NE(reason.find("system bus cannot be reached"), std::string::npos) << reason;
}

#ifdef VANTREL_PROGRAM

// The program itself, in a network namespace of the test's own, with firewalld's stand-in on
// the bus it takes for the system bus.
class FirewalldProgramTest : public FirewalldTest {
protected:
    void SetUp() override {
        FirewalldTest::SetUp();
        if (!ns.Ready()) GTEST_SKIP() << ns.Error();
        std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
    }
    std::unique_ptr<test::ChildProcess> Start() {
        const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                                     {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                                     {"XDG_STATE_HOME", (home.path() / "state").string()},
                                                     {"XDG_RUNTIME_DIR", home.path().string()},
                                                     {"DISPLAY", ""},
                                                     {"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}};
        return ns.Run([&] {
            return std::make_unique<test::ChildProcess>(std::vector<std::string>{VANTREL_PROGRAM, "--headless"}, env);
        });
    }
    // Row 0 once the firewall has answered (it says it waits for permission until then).
    static std::string FirewallRow(test::ChildProcess& program) {
        for (std::size_t from = 0; program.WaitForLineFrom(from, "STATUS 0 Firewall | ", 15s); ++from) {
            while (program.Lines()[from].find("STATUS 0 Firewall | ") == std::string::npos) ++from;
            if (program.Lines()[from].find("| StandBy |") == std::string::npos) return program.Lines()[from];
        }
        return {};
    }
    test::NetnsThread ns;
    test::TempDir home;
};

// A run killed without its teardown leaves its ports in the record; the next run takes them
// as its own, and its exit closes them.
TEST_F(FirewalldProgramTest, PortsOfARunThatWasKilledCloseWithTheNextRun) {
    FirewalldStandIn firewalld(bus.Address());
    ASSERT_TRUE(firewalld.Ok());
    auto first = Start();
    EXPECT_EQ(FirewallRow(*first),
              "STATUS 0 Firewall | Success | firewalld accepts TCP and UDP 9100-9110 while the program runs (zone: "
              "public). They close when it ends, or by themselves within 10 minutes if it cannot close them.");
    EXPECT_EQ(firewalld.Calls(), (std::vector<std::string>{"add public:9100-9110/tcp 600", "add public:9100-9110/udp 600"}));
    first->Signal(SIGKILL);
    first->Wait(10s);
    EXPECT_EQ(firewalld.Open().size(), 2u);

    auto second = Start();
    EXPECT_EQ(FirewallRow(*second).rfind("STATUS 0 Firewall | Success | ", 0), 0u);
    second->Signal(SIGINT);
    EXPECT_EQ(second->Wait(15s), 0);
    EXPECT_TRUE(firewalld.Open().empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "state/Morvane/firewalld-ports"));
}

// firewalld refuses UDP only: row 0 says so, and the TCP port that did open closes at exit.
TEST_F(FirewalldProgramTest, ARefusalIsNoSuccessSaysWhyAndWhatOpenedStillCloses) {
    FirewalldStandIn firewalld(bus.Address(), FirewalldStandIn::With([](auto& s) { s.refused = {"udp"}; }));
    ASSERT_TRUE(firewalld.Ok());
    auto program = Start();
    const std::string row = FirewallRow(*program);
    EXPECT_EQ(row.rfind("STATUS 0 Firewall | N/A | firewalld did not open the ports (9100-9110/udp in public: "
                        "org.fedoraproject.FirewallD1.all).", 0),
              0u)
        << row;
    EXPECT_NE(row.find("sudo firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp"), std::string::npos);
    EXPECT_EQ(firewalld.Open(), std::set<std::string>{"public:9100-9110/tcp"});
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(15s), 0);
    EXPECT_TRUE(firewalld.Open().empty());
}

#endif

}  // namespace
}  // namespace vantrel
