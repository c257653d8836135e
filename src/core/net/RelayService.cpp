/*
 * Owns the simulator link, the client relay, an optional front and the client TCP server, and ties
 * their callbacks together. Two start steps open the simulator's UDP server and the client server
 * and write their status rows. Simulator events become link-status notices to every client and
 * calls on RelayEvents. Client traffic goes to the front when one exists, and otherwise to the
 * relay. A running flag, shared or owned, is checked by the simulator-side callbacks and by client
 * data; Stop clears it exactly once.
 */
#include "core/net/RelayService.h"

#include <cstdio>

#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"
#include "core/protocol/ProtocolCodes.h"

namespace vantrel {

RelayService::RelayService(Setup setup, RelayEvents& events)
    : events_(events), running_(setup.running ? *setup.running : ownRunning_) {
    // Without both a network and a UDP table there is no link, and every link query below returns
    // its fallback.
    if (setup.network && setup.udpTable)
        link_ = std::make_unique<SimulatorLink>(static_cast<SocketOwner&>(*this), *setup.network, *setup.udpTable,
                                                setup.linkEnvironment);
    ClientRelay::Dependencies deps = std::move(setup.relay);
    // The relay asks this service whether it runs, and receives the link, possibly null, as its
    // script channel.
    deps.running = [this] { return IsRunning(); };
    deps.script = link_.get();
    relay_ = std::make_unique<ClientRelay>(std::move(deps));
    if (setup.front) front_ = setup.front(*relay_);
    clientServerOpened_ = std::move(setup.clientServerOpened);
    if (setup.network) {
        ClientServerOptions options = setup.clientServer;
        // The front's own connections are added on top of the client limit: a limit of 8 with 2
        // extra allows 10.
        if (front_) options.maxClients += front_->ConnectionsBeyondClients();
        // Without a network no client server exists, so OpenClientServer fails and ClientPort
        // returns 0.
        clientServer_ = setup.network->CreateTcpServer(*this, setup.clientBindAddress, options);
    }
}

RelayService::~RelayService() {
    Stop();
    // The servers' threads end before the relay and the link they call go.
    clientServer_.reset();
    link_.reset();
}

bool RelayService::OpenSimulatorServer() {
    // A server that is already open counts as success; otherwise a free port is sought.
    return link_ && (link_->Server().IsRunning() || link_->OpenOnFreePort());
}

bool RelayService::OpenClientServer() {
    return clientServer_ && (clientServer_->IsRunning() || clientServer_->OpenOnFreePort());
}

int RelayService::Step() const { return timer_id::kSimulatorServer; }

bool RelayService::StartsAt(int step) const {
    return step == timer_id::kSimulatorServer || step == timer_id::kClientServer;
}

void RelayService::StartStep(ServiceHost& host, int step) {
    if (step == timer_id::kSimulatorServer) {
        if (OpenSimulatorServer()) {
            host.SetStatusRow(status_row::kSimulatorServer, status_image::kSuccess, host.Text(StringId::SimulatorServerItem),
                              host.Text(StringId::Success), host.Text(StringId::SimulatorServerOpen));
            return;
        }
        host.SetStatusRow(status_row::kSimulatorServer, status_image::kNotAvailable, host.Text(StringId::SimulatorServerItem),
                          host.Text(StringId::NotAvailable), host.Text(StringId::SimulatorServerFailed));
        host.LoggerFor("net").Warning("the simulator's UDP server did not open on ports 9100-9110: " +
                                      (link_ ? link_->Server().LastErrorText() : std::string("no sockets")));
        return;
    }
    // Every step other than the simulator server's step opens the client server.
    if (OpenClientServer()) {
        char text[256];
        std::snprintf(text, sizeof text, host.Text(StringId::ClientServerOpen).c_str(), static_cast<int>(clientServer_->Port()));
        host.SetStatusRow(status_row::kClientServer, status_image::kSuccess, host.Text(StringId::ClientServerItem),
                          host.Text(StringId::Success), text);
        // The callback hears the port only after a successful open.
        if (clientServerOpened_) clientServerOpened_(clientServer_->Port());
    } else {
        host.SetStatusRow(status_row::kClientServer, status_image::kNotAvailable, host.Text(StringId::ClientServerItem),
                          host.Text(StringId::NotAvailable), host.Text(StringId::ClientServerFailed));
        host.LoggerFor("net").Warning("the client TCP server did not open on ports 9100-9110: " +
                                      (clientServer_ ? clientServer_->LastErrorText() : std::string("no sockets")));
    }
    // The adapter rows show the port in use.
    host.Listener().AdapterRowsChanged();
}

void RelayService::EvaluateLink(bool simulatorRunning) {
    if (link_) link_->EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds, simulatorRunning);
}

void RelayService::Stop() {
    std::call_once(stopOnce_, [this] {
        // Clearing the flag first makes the data callbacks ignore whatever arrives while the
        // servers close.
        running_.store(false);
        if (link_) link_->Server().Close(5);
        // The notices go out after the simulator server closes but before the client server does,
        // so connected clients still receive them.
        relay_->SendShutdownNotices();
        if (clientServer_) clientServer_->Close(5);
    });
}

std::int64_t RelayService::CurrentAircraft() const {
    return link_ ? link_->CurrentAircraft() : 0;
}

int RelayService::LinkState() const {
    return link_ ? link_->GetLinkState() : vantrel::LinkState::NotEvaluated;
}

std::uint16_t RelayService::SimulatorPort() const {
    // Without a link, the first server port is reported.
    return link_ ? link_->Server().Port() : kFirstServerPort;
}

bool RelayService::Announceable() const {
    // Announcing needs both a bound simulator link and a running client server.
    return link_ && link_->IsBound() && clientServer_ && clientServer_->IsRunning();
}

std::uint16_t RelayService::ClientPort() const {
    return clientServer_ && clientServer_->IsRunning() ? clientServer_->Port() : 0;
}

void RelayService::ChangePlane(std::int64_t aircraft) {
    if (link_) link_->ChangePlane(aircraft);
}

void RelayService::FalconPlaneChanged(std::int64_t aircraft) {
    if (!link_ || !IsRunning()) return;
    // Falcon BMS coming in takes the plane and tells every client it is in the cockpit. Any other
    // aircraft clears the page and reports the link lost, but only when ReleasePlane for Falcon
    // BMS returns true.
    if (aircraft == PlaneId::F16Bms) {
        link_->ChangePlane(aircraft);
        relay_->SendLinkStatus(LinkStatus::InCockpit, ClientRelay::kAllClients);
    } else if (link_->ReleasePlane(PlaneId::F16Bms)) {
        relay_->ClearPage();
        relay_->SendLinkStatus(LinkStatus::Lost, ClientRelay::kAllClients);
    }
}

bool RelayService::SendToScript(std::string_view text) { return link_ && link_->SendTo(text); }

bool RelayService::OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload,
                                   std::size_t payloadLength, const SocketAddress&) {
    if (!IsRunning()) return false;
    // Data that arrives after Stop is refused with false.
    return relay_->OnSimulatorData(header, payload, payloadLength);
}

void RelayService::OnSimulatorConnected(std::int64_t) {
    if (!IsRunning()) return;
    relay_->SendLinkStatus(LinkStatus::InCockpit, ClientRelay::kAllClients);
    events_.LinkChanged(vantrel::LinkState::Connected);
}

void RelayService::OnSimulatorPaused(std::int64_t) {
    if (!IsRunning()) return;
    relay_->SendLinkStatus(LinkStatus::Paused, ClientRelay::kAllClients);
    events_.LinkChanged(vantrel::LinkState::Paused);
}

void RelayService::OnSimulatorResumed(std::int64_t) {
    if (!IsRunning()) return;
    relay_->SendLinkStatus(LinkStatus::Resumed, ClientRelay::kAllClients);
    events_.LinkChanged(vantrel::LinkState::Connected);
}

void RelayService::OnSimulatorLost(std::int64_t) {
    if (!IsRunning()) return;
    // Nothing of the last flight stays on a screen.
    relay_->ClearPage();
    // Aircraft 0 is reported before the clients hear that the link is lost.
    events_.PlaneChanged(0);
    relay_->SendLinkStatus(LinkStatus::Lost, ClientRelay::kAllClients);
    events_.LinkChanged(vantrel::LinkState::None);
}

void RelayService::OnPlaneChanged(std::int64_t aircraft) {
    if (!IsRunning()) return;
    events_.PlaneChanged(aircraft);
}

void RelayService::OnClientAccepted(const std::shared_ptr<ClientConnection>& client) {
    // Also during teardown: the relay records the client without a row, so that it still hears
    // the shutdown notice before its connection ends.
    if (front_) return front_->OnClientAccepted(client);
    // Without a front, the relay records the client directly.
    relay_->OnClientAccepted(client);
}

bool RelayService::OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                                std::size_t count, const SocketAddress&) {
    if (!IsRunning()) return false;
    if (front_) return front_->OnClientData(client, bytes, count);
    return relay_->OnClientData(client, bytes, count);
}

void RelayService::OnClientClosed(const std::shared_ptr<ClientConnection>& client) {
    // Unlike client data, a closing is passed on even after Stop.
    if (front_) return front_->OnClientClosed(client);
    relay_->OnClientClosed(client);
}

int RelayService::OnNetworkTurn() {
    // -1 when there is no front.
    return front_ ? front_->OnNetworkTurn() : -1;
}

} // namespace vantrel
