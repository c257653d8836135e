/*
 * Each callback of the socket owner becomes one text line in events_, under one mutex, and each
 * new line wakes WaitFor through a condition variable. Accepted clients are kept as well, so a
 * test can act on them, and the public hooks let a test decide the answers to client data and what
 * a plane change does.
 */
#pragma once
// A socket owner that records every callback as a line of text, from any thread, and lets a test
// wait for a line to appear.
#include "core/protocol/MessageHeader.h"
#include "core/net/SocketOwner.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

class RecordingOwner : public SocketOwner {
public:
    bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload, std::size_t payloadLength,
                         const SocketAddress& sender) override {
        // Header fields in the order dtype, plane_id, deviceno, dsize, then the payload bytes as
        // they are in brackets, so a payload "abcd" gives a line such as "data 1 2 3 4 [abcd] from
        // " followed by the sender's text.
        Record("data " + std::to_string(header.dtype) + " " + std::to_string(header.plane_id) + " " +
               std::to_string(header.deviceno) + " " + std::to_string(header.dsize) + " [" +
               std::string(reinterpret_cast<const char*>(payload), payloadLength) + "] from " +
               sender.ToString());
        // Whatever the test has set here goes back to the socket code as this callback's answer.
        return keepReceiving;
    }
    void OnSimulatorConnected(std::int64_t key) override { Record("connected " + std::to_string(key)); }
    void OnSimulatorPaused(std::int64_t key) override { Record("paused " + std::to_string(key)); }
    void OnSimulatorResumed(std::int64_t key) override { Record("resumed " + std::to_string(key)); }
    void OnSimulatorLost(std::int64_t key) override { Record("lost " + std::to_string(key)); }
    void OnPlaneChanged(std::int64_t aircraft) override {
        Record("plane " + std::to_string(aircraft));
        if (onPlaneChanged) onPlaneChanged(aircraft);
    }
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override {
        {
            std::lock_guard lock(mutex_);
            // The client is stored before its line is recorded, so a test woken by
            // WaitFor("accepted") already finds it in Clients(); the lock is dropped first because
            // Record takes the same mutex.
            clients_.push_back(client);
        }
        Record("accepted " + client->PeerAddress().ToString());
    }
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count, const SocketAddress& peer) override {
        const std::string text(reinterpret_cast<const char*>(bytes), count);
        Record("client data " + peer.ToString() + " " + text);
        // Without a hook, every piece of client data is answered with true.
        if (onClientData) return onClientData(text);
        return true;
    }
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override {
        Record("closed " + client->PeerAddress().ToString());
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::shared_ptr<ClientConnection>> Clients() const {
        std::lock_guard lock(mutex_);
        return clients_;
    }
    // Counts whole-line matches only; CountPrefix counts lines that start with the text.
    int Count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& e : events_)
            n += e == event ? 1 : 0;
        return n;
    }
    int CountPrefix(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& e : events_)
            n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Waits until at least n events start with prefix; false after the time-out.
    bool WaitFor(const std::string& prefix, int n = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        std::unique_lock lock(mutex_);
        // The predicate is checked once at the start and again on each notify_all from Record, so
        // lines recorded before the wait count too: WaitFor("closed", 2) returns as soon as two
        // such lines exist.
        return changed_.wait_for(lock, timeout, [&] {
            int found = 0;
            for (const auto& e : events_)
                found += e.rfind(prefix, 0) == 0 ? 1 : 0;
            return found >= n;
        });
    }

    bool keepReceiving = true;
    std::function<bool(const std::string&)> onClientData;
    std::function<void(std::int64_t)> onPlaneChanged;

private:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    // Mutable so that the const readers and WaitFor can lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::shared_ptr<ClientConnection>> clients_;
};

} // namespace vantrel::test
