/*
 * Starts a private Xvfb as a child process, learns its display number from the server's own output
 * and keeps one Xlib connection open to it. Every setter goes through that connection, writes to
 * the default root window or its RandR state, and ends with XSync so the change is on the server
 * before the caller looks. Stop closes the connection, then terminates the server; both a failed
 * start and the destructor call it, so Running() is false afterwards.
 */
#include "TestXServer.h"

#include "ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace vantrel::test {

namespace {
// Tries each PATH entry split at ':' in order, falling back to "/usr/bin:/bin" when PATH is unset.
// With "/a:/b" it checks /a/Xvfb, then /b/Xvfb, and returns nullopt after the last entry.
std::optional<std::string> FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

// Casts the untyped display_ pointer that the header stores back to the Xlib type.
Display* D(void* p) {
    return static_cast<Display*>(p);
}
} // namespace

TestXServer::TestXServer(int width, int height) {
    std::optional<std::string> xvfb = FindInPath("Xvfb");
    if (!xvfb) {
        why_ = "Xvfb is not installed";
        return;
    }
    // -displayfd: the server picks a free display number and writes it to standard output.
    // Only the file-system socket: no TCP, and no abstract socket shared across the namespace.
    // -nolock: in a PID namespace the lock files of other servers name processes this one
    // cannot see, and it would take them for stale and remove them.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*xvfb, "-displayfd", "1", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                 "tcp", "-nolisten", "local", "-nolock"});
    // With -displayfd 1 the first stdout line is the display number; "3" becomes the name ":3".
    std::optional<std::string> number = server_->Started() ? server_->ReadLine(20s) : std::nullopt;
    if (!number || number->empty()) {
        why_ = "Xvfb did not report its display";
        // Leaves display_ null, so Running() is false and Why() holds the reason.
        Stop();
        return;
    }
    name_ = ":" + *number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        why_ = "cannot connect to " + name_;
        Stop();
    }
}

void TestXServer::AnnounceCompositor() {
    Display* d = D(display_);
    // The 1x1 window exists only to own the selection; it is never mapped and lives as long as the
    // connection.
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False), owner, CurrentTime);
    XSync(d, False);
}

// Returns 0 after Stop or a failed start, because server_ is then reset or not started.
int TestXServer::Pid() const { return server_ && server_->Started() ? server_->Pid() : 0; }

TestXServer::~TestXServer() {
    Stop();
}

void TestXServer::Stop() {
    // The connection closes first. The server then gets SIGTERM and up to 10 s to exit. Resetting
    // server_ turns a second Stop, as from the destructor, into a no-op.
    if (display_) XCloseDisplay(D(display_));
    display_ = nullptr;
    if (server_ && server_->Started()) {
        server_->Signal(SIGTERM);
        server_->Wait(10s);
    }
    server_.reset();
}

void TestXServer::SetRootText(const char* property, const std::string& text) {
    Display* d = D(display_);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(d, False);
}

void TestXServer::SetRootCardinals(const char* property, const std::vector<long>& values) {
    Display* d = D(display_);
    // Xlib takes format-32 data as an array of longs, so values.size() is the element count.
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(d, False);
}

void TestXServer::DeleteRootProperty(const char* property) {
    Display* d = D(display_);
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False));
    XSync(d, False);
}

void TestXServer::AddMonitor(const char* name, int x, int y, int width, int height, bool primary) {
    Display* d = D(display_);
    // The monitor is allocated with no outputs. Its physical size is a quarter of its pixels, so a
    // width of 1920 gives 480.
    XRRMonitorInfo* m = XRRAllocateMonitor(d, 0);
    m->name = XInternAtom(d, name, False);
    m->x = x;
    m->y = y;
    m->width = width;
    m->height = height;
    m->mwidth = width / 4;
    m->mheight = height / 4;
    m->primary = primary;
    XRRSetMonitor(d, DefaultRootWindow(d), m);
    XFree(m);
    XSync(d, False);
}

bool TestXServer::SetFirstOutputEdid(const std::vector<std::uint8_t>& bytes) {
    Display* d = D(display_);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    // The output id is 0 when the resources can't be read or list no outputs. The resources are
    // freed at once because only the id is kept.
    RROutput output = res && res->noutput > 0 ? res->outputs[0] : 0;
    if (res) XRRFreeScreenResources(res);
    if (!output) return false;
    XRRChangeOutputProperty(d, output, XInternAtom(d, RR_PROPERTY_RANDR_EDID, False), XA_INTEGER, 8,
                            PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    XSync(d, False);
    return true;
}

} // namespace vantrel::test
