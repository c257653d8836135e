// Discovery broadcasts between network namespaces made by the test: the "host" namespace holds
// one end of a veth pair per adapter, each far end sits in a namespace of its own with a
// receiver on every discovery port. Nothing here can reach a real network.
#include "ChildProcess.h"
#include "NetnsThread.h"
#include "TestSupport.h"
#include "core/protocol/MessageBuilders.h"
#include "core/net/UdpClientBroadcast.h"
#include "platform/linux/LinuxNetworkAdapters.h"

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vantrel {
namespace {

using test::NetnsThread;
using Clock = std::chrono::steady_clock;

// One received datagram: the sender's dotted address, the local discovery port it arrived on, its
// payload and its arrival time, used to check the announcement period.
struct Datagram {
    std::string source;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> bytes;
    Clock::time_point at;
};

// One socket on each discovery port, bound to any address of the namespace it was made in.
class Receiver {
public:
    // Binding to INADDR_ANY catches broadcasts on every link of the namespace. The host receiver
    // passes INADDR_LOOPBACK so it sees only what goes out over loopback.
    explicit Receiver(std::uint32_t address = INADDR_ANY) {
        for (int i = 0; i < kDiscoveryPortCount; ++i) {
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(address);
            local.sin_port = htons(static_cast<std::uint16_t>(kDiscoveryBasePort + i));
            // A failed socket or bind is reported but still stored, so the destructor skips it and
            // poll ignores the negative descriptor.
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                ADD_FAILURE() << "receiver cannot bind port " << kDiscoveryBasePort + i;
            }
            fds_[i] = fd;
        }
    }
    ~Receiver() {
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Everything that arrives until count datagrams came or the wait ends.
    std::vector<Datagram> Collect(std::size_t count, std::chrono::milliseconds wait) {
        std::vector<Datagram> got;
        // A single deadline for the whole call keeps later polls from extending the wait; each
        // poll gets only the time that is left.
        const auto deadline = Clock::now() + wait;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            std::array<pollfd, kDiscoveryPortCount> polled{};
            for (int i = 0; i < kDiscoveryPortCount; ++i)
                polled[i] = {fds_[i], POLLIN, 0};
            // A timeout or poll error loops back to the deadline check, which ends the call once
            // the time is spent.
            if (::poll(polled.data(), polled.size(), static_cast<int>(left.count())) <= 0) continue;
            for (int i = 0; i < kDiscoveryPortCount; ++i) {
                // One poll can wake several sockets, so each ready port is read once per pass.
                if (!(polled[i].revents & POLLIN)) continue;
                std::uint8_t buffer[256];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                ssize_t n = ::recvfrom(fds_[i], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                       &length);
                if (n < 0) continue;
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                got.push_back({text,
                               static_cast<std::uint16_t>(kDiscoveryBasePort + i),
                               {buffer, buffer + static_cast<std::size_t>(n)},
                               Clock::now()});
            }
        }
        return got;
    }

private:
    std::array<int, kDiscoveryPortCount> fds_{};
};

// kArrival is the long wait for things that must arrive; kQuiet is the short wait for things that
// must not arrive, or for stragglers after the rest.
constexpr auto kArrival = std::chrono::seconds(5);
constexpr auto kQuiet = std::chrono::milliseconds(300);

class BroadcastNamespaceTest : public ::testing::Test {
protected:
    // Tests are skipped when the ip tool or namespaces are unavailable. Once namespaces work, any
    // failing setup step is a test failure.
    void SetUp() override {
        if (!test::HaveProgram("ip")) GTEST_SKIP() << "iproute2 (ip) is not installed";
        if (!host.Ready()) GTEST_SKIP() << host.Error();
        ASSERT_TRUE(farA.Ready() && farB.Ready() && farC.Ready());
        // vta and vtb are fully wired: host end .1, far end .2, both up.
        ASSERT_TRUE(Pair("vta", farA, "10.71.1"));
        ASSERT_TRUE(Pair("vtb", farB, "10.71.2"));
        // The third adapter's cable is "unplugged": its far end stays down, so it has no carrier.
        ASSERT_TRUE(host.Command({"ip", "link", "add", "vtc", "type", "veth", "peer", "name", "far", "netns",
                                  std::to_string(farC.Tid())}));
        // vtc has an address and is up on the host side, but its far end is never configured or
        // brought up. The adapter is listed with no carrier.
        ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.71.3.1/24", "dev", "vtc"}));
        ASSERT_TRUE(host.Command({"ip", "link", "set", "vtc", "up"}));
        ASSERT_TRUE(host.Command({"ip", "route", "add", "default", "via", "10.71.2.2", "dev", "vtb"}));
        // Each receiver is created inside its namespace's thread, so its sockets belong to that
        // namespace.
        receiverA = farA.Run([] { return std::make_unique<Receiver>(); });
        receiverB = farB.Run([] { return std::make_unique<Receiver>(); });
        receiverHost = host.Run([] { return std::make_unique<Receiver>(INADDR_LOOPBACK); });
        // Only vta and vtb are awaited, because vtc never gets carrier.
        ASSERT_TRUE(WaitForCarrier({"vta", "vtb"}));
    }

    // Members are destroyed in reverse order, so the receivers would outlive nothing. The explicit
    // resets still close every socket before the namespace threads stop.
    void TearDown() override {
        // Sockets hold their namespace; close them before the namespaces go.
        receiverA.reset();
        receiverB.reset();
        receiverHost.reset();
    }

    // Each far end is called "far" inside its own namespace, so the same name never collides. The
    // chain stops at the first failing command.
    bool Pair(const std::string& name, NetnsThread& far, const std::string& net) {
        return host.Command({"ip", "link", "add", name, "type", "veth", "peer", "name", "far", "netns",
                             std::to_string(far.Tid())}) &&
               host.Command({"ip", "addr", "add", net + ".1/24", "dev", name}) &&
               host.Command({"ip", "link", "set", name, "up"}) &&
               far.Command({"ip", "addr", "add", net + ".2/24", "dev", "far"}) &&
               far.Command({"ip", "link", "set", "far", "up"});
    }

    // The adapter list is read on the host thread, because it reflects the namespace of the
    // calling thread.
    bool WaitForCarrier(const std::vector<std::string>& names) {
        const auto deadline = Clock::now() + kArrival;
        while (Clock::now() < deadline) {
            auto listed = host.Run([] { return linux_platform::LinuxNetworkAdapters().List(); });
            std::size_t connected = 0;
            for (const auto& adapter : listed.value_or(std::vector<AdapterInfo>{})) {
                for (const auto& name : names) {
                    // Each adapter can match at most one name, so connected reaches names.size()
                    // only when every named adapter reports kConnected.
                    connected += adapter.adapterName == name &&
                                 adapter.connectionStatus == connection_status::kConnected;
                }
            }
            if (connected == names.size()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    NetnsThread host, farA, farB, farC;
    std::unique_ptr<Receiver> receiverA, receiverB, receiverHost;
    linux_platform::LinuxNetworkAdapters adapters;
};

// Every datagram must come from source and hold exactly the discovery message for tcpPort. Each of
// the ports 9100 to 9105 must have received exactly rounds copies.
void ExpectDiscoveryFrom(const std::vector<Datagram>& got, const std::string& source, std::uint16_t tcpPort,
                         int rounds = 1) {
    const auto message = BuildDiscoveryMessage(tcpPort);
    const std::vector<std::uint8_t> expected(message.begin(), message.end());
    std::map<std::uint16_t, int> perPort;
    for (const auto& datagram : got) {
        EXPECT_EQ(datagram.source, source);
        EXPECT_EQ(datagram.bytes, expected);
        ++perPort[datagram.port];
    }
    std::map<std::uint16_t, int> each;
    // Six discovery ports; with rounds = 2 the expected total is 12.
    for (std::uint16_t port = 9100; port <= 9105; ++port)
        each[port] = rounds;
    EXPECT_EQ(perPort, each) << "from " << source;
}

TEST_F(BroadcastNamespaceTest, AdaptersAsTheSystemHasThem) {
    UdpClientBroadcast broadcaster(adapters);
    // Open runs on the host thread so the broadcaster reads and binds the host namespace's
    // adapters.
    ASSERT_TRUE(host.Run([&] { return broadcaster.Open(); }));
    std::map<std::string, AdapterView> byName;
    for (const auto& view : broadcaster.Adapters())
        byName[view.info.adapterName] = view;
    // Three entries are expected, vta, vtb and vtc, because loopback is not counted as an adapter.
    ASSERT_EQ(byName.size(), 3u) << "loopback is not an adapter";

    const auto& a = byName["vta"].info;
    EXPECT_EQ(a.friendlyName, "vta");
    EXPECT_EQ(a.ip.value, 0x0A470101u);
    EXPECT_EQ(a.ip.text, "10.71.1.1");
    EXPECT_EQ(a.ip.mask, "255.255.255.0");
    EXPECT_EQ(a.adapterType, adapter_type::kEthernet);
    // vta has no gateway because the default route goes through vtb.
    EXPECT_TRUE(a.gateway.text.empty());
    EXPECT_TRUE(byName["vta"].hasSocket);

    EXPECT_EQ(byName["vtb"].info.gateway.text, "10.71.2.2");
    EXPECT_EQ(byName["vtb"].info.gateway.value, 0x0A470202u);

    // vtc is still listed, but has no socket since it has no carrier.
    EXPECT_EQ(byName["vtc"].info.connectionStatus, connection_status::kMediaDisconnected);
    EXPECT_FALSE(byName["vtc"].hasSocket);
    EXPECT_TRUE(byName["vtc"].Listed());
}

TEST_F(BroadcastNamespaceTest, EachAdapterAnnouncesThroughItsOwnLink) {
    UdpClientBroadcast broadcaster(adapters);
    ASSERT_TRUE(host.Run([&] { return broadcaster.Open(); }));

    broadcaster.SendDiscovery(9102);
    // Asking for 7 when 6 are expected makes Collect run to its deadline, so an extra datagram
    // would be caught. A gets the longer wait because it is read first; B's datagrams are already
    // queued by then.
    const auto atA = receiverA->Collect(7, kQuiet + std::chrono::milliseconds(700));
    const auto atB = receiverB->Collect(7, kQuiet);
    ExpectDiscoveryFrom(atA, "10.71.1.1", 9102);
    ExpectDiscoveryFrom(atB, "10.71.2.1", 9102);
    // Nothing may reach the host's loopback receiver when real adapters broadcast.
    EXPECT_TRUE(receiverHost->Collect(1, kQuiet).empty());

    // One adapter only: the other link stays silent.
    const std::vector<std::uint8_t> bytes{0x42};
    broadcaster.Broadcast(bytes, 0x0A470201);
    EXPECT_EQ(receiverB->Collect(6, kArrival).size(), 6u);
    EXPECT_TRUE(receiverA->Collect(1, kQuiet).empty());

    broadcaster.Close();
    // After Close the broadcaster holds no sockets, so a discovery request sends nothing.
    broadcaster.SendDiscovery(9102);
    EXPECT_TRUE(receiverA->Collect(1, kQuiet).empty());
}

TEST_F(BroadcastNamespaceTest, LoopbackModeNeverLeavesTheMachine) {
    linux_platform::LoopbackOnlyAdapters loopback;
    // Given the loopback address, the loopback-only adapter list yields one adapter that announces
    // to 127.0.0.1.
    UdpClientBroadcast demo(loopback, kLoopbackAddress);
    ASSERT_TRUE(host.Run([&] { return demo.Open(); }));
    ASSERT_EQ(demo.AdapterCount(), 1u);
    EXPECT_EQ(demo.Adapters()[0].info.ip.text, "127.0.0.1");
    demo.SendDiscovery(9101);
    ExpectDiscoveryFrom(receiverHost->Collect(7, kQuiet + std::chrono::milliseconds(700)), "127.0.0.1", 9101);

    // Even asked to broadcast, the loopback socket sends nothing anywhere.
    UdpClientBroadcast misused(loopback);
    ASSERT_TRUE(host.Run([&] { return misused.Open(); }));
    misused.SendDiscovery(9101);
    EXPECT_TRUE(receiverHost->Collect(1, kQuiet).empty());
    EXPECT_TRUE(receiverA->Collect(1, kQuiet).empty());
    EXPECT_TRUE(receiverB->Collect(1, kQuiet).empty());
}

#ifdef VANTREL_PROGRAM
// The program itself, started in the "host" namespace: once its servers are up it announces its
// client port on every link, again and again, each link's announcement from that link's address.
TEST_F(BroadcastNamespaceTest, TheProgramAnnouncesItsClientPortOnEachLink) {
    // The program binds the loopback discovery ports itself, so the test's loopback receiver must
    // let them go first.
    receiverHost.reset(); // loopback's discovery ports are the program's to take
    test::TempDir home;
    // An owner-only home directory also serves as XDG_RUNTIME_DIR, which the XDG base directory
    // rules require to be private to its user.
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
    const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                                 {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                                 {"XDG_RUNTIME_DIR", home.path().string()},
                                                 {"DISPLAY", ""}};
    // Started through host.Run, the child process inherits the host namespace.
    auto program = host.Run([&] {
        return std::make_unique<test::ChildProcess>(std::vector<std::string>{VANTREL_PROGRAM, "--headless"},
                                                    env);
    });
    // The line that ends the wait is the last one read. It carries the client port in angle
    // brackets, which is parsed next.
    ASSERT_TRUE(program->WaitForLine("STATUS 3 ", std::chrono::seconds(15)));
    std::smatch port;
    const std::string row = program->Lines().back();
    // The pattern accepts only 9100 to 9119.
    ASSERT_TRUE(std::regex_search(row, port, std::regex("<(91[01][0-9])>"))) << row;
    const auto tcpPort = static_cast<std::uint16_t>(std::stoi(port[1]));

    // 12 datagrams means two rounds over the six ports. A gets the long wait, and B's rounds
    // arrive during it.
    const auto atA = receiverA->Collect(12, std::chrono::seconds(10));
    const auto atB = receiverB->Collect(12, std::chrono::seconds(5));
    ExpectDiscoveryFrom(atA, "10.71.1.1", tcpPort, 2);
    ExpectDiscoveryFrom(atB, "10.71.2.1", tcpPort, 2);
    // A timer repeats the announcement; it must not flood the link (the period is 1.5 s).
    if (atA.size() == 12) {
        // Index 0 starts the first round and index 6 starts the second. Requiring more than 1200
        // ms leaves margin below the 1.5 s period.
        EXPECT_GT(atA[6].at - atA[0].at, std::chrono::milliseconds(1200));
    }

    // The program must exit with status 0 after SIGINT.
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(std::chrono::seconds(15)), 0);
}

// Whether a UDP socket of the calling thread's namespace is bound to the address.
bool UdpSocketBoundTo(std::uint32_t address) {
    // Eight hex digits, a colon and the terminator fit in 10 of the 16 bytes.
    char local[16];
    std::snprintf(local, sizeof local, "%08X:", htonl(address)); // the kernel prints the raw word
    // thread-self makes the table the one of the calling thread's namespace, which is why callers
    // run this through host.Run.
    std::ifstream table("/proc/thread-self/net/udp");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, bound;
        // The second field of each row is local address:port, so a prefix match on the address
        // ignores the port. The header row never matches a hex address.
        if (fields >> slot >> bound && bound.starts_with(local)) return true;
    }
    return false;
}

// Reads the program's output until a line not read before holds the text.
bool NextLineWith(test::ChildProcess& program, const std::string& text, std::chrono::seconds wait) {
    // Lines read here are consumed, so the next call only sees later output.
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        const auto line = program.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (line && line->find(text) != std::string::npos) return true;
    }
    return false;
}

// Collects until a discovery datagram from the address arrives.
bool DiscoveryArrivesFrom(Receiver& receiver, const std::string& source, std::chrono::seconds wait) {
    // Polls in 200 ms slices and skips datagrams from other sources, such as announcements from a
    // previous address.
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        for (const auto& datagram : receiver.Collect(1, std::chrono::milliseconds(200))) {
            if (datagram.source == source) return true;
        }
    }
    return false;
}

// A laptop's Wi-Fi that comes up after the program started at login, is renumbered by its DHCP
// server, then goes away: the announcements and row 1 follow each change without a restart,
// and the gone address's socket is closed.
TEST(BroadcastNamespace, TheProgramFollowsAnAdapterThatComesChangesAndGoes) {
    if (!test::HaveProgram("ip")) GTEST_SKIP() << "iproute2 (ip) is not installed";
    NetnsThread host, far;
    // This test builds its own namespaces, independent of the fixture's.
    if (!host.Ready()) GTEST_SKIP() << host.Error();
    ASSERT_TRUE(far.Ready());
    auto receiver = far.Run([] { return std::make_unique<Receiver>(); });
    test::TempDir home;
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
    const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                                 {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                                 {"XDG_RUNTIME_DIR", home.path().string()},
                                                 {"DISPLAY", ""}};
    // started anchors the 3 s wait below, so the adapter appears a fixed time after launch.
    const auto started = Clock::now();
    auto program = host.Run([&] {
        return std::make_unique<test::ChildProcess>(std::vector<std::string>{VANTREL_PROGRAM, "--headless"},
                                                    env);
    });
    // Before wl0 exists the program has no adapter and says so, then comes up anyway.
    ASSERT_TRUE(program->WaitForLine("Network adapter not found.", std::chrono::seconds(15)));
    ASSERT_TRUE(program->WaitForLine("STATUS 3 ", std::chrono::seconds(15)));

    // Ensures the adapter is created after the program is already running and announcing.
    std::this_thread::sleep_until(started + std::chrono::seconds(3));
    ASSERT_TRUE(host.Command({"ip", "link", "add", "wl0", "type", "veth", "peer", "name", "far", "netns",
                              std::to_string(far.Tid())}));
    ASSERT_TRUE(far.Command({"ip", "addr", "add", "10.73.1.2/24", "dev", "far"}));
    ASSERT_TRUE(far.Command({"ip", "link", "set", "far", "up"}));
    ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.73.1.1/24", "dev", "wl0"}));
    ASSERT_TRUE(host.Command({"ip", "link", "set", "wl0", "up"}));
    EXPECT_TRUE(NextLineWith(*program, "Network adapter <1 ea> detected.", std::chrono::seconds(5)));
    EXPECT_TRUE(DiscoveryArrivesFrom(*receiver, "10.73.1.1", std::chrono::seconds(6)));

    // Renumbering is done by removing the old address before adding the new one on the same link.
    ASSERT_TRUE(host.Command({"ip", "addr", "del", "10.73.1.1/24", "dev", "wl0"}));
    ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.73.1.5/24", "dev", "wl0"}));
    EXPECT_TRUE(DiscoveryArrivesFrom(*receiver, "10.73.1.5", std::chrono::seconds(6)));
    EXPECT_FALSE(host.Run([] { return UdpSocketBoundTo(0x0A490101); })) << "the old address's socket stays open";

    // Deleting the host end of the veth pair also removes its far peer, so the link disappears
    // entirely.
    ASSERT_TRUE(host.Command({"ip", "link", "del", "wl0"}));
    EXPECT_TRUE(NextLineWith(*program, "Network adapter not found.", std::chrono::seconds(5)));
    EXPECT_FALSE(host.Run([] { return UdpSocketBoundTo(0x0A490105); })) << "the gone adapter's socket stays open";

    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(std::chrono::seconds(15)), 0);
    receiver.reset();
}
#endif

// Two links that carry the same address (a copied configuration, two link-local networks): the
// source address cannot tell them apart, so only the interface pin sends each adapter's
// broadcast out of its own link.
TEST(BroadcastNamespace, SameAddressOnTwoLinks) {
    NetnsThread host, farD, farE;
    if (!host.Ready()) GTEST_SKIP() << host.Error();
    if (!test::HaveProgram("ip")) GTEST_SKIP() << "iproute2 (ip) is not installed";
    for (auto [name, far] : {std::pair{"vtd", &farD}, std::pair{"vte", &farE}}) {
        ASSERT_TRUE(host.Command({"ip", "link", "add", name, "type", "veth", "peer", "name", "far", "netns",
                                  std::to_string(far->Tid())}));
        ASSERT_TRUE(host.Command({"ip", "addr", "add", "10.72.0.1/24", "dev", name, "noprefixroute"}));
        ASSERT_TRUE(host.Command({"ip", "link", "set", name, "up"}));
        ASSERT_TRUE(far->Command({"ip", "addr", "add", "10.72.0.2/24", "dev", "far"}));
        ASSERT_TRUE(far->Command({"ip", "link", "set", "far", "up"}));
    }
    auto atD = farD.Run([] { return std::make_unique<Receiver>(); });
    auto atE = farE.Run([] { return std::make_unique<Receiver>(); });

    linux_platform::LinuxNetworkAdapters adapters;
    UdpClientBroadcast broadcaster(adapters);
    std::size_t sockets = 0;
    const auto deadline = Clock::now() + kArrival;
    // Open is repeated until both adapters have a socket, since carrier arrives some time after
    // the links go up. Adapters is read fresh after each Open.
    while (sockets < 2 && Clock::now() < deadline) { // until both links have carrier
        ASSERT_TRUE(host.Run([&] { return broadcaster.Open(); }));
        sockets = 0;
        for (const auto& view : broadcaster.Adapters())
            sockets += view.hasSocket;
        if (sockets < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(sockets, 2u);

    broadcaster.SendDiscovery(9100);
    // Both links see the same source address, so only the per-link counts show that each adapter's
    // broadcast left through its own link.
    ExpectDiscoveryFrom(atD->Collect(7, kQuiet + std::chrono::milliseconds(700)), "10.72.0.1", 9100);
    ExpectDiscoveryFrom(atE->Collect(7, kQuiet), "10.72.0.1", 9100);
    broadcaster.Close();
}

// A fresh namespace has only loopback. Open still succeeds there, with zero adapters.
TEST(BroadcastNamespace, NoAdaptersBesideLoopback) {
    NetnsThread alone;
    if (!alone.Ready()) GTEST_SKIP() << alone.Error();
    linux_platform::LinuxNetworkAdapters adapters;
    UdpClientBroadcast broadcaster(adapters);
    EXPECT_TRUE(alone.Run([&] { return broadcaster.Open(); }));
    EXPECT_EQ(broadcaster.AdapterCount(), 0u);
}

} // namespace
} // namespace vantrel
