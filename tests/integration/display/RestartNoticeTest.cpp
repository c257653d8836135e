// The whole program started while the simulator's window is open, under a real window manager
// (openbox): the restart notice comes up, asks for no Close box, and neither the window
// manager's close nor Esc ends it; OK (Enter) does.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "ScreenPainter.h"
#include "TestSupport.h"
#include "TestXServer.h"
#include "core/app/DemoInstallation.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

// Last: Xlib defines macros (None, Bool) that clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#if defined(VANTREL_PROGRAM) && defined(VANTREL_SIM_WINDOW)

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

template <typename F> bool Eventually(F condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

std::string FindProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string candidate = std::string(dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The desktop as the window manager lists it.
class Desktop {
public:
    // A window may go between listing and reading it: that error is an answer, not the end of
    // the test process (Xlib's default handler exits).
    explicit Desktop(const std::string& display)
        : d_(XOpenDisplay(display.c_str())), previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~Desktop() {
        if (d_) XCloseDisplay(d_);
        XSetErrorHandler(previous_);
    }
    bool Open() const { return d_ != nullptr; }

    // The managed top-level window with this title (_NET_WM_NAME), if any.
    std::optional<Window> Find(const std::string& title) {
        for (Window w : Longs<Window>(DefaultRootWindow(d_), "_NET_CLIENT_LIST", XA_WINDOW))
            if (Name(w) == title) return w;
        return std::nullopt;
    }
    // The window names its functions (Motif hints) and close is not among them. Whether a
    // manager then drops its Close box is the manager's choice (openbox keeps it); the close
    // request it sends is refused either way.
    bool AsksForNoClose(Window w) {
        const Atom hints = XInternAtom(d_, "_MOTIF_WM_HINTS", False);
        const auto values = Longs<unsigned long>(w, "_MOTIF_WM_HINTS", hints);
        constexpr unsigned long kFunctionsGiven = 1, kFunctionAll = 1, kFunctionClose = 0x20;
        return values.size() >= 2 && (values[0] & kFunctionsGiven) && !(values[1] & (kFunctionAll | kFunctionClose));
    }
    // What a click on a Close box or Alt+F4 asks of the window manager.
    void AskToClose(Window w) { RootMessage(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }
    void Activate(Window w) { RootMessage(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime}); }
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(d_, key);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XSync(d_, False);
    }

private:
    template <typename T> std::vector<T> Longs(Window w, const char* property, Atom type) {
        std::vector<T> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, property, False), 0, 4096, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }
    std::string Name(Window w) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(d_, "UTF8_STRING", False), &actual, &format, &count, &after,
                               &data) == Success &&
            data)
            name.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return name;
    }
    void RootMessage(Window w, const char* type, std::initializer_list<long> values) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d_, type, False);
        e.xclient.format = 32;
        int i = 0;
        for (long v : values)
            e.xclient.data.l[i++] = v;
        XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(d_, False);
    }

    Display* d_;
    XErrorHandler previous_;
};

TEST(RestartNotice, ProgramStartedWithTheSimulatorOpenShowsANoticeThatOnlyOkEnds) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestXServer x(1920, 1080);
    if (!x.Running()) GTEST_SKIP() << x.Why();
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";

    TempDir scratch;
    DemoInstallation fixture;
    ASSERT_TRUE(DemoInstallation::Create(scratch.path() / "pilot", fixture));
    auto env = ProgramEnvironment(scratch.path(), fixture.home);
    env["DISPLAY"] = x.Name();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["LSAN_OPTIONS"] = "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp";
    // No update check first (no way out of this machine), and the notice in English.
    std::filesystem::create_directories(scratch.path() / "config/Morvane");
    std::ofstream(scratch.path() / "config/Morvane/Vantrel.conf") << "[Settings]\nAutoUpdate=0\n";

    ChildProcess simulator({VANTREL_SIM_WINDOW, "--display", x.Name(), "--size", "640x480", "--fps", "5"}, env);
    ASSERT_TRUE(simulator.WaitForLine("WINDOW", 10s));
    ChildProcess wm({openbox, "--sm-disable"}, env);
    if (!wm.Started() || !Eventually([&] { return WindowManagerRuns(x.Name()); }, 10s))
        GTEST_SKIP() << "openbox did not start";
    Desktop desktop(x.Name());
    ASSERT_TRUE(desktop.Open());
    ASSERT_TRUE(Eventually([&] { return desktop.Find("Digital Combat Simulator").has_value(); }, 10s));

    ChildProcess program({VANTREL_PROGRAM}, env);
    ASSERT_TRUE(program.Started());
    std::optional<Window> notice;
    ASSERT_TRUE(Eventually([&] { return (notice = desktop.Find("Change setting")).has_value(); }, 30s));
    EXPECT_TRUE(desktop.AsksForNoClose(*notice)) << "the notice asks for a Close box";

    desktop.AskToClose(*notice);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(desktop.Find("Change setting").has_value()) << "the window manager's close ended the notice";

    desktop.Activate(*notice);
    std::this_thread::sleep_for(500ms);
    desktop.Key(XK_Escape);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(desktop.Find("Change setting").has_value()) << "Esc ended the notice";

    // Enter presses OK, the default button: the key reaches the notice, and OK ends it.
    desktop.Key(XK_Return);
    EXPECT_TRUE(Eventually([&] { return !desktop.Find("Change setting").has_value(); }, 10s)) << "OK did not end the notice";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
