/*
 * Fakes for driving a ClientRelay without sockets, a joystick driver or the export script.
 * FakeConnection keeps each Send as its own byte vector until it is closed, RecordingJoystick
 * writes each driver call as a text line, and RelayRig builds the relay from lambdas and pointers
 * into its own fields. Tests steer the relay by storing into the rig's atomics and feed it through
 * Connect, Deliver and Simulator. They then read the results from each connection's Take, the
 * joystick's Take and the rig's vectors, which the rig's mutex guards because the relay's
 * callbacks write them.
 */
#pragma once
// Stand-ins around the relay: client connections that keep what was sent to them, a joystick
// that writes down its calls, and a relay wired to atomics the test sets.
#include "platform/fake/RecordingListener.h"
#include "core/cockpit/IndicationList.h"
#include "core/devices/VirtualJoystick.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/net/ClientRelay.h"
#include "core/protocol/MessageHeader.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

class FakeConnection : public ClientConnection {
public:
    explicit FakeConnection(SocketAddress peer) : peer_(peer) {}

    // Once either close method has run, sends fail and nothing is kept, so a test sees nothing
    // sent after a close.
    bool Send(const void* bytes, std::size_t count) override {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        sent_.emplace_back(p, p + count);
        return true;
    }
    bool SetNoDelay(bool on) override {
        std::lock_guard lock(mutex_);
        noDelay_ = on;
        return true;
    }
    void HardClose() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Marks the connection closed like HardClose, but also sets closedWhenSent_, so a test can
    // tell which of the two ways the relay ended it.
    void CloseWhenSent() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        closedWhenSent_ = true;
    }
    bool ClosedWhenSent() const {
        std::lock_guard lock(mutex_);
        return closedWhenSent_;
    }
    bool IsOpen() const override {
        std::lock_guard lock(mutex_);
        return !closed_;
    }
    SocketAddress PeerAddress() const override { return peer_; }
    std::uint64_t Key() const override { return key_; }

    // Returns each Send's bytes as one element, in send order, and empties the store, so a second
    // Take shows only later sends.
    std::vector<std::vector<std::uint8_t>> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }
    bool NoDelay() const {
        std::lock_guard lock(mutex_);
        return noDelay_;
    }

private:
    // Shared by all instances and starting at 100; fetch_add gives each new connection a distinct
    // key even when connections are built on several threads.
    static inline std::atomic<std::uint64_t> nextKey_{100};
    mutable std::mutex mutex_;
    SocketAddress peer_;
    std::uint64_t key_ = nextKey_.fetch_add(1);
    std::vector<std::vector<std::uint8_t>> sent_;
    bool closed_ = false;
    bool closedWhenSent_ = false;
    bool noDelay_ = false;
};

class RecordingJoystick : public VirtualJoystick {
public:
    bool vJoyEnabled() override { return true; }
    std::optional<std::string> GetvJoyManufacturerString() override { return std::nullopt; }
    // Logs the attempt first, then answers with acquires, which a test clears to make acquisition
    // fail; the setters below always report success.
    bool AcquireVJD(std::uint32_t device) override {
        Note("acquire " + std::to_string(device));
        return acquires;
    }
    bool SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) override {
        return Note("button " + Args(value, device, button));
    }
    bool SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) override {
        return Note("axis " + Args(value, device, usage));
    }
    bool SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override {
        return Note("discpov " + Args(value, device, pov));
    }
    bool SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) override {
        return Note("contpov " + Args(value, device, pov));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }
    bool acquires = true;

private:
    // Writes the three arguments in call order, so SetBtn(1, 2, 3) is logged as "button 1 2 3".
    static std::string Args(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
    bool Note(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return true;
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A relay with its surroundings under the test's control.
struct RelayRig {
    // The export script's link, as the relay sees it.
    struct Script : ScriptChannel {
        explicit Script(RelayRig& rig) : rig_(rig) {}
        // Reads the rig's atomics on every call, so a test changes what the relay sees just by
        // storing new values.
        std::int64_t CurrentAircraft() const override { return rig_.aircraft.load(); }
        int GetLinkState() const override { return rig_.linkState.load(); }
        // Keeps the text under the rig's mutex and always reports success to the relay.
        bool SendTo(std::string_view text) override {
            std::lock_guard lock(rig_.mutex);
            rig_.scriptTexts.emplace_back(text);
            return true;
        }
        void ChangePlane(std::int64_t code) override {
            std::lock_guard lock(rig_.mutex);
            rig_.planeChanges.push_back(code);
        }
        RelayRig& rig_;
    };

    // Starting values that the relay reads through the dependency lambdas and the script until a
    // test stores others.
    std::atomic<bool> running{true};
    std::atomic<std::int64_t> aircraft{0};
    std::atomic<int> linkState{1};
    std::atomic<bool> joystickReady{false};
    std::atomic<std::int64_t> now{1000};
    RecordingJoystick joystick;
    RecordingListener listener;
    std::mutex mutex;
    std::vector<std::string> scriptTexts;
    std::vector<std::int64_t> planeChanges;
    std::vector<std::string> hooks; // pages stored and indications seen
    std::vector<std::pair<int, int>> falconKeys; // ICP key, state
    Script script{*this};
    // Must stay declared after every field that Dependencies reads or points at, because members
    // are built in declaration order and the relay is built from them here. Being last also makes
    // it the first member destroyed, before the fields its callbacks use.
    ClientRelay relay{Dependencies()};

    ClientRelay::Dependencies Dependencies() {
        ClientRelay::Dependencies d;
        d.running = [this] { return running.load(); };
        d.joystickReady = [this] { return joystickReady.load(); };
        d.script = &script;
        d.listener = &listener;
        d.joystick = &joystick;
        // Any kind other than Cdu or Ded is logged as "page none".
        d.pageChanged = [this](PageKind kind) {
            std::lock_guard lock(mutex);
            hooks.push_back(kind == PageKind::Cdu   ? "page cdu"
                            : kind == PageKind::Ded ? "page ded"
                                                    : "page none");
        };
        // Logs plane, device, whether the list has any entry, and the text's length. Plane 6,
        // device 17, a non-empty list and a five-character text give "seen 6 17 1 5".
        d.indicationSeen = [this](const MessageHeader& h, const IndicationList& list, std::string_view text) {
            std::lock_guard lock(mutex);
            hooks.push_back("seen " + std::to_string(h.plane_id) + " " + std::to_string(h.deviceno) + " " +
                            std::to_string(list.size() > 0) + " " + std::to_string(text.size()));
        };
        d.nowSeconds = [this] { return now.load(); };
        d.falconKey = [this](int key, int state) {
            std::lock_guard lock(mutex);
            falconKeys.emplace_back(key, state);
        };
        return d;
    }

    std::shared_ptr<FakeConnection> Connect(std::uint16_t port) {
        auto client = std::make_shared<FakeConnection>(SocketAddress{0x7F000001, port});
        relay.OnClientAccepted(client);
        return client;
    }
    bool Deliver(const std::shared_ptr<FakeConnection>& client, const std::vector<std::uint8_t>& bytes) {
        return relay.OnClientData(client, bytes.data(), bytes.size());
    }

    // Builds a header marked as coming from the simulator, with dsize set to the payload's length,
    // so the payload's bytes are passed as they are, without a terminator.
    bool Simulator(std::uint32_t dtype, std::uint16_t plane, std::uint16_t device,
                   const std::string& payload) {
        MessageHeader h = InitMessageHeader();
        h.stype = Stype::FromSimulator;
        h.dtype = dtype;
        h.plane_id = plane;
        h.deviceno = device;
        h.dsize = static_cast<std::uint32_t>(payload.size());
        return relay.OnSimulatorData(h, reinterpret_cast<const std::uint8_t*>(payload.data()),
                                     payload.size());
    }
};

} // namespace vantrel::test
