/*
 * Hands out the adapter list a test set, and sockets that append each send to the owner's record
 * instead of transmitting it. Each socket keeps a reference to its owner and, when destroyed,
 * decrements the open count under the owner's mutex, so the owner must outlive every socket it
 * made.
 */
#include "platform/fake/FakeNetworkAdapters.h"

namespace vantrel {

class FakeNetworkAdapters::Socket : public AdapterSocket {
public:
    Socket(FakeNetworkAdapters& owner, std::string adapter) : owner_(owner), adapter_(std::move(adapter)) {}
    ~Socket() override {
        std::lock_guard lock(owner_.mutex_);
        --owner_.openSockets_;
    }
    bool SendTo(std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(owner_.mutex_);
        // Always reports success; the bytes are copied, so the caller's buffer may go away
        // afterwards.
        owner_.sent_.push_back(Sent{adapter_, destination, port, {bytes.begin(), bytes.end()}});
        return true;
    }

private:
    FakeNetworkAdapters& owner_;
    std::string adapter_;
};

void FakeNetworkAdapters::SetAdapters(std::optional<std::vector<AdapterInfo>> adapters) {
    std::lock_guard lock(mutex_);
    adapters_ = std::move(adapters);
}

void FakeNetworkAdapters::FailSocketFor(const std::string& adapterName) {
    std::lock_guard lock(mutex_);
    failing_.insert(adapterName);
}

std::optional<std::vector<AdapterInfo>> FakeNetworkAdapters::List() {
    std::lock_guard lock(mutex_);
    return adapters_;
}

std::unique_ptr<AdapterSocket> FakeNetworkAdapters::OpenBroadcastSocket(const AdapterInfo& adapter) {
    std::lock_guard lock(mutex_);
    // An adapter marked as failing yields null and is counted as neither open nor made.
    if (failing_.count(adapter.adapterName)) return nullptr;
    ++openSockets_;
    ++socketsMade_;
    return std::make_unique<Socket>(*this, adapter.adapterName);
}

std::vector<FakeNetworkAdapters::Sent> FakeNetworkAdapters::TakeSent() {
    std::lock_guard lock(mutex_);
    std::vector<Sent> sent;
    // The swap empties the record, so each send is returned by exactly one TakeSent.
    sent.swap(sent_);
    return sent;
}

int FakeNetworkAdapters::OpenSockets() const {
    std::lock_guard lock(mutex_);
    return openSockets_;
}

int FakeNetworkAdapters::SocketsMade() const {
    std::lock_guard lock(mutex_);
    return socketsMade_;
}

} // namespace vantrel
