#pragma once
// The frames of the two exported displays: what capturing is pointed at, one tick of capture,
// encoding and sending, and the pacing thread that runs the ticks at the captures-per-second rate.
#include "core/capture/CaptureSource.h"
#include "core/capture/CaptureTarget.h"
#include "core/capture/FrameEncoder.h"
#include "core/capture/FrameSink.h"
#include "core/capture/PacingThread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel {

class FrameStreaming {
public:
    struct Dependencies {
        CaptureSource* source = nullptr; // none: nothing is ever captured
        FrameEncoder* encoder = nullptr;
        FrameSink* sink = nullptr;
        std::function<std::int64_t()> currentAircraft; // 0 when none is known
        std::function<int()> linkState;                // frames go out only while it is 1
        // Optional.
        std::function<std::int64_t()> nowSeconds; // default: the wall clock
        std::function<void()> secondPassed;       // the shown tick count changed
    };

    explicit FrameStreaming(Dependencies dependencies);
    // Stops the pacing thread first, so no tick runs against what goes with this object.
    ~FrameStreaming();
    FrameStreaming(const FrameStreaming&) = delete;
    FrameStreaming& operator=(const FrameStreaming&) = delete;

    // Capture start for a layout: false, with both displays disabled and nothing else changed,
    // when the MFCD area has no width or height. Otherwise the capture rectangles are replaced,
    // the engine is set up again before the next capture, and capturing is active.
    bool Start(const CaptureTarget& target);
    // Capture stop: no tick touches the engine after this returns.
    void Stop();
    // Clears both displays (what a capture start does before it knows the layout).
    void DisableDisplays();
    bool CaptureActive() const { return active_.load() != 0; }

    // One tick of the pacing thread.
    void SendScreenFrames();

    // Clamps to 1..30 and (re)starts the pacing at that rate; returns the rate in use.
    int SetCaptureRate(int rate);
    static int ClampRate(std::int64_t rate);
    static std::chrono::milliseconds PeriodOf(int rate); // truncate(1000 / rate) ms
    int CaptureRate() const { return rate_.load(); }
    // Stops and joins the pacing thread; later rates do nothing.
    void StopPacing() { pacing_.Stop(); }

    std::uint32_t TickCounter() const { return tickCounter_.load(); }
    std::uint32_t TicksInLastSecond() const { return ticksInLastSecond_.load(); }
    // JPEG encodes made so far (an unchanged image is sent again without one).
    std::uint64_t EncodeCount() const { return encodes_.load(); }
    std::vector<RectI> CaptureRectangles() const;

private:
    struct Display {
        std::vector<std::uint8_t> lastPixels; // rows of the last encoded image, packed
        int lastWidth = 0;
        int lastHeight = 0;
        FrameMessage lastMessage;
        std::vector<std::shared_ptr<std::vector<std::uint8_t>>> pool; // message buffers to reuse
    };

    void CountTick();
    // The message for display index, encoded only when its pixels changed; null on failure.
    FrameMessage MessageFor(std::size_t index);
    std::shared_ptr<std::vector<std::uint8_t>> FreeBuffer(Display& display);

    Dependencies deps_;
    std::atomic<int> active_{0};
    std::atomic<int> rate_{0};

    std::atomic<std::uint32_t> tickCounter_{0};
    std::atomic<std::uint32_t> ticksInLastSecond_{0};
    std::int64_t lastSecond_ = 0; // pacing thread only
    std::atomic<std::uint64_t> encodes_{0};

    // Held for a whole tick, and by Start and Stop, so they never meet a tick half-way.
    mutable std::mutex tickMutex_;
    std::vector<RectI> rectangles_;
    RectI window_;
    bool setupPending_ = false;
    CaptureTarget target_;
    bool displayEnabled_[2] = {false, false};

    FrameAudience audience_;
    std::array<Display, 2> displays_;

    PacingThread pacing_; // last: stopped first
};

} // namespace vantrel
