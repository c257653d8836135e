#pragma once
// In-memory stand-ins for the link's surroundings: a datagram server that records what is sent,
// a UDP table the test fills, a clock the test moves, and an owner that reacts as the
// controller does (forwarding to the link's Handle... operations).
#include "core/protocol/PlaneNames.h"
#include "RecordingOwner.h"
#include "core/net/SimulatorLink.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

// Every send, sleep and callback, in the order they happened.
struct Journal {
    void Add(std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class FakeDatagramServer : public DatagramServer {
public:
    explicit FakeDatagramServer(Journal& journal) : journal_(journal) {}
    bool OpenOnFreePort() override { return running_ = true; }
    bool Close(int) override {
        running_ = false;
        return true;
    }
    bool IsRunning() const override { return running_; }
    std::uint16_t Port() const override { return kFirstServerPort; }
    std::string LastErrorText() const override { return {}; }
    bool SendTo(const SocketAddress& to, const void* bytes, std::size_t count) override {
        journal_.Add("send " + to.ToString() + " " + std::string(static_cast<const char*>(bytes), count));
        return true;
    }

private:
    Journal& journal_;
    bool running_ = false;
};

class FakeNetwork : public NetworkFactory {
public:
    explicit FakeNetwork(Journal& journal) : journal_(journal) {}
    using NetworkFactory::CreateTcpServer;
    std::unique_ptr<ServerSocket> CreateTcpServer(SocketOwner&, std::uint32_t, const ClientServerOptions&) override {
        return nullptr;
    }
    std::unique_ptr<DatagramServer> CreateUdpServer(DatagramReceiver&, std::uint32_t bindAddress) override {
        udpBindAddress = bindAddress;
        return std::make_unique<FakeDatagramServer>(journal_);
    }
    std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string&, std::uint16_t, int,
                                                         std::string*) override {
        return nullptr;
    }
    std::uint32_t udpBindAddress = 0xFFFFFFFF;

private:
    Journal& journal_;
};

class FakeUdpTable : public UdpTable {
public:
    std::vector<SocketAddress> LocalEndpoints() const override {
        std::lock_guard lock(mutex_);
        return endpoints_;
    }
    void Set(std::vector<SocketAddress> endpoints) {
        std::lock_guard lock(mutex_);
        endpoints_ = std::move(endpoints);
    }

private:
    mutable std::mutex mutex_;
    std::vector<SocketAddress> endpoints_;
};

// Records every callback in the journal too, so that a test sees it among the link's commands.
class LinkOwner : public RecordingOwner {
public:
    explicit LinkOwner(Journal& journal) : journal_(journal) {}

    void OnSimulatorConnected(std::int64_t key) override {
        RecordingOwner::OnSimulatorConnected(key);
        journal_.Add("connected");
    }
    void OnSimulatorPaused(std::int64_t key) override {
        RecordingOwner::OnSimulatorPaused(key);
        journal_.Add("paused");
    }
    void OnSimulatorResumed(std::int64_t key) override {
        RecordingOwner::OnSimulatorResumed(key);
        journal_.Add("resumed");
    }
    void OnSimulatorLost(std::int64_t key) override {
        RecordingOwner::OnSimulatorLost(key);
        journal_.Add("lost");
    }
    void OnPlaneChanged(std::int64_t aircraft) override {
        RecordingOwner::OnPlaneChanged(aircraft);
        journal_.Add("plane " + std::to_string(aircraft) + " status " + (IsKnownAircraft(aircraft) ? "1" : "0"));
    }

private:
    Journal& journal_;
};

} // namespace vantrel::test
