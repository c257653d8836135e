/*
 * Chooses between the duplication engine and GdiScreenCapture on each Setup, and moves back to
 * duplication during capture once a retry succeeds. TryDuplication keeps the back-off time in
 * nextTry_ and the lasting-failure flag in duplicationOff_. Setup, CaptureDesktop and Image all
 * dispatch on reads_. Tell reports each change of reason once. Setup must be called first; until
 * it succeeds, reads_ stays Nothing and capture fails.
 */
#include "platform/windows/capture/WindowsScreenCapture.h"

#include "platform/windows/capture/DxgiDuplicationCapture.h"

namespace vantrel::windows_platform {

// When no engine is given a DxgiDuplicationCapture is made, so duplication_ is never null.
WindowsScreenCapture::WindowsScreenCapture(Report report, std::unique_ptr<Duplication> duplication,
                                           std::chrono::milliseconds tryAgainAfter)
    : report_(std::move(report)),
      duplication_(duplication ? std::move(duplication) : std::make_unique<DxgiDuplicationCapture>()),
      tryAgainAfter_(tryAgainAfter) {}

WindowsScreenCapture::~WindowsScreenCapture() = default;

// The same reason twice in a row is reported once; an empty reason marks duplication as in use
// again.
void WindowsScreenCapture::Tell(const std::string& why) {
    if (why == told_) return;
    told_ = why;
    if (report_) report_(why);
}

bool WindowsScreenCapture::TryDuplication() {
    // The next retry time is set before the attempt, so a failure waits tryAgainAfter_ (5000 ms by
    // default) before duplication is tried again.
    nextTry_ = std::chrono::steady_clock::now() + tryAgainAfter_;
    if (duplication_->Setup(rectangles_, window_)) {
        // Lost later (a mode change), it is set up again at once.
        nextTry_ = {};
        return true;
    }
    // A lasting failure stops every later attempt for the rest of the run.
    duplicationOff_ = duplication_->FailureIsLasting();
    Tell("DXGI Desktop Duplication " + std::string(duplicationOff_ ? "is not available here" : "failed") + " (" +
         duplication_->Failure() + "); the screen is read through GDI" +
         (duplicationOff_ ? "" : " until duplication works again"));
    return false;
}

bool WindowsScreenCapture::Setup(const std::vector<RectI>& rectangles, const RectI& window) {
    // The rectangles are kept so that a retry started from CaptureDesktop sets up the same areas.
    rectangles_ = rectangles;
    window_ = window;
    pending_ = false;
    if (!duplicationOff_ && std::chrono::steady_clock::now() >= nextTry_ && TryDuplication()) {
        // Only one engine holds its resources at a time; the one not chosen is released.
        gdi_.Release();
        reads_ = Reads::Duplication;
        Tell("");
        return true;
    }
    duplication_->Release();
    reads_ = Reads::Gdi;
    if (gdi_.Setup(rectangles, window)) return true;
    // Neither engine could be set up, so CaptureDesktop fails until the next Setup.
    reads_ = Reads::Nothing;
    return false;
}

CaptureStatus WindowsScreenCapture::CaptureDesktop() {
    switch (reads_) {
    case Reads::Duplication:
        return duplication_->CaptureDesktop();
    case Reads::Gdi:
        // Duplication back after a passing failure: switched to once it has read the images.
        if (!pending_ && !duplicationOff_ && std::chrono::steady_clock::now() >= nextTry_) pending_ = TryDuplication();
        if (pending_) {
            // Any status other than Ok or Failed leaves pending_ set, so duplication reads again
            // on the next call while GDI's picture is returned this time.
            const CaptureStatus status = duplication_->CaptureDesktop();
            if (status == CaptureStatus::Ok) {
                pending_ = false;
                gdi_.Release();
                reads_ = Reads::Duplication;
                Tell("");
                return status;
            }
            if (status == CaptureStatus::Failed) {
                pending_ = false;
                duplication_->Release();
            }
        }
        return gdi_.CaptureDesktop();
    case Reads::Nothing:
        break;
    }
    return CaptureStatus::Failed;
}

// Images come from whichever engine reads_ names, so after a switch the indexes refer to the new
// engine's images.
ImageView WindowsScreenCapture::Image(std::size_t index) const {
    switch (reads_) {
    case Reads::Duplication:
        return duplication_->Image(index);
    case Reads::Gdi:
        return gdi_.Image(index);
    case Reads::Nothing:
        break;
    }
    // The set-up failed: GDI's images are the black ones it made first.
    return gdi_.Image(index);
}

} // namespace vantrel::windows_platform
