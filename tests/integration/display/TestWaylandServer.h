#pragma once
#include <memory>
#include <string>

namespace vantrel::test {

class ChildProcess;

// A headless Weston with XWayland: the Wayland desktop on which the simulator's window is an
// XWayland window and the X root window cannot be read. It runs in a mount namespace of its own
// with a private /tmp (its lock files stay there; displays whose sockets already exist, and the
// low numbers the tests' Xvfb servers take, are marked taken), sharing only the socket folder,
// /tmp/.X11-unix.
class TestWaylandServer {
public:
    TestWaylandServer(int width, int height);
    ~TestWaylandServer();
    TestWaylandServer(const TestWaylandServer&) = delete;
    TestWaylandServer& operator=(const TestWaylandServer&) = delete;

    bool Running() const { return !name_.empty(); }
    // Weston and XWayland are there: a server that did not start is then a failure, not a skip.
    bool Installed() const { return installed_; }
    const std::string& Why() const { return why_; }
    // ":N", XWayland's display.
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    std::string why_;
    bool installed_ = false;
};

} // namespace vantrel::test
