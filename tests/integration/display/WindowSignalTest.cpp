#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "TestXServer.h"

// Last: Xlib defines macros (None, Bool) that clash with the test framework's names.
#include <X11/Xlib.h>

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// True once a top-level window with this title is mapped on the display.
bool WaitForWindow(const std::string& display, const std::string& title, std::chrono::seconds timeout) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    bool found = false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                char* name = nullptr;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    XFetchName(d, children[i], &name) && name) {
                    found = title == name;
                }
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (!found) std::this_thread::sleep_for(100ms);
    }
    XCloseDisplay(d);
    return found;
}

// Without any installation the window opens with the "no installation" message box; a SIGTERM
// then runs the teardown and ends the process, box or not.
TEST(WindowProgram, EndsOnSigtermWhileAMessageBoxIsOpen) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    TestXServer x(1280, 800);
    if (!x.Running()) GTEST_SKIP() << x.Why();
    TempDir home;
    auto env = ProgramEnvironment(home.path(), home.path());
    // No update check first: this machine has no way out, and the check's dialog would come
    // before the message box.
    std::filesystem::create_directories(home.path() / "config/Morvane");
    std::ofstream(home.path() / "config/Morvane/Vantrel.conf") << "[Settings]\nAutoUpdate=0\n";
    env["DISPLAY"] = x.Name();
    env["LSAN_OPTIONS"] = "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp";
    env["QT_QPA_PLATFORM"] = "xcb";
    ChildProcess program({VANTREL_PROGRAM}, env);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForWindow(x.Name(), "Warning", 30s));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
}

}  // namespace
}  // namespace vantrel::test

#endif
