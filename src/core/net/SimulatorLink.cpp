/*
 * Runs the script's end of the link. On the datagram thread, heartbeats mark a new connection when
 * their sender changes, and they carry the aircraft. On the controller thread, EvaluateLink turns
 * heartbeat age, the script's UDP port and the simulator's process into a link state. The address,
 * heartbeat time, state and aircraft are atomics readable from any thread, and transitionMutex_
 * orders only the connect and loss transitions with their notices.
 */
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

} // namespace

SimulatorLink::Environment SimulatorLink::SystemEnvironment() {
    return Environment{
        [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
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
    // Resetting in the body stops the server and joins its thread before any other member is
    // destroyed.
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
    // Non-heartbeat data goes straight to the owner, and its return value decides whether
    // reception continues.
    if (header.dtype != Dtype::Heartbeat) {
        return owner_.OnSimulatorData(header, reinterpret_cast<const std::uint8_t*>(result.payload.data()),
                                      result.payload.size(), sender);
    }
    // The script opens a new socket at every export start, so a new mission usually arrives from
    // a new source port: that is a new connection.
    if (simulatorAddress_.load() != Pack(sender)) {
        // The unlocked load skips the lock for the common unchanged sender. The exchange under the
        // lock lets only one heartbeat announce an address and keeps a loss report out of the
        // middle of it.
        std::lock_guard lock(transitionMutex_);
        if (simulatorAddress_.exchange(Pack(sender)) != Pack(sender)) {
            // This is stored before the notices, so an evaluation right after the lock is released
            // already finds a fresh heartbeat.
            lastHeartbeat_.store(environment_.monotonicMs());
            HandleSimulatorConnected();
            owner_.OnSimulatorConnected(SocketOwner::kAllClients);
        }
    }
    // An unknown aircraft never clears the stored one, and an unchanged aircraft sends nothing.
    // After a connection the stored aircraft is 0, so the first heartbeat that names one sends the
    // commands again.
    if (header.plane_id != PlaneId::Unknown && header.plane_id != currentAircraft_.load()) {
        ChangePlane(header.plane_id);
    }
    lastHeartbeat_.store(environment_.monotonicMs());
    return true;
}

void SimulatorLink::EvaluateLink(int windowSeconds, bool simulatorRunning) {
    std::lock_guard lock(transitionMutex_);
    const std::int64_t now = environment_.monotonicMs();
    const std::int64_t last = lastHeartbeat_.load();
    const std::int64_t silence = last == kNoHeartbeat ? std::numeric_limits<std::int64_t>::max() : now - last;
    int state = LinkState::None;
    // Take the 2 second window: 1500 ms of silence is Connected. 5000 ms is Paused only while the
    // script's port is in the UDP table and either the simulator runs or 10 seconds have not yet
    // passed.
    if (silence < std::int64_t{windowSeconds} * 1000) {
        state = LinkState::Connected;
    } else if (simulatorRunning || silence < kPausedWithoutSimulator.count()) {
        const SocketAddress simulator = SimulatorAddress();
        if (simulator.port != 0 && udpTable_.HasLocalPort(simulator.port)) state = LinkState::Paused;
    }
    const int old = linkState_.exchange(state);
    if (state == LinkState::None) {
        // Once per connection, however far the evaluations had followed it: the script's
        // address is forgotten with the aircraft, so its next heartbeat is a new connection.
        if (simulatorAddress_.exchange(0) == 0) return;
        lastHeartbeat_.store(kNoHeartbeat);
        currentAircraft_.store(PlaneId::Unknown);
        owner_.OnSimulatorLost(SocketOwner::kAllClients);
        return;
    }
    // Only these transitions give notices here, so a first evaluation from NotEvaluated or None
    // stays silent.
    if (old == LinkState::Connected && state == LinkState::Paused) {
        owner_.OnSimulatorPaused(SocketOwner::kAllClients);
    } else if (old == LinkState::Paused && state == LinkState::Connected) {
        owner_.OnSimulatorResumed(SocketOwner::kAllClients);
    }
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
    // Send results are ignored; a command is repeated only at the next connection or aircraft
    // change.
    SendTo(FormatExportDeviceOn(DeviceNo::F16Ded));
}

void SimulatorLink::HandleSimulatorConnected() {
    currentAircraft_.store(PlaneId::Unknown);
    SendExportCommands();
}

bool SimulatorLink::ReleasePlane(std::int64_t aircraft) {
    std::int64_t expected = aircraft;
    // Holding 7, ReleasePlane(7) stores 0 and notifies. Had the script reported 3 since, nothing
    // changes and the call returns false.
    if (!currentAircraft_.compare_exchange_strong(expected, PlaneId::Unknown)) return false;
    owner_.OnPlaneChanged(PlaneId::Unknown);
    return true;
}

void SimulatorLink::ChangePlane(std::int64_t aircraft) {
    // The aircraft is stored before the script or the owner hears, so the owner already reads the
    // new aircraft. An unknown code is still stored and reported.
    currentAircraft_.store(aircraft);
    // The second simulator's aircraft: the script has nothing to do with it.
    if (IsKnownAircraft(aircraft) && aircraft != PlaneId::F16Bms) {
        SendTo(FormatSetAircraft(static_cast<std::uint16_t>(aircraft)));
        SendExportCommands();
    }
    owner_.OnPlaneChanged(aircraft);
}

} // namespace vantrel
