#pragma once
#include "core/capture/CaptureSource.h"
#include "platform/windows/capture/GdiScreenCapture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

// The capture engine of the Windows program: DXGI Desktop Duplication where the machine has it,
// GDI otherwise. Where duplication cannot work here (no Direct3D 11, not implemented as under
// Wine, not supported) GDI reads for the rest of the run; where it failed for a while (the
// secure desktop, another program holding the output's duplications) it is tried again now and
// then, and the images switch over only once duplication has read them. Every change of the
// engine and its reason is reported once.
class WindowsScreenCapture : public CaptureSource {
public:
    enum class Reads { Nothing, Duplication, Gdi };
    // Why duplication is not used (or "" once it is again), from the thread that captures.
    using Report = std::function<void(const std::string& why)>;

    // What the duplication engine tells beside its pictures (DxgiDuplicationCapture).
    class Duplication : public CaptureSource {
    public:
        virtual void Release() = 0;
        virtual const std::string& Failure() const = 0;
        virtual bool FailureIsLasting() const = 0;
    };
    static constexpr std::chrono::milliseconds kTryDuplicationAgainAfter{5000};

    // Without an engine: DXGI's.
    explicit WindowsScreenCapture(Report report = {}, std::unique_ptr<Duplication> duplication = {},
                                  std::chrono::milliseconds tryAgainAfter = kTryDuplicationAgainAfter);
    ~WindowsScreenCapture() override;

    bool Setup(const std::vector<RectI>& rectangles, const RectI& window) override;
    CaptureStatus CaptureDesktop() override;
    ImageView Image(std::size_t index) const override;

    Reads ReadsFrom() const { return reads_; }

private:
    void Tell(const std::string& why);
    bool TryDuplication();

    Report report_;
    std::string told_;
    std::unique_ptr<Duplication> duplication_;
    std::chrono::milliseconds tryAgainAfter_;
    GdiScreenCapture gdi_;
    Reads reads_ = Reads::Nothing;
    bool duplicationOff_ = false; // for the rest of the run
    bool pending_ = false;        // set up again while GDI reads, waiting for its first picture
    std::chrono::steady_clock::time_point nextTry_{};
    std::vector<RectI> rectangles_;
    RectI window_;
};

} // namespace vantrel::windows_platform
