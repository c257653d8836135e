#include "RelayRig.h"
#include "TestSupport.h"
#include "core/protocol/ClientMessageBuilders.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

std::string Heartbeat(int plane) {
    return "dcsworld,2,0,1,8," + std::to_string(plane) + ",0,0";
}

// Script commands until one equals expected; false when it never comes.
bool ScriptReceives(RawSocket& script, const std::string& expected) {
    for (int i = 0; i < 20; ++i) {
        int error = 0;
        const std::string got = script.Receive(error);
        if (got.empty()) return false;
        if (got == expected) return true;
    }
    return false;
}

// "dtype plane device [payload]" of the messages a client got before the marker (link status 3).
std::vector<std::string> UntilMarker(TestClient& client) {
    std::vector<std::string> out;
    while (auto m = client.Next()) {
        if (m->header.dtype == 9 && m->payload == "3") return out;
        out.push_back(std::to_string(m->header.dtype) + " " + std::to_string(m->header.plane_id) + " " +
                      std::to_string(m->header.deviceno) + " " + std::to_string(m->payload.size()) +
                      (m->header.dtype == 9 || m->header.dtype == 4 ? " " + m->payload : ""));
    }
    out.push_back("no marker");
    return out;
}

class RelaySockets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
    }
    // The script's heartbeat for an aircraft, and the commands that answer it, so that the link's
    // aircraft is known when this returns.
    void Fly(int plane) {
        ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), Heartbeat(plane)));
        ASSERT_TRUE(ScriptReceives(script, "dcsworld,2,0,2,4," + std::to_string(plane) + ",0,0,0"));
        ASSERT_TRUE(ScriptReceives(script, "dcsworld,2,0,2,7,1,6,1,1"));
        // The heartbeat's time is stored after the aircraft change that answered it.
        for (int i = 0; i < 500 && !owner.HeartbeatTakenNow(); ++i)
            std::this_thread::sleep_for(2ms);
        owner.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
    }
    void Marker() { owner.relay.SendLinkStatus('3', ClientRelay::kAllClients); }
    // Connects and registers; the link status answer shows that the registration was handled.
    void Register(TestClient& client, const std::vector<std::uint8_t>& registration) {
        ASSERT_TRUE(client.Connect(owner.ClientPort()));
        ASSERT_TRUE(client.Send(registration));
        const auto answer = client.Next();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->header.dtype, 9u);
        EXPECT_EQ(answer->payload, "1");
    }

    LoopbackRelay owner;
    RawSocket script{SOCK_DGRAM};
};

TEST_F(RelaySockets, ClientsOfBothFormsGetTheirAircraftsPagesAndValueSetsOnly) {
    const std::string cdu = ReadFileBytes(TestDataPath("indication/a10c_WAYPT.txt"));
    const std::string ded = ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt"));
    Fly(2);
    TestClient single, list, viper, silent;
    Register(single, BuildSubscribeSingle(2, 3));
    Register(list, BuildSubscribeList(2, "m1,d3"));
    Register(viper, BuildSubscribeSingle(6, 6));
    ASSERT_TRUE(silent.Connect(owner.ClientPort()));
    // Accepted on its own thread: wait until it is in the table.
    for (int i = 0; i < 1000 && owner.relay.Clients().size() < 4; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(owner.relay.Clients().size(), 4u);

    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 2, 3, cdu)));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(4, 2, 22, "0,1,0.5,1")));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, ded))); // not the current aircraft
    ASSERT_TRUE(ScriptReceives(script, "dcsworld,2,0,2,4,6,0,0,0"));
    Marker();
    const std::vector<std::string> a10 = {"2 2 3 480", "4 2 22 9 0,1,0.5,1"};
    EXPECT_EQ(UntilMarker(single), a10);
    EXPECT_EQ(UntilMarker(list), a10);
    EXPECT_EQ(UntilMarker(viper), std::vector<std::string>{});
    EXPECT_EQ(UntilMarker(silent), std::vector<std::string>{});

    // The DED page changed the aircraft; now it is relayed, with commas in value sets intact.
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 6, 6, ded)));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(4, 6, 17, "1,0,0.0,0.5,0.0,1.0")));
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(2, 2, 3, cdu)));
    ASSERT_TRUE(ScriptReceives(script, "dcsworld,2,0,2,4,2,0,0,0"));
    Marker();
    EXPECT_EQ(UntilMarker(viper), (std::vector<std::string>{"2 6 6 480", "4 6 17 19 1,0,0.0,0.5,0.0,1.0"}));
    EXPECT_EQ(UntilMarker(single), std::vector<std::string>{});
    EXPECT_EQ(UntilMarker(list), std::vector<std::string>{});
}

TEST_F(RelaySockets, StreamCutsGarbageAndInputsForAnotherAircraft) {
    Fly(6);
    TestClient client, bystander;
    Register(bystander, BuildSubscribeSingle(6, 6));
    ASSERT_TRUE(client.Connect(owner.ClientPort()));

    // Two registrations in one write: two answers.
    auto two = BuildSubscribeSingle(6, 6);
    const auto list = BuildSubscribeList(6, "d6");
    two.insert(two.end(), list.begin(), list.end());
    ASSERT_TRUE(client.Send(two));
    for (int answer = 0; answer < 2; ++answer) {
        const auto m = client.Next();
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->header.dtype, 9u);
    }

    // One registration in three writes, with pauses so that they come as separate reads.
    const std::string bytes(list.begin(), list.end());
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 7}, {7, 29}, {29, bytes.size()}}) {
        ASSERT_TRUE(client.Send(bytes.substr(from, to - from)));
        std::this_thread::sleep_for(30ms);
    }
    const auto answer = client.Next();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->header.dtype, 9u);
    EXPECT_EQ(answer->payload, "1");

    // A click for another aircraft is dropped; one for the current aircraft reaches the script.
    const std::string click = "17,3001,1";
    ASSERT_TRUE(client.Send(
        BuildClientMessage(6, 2, 6, {reinterpret_cast<const std::uint8_t*>(click.data()), click.size()})));
    ASSERT_TRUE(client.Send(
        BuildClientMessage(6, 6, 6, {reinterpret_cast<const std::uint8_t*>(click.data()), click.size()})));
    int error = 0;
    EXPECT_EQ(script.Receive(error), "dcsworld,2,0,2,6,6,6,9,17,3001,1");

    // Garbage ends that client alone.
    ASSERT_TRUE(client.Send("GET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    EXPECT_FALSE(client.Next().has_value());
    EXPECT_NE(client.lastError, EAGAIN); // ended, not timed out
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), ScriptDatagram(4, 6, 17, "1,2")));
    const auto relayed = bystander.Next();
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->header.dtype, 4u);
    EXPECT_EQ(relayed->payload, "1,2");
    EXPECT_EQ(owner.relay.Clients().size(), 1u);
}

TEST_F(RelaySockets, EveryClientGetsOneShutdownNoticeAtTeardown) {
    Fly(2);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        Register(*clients.back(), BuildSubscribeSingle(2, 3));
    }
    owner.Stop();
    for (auto& client : clients) {
        const auto messages = client->Drain();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].header.dtype, 8u);
        EXPECT_EQ(messages[0].header.stype, 2u);
        EXPECT_EQ(messages[0].header.dsize, 0u);
    }
}

TEST_F(RelaySockets, AClientThatConnectsDuringTeardownGetsTheNoticeAndNothingElse) {
    Fly(2);
    TestClient before;
    Register(before, BuildSubscribeSingle(2, 3));
    // Teardown has begun: the program's flag is down while the services ahead of the servers stop.
    owner.running = false;
    TestClient during;
    ASSERT_TRUE(during.Connect(owner.ClientPort()));
    for (int i = 0; i < 500 && owner.relay.Clients().size() < 2; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(owner.relay.Clients().size(), 2u) << "the connection was accepted and recorded";
    // The script is still heard from, but nothing reaches the clients any more.
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(),
                              ScriptDatagram(2, 2, 3, ReadFileBytes(TestDataPath("indication/a10c_WAYPT.txt")))));
    owner.Stop();
    for (TestClient* client : {&before, &during}) {
        const auto messages = client->Drain();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].header.dtype, 8u);
    }
    EXPECT_TRUE(owner.relay.Clients().empty());
}

} // namespace
} // namespace vantrel::test
