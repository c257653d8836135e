/*
 * Runs one capture tick: it checks the active flag, the link and the aircraft, gathers each
 * display's subscribers, sets the engine up when a new layout asks for it, captures, and hands
 * each display's message to its clients. Start and Stop take the same mutex the tick holds, so a
 * tick sees one layout throughout. Each display keeps its last encoded pixels and a small buffer
 * pool, so an unchanged picture is resent without encoding.
 */
#include "core/capture/FrameStreaming.h"

#include "core/protocol/MessageBuilders.h"
#include "core/protocol/ProtocolCodes.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace vantrel {

namespace {
// For this aircraft the second display also goes out when only the centre MFCD flag is set.
constexpr std::int64_t kFaA18C = 1;
// At most this many buffers per display are kept for reuse.
constexpr std::size_t kPoolSize = 3;

bool SamePixels(const ImageView& image, const std::vector<std::uint8_t>& packed, int width, int height) {
    if (image.width != width || image.height != height) return false;
    // Image rows are stride bytes apart while the packed copy has no gaps, so rows are compared
    // one by one; a width of 400 gives 1600-byte rows.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (packed.size() != row * static_cast<std::size_t>(height)) return false;
    for (int y = 0; y < height; ++y)
        if (std::memcmp(image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride),
                        packed.data() + row * static_cast<std::size_t>(y), row) != 0)
            return false;
    return true;
}

void KeepPixels(const ImageView& image, std::vector<std::uint8_t>& packed) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    packed.resize(row * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(packed.data() + row * static_cast<std::size_t>(y),
                    image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride), row);
}
} // namespace

FrameStreaming::FrameStreaming(Dependencies dependencies)
    : deps_(std::move(dependencies)), pacing_([this] { SendScreenFrames(); }) {
    if (!deps_.nowSeconds) deps_.nowSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

FrameStreaming::~FrameStreaming() { pacing_.Stop(); }

int FrameStreaming::ClampRate(std::int64_t rate) {
    return static_cast<int>(std::clamp<std::int64_t>(rate, 1, 30));
}

std::chrono::milliseconds FrameStreaming::PeriodOf(int rate) {
    // A rate of 30 gives 1000 / 30 = 33.3, truncated to 33 ms; a rate of 0 is clamped to 1 and
    // gives 1000 ms.
    return std::chrono::milliseconds(static_cast<int>(1000.0 / ClampRate(rate)));
}

int FrameStreaming::SetCaptureRate(int rate) {
    const int clamped = ClampRate(rate);
    rate_.store(clamped);
    // The first SetPeriod starts the pacing thread, so no tick runs before a rate is set; after
    // StopPacing the rate is still stored and returned.
    pacing_.SetPeriod(PeriodOf(clamped));
    return clamped;
}

void FrameStreaming::DisableDisplays() {
    std::lock_guard lock(tickMutex_);
    displayEnabled_[0] = displayEnabled_[1] = false;
}

bool FrameStreaming::Start(const CaptureTarget& target) {
    std::lock_guard lock(tickMutex_);
    const auto split = SplitMfcdArea(target.mfcdArea);
    // Returns before touching any state, so a refused area leaves the previous layout and the
    // active flag as they were.
    if (!split) return false;
    target_ = target;
    displayEnabled_[0] = target.useMfcd1;
    displayEnabled_[1] = target.useMfcd2;
    rectangles_.assign(split->begin(), split->end());
    window_ = {TruncateToInt(target.window.left), TruncateToInt(target.window.top), TruncateToInt(target.window.right),
               TruncateToInt(target.window.bottom)};
    // The engine is set up on the pacing thread at its next tick, not here.
    setupPending_ = true;
    // A new layout starts from scratch: nothing of the last pictures may be sent for it.
    for (Display& d : displays_) {
        d.lastMessage.reset();
        d.lastPixels.clear();
        d.lastWidth = d.lastHeight = 0;
    }
    active_.store(1);
    return true;
}

void FrameStreaming::Stop() {
    if (active_.exchange(0) == 0) return;
    // Waits for a tick that passed its checks before the flag went down.
    std::lock_guard lock(tickMutex_);
}

std::vector<RectI> FrameStreaming::CaptureRectangles() const {
    std::lock_guard lock(tickMutex_);
    return rectangles_;
}

void FrameStreaming::CountTick() {
    const std::int64_t now = deps_.nowSeconds();
    // The first tick only seeds the second; each later change of second publishes the count of the
    // second that ended, so 10 ticks a second show as 10.
    if (lastSecond_ == 0) {
        lastSecond_ = now;
    } else if (now != lastSecond_) {
        lastSecond_ = now;
        ticksInLastSecond_.store(tickCounter_.load());
        tickCounter_.store(0);
        if (deps_.secondPassed) deps_.secondPassed();
    }
    tickCounter_.fetch_add(1);
}

void FrameStreaming::SendScreenFrames() {
    CountTick();
    // Ticks are counted even while capture is inactive, so the shown rate reflects the pacing
    // itself.
    if (active_.load() == 0) return;
    const int link = deps_.linkState ? deps_.linkState() : 0;
    const std::int64_t aircraft = deps_.currentAircraft ? deps_.currentAircraft() : 0;
    if (link != 1 || aircraft == 0 || !deps_.sink) return;

    std::lock_guard lock(tickMutex_);
    // Checked again under the lock, since Stop may have run between the first check and the lock.
    if (active_.load() == 0) return;
    audience_.Clear();
    deps_.sink->CollectSubscribers(aircraft, audience_);
    const DefaultViewportFlags& flags = target_.defaults;
    const bool first = !audience_.first.empty() && displayEnabled_[0] && flags.leftMfcd;
    const bool second = !audience_.second.empty() && displayEnabled_[1] &&
                        (aircraft == kFaA18C ? (flags.rightMfcd || flags.centerMfcd) : flags.rightMfcd != 0);
    if (!first && !second) return;
    if (!deps_.source) return;

    CaptureSource& source = *deps_.source;
    if (setupPending_) {
        setupPending_ = false;
        source.Setup(rectangles_, window_);
    }
    // Whatever the capture gave, the images as they are now go out: after a failure the
    // set-up made them black, and an unchanged screen is sent again.
    if (source.CaptureDesktop() == CaptureStatus::Failed) source.Setup(rectangles_, window_);

    if (first) {
        if (FrameMessage message = MessageFor(0))
            deps_.sink->SendFrame(audience_.first, DeviceNo::Mfcd1, message);
    }
    if (second) {
        if (FrameMessage message = MessageFor(1))
            deps_.sink->SendFrame(audience_.second, DeviceNo::Mfcd2, message);
    }
    // The tick's references to the clients go with it.
    audience_.Clear();
}

std::shared_ptr<std::vector<std::uint8_t>> FrameStreaming::FreeBuffer(Display& display) {
    for (auto& buffer : display.pool)
        if (buffer.use_count() == 1) return buffer;
    auto buffer = std::make_shared<std::vector<std::uint8_t>>();
    if (display.pool.size() < kPoolSize) display.pool.push_back(buffer);
    return buffer;
}

FrameMessage FrameStreaming::MessageFor(std::size_t index) {
    const ImageView image = deps_.source->Image(index);
    if (image.Empty() || !deps_.encoder) return nullptr;
    Display& display = displays_[index];
    if (display.lastMessage && SamePixels(image, display.lastPixels, display.lastWidth, display.lastHeight))
        return display.lastMessage;

    // The last message may still wait in a client's queue: a buffer nobody else holds is used.
    display.lastMessage.reset();
    // lastMessage was reset just before, so the previous buffer counts as free here when no client
    // holds it.
    std::shared_ptr<std::vector<std::uint8_t>> buffer = FreeBuffer(display);
    // The JPEG is written after the header bytes; a result no longer than the header is a failure,
    // and lastMessage stays empty, so the next tick encodes again.
    if (!deps_.encoder->EncodeJpeg(image, *buffer, kMessageHeaderSize) || buffer->size() <= kMessageHeaderSize)
        return nullptr;
    encodes_.fetch_add(1);
    // Display numbers are 1-based, and the length in the header counts the JPEG bytes only.
    const auto header = BuildFrameHeader(static_cast<std::uint16_t>(index + 1),
                                         static_cast<std::uint32_t>(buffer->size() - kMessageHeaderSize));
    std::copy(header.begin(), header.end(), buffer->begin());
    KeepPixels(image, display.lastPixels);
    display.lastWidth = image.width;
    display.lastHeight = image.height;
    display.lastMessage = buffer;
    return display.lastMessage;
}

} // namespace vantrel
