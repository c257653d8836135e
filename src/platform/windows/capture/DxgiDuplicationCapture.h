#pragma once
#include "platform/windows/capture/WindowsScreenCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

// The capture engine of Windows 8 and later: DXGI Desktop Duplication of each output that a
// rectangle lies on. Only the rectangles' pieces are copied out of the desktop's texture (into a
// staging texture of their size each, made at set-up), so a capture allocates nothing. A capture
// with no new desktop image on any output reports NoChange; a lost duplication (a mode change,
// the secure desktop, a full-screen switch) reports a failure, upon which the caller sets up
// again. Rotated outputs are not duplicated (the set-up fails and says so). Pixels are 32-bit
// blue, green, red, ignored.
class DxgiDuplicationCapture : public WindowsScreenCapture::Duplication {
public:
    DxgiDuplicationCapture();
    ~DxgiDuplicationCapture() override;
    DxgiDuplicationCapture(const DxgiDuplicationCapture&) = delete;
    DxgiDuplicationCapture& operator=(const DxgiDuplicationCapture&) = delete;

    bool Setup(const std::vector<RectI>& rectangles, const RectI& window) override;
    CaptureStatus CaptureDesktop() override;
    ImageView Image(std::size_t index) const override;
    // Frees everything the set-up made, the images too.
    void Release() override;

    // Why the last set-up failed ("" after one that worked), and whether trying again cannot help
    // on this machine (no Direct3D 11, duplication not implemented or not supported).
    const std::string& Failure() const override { return failure_; }
    bool FailureIsLasting() const override { return lasting_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string failure_;
    bool lasting_ = false;
};

} // namespace vantrel::windows_platform
