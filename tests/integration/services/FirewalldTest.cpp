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

// firewalld's name and the zone methods queryPort, addPort and removePort, on its own thread.
class FirewalldStandIn {
public:
    FirewalldStandIn(const std::string& address, std::set<std::string> openBefore = {}, bool refuse = false)
        : open_(std::move(openBefore)), refuse_(refuse) {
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

private:
    static FirewalldStandIn& Self(void* data) { return *static_cast<FirewalldStandIn*>(data); }

    static int Query(sd_bus_message* m, void* data, sd_bus_error*) {
        const char *zone, *port, *protocol;
        if (int r = sd_bus_message_read(m, "sss", &zone, &port, &protocol); r < 0) return r;
        auto& self = Self(data);
        std::lock_guard lock(self.mutex_);
        return sd_bus_reply_method_return(m, "b", self.open_.count(std::string(port) + "/" + protocol) != 0);
    }
    static int Change(sd_bus_message* m, void* data, sd_bus_error* error, bool add) {
        const char *zone, *port, *protocol;
        int timeout = 0;
        int r = add ? sd_bus_message_read(m, "sssi", &zone, &port, &protocol, &timeout)
                    : sd_bus_message_read(m, "sss", &zone, &port, &protocol);
        if (r < 0) return r;
        auto& self = Self(data);
        if (self.refuse_)
            return sd_bus_error_set(error, "org.fedoraproject.FirewallD1.NotAuthorizedException",
                                    "org.fedoraproject.FirewallD1.all");
        std::lock_guard lock(self.mutex_);
        const std::string key = std::string(port) + "/" + protocol;
        self.calls_.push_back(std::string(add ? "add " : "remove ") + "'" + zone + "' " + key +
                              (add ? " " + std::to_string(timeout) : ""));
        if (add) self.open_.insert(key);
        else self.open_.erase(key);
        return sd_bus_reply_method_return(m, "s", "public");
    }
    static int Add(sd_bus_message* m, void* data, sd_bus_error* e) { return Change(m, data, e, true); }
    static int Remove(sd_bus_message* m, void* data, sd_bus_error* e) { return Change(m, data, e, false); }

    void Serve(const std::string& address, std::promise<bool>& ready) {
        static const sd_bus_vtable kZone[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("queryPort", "sss", "b", Query, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("addPort", "sssi", "s", Add, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("removePort", "sss", "s", Remove, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        sd_bus* bus = nullptr;
        sd_bus_slot* slot = nullptr;
        bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                  sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                  sd_bus_add_object_vtable(bus, &slot, "/org/fedoraproject/FirewallD1",
                                           "org.fedoraproject.FirewallD1.zone", kZone, this) >= 0 &&
                  sd_bus_request_name(bus, "org.fedoraproject.FirewallD1", 0) >= 0;
        ready.set_value(ok);
        while (ok && !stop_) {
            int r = sd_bus_process(bus, nullptr);
            if (r < 0) break;
            if (r == 0) sd_bus_wait(bus, 50'000);
        }
        sd_bus_slot_unref(slot);
        if (bus != nullptr) sd_bus_flush_close_unref(bus);
    }

    std::mutex mutex_;
    std::set<std::string> open_;
    std::vector<std::string> calls_;
    const bool refuse_;
    std::atomic<bool> stop_{false};
    bool ok_ = false;
    std::thread thread_;
};

const std::vector<FirewalldPort> kPorts{{"9100-9110", "tcp"}, {"9100-9110", "udp"}};

class FirewalldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDaemon)) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.Ready()) << "the private bus did not start";
    }
    PrivateBus bus;
};

TEST_F(FirewalldTest, PortsOpenInTheDefaultZoneForTheRunAndClose) {
    FirewalldStandIn firewalld(bus.Address());
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address());
    ASSERT_TRUE(ports.Running());
    std::string reason;
    ASSERT_TRUE(ports.Open(kPorts, reason)) << reason;
    // Runtime only: the timeout 0 keeps them until removed, and nothing permanent is called.
    EXPECT_EQ(firewalld.Calls(), (std::vector<std::string>{"add '' 9100-9110/tcp 0", "add '' 9100-9110/udp 0"}));
    ASSERT_TRUE(ports.Close(reason)) << reason;
    EXPECT_EQ(firewalld.Calls().size(), 4u);
    EXPECT_EQ(firewalld.Calls()[2], "remove '' 9100-9110/tcp");
    EXPECT_EQ(firewalld.Calls()[3], "remove '' 9100-9110/udp");
}

TEST_F(FirewalldTest, APortThePilotOpenedIsNeitherAddedNorClosed) {
    FirewalldStandIn firewalld(bus.Address(), {"9100-9110/udp"});
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address());
    std::string reason;
    ASSERT_TRUE(ports.Open(kPorts, reason)) << reason;
    ASSERT_TRUE(ports.Close(reason)) << reason;
    EXPECT_EQ(firewalld.Calls(), (std::vector<std::string>{"add '' 9100-9110/tcp 0", "remove '' 9100-9110/tcp"}));
}

TEST_F(FirewalldTest, ARefusalIsReportedWithFirewalldsReason) {
    FirewalldStandIn firewalld(bus.Address(), {}, /*refuse=*/true);
    ASSERT_TRUE(firewalld.Ok());
    FirewalldPorts ports(bus.Address());
    std::string reason;
    EXPECT_FALSE(ports.Open(kPorts, reason));
    EXPECT_NE(reason.find("9100-9110/tcp"), std::string::npos) << reason;
    EXPECT_NE(reason.find("org.fedoraproject.FirewallD1.all"), std::string::npos) << reason;
    EXPECT_TRUE(ports.Opened().empty());
}

TEST_F(FirewalldTest, WithoutFirewalldOrWithoutABusNothingIsAsked) {
    EXPECT_FALSE(FirewalldPorts(bus.Address()).Running());
    FirewalldPorts nowhere("unix:path=/nonexistent/bus");
    EXPECT_FALSE(nowhere.Running());
    std::string reason;
    EXPECT_FALSE(nowhere.Open(kPorts, reason));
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
                                                     {"XDG_RUNTIME_DIR", home.path().string()},
                                                     {"DISPLAY", ""},
                                                     {"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}};
        return ns.Run([&] {
            return std::make_unique<test::ChildProcess>(std::vector<std::string>{VANTREL_PROGRAM, "--headless"}, env);
        });
    }
    test::NetnsThread ns;
    test::TempDir home;
};

TEST_F(FirewalldProgramTest, FirewalldIsAskedForThePortsAndClosesThemAtExit) {
    FirewalldStandIn firewalld(bus.Address());
    ASSERT_TRUE(firewalld.Ok());
    auto program = Start();
    ASSERT_TRUE(program->WaitForLine("STATUS 0 Firewall ", 15s));
    EXPECT_EQ(program->Lines().back(),
              "STATUS 0 Firewall | Success | firewalld accepts TCP and UDP 9100-9110 until the program ends.");
    EXPECT_EQ(firewalld.Calls(), (std::vector<std::string>{"add '' 9100-9110/tcp 0", "add '' 9100-9110/udp 0"}));
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(15s), 0);
    EXPECT_EQ(firewalld.Calls().size(), 4u);
}

TEST_F(FirewalldProgramTest, ARefusalIsNoSuccessAndSaysWhyAndWhatToRun) {
    FirewalldStandIn firewalld(bus.Address(), {}, /*refuse=*/true);
    ASSERT_TRUE(firewalld.Ok());
    auto program = Start();
    ASSERT_TRUE(program->WaitForLine("STATUS 0 Firewall ", 15s));
    const std::string row = program->Lines().back();
    EXPECT_EQ(row.rfind("STATUS 0 Firewall | N/A | firewalld did not open the ports (9100-9110/tcp: "
                        "org.fedoraproject.FirewallD1.all).", 0),
              0u)
        << row;
    EXPECT_NE(row.find("sudo firewall-cmd --add-port=9100-9110/tcp --add-port=9100-9110/udp"), std::string::npos);
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(15s), 0);
}

#endif

}  // namespace
}  // namespace vantrel
