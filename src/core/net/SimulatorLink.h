#pragma once
// The UDP conversation with the simulator-side script: it validates the script's datagrams,
// remembers where the heartbeats come from, judges the link from heartbeat age (on a monotonic
// clock), the machine's UDP table and whether the simulator's process runs, and sends the script
// its commands. On each change it first does its own part (forgetting the aircraft, telling the
// script what to export) and updates its state, then tells its owner; the owner never calls back
// into it. A connection ends once, with "lost"; the next heartbeat after that is a new one.
#include "core/net/ScriptChannel.h"
#include "core/platform/Network.h"
#include "core/platform/UdpTable.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vantrel {

class SocketOwner;

// Link states (the numbers are shown to the user and printed as "LINK <n>").
namespace LinkState {
inline constexpr int None = 0;      // no heartbeat and no script socket
inline constexpr int Connected = 1; // a heartbeat within the window
inline constexpr int Paused = 2;    // no recent heartbeat, but the script's socket still exists
inline constexpr int NotEvaluated = 255;
} // namespace LinkState

class SimulatorLink final : public DatagramReceiver, public ScriptChannel {
public:
    struct Environment {
        std::function<std::int64_t()> monotonicMs;            // milliseconds on a monotonic clock
        std::function<void(std::chrono::milliseconds)> sleep; // pause of the calling thread
    };
    static Environment SystemEnvironment();

    // Pause between the two export commands, so the script handles them in separate frames.
    static constexpr std::chrono::milliseconds kExportCommandPause{100};
    // The window of EvaluateLink that the run check uses.
    static constexpr int kHeartbeatWindowSeconds = 2;
    // How long the script's socket alone keeps a silent link "paused" while no simulator process
    // can be seen. The script sends a heartbeat every second of flight; a pause in flight may
    // last any time while the simulator runs, but without its process the socket proves little
    // (a simulator the process check does not know, or its old port taken by another program).
    // Ten missed heartbeats end the link; were the simulator only paused, its next heartbeat
    // starts a new connection, so a mistaken "lost" costs the clients one refresh, while a
    // mistaken "paused" would keep the last pages and the aircraft for good.
    static constexpr std::chrono::milliseconds kPausedWithoutSimulator{10000};
    // LastHeartbeat before the first heartbeat of a connection.
    static constexpr std::int64_t kNoHeartbeat = std::numeric_limits<std::int64_t>::min();

    // The link's UDP server is made by network and listens on 127.0.0.1 only: the script always
    // runs on this machine, and no other host may pose as the simulator.
    SimulatorLink(SocketOwner& owner, NetworkFactory& network, const UdpTable& udpTable,
                  Environment environment = SystemEnvironment());
    ~SimulatorLink() override;
    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    // The UDP server (OpenOnFreePort, Close, Port, IsRunning, LastErrorText).
    DatagramServer& Server() { return *server_; }
    bool IsBound() const { return bound_.load(); }
    bool OpenOnFreePort();

    // Datagram thread: one datagram from the script. Datagrams that are not protocol messages,
    // or fail a field check, are ignored; false only when the owner's OnSimulatorData asks to end
    // reception.
    bool OnDatagram(const std::uint8_t* bytes, std::size_t count, const SocketAddress& sender) override;

    // Controller thread: recomputes the link state and reports a change to the owner
    // (OnSimulatorPaused, OnSimulatorResumed or OnSimulatorLost). simulatorRunning: the
    // simulator's process was seen in this check. Lost comes once per connection, after the
    // link has forgotten the aircraft and the script's address.
    void EvaluateLink(int windowSeconds, bool simulatorRunning = true);
    int GetLinkState() const override { return linkState_.load(); }

    SocketAddress SimulatorAddress() const;
    // Monotonic milliseconds of the last heartbeat of this connection, or kNoHeartbeat.
    std::int64_t LastHeartbeat() const { return lastHeartbeat_.load(); }

    // A command to the script at the address of the last heartbeat; false when none came yet or
    // the send failed (the command is lost).
    bool SendTo(std::string_view text) override;

    std::int64_t CurrentAircraft() const override { return currentAircraft_.load(); }
    // "Unknown" for 0 and for codes outside 1..7.
    std::string_view CurrentAircraftName() const;

    // Datagram thread (a heartbeat's aircraft, or the relay's indication of another aircraft):
    // stores the aircraft and, for a simulator aircraft (1..6), tells the script its fallback
    // aircraft and switches export on again; then OnPlaneChanged.
    void ChangePlane(std::int64_t aircraft) override;
    // Another source gives up the aircraft it set (Falcon BMS quitting): the aircraft becomes 0
    // only while it is still that one, so a source that goes quiet never clears an aircraft the
    // script reported since. True when it was cleared (then OnPlaneChanged(0)).
    bool ReleasePlane(std::int64_t aircraft);

private:
    void SendExportCommands();
    // A heartbeat from a new address: forgets the aircraft and switches export of the two
    // indication devices on (CDU 3, then DED/UFC 6, with the pause between).
    void HandleSimulatorConnected();

    SocketOwner& owner_;
    const UdpTable& udpTable_;
    Environment environment_;
    // Orders a new connection (datagram thread) and the loss of one (controller thread) with
    // their notices, so clients and services hear them in the order they happened. Held only
    // at those two changes.
    std::mutex transitionMutex_;
    std::atomic<std::uint64_t> simulatorAddress_{0}; // ip << 16 | port; 0 while not connected
    std::atomic<std::int64_t> lastHeartbeat_{kNoHeartbeat};
    std::atomic<int> linkState_{LinkState::NotEvaluated};
    std::atomic<std::int64_t> currentAircraft_{0};
    std::atomic<bool> bound_{false};
    // Last member: destroyed (and its thread joined) before everything the thread uses.
    std::unique_ptr<DatagramServer> server_;
};

} // namespace vantrel
