#include "core/net/SimulatorLink.h"

#include "core/net/DatagramValidator.h"
#include "core/protocol/PlaneNames.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/net/ScriptCommands.h"
#include "core/net/SocketOwner.h"

#include <span>
#include <thread>

namespace vantrel {

namespace {

std::uint64_t Pack(const SocketAddress& address) {
    return (static_cast<std::uint64_t>(address.ip) << 16) | address.port;
}

SocketAddress Unpack(std::uint64_t packed) {
    return SocketAddress{static_cast<std::uint32_t>(packed >> 16),
                         static_cast<std::uint16_t>(packed & 0xFFFF)};
}

bool IsKnownAircraft(std::int64_t code) {
    return code >= PlaneId::FA18C && code <= PlaneId::F16Bms;
}

} // namespace

SimulatorLink::Environment SimulatorLink::SystemEnvironment() {
    return Environment{
        [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
        },
        [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
    };
}

SimulatorLink::SimulatorLink(SocketOwner& owner, NetworkFactory& network, const UdpTable& udpTable,
                             Environment environment)
    : owner_(owner), udpTable_(udpTable), environment_(std::move(environment)),
      server_(network.CreateUdpServer(*this, kLoopbackAddress)) {}

SimulatorLink::~SimulatorLink() {
    server_.reset();
}

bool SimulatorLink::OpenOnFreePort() {
    const bool opened = server_->OpenOnFreePort();
    if (opened) bound_.store(true);
    return opened;
}

bool SimulatorLink::OnDatagram(const std::uint8_t* bytes, std::size_t count, const SocketAddress& sender) {
    const DatagramResult result = ValidateDatagram(std::span<const std::uint8_t>(bytes, count));
    // A stray or damaged datagram must not cut the link: it is dropped and reception goes on.
    if (result.verdict != DatagramVerdict::Accepted) return true;

    const MessageHeader& header = result.header;
    if (header.dtype != Dtype::Heartbeat) {
        return owner_.OnSimulatorData(header, reinterpret_cast<const std::uint8_t*>(result.payload.data()),
                                      result.payload.size(), sender);
    }
    // The script opens a new socket at every export start, so a new mission usually arrives from
    // a new source port: that is a new connection.
    if (simulatorAddress_.exchange(Pack(sender)) != Pack(sender)) {
        owner_.OnSimulatorConnected(SocketOwner::kAllClients);
    }
    if (header.plane_id != PlaneId::Unknown && header.plane_id != currentAircraft_.load()) {
        owner_.OnPlaneChanged(header.plane_id);
    }
    lastHeartbeat_.store(environment_.nowSeconds());
    return true;
}

void SimulatorLink::EvaluateLink(int windowSeconds) {
    const std::int64_t now = environment_.nowSeconds();
    int state = LinkState::None;
    if (lastHeartbeat_.load() + windowSeconds > now) {
        state = LinkState::Connected;
    } else {
        const SocketAddress simulator = SimulatorAddress();
        if (simulator.port != 0 && udpTable_.HasLocalPort(simulator.port)) state = LinkState::Paused;
    }
    const int old = linkState_.load();
    if (state == old) return;
    if (old == LinkState::Connected && state == LinkState::Paused) {
        owner_.OnSimulatorPaused(SocketOwner::kAllClients);
    } else if (old == LinkState::Paused && state == LinkState::Connected) {
        owner_.OnSimulatorResumed(SocketOwner::kAllClients);
    } else if ((old == LinkState::Connected || old == LinkState::Paused) && state == LinkState::None) {
        owner_.OnSimulatorLost(SocketOwner::kAllClients);
    }
    linkState_.store(state);
}

SocketAddress SimulatorLink::SimulatorAddress() const {
    return Unpack(simulatorAddress_.load());
}

bool SimulatorLink::SendTo(std::string_view text) {
    const SocketAddress simulator = SimulatorAddress();
    if (simulator.IsZero()) return false;
    return server_->SendTo(simulator, text.data(), text.size());
}

std::string_view SimulatorLink::CurrentAircraftName() const {
    const std::int64_t code = currentAircraft_.load();
    return PlaneDisplayName(IsKnownAircraft(code) ? static_cast<std::uint32_t>(code) : PlaneId::Unknown);
}

void SimulatorLink::SendExportCommands() {
    SendTo(FormatExportDeviceOn(DeviceNo::A10Cdu));
    environment_.sleep(kExportCommandPause);
    SendTo(FormatExportDeviceOn(DeviceNo::F16Ded));
}

void SimulatorLink::HandleSimulatorConnected() {
    currentAircraft_.store(PlaneId::Unknown);
    SendExportCommands();
}

void SimulatorLink::HandleSimulatorLost() {
    currentAircraft_.store(PlaneId::Unknown);
}

bool SimulatorLink::HandlePlaneChanged(std::int64_t aircraft) {
    currentAircraft_.store(aircraft);
    if (!IsKnownAircraft(aircraft)) return false;
    // The second simulator's aircraft: the script has nothing to do with it.
    if (aircraft == PlaneId::F16Bms) return true;
    SendTo(FormatSetAircraft(static_cast<std::uint16_t>(aircraft)));
    SendExportCommands();
    return true;
}

} // namespace vantrel
