#include "TestWaylandServer.h"

#include "ChildProcess.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {

TestWaylandServer::TestWaylandServer(int width, int height) {
    installed_ = ::access("/usr/bin/weston", X_OK) == 0 && ::access("/usr/bin/Xwayland", X_OK) == 0;
    if (!installed_) {
        why_ = "weston or Xwayland is not installed";
        return;
    }
    const std::string script =
        "set -e\n"
        "exec 3</tmp/.X11-unix\n"
        "mount -t tmpfs -o mode=1777 tmpfs /tmp\n"
        "mkdir -m 1777 /tmp/.X11-unix\n"
        "mount --bind /proc/self/fd/3 /tmp/.X11-unix\n"
        "exec 3<&-\n"
        // Weston takes the first display without a live lock: this shell (weston once exec'd) holds
        // those of the servers already there, and of the low numbers where the tests' own Xvfb
        // servers (without lock files) look for a free display.
        "for n in $(seq 0 23) $(ls /tmp/.X11-unix | sed -n 's/^X//p'); do printf '%10d\\n' $$ > /tmp/.X$n-lock; done\n"
        "mkdir -m 700 /tmp/xdg\n"
        "export XDG_RUNTIME_DIR=/tmp/xdg\n"
        "exec weston --backend=headless-backend.so --use-pixman --xwayland --idle-time=0 --log=/dev/stdout "
        "--width=" + std::to_string(width) + " --height=" + std::to_string(height) + "\n";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/bash", "-c", script});
    if (!server_->Started() || !server_->WaitForLine("xserver listening on display", 20s)) {
        why_ = "weston did not start XWayland (a mount namespace needs root or a user namespace)";
        server_.reset();
        return;
    }
    std::smatch m;
    const std::string& line = server_->Lines().back();
    if (!std::regex_search(line, m, std::regex("display (:[0-9]+)"))) {
        why_ = "weston did not name its X display: " + line;
        server_.reset();
        return;
    }
    // XWayland starts at the first connection; this one waits until it answers.
    for (int i = 0; i < 100; ++i) {
        if (Display* d = XOpenDisplay(m[1].str().c_str())) {
            XCloseDisplay(d);
            name_ = m[1].str();
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
    why_ = "XWayland did not answer on " + m[1].str();
    server_.reset();
}

TestWaylandServer::~TestWaylandServer() {
    if (server_ && server_->Started()) {
        server_->Signal(SIGTERM);
        server_->Wait(10s);
    }
}

} // namespace vantrel::test
