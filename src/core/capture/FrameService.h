#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/contract/Service.h"
#include "core/capture/FrameStreaming.h"
#include "core/capture/RelayFrameSink.h"

namespace vantrel {

class AppSettings;
class ProcessTable;
class RelayService;

// Frames of the two exported displays. The pacing runs at the stored captures-per-second rate
// from start-up (when an installation is known) or from the first added installation; when the
// link comes up, capturing is pointed at the MFCD area of the running simulator's installation,
// and it stops when the link is lost. A resume from pause keeps the capture as it is: it is
// pointed anew only for a new script address or a confirmed layout (the lookup walks every
// process). Without a capture source nothing is ever captured.
class FrameService final : public Service {
public:
    FrameService(CaptureSource* source, FrameEncoder* encoder, const ProcessTable* processes, RelayService& relay,
                 AppSettings& settings);

    std::string_view Name() const override { return "frames"; }
    int Step() const override { return 0; }
    void Start(ServiceHost&) override {}
    void OnStartup(ServiceHost& host) override;
    void OnInstallationAdded(ServiceHost& host) override;
    void OnLinkChanged(ServiceHost& host, int linkState) override;
    int TeardownOrder() const override { return teardown_order::kFrames; }
    // No frame tick runs against what goes after this.
    void Stop(ServiceHost& host) override;

    // Clamps to 1..30, stores the rate and restarts the pacing at it; returns the rate in use.
    int SetCaptureRate(int rate);
    int CapturesPerSecond() const { return capturesPerSecond_; }
    // Clamps, stores and applies the frames' JPEG quality; returns the quality in use.
    int SetFrameQuality(int quality);
    std::uint32_t TicksInLastSecond() const { return frames_.TicksInLastSecond(); }
    // Points capturing at the MFCD area of the running simulator's installation, or stops it.
    void StartCapture(ServiceHost& host);
    void StopCapture() { frames_.Stop(); }

private:

    FrameEncoder* encoder_;
    const ProcessTable* processes_;
    RelayService& relay_;
    AppSettings& settings_;
    // The script address (ip << 16 | port) the capture was last pointed for; 0 after a loss.
    std::atomic<std::uint64_t> pointedFor_{0};
    int capturesPerSecond_;
    RelayFrameSink sink_;
    FrameStreaming frames_;  // its pacing thread goes before the sink it sends to
};

}  // namespace vantrel
