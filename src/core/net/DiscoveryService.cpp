/*
 * Runs the discovery broadcaster over the machine's adapters and writes the adapter and detector
 * status rows. A broadcaster exists only when adapters were given; without one, the calls below
 * fall back to a zero count, an empty list or no action. OnStartup opens the broadcaster. The
 * three start steps arm the discovery timer, report the detector and list the adapters. Each tick
 * announces the relay's client port only while RelayService::Announceable holds.
 */
#include "core/net/DiscoveryService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/platform/Scheduler.h"

namespace vantrel {

using namespace std::chrono_literals;

DiscoveryService::DiscoveryService(NetworkAdapters* adapters, std::uint32_t destination, RelayService& relay)
    : relay_(relay) {
    if (adapters) broadcaster_ = std::make_unique<UdpClientBroadcast>(*adapters, destination);
}

DiscoveryService::~DiscoveryService() = default;

int DiscoveryService::Step() const { return timer_id::kAdapters; }

bool DiscoveryService::StartsAt(int step) const {
    return step == timer_id::kSupervisionStart || step == timer_id::kAdapters || step == timer_id::kDetector;
}

void DiscoveryService::OnStartup(ServiceHost&) {
    if (broadcaster_) broadcaster_->Open(kDiscoveryBasePort);
}

void DiscoveryService::StartStep(ServiceHost& host, int step) {
    if (step == timer_id::kSupervisionStart) {
        // Broadcasts and the client list refresh, from the start of the sequence on.
        host.Timers().Arm(timer_id::kDiscovery, 1600ms, true);
        return;
    }
    if (step == timer_id::kDetector) {
        host.SetStatusRow(status_row::kDetector, status_image::kSuccess, host.Text(StringId::DetectorItem),
                          host.Text(StringId::Success), host.Text(StringId::DetectorReady));
        return;
    }
    // shown_ is set before the row is written, so from here on a network change also rewrites row
    // 1; before this step NetworkChanged only logs.
    shown_ = true;
    ShowAdapters(host);
}

void DiscoveryService::ShowAdapters(ServiceHost& host) {
    const std::size_t count = broadcaster_ ? broadcaster_->AdapterCount() : 0;
    // The listener is told even when no adapter was found, so the window's list can become empty
    // too.
    host.Listener().AdapterRowsChanged();
    if (count > 0) {
        char text[256];
        // The localized text is a printf format that takes the count as an int, so 2 adapters put
        // "2" into its placeholder; text beyond 255 characters is cut off.
        std::snprintf(text, sizeof text, host.Text(StringId::AdaptersDetected).c_str(), static_cast<int>(count));
        host.SetStatusRow(status_row::kAdapters, status_image::kSuccess, host.Text(StringId::AdapterItem),
                          host.Text(StringId::Success), text);
    } else {
        host.SetStatusRow(status_row::kAdapters, status_image::kNotAvailable, host.Text(StringId::AdapterItem),
                          host.Text(StringId::NotAvailable), host.Text(StringId::AdapterNotFound));
    }
}

void DiscoveryService::NetworkChanged(ServiceHost& host) {
    // Nothing happens before the host runs or when Refresh returns false, so neither the log nor
    // row 1 changes.
    if (!broadcaster_ || !host.IsRunning() || !broadcaster_->Refresh()) return;
    std::string names;
    for (const auto& view : broadcaster_->Adapters()) {
        names += names.empty() ? "" : ", ";
        // Each entry is the adapter's name, then its address when listed, then " (no broadcast)"
        // when it has no socket. An unlisted adapter named "wifi" without a socket reads "wifi (no
        // broadcast)".
        names += view.info.adapterName + (view.Listed() ? " " + view.info.ip.text : "") +
                 (view.hasSocket ? "" : " (no broadcast)");
    }
    host.LoggerFor("net").Info("network adapters changed: " + (names.empty() ? std::string("none") : names));
    if (shown_) ShowAdapters(host);
}

bool DiscoveryService::OnTimer(ServiceHost& host, int id) {
    if (id != timer_id::kDiscovery) return false;
    // Without a bound simulator link and a running client server no port is announced, yet the
    // client list is still refreshed on every tick.
    if (broadcaster_ && relay_.Announceable()) {
        broadcaster_->SendDiscovery(relay_.ClientPort());
        host.AdapterTraffic(true);
    }
    relay_.Relay().RefreshClientList();
    return true;
}

void DiscoveryService::Stop(ServiceHost& host) {
    // Killing the timer first keeps further ticks from reaching SendDiscovery once the broadcaster
    // is closed.
    host.Timers().Kill(timer_id::kDiscovery);
    if (broadcaster_) broadcaster_->Close();
}

std::vector<AdapterView> DiscoveryService::Adapters() const {
    return broadcaster_ ? broadcaster_->Adapters() : std::vector<AdapterView>{};
}

std::vector<std::string> DiscoveryService::AnnouncedInterfaces() const {
    std::vector<std::string> names;
    for (const AdapterView& view : Adapters())
        if (view.hasSocket) names.push_back(view.info.adapterName);
    std::sort(names.begin(), names.end());
    // Several adapter views can carry the same name; sorting first lets unique drop the repeats,
    // so each interface is named once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace vantrel
