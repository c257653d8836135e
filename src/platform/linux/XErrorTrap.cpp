#include "platform/linux/XErrorTrap.h"

#include <mutex>

namespace vantrel {

namespace {
thread_local unsigned long t_errors = 0;

int RecordError(Display*, XErrorEvent*) {
    ++t_errors;
    return 0;
}
} // namespace

namespace {
void MarkBroken(Display*, void* flag) { *static_cast<bool*>(flag) = true; }

// Returns, so that each connection's exit handler decides: ours mark the connection broken,
// every other connection keeps Xlib's default, which ends the process.
int ContinueAfterIoError(Display*) { return 0; }
} // namespace

void SurviveConnectionLoss(Display* display, bool* broken) {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetIOErrorHandler(ContinueAfterIoError); });
    *broken = false;
    XSetIOErrorExitHandler(display, MarkBroken, broken);
}

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(RecordError); });
    before_ = t_errors;
}

XErrorTrap::~XErrorTrap() = default;

bool XErrorTrap::Failed() {
    XSync(display_, False);
    return t_errors != before_;
}

} // namespace vantrel
