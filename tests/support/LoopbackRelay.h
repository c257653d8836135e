#pragma once
// The relay service as the program runs it, on real loopback servers, with a clock the test
// moves and a record of the link changes its owner hears. The relay tests and the relay
// benchmark run against it.
#include "core/net/RelayService.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace vantrel::test {

// The owner's side: what the window would show.
class RecordedRelayEvents : public RelayEvents {
public:
    void LinkChanged(int linkState) override {
        std::lock_guard lock(mutex_);
        links_.push_back(linkState);
    }
    void PlaneChanged(std::int64_t aircraft) override {
        std::lock_guard lock(mutex_);
        planes_.push_back(aircraft);
    }
    std::vector<int> Links() const {
        std::lock_guard lock(mutex_);
        return links_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> links_;
    std::vector<std::int64_t> planes_;
};

struct LoopbackRelay {
    // relayHooks: the relay's optional hooks (receive activity, page changed ...), for timing.
    // front: what stands before the relay on the client port (the web side); none: the relay alone.
    explicit LoopbackRelay(ClientServerOptions clientServer = {}, ClientRelay::Dependencies relayHooks = {},
                           std::function<std::unique_ptr<ClientPortFront>(ClientRelay&)> front = {})
        : service(Setup(std::move(clientServer), std::move(relayHooks), std::move(front)), events) {}

    bool Open() { return service.OpenSimulatorServer() && service.OpenClientServer(); }
    void Stop() { service.Stop(); }
    std::uint16_t ClientPort() { return service.ClientServer()->Port(); }
    std::uint16_t SimulatorPort() const { return service.SimulatorPort(); }

    // Seconds; the link reads it as a monotonic clock in milliseconds.
    std::atomic<std::int64_t> now{1'700'000'000};
    // The owner's running flag, which the relay reads: a test clears it to begin the teardown
    // as the program does, before the services ahead of the servers stop.
    std::atomic<bool> running{true};
    bool HeartbeatTakenNow() const { return link.LastHeartbeat() == now.load() * 1000; }
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    RecordedRelayEvents events;
    RelayService service;
    SimulatorLink& link = *service.Link();
    ClientRelay& relay = service.Relay();

private:
    RelayService::Setup Setup(ClientServerOptions clientServer, ClientRelay::Dependencies relayHooks,
                              std::function<std::unique_ptr<ClientPortFront>(ClientRelay&)> front) {
        RelayService::Setup setup;
        setup.front = std::move(front);
        setup.relay = std::move(relayHooks);
        setup.running = &running;
        setup.network = &network;
        setup.udpTable = &udpTable;
        setup.clientBindAddress = kLoopbackAddress;
        setup.clientServer = std::move(clientServer);
        setup.linkEnvironment = {[this] { return now.load() * 1000; }, [](std::chrono::milliseconds) {}};
        setup.relay.joystickReady = [] { return false; };
        return setup;
    }
};

} // namespace vantrel::test
