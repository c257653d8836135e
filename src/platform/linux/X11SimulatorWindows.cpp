/*
 * Finds the simulator's top-level window and reads or changes its caption, frame and geometry, and
 * pings it to see whether it still answers. Each method first calls Open, which hands out the one
 * shared connection, reopening it after a break, and wraps its requests in an XErrorTrap, so a
 * window that vanished makes the method give false or nothing rather than end the process.
 */
#include "platform/linux/X11SimulatorWindows.h"

#include "platform/linux/X11TopLevelWindows.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {
// Items of _MOTIF_WM_HINTS: item 0 holds flags, item 2 the decorations; this flag says item 2 is
// meaningful.
constexpr long kMotifDecorationsFlag = 1L << 1;
constexpr long kMotifDecorateAll = 1L << 0;
constexpr long kMotifDecorateTitle = 1L << 3;
// How long IsResponsive waits for the window to answer a ping.
constexpr std::chrono::milliseconds kPingTimeout{500};
} // namespace

struct X11SimulatorWindows::Connection {
    Display* display = nullptr;
    Window root = 0;
    bool broken = false;
    // Atoms are per server, so they are interned again whenever a new connection is made.
    Atom motifHints, frameExtents, wmProtocols, netWmPing;

    // The broken flag is set from Xlib's exit handler once the server connection is lost.
    explicit Connection(Display* d) : display(d), root(DefaultRootWindow(d)) {
        SurviveConnectionLoss(d, &broken);
        motifHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        frameExtents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
        wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
        netWmPing = XInternAtom(d, "_NET_WM_PING", False);
    }
    ~Connection() { XCloseDisplay(display); }
};

X11SimulatorWindows::X11SimulatorWindows(std::string displayName) : displayName_(std::move(displayName)) {}

X11SimulatorWindows::~X11SimulatorWindows() = default;

X11SimulatorWindows::Connection* X11SimulatorWindows::Open() {
    // Dropping the broken connection closes its display, and a fresh one is opened below.
    if (connection_ && connection_->broken) connection_.reset();
    if (!connection_) {
        Display* d = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        if (d) connection_ = std::make_unique<Connection>(d);
    }
    return connection_.get();
}

std::optional<SimulatorWindows::WindowId> X11SimulatorWindows::FindSimulatorWindow() {
    Connection* c = Open();
    if (!c) return std::nullopt;
    XErrorTrap trap(c->display);
    if (const auto w = FindTopLevelWindow(c->display, kTitle)) return static_cast<WindowId>(*w);
    return std::nullopt;
}

bool X11SimulatorWindows::HasCaption(WindowId window) {
    Connection* c = Open();
    if (!c) return false;
    XErrorTrap trap(c->display);
    const std::vector<long> hints =
        XWindowProperty<long>(c->display, static_cast<Window>(window), c->motifHints, c->motifHints, 32);
    if (trap.Failed()) return false;
    // Fewer than three items or no decorations flag means the window states no preference, and
    // managers then draw a caption.
    if (hints.size() < 3 || !(hints[0] & kMotifDecorationsFlag)) return true; // the manager's default
    // Either decorate-all or title counts: hints {2,0,1,0,0} and {2,0,8,0,0} both give a caption,
    // {2,0,0,0,0} none.
    return (hints[2] & (kMotifDecorateAll | kMotifDecorateTitle)) != 0;
}

bool X11SimulatorWindows::IsResponsive(WindowId id) {
    Connection* c = Open();
    if (!c) return false;
    Display* d = c->display;
    const auto window = static_cast<Window>(id);
    XErrorTrap trap(d);
    Atom* protocols = nullptr;
    int count = 0;
    bool ping = false;
    if (XGetWMProtocols(d, window, &protocols, &count) && protocols) {
        // Only windows that list _NET_WM_PING in WM_PROTOCOLS are pinged.
        for (int i = 0; i < count; ++i) ping = ping || protocols[i] == c->netWmPing;
        XFree(protocols);
    }
    if (trap.Failed()) return false;
    // A window that does not take part in the ping protocol: the server round trip above, which
    // found it alive, is the best answer to be had.
    if (!ping) return true;

    // The window answers by sending the message back to the root window.
    XSelectInput(d, c->root, SubstructureNotifyMask);
    // Masked to 31 bits so it fits both a positive long and a 32-bit Time; the reply must carry it
    // back to count as the answer.
    const Time stamp = static_cast<Time>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = c->wmProtocols;
    event.xclient.format = 32;
    // The ping layout: the protocol atom, a timestamp and the window being pinged.
    event.xclient.data.l[0] = static_cast<long>(c->netWmPing);
    event.xclient.data.l[1] = static_cast<long>(stamp);
    event.xclient.data.l[2] = static_cast<long>(window);
    // No event mask, so the event goes to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
    const auto deadline = std::chrono::steady_clock::now() + kPingTimeout;
    bool answered = false;
    while (!answered) {
        // Events other than the matching reply are read and dropped.
        while (!answered && XPending(d) > 0) {
            XEvent reply;
            XNextEvent(d, &reply);
            answered = reply.type == ClientMessage && reply.xclient.window == c->root &&
                       reply.xclient.message_type == c->wmProtocols &&
                       static_cast<Atom>(reply.xclient.data.l[0]) == c->netWmPing &&
                       static_cast<Time>(reply.xclient.data.l[1]) == stamp;
        }
        if (answered) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Sleeps on the connection's socket until data arrives or the time left runs out.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    // Stops listening on the root so unrelated root events do not pile up on the shared
    // connection.
    XSelectInput(d, c->root, NoEventMask);
    // An answer still counts for nothing when an X error was met meanwhile, such as the window
    // going away.
    return answered && !trap.Failed();
}

// The client area comes from the window's size and its origin translated to root coordinates; the
// frame extents, in order left, right, top and bottom, widen it into the window rectangle. A
// client at (100,50) of 800x600 with extents {2,2,30,2} gives client {100,50,900,650} and window
// {98,20,902,652}.
std::optional<SimulatorWindows::Rectangles> X11SimulatorWindows::GetRectangles(WindowId id) {
    Connection* c = Open();
    if (!c) return std::nullopt;
    Display* d = c->display;
    const auto window = static_cast<Window>(id);
    XErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, window, c->root, 0, 0, &x, &y, &child)) return std::nullopt;
    const std::vector<long> extents = XWindowProperty<long>(d, window, c->frameExtents, XA_CARDINAL, 32);
    if (trap.Failed()) return std::nullopt;
    Rectangles r;
    r.client = {x, y, x + attributes.width, y + attributes.height};
    r.window = r.client;
    // Without frame extents the window rectangle equals the client rectangle.
    if (extents.size() == 4) {
        r.window.left -= static_cast<int>(extents[0]);
        r.window.right += static_cast<int>(extents[1]);
        r.window.top -= static_cast<int>(extents[2]);
        r.window.bottom += static_cast<int>(extents[3]);
    }
    return r;
}

bool X11SimulatorWindows::SetCaption(WindowId id, bool on) {
    Connection* c = Open();
    if (!c) return false;
    XErrorTrap trap(c->display);
    // The decorations flag is set and the decorations are all or none, so the manager shows or
    // hides the whole frame.
    const long hints[5] = {kMotifDecorationsFlag, 0, on ? kMotifDecorateAll : 0, 0, 0};
    XChangeProperty(c->display, static_cast<Window>(id), c->motifHints, c->motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    return !trap.Failed();
}

bool X11SimulatorWindows::MoveResize(WindowId id, int x, int y, int width, int height) {
    Connection* c = Open();
    // Sizes are cast to unsigned below, so zero and negative sizes are refused here.
    if (!c || width <= 0 || height <= 0) return false;
    XErrorTrap trap(c->display);
    // With the usual north-west gravity the window manager puts the frame's corner at (x, y).
    XMoveResizeWindow(c->display, static_cast<Window>(id), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    return !trap.Failed();
}

} // namespace vantrel
