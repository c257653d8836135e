/*
 * Joins a ClientRelay and a SimulatorLink on one LinuxNetworkFactory, with itself as the owner of
 * both servers, and passes each socket callback on to the relay or the link. The relay reaches the
 * link only through the functions built in Dependencies, and the link reads its clock from now, so
 * a test moves time by storing to it. running gates some callbacks and makes Stop act once.
 */
#pragma once
// The controller's forwarding of socket events, reduced to the relay and the simulator link on
// real loopback servers: what the relay tests and the relay benchmark run against.
#include "core/net/ClientRelay.h"
#include "core/protocol/MessageHeader.h"
#include "core/net/SimulatorLink.h"
#include "core/net/SocketOwner.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace vantrel::test {

class RelayOwner : public SocketOwner {
public:
    // Members are built in declaration order, so network and udpTable exist before link takes
    // them; the relay's functions call link only when invoked, after construction.
    RelayOwner()
        : relay(Dependencies()),
          link(*this, network, udpTable, {[this] { return now.load(); }, [](std::chrono::milliseconds) {}}),
          clientServer(network.CreateTcpServer(*this, kLoopbackAddress)) {}
    ~RelayOwner() override { Stop(); }

    // The client server is opened only when the simulator link has opened.
    bool Open() { return link.OpenOnFreePort() && clientServer->OpenOnFreePort(); }
    // The controller's teardown order: no callback acts any more, the simulator side closes, every
    // client hears that the server goes, then the client server closes.
    void Stop() {
        // The exchange gives true only to the first call, so the destructor's call after a test's
        // own Stop does nothing.
        if (!running.exchange(false)) return;
        link.Server().Close(5);
        relay.SendShutdownNotices();
        clientServer->Close(5);
    }

    bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload, std::size_t payloadLength,
                         const SocketAddress&) override {
        return relay.OnSimulatorData(header, payload, payloadLength);
    }
    void OnSimulatorConnected(std::int64_t key) override {
        // After Stop, a late connect is neither handled by the link nor announced to clients.
        if (!running) return;
        link.HandleSimulatorConnected();
        // Link states as sent to clients here: '1' connected, '2' paused, '3' resumed, '0' lost.
        relay.SendLinkStatus('1', key);
    }
    void OnSimulatorPaused(std::int64_t key) override { relay.SendLinkStatus('2', key); }
    void OnSimulatorResumed(std::int64_t key) override { relay.SendLinkStatus('3', key); }
    void OnSimulatorLost(std::int64_t key) override {
        link.HandleSimulatorLost();
        relay.SendLinkStatus('0', key);
    }
    void OnPlaneChanged(std::int64_t aircraft) override {
        if (running) link.HandlePlaneChanged(aircraft);
    }
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override {
        relay.OnClientAccepted(client);
    }
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count, const SocketAddress&) override {
        return relay.OnClientData(client, bytes, count);
    }
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override {
        relay.OnClientClosed(client);
    }

    std::uint16_t ClientPort() const { return clientServer->Port(); }
    std::uint16_t SimulatorPort() { return link.Server().Port(); }

    std::atomic<bool> running{true};
    std::atomic<std::int64_t> now{1'700'000'000};
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    ClientRelay relay;
    SimulatorLink link;
    std::unique_ptr<ServerSocket> clientServer;

private:
    ClientRelay::Dependencies Dependencies() {
        ClientRelay::Dependencies d;
        d.running = [this] { return running.load(); };
        d.currentAircraft = [this] { return link.CurrentAircraft(); };
        d.linkState = [this] { return link.GetLinkState(); };
        // No joystick, and sleep returns at once, so the relay never waits in a test.
        d.joystickReady = [] { return false; };
        d.sendToScript = [this](std::string_view text) { return link.SendTo(text); };
        d.planeChanged = [this](std::int64_t aircraft) { OnPlaneChanged(aircraft); };
        d.sleep = [](std::chrono::milliseconds) {};
        return d;
    }
};

} // namespace vantrel::test
