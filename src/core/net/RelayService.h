#pragma once
// The relay as a service of its own: the simulator link (UDP, to the export script), the client
// server (TCP, to the companion apps) and the relay between them, with their start and teardown
// order. As the controller's service it opens the simulator server at step 4 (row 2) and the
// client server at step 5 (row 3); the run check has the link evaluated; its owner hears of link
// and aircraft changes through RelayEvents. It also runs on its own in tests.
#include "core/contract/Service.h"
#include "core/net/ClientPortFront.h"
#include "core/net/ClientRelay.h"
#include "core/net/SimulatorLink.h"
#include "core/net/SocketOwner.h"
#include "core/platform/Network.h"
#include "core/platform/UdpTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vantrel {

// What the relay service tells its owner, after the link and the clients have been told.
// LinkChanged runs on the datagram thread (connected) or the controller thread (paused, resumed,
// lost); PlaneChanged on the datagram thread or the controller thread (lost: aircraft 0).
class RelayEvents {
public:
    virtual ~RelayEvents() = default;
    virtual void LinkChanged(int linkState) = 0;
    virtual void PlaneChanged(std::int64_t aircraft) = 0;
};

class RelayService final : public Service, private SocketOwner {
public:
    struct Setup {
        NetworkFactory* network = nullptr; // none: the servers report that they could not open
        const UdpTable* udpTable = nullptr;
        // Where companion clients are served: every interface, or loopback only (the demo).
        std::uint32_t clientBindAddress = kAnyAddress;
        ClientServerOptions clientServer;
        SimulatorLink::Environment linkEnvironment = SimulatorLink::SystemEnvironment();
        // The relay's surroundings (listener, joystick, hooks). running and script are the
        // service's own and are filled in by it.
        ClientRelay::Dependencies relay;
        // What serves the client port in front of the relay (the web side); none: the relay alone.
        std::function<std::unique_ptr<ClientPortFront>(ClientRelay&)> front;
        // Controller thread: the client server opened on this port.
        std::function<void(std::uint16_t)> clientServerOpened;
        // The program's running flag, false once teardown has begun: the owner's, so that the
        // socket callbacks stop acting at the moment its teardown begins, before the services
        // stopped ahead of the servers. None: the service keeps one of its own.
        std::atomic<bool>* running = nullptr;
    };

    RelayService(Setup setup, RelayEvents& events);
    ~RelayService() override;
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // Service: the two servers at their steps, with their status rows.
    std::string_view Name() const override { return "servers"; }
    int Step() const override;
    bool StartsAt(int step) const override;
    void Start(ServiceHost& host) override { StartStep(host, Step()); }
    void StartStep(ServiceHost& host, int step) override;
    int TeardownOrder() const override { return teardown_order::kServers; }
    void Stop(ServiceHost&) override { Stop(); }

    // The link's UDP server, then the client server. True when it runs (it may already have
    // been running).
    bool OpenSimulatorServer();
    bool OpenClientServer();
    // The run check: recomputes the link state from heartbeats, the script's socket and whether
    // the simulator's process was seen.
    void EvaluateLink(bool simulatorRunning);

    // Teardown, once: no callback acts any more (the running flag goes false, if the owner has
    // not done so already); the script's server closes; every client gets the shutdown notice,
    // one that connected during teardown too; the client server closes, letting the notices
    // arrive within its close flush. Later calls do nothing.
    void Stop();
    bool IsRunning() const { return running_.load(); }

    std::int64_t CurrentAircraft() const;
    int LinkState() const;
    // The port the export script is told to send to.
    std::uint16_t SimulatorPort() const;
    // Both servers run: the port may be announced to clients.
    bool Announceable() const;
    // The client server's port while it runs, otherwise 0.
    std::uint16_t ClientPort() const;
    // Another source (Falcon BMS) names the aircraft; it is reported as the link's would be.
    void ChangePlane(std::int64_t aircraft);
    // Falcon BMS came (7) or went (0). Its coming sets the aircraft and tells every client "1";
    // its going clears the aircraft only while it is still 7, and then tells them "0".
    void FalconPlaneChanged(std::int64_t aircraft);
    // A text command to the export script (false while the link has no simulator address).
    bool SendToScript(std::string_view text);

    ClientRelay& Relay() { return *relay_; }
    // Null without a network factory.
    SimulatorLink* Link() { return link_.get(); }
    ServerSocket* ClientServer() { return clientServer_.get(); }

private:
    // SocketOwner
    bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload, std::size_t payloadLength,
                         const SocketAddress& sender) override;
    void OnSimulatorConnected(std::int64_t key) override;
    void OnSimulatorPaused(std::int64_t key) override;
    void OnSimulatorResumed(std::int64_t key) override;
    void OnSimulatorLost(std::int64_t key) override;
    void OnPlaneChanged(std::int64_t aircraft) override;
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override;
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count, const SocketAddress& peer) override;
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override;
    int OnNetworkTurn() override;

    RelayEvents& events_;
    std::atomic<bool> ownRunning_{true};
    std::atomic<bool>& running_;
    std::once_flag stopOnce_;
    // Destroyed in reverse: the servers (and their threads) go before the relay they call.
    std::unique_ptr<ClientRelay> relay_;
    std::unique_ptr<ClientPortFront> front_;
    std::function<void(std::uint16_t)> clientServerOpened_;
    std::unique_ptr<SimulatorLink> link_;
    std::unique_ptr<ServerSocket> clientServer_;
};

} // namespace vantrel
