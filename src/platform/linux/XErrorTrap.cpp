#include "platform/linux/XErrorTrap.h"

#include <mutex>
// Last: it defines min and max as macros.
#include <X11/Xlibint.h>

namespace vantrel {

namespace {
thread_local unsigned long t_errors = 0;

int RecordError(Display*, XErrorEvent*) {
    ++t_errors;
    return 0;
}
} // namespace

namespace {
// Xlib releases the display's lock before it calls this handler, and the call that met the
// break releases it again once the handler returns (Xlib's own handler never returns). Taking
// it back here keeps the two releases paired: the second would otherwise unlock an unlocked
// mutex. The lock is the extension writers' LockDisplay; requests on the broken connection fail
// at once, so taking it sends nothing.
void MarkBroken(Display* display, void* flag) {
    *static_cast<bool*>(flag) = true;
    LockDisplay(display);
}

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
