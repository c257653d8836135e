#pragma once
#include "core/capture/CaptureSource.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

// The capture engine on X11 and XWayland: each display image is a shared-memory image that
// XShmGetImage fills, made once at set-up, so a capture allocates nothing.
//
// On XWayland, and on X11 where a compositing manager runs, the pictures come from the
// simulator's own window: it is redirected (automatically, so the server still shows it) and its
// pixmap is read at the rectangles' offsets from the window's corner, wherever the compositor put
// the window and while other windows cover it. On X11 without a compositor the root window is
// read (only the parts of a rectangle that lie on a RandR monitor; the rest stays black): there the
// window's pixels are on the screen, and redirecting it would cost the simulator a copy of each
// of its frames. Without the window, or where it cannot be read, X11 reads the root as well;
// XWayland's root cannot be read, so there the images stay black and the reason is reported once.
//
// A screen change (RandR), a change of the window (resized, unmapped, gone), the window
// appearing or being shown while the root is read for want of it, or a failing read makes the
// capture report a failure, upon which the caller sets up again. On XWayland without a readable
// window a set-up fails, and the next ones for the same rectangles fail at once, until a window
// is mapped or the next look (every 2 s) is due. Pixels are 32-bit blue, green, red, ignored, as
// the server keeps them.
class XShmScreenCapture : public CaptureSource {
public:
    enum class Reads { Nothing, Window, Root };
    // Why the window is not read (or "" once it is again), from the thread that sets up.
    using Report = std::function<void(const std::string& why)>;

    static constexpr const char* kSimulatorTitle = "Digital Combat Simulator";

    // An empty name means $DISPLAY. Nothing is opened before the first Setup.
    explicit XShmScreenCapture(std::string displayName = {}, Report report = {},
                               std::string windowTitle = kSimulatorTitle);
    ~XShmScreenCapture() override;
    XShmScreenCapture(const XShmScreenCapture&) = delete;
    XShmScreenCapture& operator=(const XShmScreenCapture&) = delete;

    bool Setup(const std::vector<RectI>& rectangles, const RectI& window) override;
    CaptureStatus CaptureDesktop() override;
    ImageView Image(std::size_t index) const override;

    // After a successful Setup: the window's rectangle on the desktop, or the union of the
    // monitors that overlap a requested rectangle.
    RectI UnionRectangle() const;
    Reads ReadsFrom() const;
    // How often the simulator's window has been looked for (each look lists every top-level
    // window with its properties).
    int WindowLooks() const;

private:
    struct State;
    void Tell(const std::string& why);

    std::string displayName_;
    Report report_;
    std::string windowTitle_;
    std::string told_; // the last reason reported
    std::unique_ptr<State> state_;
};

} // namespace vantrel
