#pragma once
#include "core/capture/CaptureSource.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel {

// The capture engine on X11: each display image is a shared-memory image that XShmGetImage
// fills straight from the root window, made once at set-up, so a capture allocates nothing.
// Only the parts of a rectangle that lie on a RandR monitor are read; the rest stays black.
// A screen change (RandR) or a failing read makes the capture report a failure, upon which
// the caller sets up again. Pixels are 32-bit blue, green, red, ignored, as the server keeps them.
class XShmScreenCapture : public CaptureSource {
public:
    // An empty name means $DISPLAY. Nothing is opened before the first Setup.
    explicit XShmScreenCapture(std::string displayName = {});
    ~XShmScreenCapture() override;
    XShmScreenCapture(const XShmScreenCapture&) = delete;
    XShmScreenCapture& operator=(const XShmScreenCapture&) = delete;

    bool Setup(const std::vector<RectI>& rectangles) override;
    CaptureStatus CaptureDesktop() override;
    ImageView Image(std::size_t index) const override;

    // The union of the monitors that overlap a requested rectangle (after a successful Setup).
    RectI UnionRectangle() const;

private:
    struct State;
    std::string displayName_;
    std::unique_ptr<State> state_;
};

} // namespace vantrel
