#pragma once
#include "core/capture/CaptureSource.h"

#include <memory>
#include <vector>

namespace vantrel::windows_platform {

// The capture engine every Windows (and Wine) has: BitBlt from the screen's device context into
// one DIB section per display image, made at set-up, so a capture allocates nothing. The
// rectangles are read where they lie on the desktop (the simulator's window is put at its
// layout's place); only the parts that lie on a monitor are read, the rest stays black. What the
// screen shows is read, a window in front of the simulator's included. A change of the monitors
// (count or desktop bounds) or a failing BitBlt (the secure desktop of a lock or a UAC prompt)
// makes the capture fail, upon which the caller sets up again. Pixels are 32-bit blue, green,
// red, ignored.
class GdiScreenCapture : public CaptureSource {
public:
    GdiScreenCapture();
    ~GdiScreenCapture() override;
    GdiScreenCapture(const GdiScreenCapture&) = delete;
    GdiScreenCapture& operator=(const GdiScreenCapture&) = delete;

    bool Setup(const std::vector<RectI>& rectangles, const RectI& window) override;
    CaptureStatus CaptureDesktop() override;
    ImageView Image(std::size_t index) const override;
    // Frees everything the set-up made, the images too.
    void Release();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantrel::windows_platform
