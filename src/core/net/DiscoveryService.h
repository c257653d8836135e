#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/contract/Service.h"
#include "core/net/UdpClientBroadcast.h"

namespace vantrel {

class NetworkAdapters;
class RelayService;

// The machine's adapters and the discovery broadcast. The broadcaster opens at start-up; step 3
// lists the adapters (row 1), step 6 reports the detector ready (row 4); every discovery tick
// (timer 999) announces the client server's port while both servers run, then refreshes the
// client list. Without adapters row 1 reads "not found" and nothing is announced. When the
// system reports links or addresses changing, the adapters are read again and row 1 follows.
class DiscoveryService final : public Service {
public:
    DiscoveryService(NetworkAdapters* adapters, std::uint32_t destination, RelayService& relay);
    ~DiscoveryService() override;

    std::string_view Name() const override { return "discovery"; }
    int Step() const override;
    bool StartsAt(int step) const override;
    void Start(ServiceHost& host) override { StartStep(host, Step()); }
    void StartStep(ServiceHost& host, int step) override;
    void OnStartup(ServiceHost& host) override;
    bool OnTimer(ServiceHost& host, int id) override;
    int TeardownOrder() const override { return teardown_order::kDiscovery; }
    void Stop(ServiceHost& host) override;

    // A link or an address came, changed or went.
    void NetworkChanged(ServiceHost& host);

    // The adapters found (the window's adapter list).
    std::vector<AdapterView> Adapters() const;
    // Names of the interfaces the discovery message goes out on, sorted.
    std::vector<std::string> AnnouncedInterfaces() const;

private:
    void ShowAdapters(ServiceHost& host);

    std::unique_ptr<UdpClientBroadcast> broadcaster_;
    bool shown_ = false; // row 1 has been set
    RelayService& relay_;
};

}  // namespace vantrel
