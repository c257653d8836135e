#include "platform/linux/XTestKeyInjector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <thread>

namespace vantrel {

XTestKeyInjector::XTestKeyInjector(std::string displayName) : displayName_(std::move(displayName)) {}

XTestKeyInjector::~XTestKeyInjector() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

unsigned long XTestKeyInjector::KeySymOf(int virtualKey, bool extended) {
    if (virtualKey >= vk::kF1 && virtualKey < vk::kF1 + 24) return XK_F1 + static_cast<unsigned long>(virtualKey - vk::kF1);
    if (virtualKey >= vk::kNumpad0 && virtualKey <= vk::kNumpad0 + 9)
        return XK_KP_0 + static_cast<unsigned long>(virtualKey - vk::kNumpad0);
    switch (virtualKey) {
    case vk::kReturn: return extended ? XK_KP_Enter : XK_Return;
    case vk::kShift: return XK_Shift_L;
    case vk::kControl: return XK_Control_L;
    case vk::kAlt: return XK_Alt_L;
    case vk::kPageUp: return extended ? XK_Prior : XK_KP_Prior;
    case vk::kInsert: return extended ? XK_Insert : XK_KP_Insert;
    case vk::kLeft: return extended ? XK_Left : XK_KP_Left;
    case vk::kUp: return extended ? XK_Up : XK_KP_Up;
    case vk::kRight: return extended ? XK_Right : XK_KP_Right;
    case vk::kDown: return extended ? XK_Down : XK_KP_Down;
    case vk::kMultiply: return XK_KP_Multiply;
    case vk::kAdd: return XK_KP_Add;
    case vk::kSubtract: return XK_KP_Subtract;
    case vk::kDecimal: return XK_KP_Decimal;
    case vk::kDivide: return XK_KP_Divide;
    default: return 0;
    }
}

bool XTestKeyInjector::Send(int virtualKey, bool extended, bool press) {
    if (!tried_) {
        tried_ = true;
        display_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        int event, error, major, minor;
        hasXTest_ = display_ != nullptr && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    if (!hasXTest_) return false;
    unsigned long sym = KeySymOf(virtualKey, extended);
    if (sym == 0) return false;
    KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XFlush(display_);
    return true;
}

void XTestKeyInjector::KeyDown(int virtualKey) {
    std::lock_guard lock(mutex_);
    Send(virtualKey, false, true);
}

void XTestKeyInjector::KeyUp(int virtualKey) {
    std::lock_guard lock(mutex_);
    Send(virtualKey, false, false);
}

void XTestKeyInjector::TapKey(int virtualKey, bool extended, int) {
    // The scan code picks the key on keyboards with two of them; X key symbols already do.
    std::lock_guard lock(mutex_);
    if (!Send(virtualKey, extended, true)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Send(virtualKey, extended, false);
}

} // namespace vantrel
