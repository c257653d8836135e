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
