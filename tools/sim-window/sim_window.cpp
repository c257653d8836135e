// vantrel-sim-window: the simulator's window for cockpit-sim. A top-level X11 window with a
// caption, titled like the simulator's, that draws the two exported displays into their
// viewports as moving test pictures: MFCD 1 green with a "1", MFCD 2 blue with a "2", each with
// a white bar that sweeps across and a frame counter strip. It answers the window manager's
// _NET_WM_PING, as the simulator's window does under Wine.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
    bool Valid() const { return w > 0 && h > 0; }
};

struct Options {
    std::string title = "Digital Combat Simulator";
    std::string display;
    int width = 1280, height = 720;
    int x = 0, y = 0;
    Viewport mfcd[2];
    int fps = 30;
    bool stdinLifeline = false;
};

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool ParseViewport(const char* text, Viewport& v) {
    return std::sscanf(text, "%d,%d,%d,%d", &v.x, &v.y, &v.w, &v.h) == 4 && v.Valid();
}

void Usage() {
    std::puts("Usage: vantrel-sim-window [--size WxH] [--position X,Y] [--mfcd1 X,Y,W,H] [--mfcd2 X,Y,W,H]\n"
              "                          [--fps N] [--title TEXT] [--display NAME] [--stdin-lifeline]\n"
              "Viewports are in the window's own coordinates. --stdin-lifeline: exit when standard input ends.\n"
              "Prints \"WINDOW <id>\" once the window is mapped.");
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--stdin-lifeline") {
            o.stdinLifeline = true;
            continue;
        }
        if (!next) return false;
        ++i;
        if (a == "--size") {
            if (std::sscanf(next, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) return false;
        } else if (a == "--position") {
            if (std::sscanf(next, "%d,%d", &o.x, &o.y) != 2) return false;
        } else if (a == "--mfcd1") {
            if (!ParseViewport(next, o.mfcd[0])) return false;
        } else if (a == "--mfcd2") {
            if (!ParseViewport(next, o.mfcd[1])) return false;
        } else if (a == "--fps") {
            o.fps = std::atoi(next);
            if (o.fps < 1 || o.fps > 120) return false;
        } else if (a == "--title") {
            o.title = next;
        } else if (a == "--display") {
            o.display = next;
        } else {
            return false;
        }
    }
    return true;
}

unsigned long Rgb(int r, int g, int b) {
    return (static_cast<unsigned long>(r) << 16) | (static_cast<unsigned long>(g) << 8) | static_cast<unsigned long>(b);
}

// A digit of seven segments, in a box of w x h at (x, y).
void DrawDigit(Display* d, Drawable p, GC gc, int digit, int x, int y, int w, int h) {
    static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int t = std::max(2, w / 6);
    const int half = h / 2;
    const XRectangle segments[7] = {
        {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w), static_cast<unsigned short>(t)},
        {static_cast<short>(x + w - t), static_cast<short>(y), static_cast<unsigned short>(t),
         static_cast<unsigned short>(half)},
        {static_cast<short>(x + w - t), static_cast<short>(y + half), static_cast<unsigned short>(t),
         static_cast<unsigned short>(h - half)},
        {static_cast<short>(x), static_cast<short>(y + h - t), static_cast<unsigned short>(w),
         static_cast<unsigned short>(t)},
        {static_cast<short>(x), static_cast<short>(y + half), static_cast<unsigned short>(t),
         static_cast<unsigned short>(h - half)},
        {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(t), static_cast<unsigned short>(half)},
        {static_cast<short>(x), static_cast<short>(y + half - t / 2), static_cast<unsigned short>(w),
         static_cast<unsigned short>(t)},
    };
    for (int s = 0; s < 7; ++s)
        if (kSegments[digit % 10] & (1 << s)) XFillRectangle(d, p, gc, segments[s].x, segments[s].y, segments[s].width, segments[s].height);
}

void DrawDisplay(Display* d, Drawable p, GC gc, const Viewport& v, int number, long frame) {
    XSetForeground(d, gc, number == 1 ? Rgb(0, 110, 40) : Rgb(20, 50, 160));
    XFillRectangle(d, p, gc, v.x, v.y, static_cast<unsigned>(v.w), static_cast<unsigned>(v.h));
    // The number: MFCD 1 shows one digit "1" in the upper left, MFCD 2 a "2" in the lower right.
    XSetForeground(d, gc, Rgb(255, 220, 0));
    const int dw = v.w / 3, dh = v.h / 3;
    if (number == 1)
        DrawDigit(d, p, gc, 1, v.x + v.w / 10, v.y + v.h / 10, dw, dh);
    else
        DrawDigit(d, p, gc, 2, v.x + v.w - v.w / 10 - dw, v.y + v.h - v.h / 10 - dh, dw, dh);
    // A white bar sweeping across, one width per two seconds at 30 frames per second.
    XSetForeground(d, gc, Rgb(255, 255, 255));
    const int bar = std::max(4, v.w / 20);
    const int travel = std::max(1, v.w - bar);
    const int pos = static_cast<int>((frame * 7) % (2 * travel));
    const int bx = pos < travel ? pos : 2 * travel - pos;
    XFillRectangle(d, p, gc, v.x + bx, v.y + v.h / 2 - v.h / 16, static_cast<unsigned>(bar),
                   static_cast<unsigned>(std::max(2, v.h / 8)));
    // The frame counter as a strip of binary cells along the bottom edge.
    for (int bit = 0; bit < 16; ++bit) {
        XSetForeground(d, gc, (frame >> bit) & 1 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
        const int cw = std::max(1, v.w / 16);
        XFillRectangle(d, p, gc, v.x + bit * cw, v.y + v.h - 8, static_cast<unsigned>(cw), 8);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            Usage();
            return 0;
        }
    if (!Parse(argc, argv, o)) {
        Usage();
        return 2;
    }
    Display* d = XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str());
    if (!d) {
        std::fprintf(stderr, "vantrel-sim-window: cannot open the display\n");
        return 1;
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const Window w = XCreateSimpleWindow(d, root, o.x, o.y, static_cast<unsigned>(o.width),
                                         static_cast<unsigned>(o.height), 0, 0, Rgb(40, 40, 40));
    XStoreName(d, w, o.title.c_str());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(o.title.data()),
                    static_cast<int>(o.title.size()));
    Atom wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom protocols[2] = {XInternAtom(d, "WM_DELETE_WINDOW", False), XInternAtom(d, "_NET_WM_PING", False)};
    XSetWMProtocols(d, w, protocols, 2);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = o.x;
    hints.y = o.y;
    XSetWMNormalHints(d, w, &hints);
    XSelectInput(d, w, StructureNotifyMask | ExposureMask);
    XMapWindow(d, w);

    // No GraphicsExpose/NoExpose event for every copy to the window: nothing here needs them.
    XGCValues gcValues{};
    gcValues.graphics_exposures = False;
    GC gc = XCreateGC(d, w, GCGraphicsExposures, &gcValues);
    int pw = o.width, ph = o.height;
    Pixmap back = XCreatePixmap(d, w, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                static_cast<unsigned>(DefaultDepth(d, screen)));
    bool announced = false;
    long frame = 0;
    const auto period = std::chrono::microseconds(1000000 / o.fps);
    auto next = std::chrono::steady_clock::now();
    while (!g_stop) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !announced) {
                std::printf("WINDOW %lu\n", static_cast<unsigned long>(w));
                std::fflush(stdout);
                announced = true;
            } else if (e.type == ConfigureNotify && (e.xconfigure.width != pw || e.xconfigure.height != ph)) {
                XFreePixmap(d, back);
                pw = std::max(1, e.xconfigure.width);
                ph = std::max(1, e.xconfigure.height);
                back = XCreatePixmap(d, w, static_cast<unsigned>(pw), static_cast<unsigned>(ph),
                                     static_cast<unsigned>(DefaultDepth(d, screen)));
            } else if (e.type == ClientMessage && e.xclient.message_type == wmProtocols) {
                const auto what = static_cast<Atom>(e.xclient.data.l[0]);
                if (what == protocols[1]) {
                    XEvent reply = e;
                    reply.xclient.window = root;
                    XSendEvent(d, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
                } else if (what == protocols[0]) {
                    g_stop = 1;
                }
            }
        }
        // A frame only when its time has come: events wake the loop early, and drawing at each
        // wake-up would run the schedule ahead of the clock and then leave the window still for
        // as long as it ran ahead.
        auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            // Everything drawn off screen first, so a capture never sees half a picture.
            XSetForeground(d, gc, Rgb(40, 40, 40));
            XFillRectangle(d, back, gc, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph));
            for (int i = 0; i < 2; ++i)
                if (o.mfcd[i].Valid()) DrawDisplay(d, back, gc, o.mfcd[i], i + 1, frame);
            XCopyArea(d, back, w, gc, 0, 0, static_cast<unsigned>(pw), static_cast<unsigned>(ph), 0, 0);
            XFlush(d);
            ++frame;
            next += period;
            // Late (the machine was busy): the next frame follows one period from now, not a burst.
            if (next <= now) next = now + period;
        }
        now = std::chrono::steady_clock::now();
        const auto wait = next > now ? next - now : std::chrono::steady_clock::duration::zero();
        // Rounded up, so the loop does not wake a moment early and spin until the deadline.
        const int waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int n = ::poll(fds, o.stdinLifeline ? 2 : 1, waitMs);
        if (n > 0 && o.stdinLifeline && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
        }
        if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) break;
    }
    XFreePixmap(d, back);
    XFreeGC(d, gc);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return 0;
}
