/*
 * Test helpers for a real X server. ScreenPainter opens its own connection, shows an
 * override-redirect window at a given rectangle, paints solid rectangles into it, and uses RandR
 * to switch off the first CRTC while resizing the screen and to bring it back later. DecodeJpeg
 * fills a DecodedPicture with packed RGB bytes that At reads back as 0xRRGGBB, and Near compares
 * two such colours channel by channel. WindowManagerRuns and WindowManaged each open a short-lived
 * connection to ask whether a window manager is running and whether it has framed a given window.
 * ResizeScreen must come before RestoreScreen, since it records the mode that RestoreScreen puts
 * back.
 */
#include "ScreenPainter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cstdlib>
#include <turbojpeg.h>
#include <vector>

namespace vantrel::test {

namespace {
// Casts the untyped display_ member back to the Xlib type.
Display* D(void* p) { return static_cast<Display*>(p); }
} // namespace

ScreenPainter::ScreenPainter(const std::string& name, int x, int y, int width, int height) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return;
    display_ = d;
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from framing or moving the window, so it stays at
    // exactly x, y.
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(d, w, ExposureMask);
    XMapRaised(d, w);
    XEvent e;
    // Blocks until the first Expose, so the window is mapped and visible before any Fill.
    XWindowEvent(d, w, ExposureMask, &e);
    gc_ = XCreateGC(d, w, 0, nullptr);
    window_ = w;
    // The screen size at construction; RestoreScreen returns to it.
    width_ = DisplayWidth(d, DefaultScreen(d));
    height_ = DisplayHeight(d, DefaultScreen(d));
}

ScreenPainter::~ScreenPainter() {
    if (!display_) return;
    if (gc_) XFreeGC(D(display_), static_cast<GC>(gc_));
    if (window_) XDestroyWindow(D(display_), window_);
    XCloseDisplay(D(display_));
}

void ScreenPainter::Fill(int x, int y, int width, int height, std::uint32_t rgb) {
    Display* d = D(display_);
    // rgb goes to XSetForeground unchanged, as the pixel value.
    XSetForeground(d, static_cast<GC>(gc_), rgb);
    XFillRectangle(d, window_, static_cast<GC>(gc_), x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    // Sync so the paint has reached the server before anything reads the screen.
    XSync(d, False);
}

// The first CRTC is switched off (no mode, no outputs) before the size change, since the screen
// cannot shrink below an enabled CRTC's mode. Its previous mode is kept in mode_. The physical
// size is one millimetre per four pixels, so 1920x1080 becomes 480x270 mm. Once the CRTC is off,
// the result is true.
bool ScreenPainter::ResizeScreen(int width, int height) {
    Display* d = D(display_);
    Window root = DefaultRootWindow(d);
    XRRScreenResources* res = XRRGetScreenResources(d, root);
    if (!res || res->ncrtc < 1) return false;
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, res->crtcs[0]);
    mode_ = crtc ? crtc->mode : 0;
    Status s = XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    if (crtc) XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(res);
    if (s != Success) return false;
    XRRSetScreenSize(d, root, width, height, width / 4, height / 4);
    XSync(d, False);
    return true;
}

// Undoes ResizeScreen in reverse order: the saved screen size first, then the first CRTC with the
// saved mode_ on the first output.
bool ScreenPainter::RestoreScreen() {
    Display* d = D(display_);
    Window root = DefaultRootWindow(d);
    XRRSetScreenSize(d, root, width_, height_, width_ / 4, height_ / 4);
    XRRScreenResources* res = XRRGetScreenResources(d, root);
    if (!res || res->ncrtc < 1 || res->noutput < 1) return false;
    RROutput output = res->outputs[0];
    Status s = XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, mode_, RR_Rotate_0, &output, 1);
    XRRFreeScreenResources(res);
    XSync(d, False);
    return s == Success;
}

std::uint32_t DecodedPicture::At(int x, int y) const {
    // Three bytes per pixel, row by row. Example: width 640, pixel (10, 2) gives i = (2*640 +
    // 10)*3 = 3870. x and y must lie inside the picture.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(rgb[i])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(rgb[i + 1])) << 8) |
           static_cast<std::uint8_t>(rgb[i + 2]);
}

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& out) {
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, colour = 0;
    // The header is read first to size the buffer; a zero width or height counts as failure.
    bool ok = tjDecompressHeader3(h, bytes, size, &w, &hgt, &sub, &colour) == 0 && w > 0 && hgt > 0;
    if (ok) {
        out.width = w;
        out.height = hgt;
        out.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt) * 3, '\0');
        // A pitch of 0 means rows of w*3 bytes. If decompression fails, out's width and height are
        // already set.
        ok = tjDecompress2(h, bytes, size, reinterpret_cast<unsigned char*>(out.rgb.data()), w, 0, hgt, TJPF_RGB, 0) == 0;
    }
    tjDestroy(h);
    return ok;
}

// An EWMH window manager puts exactly one window in _NET_SUPPORTING_WM_CHECK on the root. If the
// read fails, count stays 0 and the answer is false.
bool WindowManagerRuns(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                       &data);
    if (data) XFree(data);
    XCloseDisplay(d);
    return count == 1;
}

namespace {
// Returning 0 from the error handler keeps the error, such as one for a window that has gone, from
// ending the process.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The 32-bit items of a window's property; empty when missing.
std::vector<long> LongProperty(Display* d, Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return items;
}
} // namespace

// A window counts as managed only if all of these hold: it is in the root's _NET_CLIENT_LIST, it
// has four _NET_FRAME_EXTENTS values, it is reparented away from the root, and it is viewable.
// Each && skips the later requests once one check fails.
bool WindowManaged(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // The window may be gone; an error only makes the answer false.
    XSync(d, False);
    auto previous = XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(d);
    const std::vector<long> listed = LongProperty(d, root, "_NET_CLIENT_LIST");
    bool managed = std::find(listed.begin(), listed.end(), static_cast<long>(window)) != listed.end() &&
                   LongProperty(d, window, "_NET_FRAME_EXTENTS").size() == 4;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    managed = managed && XQueryTree(d, window, &rootReturn, &parent, &children, &count) && parent != root;
    if (children) XFree(children);
    XWindowAttributes attributes{};
    managed = managed && XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable;
    // Sync so any error from the requests above arrives while IgnoreError is still installed.
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return managed;
}

// Compares each 8-bit channel separately. Example: 0x102030 and 0x142030 differ by 4 in red, so
// they are near at tolerance 4 and not at 3.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

} // namespace vantrel::test
