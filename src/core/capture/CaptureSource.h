#pragma once
// What the frame pacing needs from the screen: pictures of a few rectangles of the desktop.
#include "core/platform/MonitorInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// A picture in memory: 32-bit pixels, blue, green, red and an ignored byte, top row first.
struct ImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next

    bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

enum class CaptureStatus {
    Ok,       // every image holds the screen as it is now
    NoChange, // nothing new was read; the images keep their content
    Failed,   // not set up, or the screen changed under the set-up: set up again
};

// The capture engine. Used from one thread at a time (the pacing thread).
class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    // Stores the rectangles (desktop pixels) and rebuilds everything, the display images first:
    // they exist, black, even when the rest of the set-up fails. False when it failed.
    virtual bool Setup(const std::vector<RectI>& rectangles) = 0;
    virtual CaptureStatus CaptureDesktop() = 0;
    // The display image of rectangle index; empty when there is none.
    virtual ImageView Image(std::size_t index) const = 0;
};

} // namespace vantrel
