// The Falcon BMS keys of the ICP device typed into a real X server: a window of the test's own
// holds the keyboard focus and records the key events that arrive, as the simulator's would.
// GoogleTest first: Xlib's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "platform/linux/XTestKeyInjector.h"

#include "TestXServer.h"
#include "core/net/IcpInputTranslator.h"
#include "core/protocol/ProtocolCodes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// A top-level window on its own connection that takes the keyboard focus and reads back the key
// events sent to it; when the display cannot be opened, Ok() is false and nothing else is created.
class FocusedWindow {
public:
    explicit FocusedWindow(const std::string& display) {
        display_ = XOpenDisplay(display.c_str());
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        // Waits for MapNotify before taking focus, because XSetInputFocus on a window that is not
        // yet viewable fails, and then no keys would arrive.
        for (XEvent e;;) {
            XNextEvent(display_, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        // Sync so the focus change has reached the server before the test injects any key.
        XSync(display_, False);
    }
    ~FocusedWindow() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }

    // "+Name" for a press, "-Name" for a release, of the key symbols that arrive within the time.
    std::vector<std::string> Take(std::chrono::milliseconds quiet = 300ms) {
        std::vector<std::string> out;
        auto last = std::chrono::steady_clock::now();
        // Collecting stops only once `quiet` has passed with no key event. Each key resets the
        // clock, so a burst is taken whole, and a call that types nothing returns empty after 300
        // ms.
        while (std::chrono::steady_clock::now() - last < quiet) {
            // XSync flushes and pulls in events the server has already sent, so XPending counts
            // them.
            XSync(display_, False);
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type != KeyPress && e.type != KeyRelease) continue;
                // Group 0, level 0 gives the unshifted name, so modifier keys and Return keep
                // their plain names even while Shift is held, as the expected lists assume.
                KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
                // The keypad digits' first level is their cursor meaning; name them by the digit.
                KeySym withNumLock = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(e.xkey.keycode), 0, 1);
                // Example: the keypad 3 key has KP_Next at level 0 and KP_3 at level 1, so it is
                // recorded as "+KP_3".
                if (withNumLock >= XK_KP_0 && withNumLock <= XK_KP_9) sym = withNumLock;
                const char* name = XKeysymToString(sym);
                out.push_back((e.type == KeyPress ? "+" : "-") + std::string(name ? name : "?"));
                last = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(10ms);
        }
        return out;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST(IcpKeystrokes, FalconBmsKeysReachTheFocusedWindow) {
    TestXServer server(640, 480);
    // Without a usable X server the test is skipped rather than failed.
    if (!server.Running()) GTEST_SKIP() << server.Why();
    FocusedWindow window(server.Name());
    ASSERT_TRUE(window.Ok());
    XTestKeyInjector keys(server.Name());
    IcpInputTranslator translator(&keys);

    struct Case {
        bool wheel;
        int index, value;
        std::vector<std::string> typed;
    };
    // Each row gives a button or wheel index and value, and the exact presses and releases
    // expected, in order. An empty list means the call must type nothing; button 3 expects nothing
    // for value 1 and F4 for value 0.
    const std::vector<Case> cases = {
        {false, 3, 1, {}},
        {false, 3, 0, {"+F4", "-F4"}},
        {false, 8, 0, {"+KP_3", "-KP_3"}},
        {false, 16, 0, {"+KP_Decimal", "-KP_Decimal"}},
        {false, 17, 0, {"+KP_Enter", "-KP_Enter"}},
        {false, 18, 0, {"+Shift_L", "+KP_Divide", "-KP_Divide", "-Shift_L"}},
        {false, 19, 0, {"+KP_Add", "-KP_Add"}},
        {false, 21, 0, {"+Shift_L", "+Prior", "-Prior", "-Shift_L"}},
        {false, 23, 0, {"+Up", "-Up"}},
        {false, 28, 1, {"+Shift_L", "+Return", "-Return", "-Shift_L"}},
        {true, 0, 6, {"+Shift_L", "+Control_L", "+KP_Subtract", "-KP_Subtract", "-Shift_L", "-Control_L"}},
        {true, 0, 6, {}},
        {true, 2, 0, {}},
        {true, 2, 3, {"+Shift_L", "+Alt_L", "+KP_Subtract", "-KP_Subtract", "-Shift_L", "-Alt_L"}},
        {true, 5, 9, {}},
    };
    // Rows run in order against one translator, so a row can depend on the ones before it: the
    // second wheel 0 value 6 row expects nothing after the first one typed.
    for (const Case& c : cases) {
        std::string text = c.wheel ? translator.TranslateWheel(PlaneId::F16Bms, c.index, c.value)
                                   : translator.TranslateButton(PlaneId::F16Bms, c.index, c.value);
        // The translator must hand back no text, since its keys go to the injector instead.
        EXPECT_EQ(text, "");
        EXPECT_EQ(window.Take(), c.typed) << (c.wheel ? "wheel " : "button ") << c.index << " " << c.value;
    }
}

} // namespace
} // namespace vantrel::test
