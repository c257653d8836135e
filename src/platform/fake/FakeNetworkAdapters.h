#pragma once
#include "core/platform/NetworkAdapters.h"

#include <mutex>
#include <set>
#include <string>

namespace vantrel {

// Adapters given by a test; sockets record what they send instead of sending it.
class FakeNetworkAdapters : public NetworkAdapters {
public:
    struct Sent {
        std::string adapter;
        std::uint32_t destination = 0;
        std::uint16_t port = 0;
        std::vector<std::uint8_t> bytes;
    };

    void SetAdapters(std::optional<std::vector<AdapterInfo>> adapters);
    // Opening a socket for this adapter fails, as a failed bind does.
    void FailSocketFor(const std::string& adapterName);

    std::optional<std::vector<AdapterInfo>> List() override;
    std::unique_ptr<AdapterSocket> OpenBroadcastSocket(const AdapterInfo& adapter) override;

    std::vector<Sent> TakeSent();
    int OpenSockets() const;
    // Sockets made since the start, closed ones included.
    int SocketsMade() const;

private:
    class Socket;
    mutable std::mutex mutex_;
    std::optional<std::vector<AdapterInfo>> adapters_ = std::vector<AdapterInfo>{};
    std::set<std::string> failing_;
    std::vector<Sent> sent_;
    int openSockets_ = 0;
    int socketsMade_ = 0;
};

} // namespace vantrel
