/*
 * Connects frame streaming to the host's events and to the relay's aircraft and link state. Pacing
 * starts at the stored rate once an installation is known. A connected link points capture at the
 * layout of the installation whose executable is the running DCS.exe, unless the script address is
 * the same as before. A lost link clears that address and stops capture. Rate and quality changes
 * pass through the settings, so the stored value and the applied value match.
 */
#include "core/capture/FrameService.h"

#include "core/contract/AppSettings.h"
#include "core/contract/ServiceHost.h"
#include "core/base/Text.h"
#include "core/net/RelayService.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ProcessLookup.h"
#include "core/sim/SameInstallation.h"

namespace vantrel {

namespace {

FrameStreaming::Dependencies StreamingOf(CaptureSource* source, FrameEncoder* encoder, FrameSink& sink,
                                         RelayService& relay) {
    FrameStreaming::Dependencies deps;
    deps.source = source;
    deps.encoder = encoder;
    deps.sink = &sink;
    // The lambdas keep a reference to relay, so it has to outlive the pacing thread that calls
    // them.
    deps.currentAircraft = [&relay] { return relay.CurrentAircraft(); };
    deps.linkState = [&relay] { return relay.LinkState(); };
    return deps;
}

bool AnyInstallation(ServiceHost& host) {
    bool any = false;
    host.WithInstallations([&any](CDCSFrameAndPosition& installations) { any = installations.InstallationCount() > 0; });
    return any;
}

}  // namespace

// sink_ is declared before frames_, so it is already built when its address goes into the
// streaming dependencies.
FrameService::FrameService(CaptureSource* source, FrameEncoder* encoder, const ProcessTable* processes,
                           RelayService& relay, AppSettings& settings)
    : encoder_(encoder), processes_(processes), relay_(relay), settings_(settings),
      capturesPerSecond_(settings.CapturesPerSecond()), sink_(relay.Relay()),
      frames_(StreamingOf(source, encoder, sink_, relay)) {
    if (encoder_) encoder_->SetQuality(settings_.FrameQuality());
}

int FrameService::SetFrameQuality(int quality) {
    settings_.SetFrameQuality(quality);
    // The value is read back from the settings, so the encoder gets what they kept after clamping,
    // not the raw argument.
    const int inUse = settings_.FrameQuality();
    if (encoder_) encoder_->SetQuality(inUse);
    return inUse;
}

void FrameService::OnStartup(ServiceHost& host) {
    if (AnyInstallation(host)) SetCaptureRate(capturesPerSecond_);
}

void FrameService::OnInstallationAdded(ServiceHost&) { SetCaptureRate(capturesPerSecond_); }

int FrameService::SetCaptureRate(int rate) {
    capturesPerSecond_ = frames_.SetCaptureRate(rate);
    settings_.SetCapturesPerSecond(capturesPerSecond_);
    return capturesPerSecond_;
}

void FrameService::OnLinkChanged(ServiceHost& host, int linkState) {
    if (linkState == LinkState::Connected) {
        const SimulatorLink* link = relay_.Link();
        const SocketAddress address = link ? link->SimulatorAddress() : SocketAddress{};
        const std::uint64_t key = (static_cast<std::uint64_t>(address.ip) << 16) | address.port;
        // A zero key (no link or no address) skips the exchange, so capture is pointed anew each
        // time; otherwise the same address seen again returns early.
        if (key != 0 && pointedFor_.exchange(key) == key) return;
        StartCapture(host);
    }
    if (linkState == LinkState::None) {
        pointedFor_.store(0);
        StopCapture();
    }
}

void FrameService::StartCapture(ServiceHost& host) {
    // Displays go off first, so if DCS.exe or its installation is not found, capture keeps its
    // state but sends nothing.
    frames_.DisableDisplays();
    if (!processes_) return;
    const std::filesystem::path running = GetProcessPathByName(*processes_, "DCS.exe");
    if (running.empty()) return;
    bool found = false;
    CaptureTarget target;
    host.WithInstallations([&](CDCSFrameAndPosition& installations) {
        for (int i = 0; i < installations.InstallationCount(); ++i) {
            const InstallationEntry& entry = installations.GetInstallation(i);
            if (!SameInstallation(entry.executablePath, running)) continue;
            const Layout& layout = entry.layout;
            target.mfcdArea = layout.frames.screenMfcd;
            target.window = layout.frames.screenResolution;
            target.useMfcd1 = layout.options.useMfcd1 != 0;
            target.useMfcd2 = layout.options.useMfcd2 != 0;
            target.defaults = layout.defaults;
            found = true;
            // The first installation whose executable matches the running process wins.
            return;
        }
    });
    if (found) frames_.Start(target);
}

void FrameService::Stop(ServiceHost&) {
    // Pacing stops first, so no tick starts after capture is deactivated.
    frames_.StopPacing();
    frames_.Stop();
}

}  // namespace vantrel
