/*
 * Tests SimulatorLink against the fakes. Datagrams reach it through OnDatagram, and its commands
 * and sleeps land in one journal together with the owner's callbacks. EvaluateLink moves it
 * between connected, paused and lost, depending on the heartbeat time, the UDP table and whether
 * the simulator runs. The fixture's clock holds seconds and is turned into milliseconds for the
 * link, so a test moves time by adding to now and reads each step's effects by taking the journal.
 */
#include "LinkFakes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

using Lines = std::vector<std::string>;

const SocketAddress kScript{kLoopbackAddress, 50001};
const SocketAddress kScriptAfterRestart{kLoopbackAddress, 50002};
// The export-device commands for devices 3 and 6, as sent to kScript; in each send sequence they
// bracket a 100 ms sleep.
const std::string kExport3 = "send 127.0.0.1:50001 dcsworld,2,0,2,7,1,3,1,1";
const std::string kExport6 = "send 127.0.0.1:50001 dcsworld,2,0,2,7,1,6,1,1";

class SimulatorLinkTest : public ::testing::Test {
protected:
    // The clock gives now times 1000, and the sleep only writes "sleep <ms>" to the journal, so
    // tests never wait but still see where the link paused.
    static SimulatorLink::Environment Environment(std::atomic<std::int64_t>& now, Journal& journal) {
        return {[&now] { return now.load() * 1000; },
                [&journal](std::chrono::milliseconds pause) {
                    journal.Add("sleep " + std::to_string(pause.count()));
                }};
    }

    bool Datagram(const std::string& text, const SocketAddress& from = kScript) {
        return link.OnDatagram(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), from);
    }
    bool Heartbeat(int plane, const SocketAddress& from = kScript) {
        return Datagram("dcsworld,2,0,1,8," + std::to_string(plane) + ",0,0", from);
    }

    // Declared before everything that writes to it, with link last, because the link's constructor
    // takes owner, network and udpTable and members are built in declaration order.
    Journal journal;
    std::atomic<std::int64_t> now{1'700'000'000};  // seconds; the link reads milliseconds
    FakeNetwork network{journal};
    FakeUdpTable udpTable;
    LinkOwner owner{journal};
    SimulatorLink link{owner, network, udpTable, Environment(now, journal)};
};

TEST_F(SimulatorLinkTest, ListensOnLoopbackOnly) {
    // The link creates its UDP server when it is constructed, which replaces the fake's starting
    // 0xFFFFFFFF with the bind address.
    EXPECT_EQ(network.udpBindAddress, kLoopbackAddress);
}

TEST_F(SimulatorLinkTest, HeartbeatsConnectOncePerAddressAndCarryTheAircraft) {
    const std::string set2 = "send 127.0.0.1:50001 dcsworld,2,0,2,4,2,0,0,0";
    EXPECT_TRUE(Heartbeat(2));
    // The link does its own part first, then tells its owner.
    EXPECT_EQ(journal.Take(), (Lines{kExport3, "sleep 100", kExport6, "connected", set2, kExport3,
                                     "sleep 100", kExport6, "plane 2 status 1"}));
    EXPECT_EQ(link.CurrentAircraft(), 2);
    EXPECT_EQ(link.CurrentAircraftName(), "A10-C Warthog");
    EXPECT_EQ(link.LastHeartbeat(), now.load() * 1000);

    // Same address, same aircraft, or no aircraft: nothing to do.
    now += 1;
    EXPECT_TRUE(Heartbeat(2));
    EXPECT_TRUE(Heartbeat(0));
    EXPECT_EQ(journal.Take(), Lines{});
    EXPECT_EQ(link.CurrentAircraft(), 2);
    EXPECT_EQ(link.LastHeartbeat(), now.load() * 1000);

    // A new export start comes from a new port: connected again, and the aircraft is forgotten
    // before the heartbeat's own aircraft is applied.
    EXPECT_TRUE(Heartbeat(2, kScriptAfterRestart));
    // The nine lines repeat the first connect on port 50002: exports, connected, the aircraft
    // command, exports again, then the plane callback.
    const Lines again = journal.Take();
    ASSERT_EQ(again.size(), 9u);
    EXPECT_EQ(again[0], "send 127.0.0.1:50002 dcsworld,2,0,2,7,1,3,1,1");
    EXPECT_EQ(again[3], "connected");
    EXPECT_EQ(again[4], "send 127.0.0.1:50002 dcsworld,2,0,2,4,2,0,0,0");
    EXPECT_EQ(again[8], "plane 2 status 1");
    EXPECT_EQ(link.SimulatorAddress(), kScriptAfterRestart);
}

TEST_F(SimulatorLinkTest, PlaneChangeSendsTheScriptOnlyForItsOwnAircraft) {
    Heartbeat(0);
    // Gives the link the script's address without an aircraft, so commands it sends show up in the
    // journal.
    journal.Take();
    struct Case {
        std::int64_t code;
        bool known;
        bool sendsCommands;
        const char* name;
    };
    // Codes 6 and 1 make the link send the set-aircraft command and both exports before the owner
    // hears of the change. Code 7 has a name but sends nothing, and 9, 0 and -3 are unknown. Every
    // change still ends with the plane callback.
    const Case cases[] = {
        {6, true, true, "F/16C Viper"},
        {1, true, true, "F/A18C Hornet"},
        {7, true, false, "F/16C Viper for BMS"},
        {9, false, false, "Unknown"},
        {0, false, false, "Unknown"},
        {-3, false, false, "Unknown"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        link.ChangePlane(test.code);
        EXPECT_EQ(link.CurrentAircraft(), test.code);
        EXPECT_EQ(link.CurrentAircraftName(), test.name);
        Lines expected =
            test.sendsCommands
                ? Lines{"send 127.0.0.1:50001 dcsworld,2,0,2,4," + std::to_string(test.code) + ",0,0,0",
                        kExport3, "sleep 100", kExport6}
                : Lines{};
        expected.push_back("plane " + std::to_string(test.code) + " status " + (test.known ? "1" : "0"));
        EXPECT_EQ(journal.Take(), expected);
    }
}

TEST_F(SimulatorLinkTest, CommandsBeforeTheFirstHeartbeatGoNowhere) {
    EXPECT_FALSE(link.SendTo("dcsworld,2,0,2,7,1,3,1,1"));
    link.ChangePlane(2);
    // With no script address the three sends leave no line, yet the 100 ms sleep between the
    // exports still runs and the owner still hears of the plane.
    EXPECT_EQ(journal.Take(), (Lines{"sleep 100", "plane 2 status 1"}));
}

TEST_F(SimulatorLinkTest, BadDatagramsAreDroppedAndReceptionGoesOn) {
    const char* bad[] = {
        "dcsworld,2,0,1,8,1,0",     // too short
        "dcsworld;2,0,1,8,1,0,0,0", // no comma after the tag
        "dcsworld,3,0,1,8,1,0,0",   // wrong major version
        "dcsworld,2,0,2,8,1,0,0",   // sent as if by the server
        "dcsworld,2,0,1,9,1,0,0",   // a type the script never sends
        "dcsworlD,2,0,1,8,1,0,0",   // tag
        "xxxxxxxx,2,0,1,4,1,0,0,0",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Rejected datagrams still return true, so reception goes on, and neither the link nor its
        // owner reacts. The heartbeat after them shows the link was left usable.
        EXPECT_TRUE(Datagram(text));
        EXPECT_EQ(journal.Take(), Lines{});
        EXPECT_EQ(owner.Events(), Lines{});
    }
    EXPECT_TRUE(Heartbeat(0));
    EXPECT_EQ(owner.Events(), Lines{"connected -1"});
}

TEST_F(SimulatorLinkTest, DataGoesToTheOwnerWholeAndItsAnswerDecidesReception) {
    // Minor version 7 is accepted, and the next datagram's dsize of 999 against a five-byte
    // payload is passed on unchecked.
    EXPECT_TRUE(Datagram("dcsworld,2,7,1,4,6,17,19,1,0,0.0,0.5,0.0,1.0"));
    EXPECT_TRUE(Datagram("dcsworld,2,0,1,2,2,3,999,short"));
    owner.keepReceiving = false;
    // The datagram is still delivered; only the return value, taken from the owner's
    // keepReceiving, tells the caller to stop.
    EXPECT_FALSE(Datagram("dcsworld,2,0,1,4,2,20,1,1"));
    EXPECT_EQ(owner.Events(), (Lines{"data 4 6 17 19 [1,0,0.0,0.5,0.0,1.0] from 127.0.0.1:50001",
                                     "data 2 2 3 999 [short] from 127.0.0.1:50001",
                                     "data 4 2 20 1 [1] from 127.0.0.1:50001"}));
    // Data is not a heartbeat: neither the address nor the heartbeat time is taken from it.
    EXPECT_TRUE(link.SimulatorAddress().IsZero());
    EXPECT_EQ(link.LastHeartbeat(), SimulatorLink::kNoHeartbeat);
}

TEST_F(SimulatorLinkTest, EvaluationFollowsHeartbeatsAndTheScriptSocket) {
    struct Step {
        const char* what;
        int advanceSeconds;
        bool heartbeat;
        bool socketOpen;
        int state;
        Lines calls;
    };
    // Heartbeats are sent at the step's time, after the clock moved; the window is 2 seconds.
    const Step steps[] = {
        {"nothing yet", 0, false, false, LinkState::None, {}},
        {"first heartbeat", 0, true, true, LinkState::Connected, {}},
        {"one second later", 1, false, true, LinkState::Connected, {}},
        {"window ends", 1, false, true, LinkState::Paused, {"paused"}},
        {"still paused", 5, false, true, LinkState::Paused, {}},
        {"heartbeats again", 0, true, true, LinkState::Connected, {"resumed"}},
        {"stops, socket gone", 2, false, false, LinkState::None, {"lost"}},
        {"back", 0, true, true, LinkState::Connected, {}},
        {"paused again", 3, false, true, LinkState::Paused, {"paused"}},
        {"socket gone while paused", 0, false, false, LinkState::None, {"lost"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        now += step.advanceSeconds;
        // Open steps list the loopback endpoint at port 50001, the heartbeats' source port, beside
        // an unrelated one; closed steps list only the unrelated one.
        udpTable.Set(step.socketOpen
                         ? std::vector<SocketAddress>{{kAnyAddress, 9100}, {kLoopbackAddress, 50001}}
                         : std::vector<SocketAddress>{{kAnyAddress, 9100}});
        if (step.heartbeat) Heartbeat(0);
        // Drops the heartbeat's own lines so that each step checks only what evaluation produced.
        journal.Take();
        link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
        EXPECT_EQ(link.GetLinkState(), step.state);
        EXPECT_EQ(journal.Take(), step.calls);
    }
}

TEST_F(SimulatorLinkTest, LostForgetsTheAircraft) {
    Heartbeat(6);
    ASSERT_EQ(link.CurrentAircraft(), 6);
    // The first evaluation, at the heartbeat's time, sees it connected. Ten seconds later, with
    // the UDP table still empty, the link is lost.
    link.EvaluateLink(2);
    now += 10;
    link.EvaluateLink(2);
    EXPECT_EQ(owner.Count("lost -1"), 1);
    EXPECT_EQ(link.CurrentAircraft(), 0);
    EXPECT_EQ(link.CurrentAircraftName(), "Unknown");
}

// A connection ends once, even when no evaluation saw it connected, and the script's next
// heartbeat (from the same socket, say after a pause that outlasted the bound) is a new one.
TEST_F(SimulatorLinkTest, LostComesOncePerConnectionAndTheNextHeartbeatConnectsAgain) {
    udpTable.Set(std::vector<SocketAddress>{{kAnyAddress, 9100}});
    Heartbeat(6);
    journal.Take();
    now += 3;
    // Three seconds is past the 2-second window. With no script socket and the simulator not
    // running, the connection ends at once, though no evaluation ever saw it connected.
    link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, false);
    EXPECT_EQ(journal.Take(), Lines{"lost"});
    EXPECT_EQ(link.CurrentAircraft(), 0);
    EXPECT_TRUE(link.SimulatorAddress().IsZero());
    EXPECT_EQ(link.LastHeartbeat(), SimulatorLink::kNoHeartbeat);
    EXPECT_FALSE(link.SendTo("dcsworld,2,0,2,7,1,3,1,1"));
    // Later evaluations, one of them with the simulator running, report nothing more, since the
    // connection has already ended.
    for (int i = 0; i < 3; ++i) {
        now += 1;
        link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, i == 1);
    }
    EXPECT_EQ(journal.Take(), Lines{});
    EXPECT_EQ(owner.Count("lost -1"), 1);

    // After the loss cleared the stored address, a heartbeat from the same socket connects again,
    // starting with the exports.
    Heartbeat(6);
    const Lines again = journal.Take();
    ASSERT_GE(again.size(), 4u);
    EXPECT_EQ(again[0], kExport3);
    EXPECT_EQ(again[3], "connected");
    link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, false);
    EXPECT_EQ(link.GetLinkState(), LinkState::Connected);
}

// With the script's socket open and no heartbeat: paused for as long as the simulator's process
// runs; without it, for ten seconds of silence at most.
TEST_F(SimulatorLinkTest, SilenceWithoutTheSimulatorProcessEndsThePause) {
    struct Case {
        bool simulatorRunning;
        int silentSeconds;
        int state;
    };
    // With the window at 2 seconds, one silent second stays connected and three seconds pause.
    // Without the simulator's process the pause ends at 10 seconds (9 is still paused), while with
    // it even 86400 seconds of silence stay paused.
    const Case cases[] = {
        {true, 1, LinkState::Connected}, {false, 1, LinkState::Connected}, {true, 3, LinkState::Paused},
        {false, 3, LinkState::Paused},   {false, 9, LinkState::Paused},    {false, 10, LinkState::None},
        {true, 10, LinkState::Paused},   {true, 86400, LinkState::Paused}, {false, 86400, LinkState::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.silentSeconds) + (c.simulatorRunning ? " running" : " not running"));
        // A new link for each case, so the cases do not share link state. The clock keeps counting
        // up, but each case sends a heartbeat first, so only its silent seconds count.
        SimulatorLink fresh{owner, network, udpTable, Environment(now, journal)};
        udpTable.Set(std::vector<SocketAddress>{{kAnyAddress, 9100}, {kLoopbackAddress, 50001}});
        const std::string heartbeat = "dcsworld,2,0,1,8,0,0,0";
        fresh.OnDatagram(reinterpret_cast<const std::uint8_t*>(heartbeat.data()), heartbeat.size(), kScript);
        fresh.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, c.simulatorRunning);
        now += c.silentSeconds;
        fresh.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, c.simulatorRunning);
        EXPECT_EQ(fresh.GetLinkState(), c.state);
    }
}

// Another source gives the aircraft back only while it is still its own.
TEST_F(SimulatorLinkTest, ReleasingAnAircraftClearsOnlyThatOne) {
    struct Case {
        std::int64_t current;
        bool cleared;
    };
    // Releasing PlaneId::F16Bms clears the aircraft only when the current code is 7, which also
    // tells the owner "plane 0 status 0". Code 6, code 2 and no aircraft stay as they are, with no
    // callback.
    for (const Case& c : {Case{7, true}, Case{6, false}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.current);
        link.ChangePlane(c.current);
        // Discards the plane change's own lines so that only the release's effects are checked.
        journal.Take();
        EXPECT_EQ(link.ReleasePlane(PlaneId::F16Bms), c.cleared);
        EXPECT_EQ(link.CurrentAircraft(), c.cleared ? 0 : c.current);
        EXPECT_EQ(journal.Take(), c.cleared ? Lines{"plane 0 status 0"} : Lines{});
    }
}

} // namespace
} // namespace vantrel::test
