#include "platform/linux/XShmScreenCapture.h"

#include "platform/linux/X11TopLevelWindows.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace vantrel {

namespace {

std::optional<RectI> Intersect(const RectI& a, const RectI& b) {
    RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

// While the root is read, how often to look whether the simulator's window has appeared.
constexpr std::chrono::seconds kLookForWindowEvery{2};

// One shared-memory segment with the X image that describes it.
struct Segment {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool attached = false;
};

// An X image header over memory of a segment (several may share one segment).
struct ImageOver {
    XImage* image = nullptr;
};

} // namespace

struct XShmScreenCapture::State {
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int randrEvent = -1;
    bool haveShm = false;
    bool haveComposite = false;
    bool xwayland = false; // its root window cannot be read
    bool compositing = false; // a compositing manager holds the screen's _NET_WM_CM_Sn selection
    bool broken = false; // the server went away: reopen at the next set-up

    Reads reads = Reads::Nothing;
    Drawable source = 0; // the window's pixmap, or the root
    // The simulator's window while it is read: redirected, watched for changes, named pixmap.
    Window window = 0;
    Pixmap pixmap = 0;
    int windowWidth = 0, windowHeight = 0;
    std::chrono::steady_clock::time_point nextLook{};
    Window declined = 0; // a window found at the last set-up that could not be read
    // The simulator's window found not shown at the last set-up (minimised): watched, so that
    // the set-up is made again when it is shown.
    Window unshown = 0;
    // XWayland without a readable window: the set-up is not made again for the same request
    // until a window appears or is shown, or the next look is due.
    bool waiting = false;
    std::vector<RectI> waitingFor;
    RectI waitingWindow;
    Atom clientList = None;
    int looks = 0; // how often the window was looked for

    // Per display image: its rectangle and memory (a segment, or black memory of our own when
    // there is no usable server), and the pieces that lie on monitors.
    struct Piece {
        RectI rect;               // desktop coordinates
        int sourceX = 0, sourceY = 0; // where it lies in the drawable read
        XImage* header = nullptr; // over the scratch segment; null when read straight in
    };
    struct DisplayImage {
        RectI rect;
        Segment segment;
        std::vector<std::uint8_t> fallback;
        std::vector<Piece> pieces;
        bool direct = false; // one piece that is the whole rectangle: read into the image itself
    };
    std::vector<DisplayImage> images;
    Segment scratch;
    RectI unionRect;
    bool setUp = false;

    ~State() {
        Release();
        if (display) XCloseDisplay(display);
    }

    void ReleaseSegment(Segment& s) {
        if (s.attached) XShmDetach(display, &s.info);
        if (s.image) {
            s.image->data = nullptr;
            XDestroyImage(s.image);
        }
        if (s.info.shmaddr) shmdt(s.info.shmaddr);
        s = Segment{};
    }

    // Gives the window back as it was. Errors are expected: it may be gone.
    void ReleaseWindow() {
        if (display && window) {
            XErrorTrap trap(display);
            if (pixmap) XFreePixmap(display, pixmap);
            XSelectInput(display, window, NoEventMask);
            XCompositeUnredirectWindow(display, window, CompositeRedirectAutomatic);
            trap.Failed();
        }
        window = 0;
        pixmap = 0;
        windowWidth = windowHeight = 0;
    }

    // Frees the server-side state; the images fall back to black memory of their own size.
    void ReleaseSegments() {
        for (DisplayImage& d : images) {
            for (Piece& p : d.pieces)
                if (p.header) {
                    p.header->data = nullptr;
                    XDestroyImage(p.header);
                }
            d.pieces.clear();
            d.direct = false;
            if (display) ReleaseSegment(d.segment);
            const auto w = static_cast<std::size_t>(std::max(0, d.rect.right - d.rect.left));
            const auto h = static_cast<std::size_t>(std::max(0, d.rect.bottom - d.rect.top));
            d.fallback.assign(w * h * 4, 0);
        }
        if (display) {
            ReleaseSegment(scratch);
            XSync(display, False);
        }
        ReleaseWindow();
        setUp = false;
        unionRect = {};
        reads = Reads::Nothing;
        source = 0;
    }

    void ReleaseUnshown() {
        if (display && unshown) {
            XErrorTrap trap(display);
            XSelectInput(display, unshown, NoEventMask);
            trap.Failed();
        }
        unshown = 0;
    }

    void Release() {
        ReleaseSegments();
        ReleaseUnshown();
        images.clear();
    }

    // Whether an event may mean that the simulator's window can be read now: a top-level window
    // (or its frame) mapped or reparented, the watched window shown, the manager's list changed.
    bool WindowMayHaveCome(const XEvent& event) const {
        switch (event.type) {
        case MapNotify:
        case ReparentNotify:
            return true;
        case PropertyNotify:
            return event.xproperty.window == root && event.xproperty.atom == clientList;
        default:
            return false;
        }
    }

    // The window found not shown is now: its map event went by, or its frame was shown.
    bool UnshownIsShown() {
        if (!unshown) return false;
        XErrorTrap trap(display);
        XWindowAttributes attributes{};
        const bool shown = XGetWindowAttributes(display, unshown, &attributes) && attributes.map_state == IsViewable;
        return !trap.Failed() && shown;
    }

    bool MakeSegment(Segment& s, int width, int height) {
        XErrorTrap trap(display);
        s.image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!s.image) return false;
        const std::size_t bytes = static_cast<std::size_t>(s.image->bytes_per_line) * static_cast<std::size_t>(height);
        s.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (s.info.shmid < 0) return false;
        void* address = shmat(s.info.shmid, nullptr, 0);
        // Marked for removal at once: the segment goes when the last user detaches, even after a crash.
        shmctl(s.info.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) return false;
        s.info.shmaddr = s.image->data = static_cast<char*>(address);
        s.info.readOnly = False;
        if (!XShmAttach(display, &s.info)) return false;
        s.attached = true;
        return !trap.Failed();
    }

    // Redirects the simulator's window and names its pixmap; the pieces of every image that lie
    // in the window then read from the pixmap. `area` is where the layout puts the window.
    bool SetUpWindow(const std::string& title, const RectI& area, std::string& why) {
        if (!haveComposite) {
            why = "the X server has no Composite extension (0.2 or later)";
            return false;
        }
        XErrorTrap trap(display);
        ++looks;
        const std::optional<Window> found = FindTopLevelWindow(display, title);
        if (trap.Failed() || !found) {
            why = "the simulator's window was not found";
            return false;
        }
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, *found, &attributes) || attributes.map_state != IsViewable) {
            // Minimised (Wine unmaps a full-screen window on Alt-Tab): read it once it is shown.
            if (!trap.Failed()) {
                unshown = *found;
                XSelectInput(display, unshown, StructureNotifyMask);
            }
            why = "the simulator's window is not shown";
            return false;
        }
        declined = *found;
        window = *found;
        // Automatic: the server keeps showing the window itself; only its pixels become readable.
        XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
        XSelectInput(display, window, StructureNotifyMask);
        pixmap = XCompositeNameWindowPixmap(display, window);
        if (trap.Failed()) {
            why = "the simulator's window could not be redirected";
            return false;
        }
        windowWidth = attributes.width;
        windowHeight = attributes.height;
        // The layout's rectangle is where the simulator draws from: its displays keep their place
        // in the window wherever the window is (a Wayland compositor puts it where it likes).
        int x = area.left, y = area.top;
        if (area.right <= area.left || area.bottom <= area.top) {
            Window child = 0;
            if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) {
                why = "the simulator's window went away";
                return false;
            }
        }
        const RectI bounds{x, y, x + windowWidth, y + windowHeight};
        const int border = attributes.border_width; // the pixmap holds the border too
        bool any = false;
        for (DisplayImage& d : images)
            if (const auto piece = Intersect(d.rect, bounds)) {
                d.pieces.push_back({*piece, piece->left - x + border, piece->top - y + border, nullptr});
                any = true;
            }
        if (!any) {
            why = "the exported displays lie outside the simulator's window";
            for (DisplayImage& d : images) d.pieces.clear();
            return false;
        }
        unionRect = bounds;
        source = pixmap;
        reads = Reads::Window;
        declined = 0;
        return true;
    }

    // The pieces of every image that lie on a monitor, read from the root window.
    bool SetUpRoot() {
        const std::vector<RectI> monitors = Monitors();
        bool any = false;
        for (DisplayImage& d : images)
            for (const RectI& m : monitors) {
                const auto piece = Intersect(d.rect, m);
                if (!piece) continue;
                d.pieces.push_back({*piece, piece->left, piece->top, nullptr});
                any = true;
                RectI& u = unionRect;
                u = (u.right <= u.left) ? m
                                        : RectI{std::min(u.left, m.left), std::min(u.top, m.top),
                                                std::max(u.right, m.right), std::max(u.bottom, m.bottom)};
            }
        if (!any) return false;
        source = root;
        reads = Reads::Root;
        return true;
    }

    bool PixelFormatUsable(const XImage* image) const {
        return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
               image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    }

    std::vector<RectI> Monitors() {
        std::vector<RectI> out;
        int count = 0;
        XRRMonitorInfo* monitors = randrEvent >= 0 ? XRRGetMonitors(display, root, True, &count) : nullptr;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& m = monitors[i];
            if (m.width > 0 && m.height > 0) out.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
        }
        if (monitors) XRRFreeMonitors(monitors);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, root, &attributes)) return {};
        const RectI screen{0, 0, attributes.width, attributes.height};
        // Monitors reach no further than the root window: reading beyond it is an error.
        std::vector<RectI> clipped;
        for (const RectI& m : out)
            if (auto r = Intersect(m, screen)) clipped.push_back(*r);
        if (out.empty()) clipped.push_back(screen);
        return clipped;
    }
};

XShmScreenCapture::XShmScreenCapture(std::string displayName, Report report, std::string windowTitle)
    : displayName_(std::move(displayName)), report_(std::move(report)), windowTitle_(std::move(windowTitle)) {}

XShmScreenCapture::~XShmScreenCapture() = default;

void XShmScreenCapture::Tell(const std::string& why) {
    if (why == told_) return;
    told_ = why;
    if (report_) report_(why);
}

bool XShmScreenCapture::Setup(const std::vector<RectI>& rectangles, const RectI& window) {
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
    if (s.waiting && !s.broken && rectangles == s.waitingFor && window == s.waitingWindow) {
        // Listing every window with its properties at each tick would cost the desktop more
        // than the black images are worth: look again on a sign of the window, or now and then.
        bool look = std::chrono::steady_clock::now() >= s.nextLook;
        while (XPending(s.display) > 0) {
            XEvent event;
            XNextEvent(s.display, &event);
            look = look || s.WindowMayHaveCome(event);
        }
        if (!look) return false;
    }
    s.waiting = false;
    s.Release();
    if (s.display && s.broken) {
        XCloseDisplay(s.display);
        s.display = nullptr;
    }

    // The display images first, black: they exist whatever happens below.
    s.images.resize(rectangles.size());
    for (std::size_t i = 0; i < rectangles.size(); ++i) s.images[i].rect = rectangles[i];
    s.ReleaseSegments();
    if (!s.display) {
        s.display = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        if (!s.display) {
            Tell("the X display cannot be opened");
            return false;
        }
        SurviveConnectionLoss(s.display, &s.broken);
        s.root = DefaultRootWindow(s.display);
        s.clientList = XInternAtom(s.display, "_NET_CLIENT_LIST", False);
        const int screen = DefaultScreen(s.display);
        s.visual = DefaultVisual(s.display, screen);
        s.depth = DefaultDepth(s.display, screen);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        s.haveShm = XShmQueryVersion(s.display, &major, &minor, &pixmaps);
        int eventBase = 0, errorBase = 0;
        major = 0;
        minor = 2;
        s.haveComposite = XCompositeQueryExtension(s.display, &eventBase, &errorBase) &&
                          XCompositeQueryVersion(s.display, &major, &minor) && (major > 0 || minor >= 2);
        if (XRRQueryExtension(s.display, &eventBase, &errorBase)) {
            s.randrEvent = eventBase;
            XRRSelectInput(s.display, s.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
            // XWayland names its outputs after itself.
            if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(s.display, s.root)) {
                for (int i = 0; i < resources->noutput && !s.xwayland; ++i)
                    if (XRROutputInfo* output = XRRGetOutputInfo(s.display, resources, resources->outputs[i])) {
                        s.xwayland = output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0;
                        XRRFreeOutputInfo(output);
                    }
                XRRFreeScreenResources(resources);
            }
        }
    }
    if (!s.haveShm) {
        Tell("the X server has no MIT-SHM extension");
        return false;
    }
    // Changes that happened before this set-up are part of it.
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
    }

    // Redirecting the window costs the simulator a copy of every frame it draws (measured in
    // bench/FrameCaptureBench.cpp). Where a compositor already shows windows from their pixmaps,
    // or on XWayland, that is how the window is seen anyway; on X11 without a compositor the
    // window's pixels are on the screen, and the screen is read at no cost to the simulator.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(s.display));
    s.compositing = XGetSelectionOwner(s.display, XInternAtom(s.display, selection.c_str(), False)) != None;
    const bool readWindow = s.xwayland || s.compositing;
    std::string why = "no compositor runs";
    s.declined = 0;
    if (readWindow && s.SetUpWindow(windowTitle_, window, why)) {
        Tell("");
    } else {
        s.ReleaseWindow();
        for (State::DisplayImage& d : s.images) d.pieces.clear();
        s.unionRect = {};
        s.nextLook = std::chrono::steady_clock::now() + kLookForWindowEvery;
        if (s.xwayland) {
            // Its root cannot be read: black images and a reason, never a silent black stream.
            Tell(why + "; on XWayland the screen itself cannot be read, so the displays stay black");
            s.ReleaseSegments();
            // Told of top-level windows that are mapped and of the manager's list changing.
            XSelectInput(s.display, s.root, SubstructureNotifyMask | PropertyChangeMask);
            s.waiting = true;
            s.waitingFor = rectangles;
            s.waitingWindow = window;
            return false;
        }
        if (readWindow) Tell(why + "; the screen is read instead");
        if (!s.SetUpRoot()) {
            s.ReleaseSegments();
            return false;
        }
    }

    int scratchWidth = 0, scratchHeight = 0;
    for (State::DisplayImage& d : s.images) {
        d.direct = d.pieces.size() == 1 && d.pieces[0].rect == d.rect;
        if (!d.direct)
            for (const auto& p : d.pieces) {
                scratchWidth = std::max(scratchWidth, p.rect.right - p.rect.left);
                scratchHeight = std::max(scratchHeight, p.rect.bottom - p.rect.top);
            }
    }
    for (State::DisplayImage& d : s.images) {
        const int w = d.rect.right - d.rect.left;
        const int h = d.rect.bottom - d.rect.top;
        if (!s.MakeSegment(d.segment, w, h) || !s.PixelFormatUsable(d.segment.image)) {
            s.ReleaseSegments();
            return false;
        }
        std::memset(d.segment.info.shmaddr, 0,
                    static_cast<std::size_t>(d.segment.image->bytes_per_line) * static_cast<std::size_t>(h));
        d.fallback.clear();
        d.fallback.shrink_to_fit();
    }
    if (scratchWidth > 0) {
        if (!s.MakeSegment(s.scratch, scratchWidth, scratchHeight)) {
            s.ReleaseSegments();
            return false;
        }
        for (State::DisplayImage& d : s.images) {
            if (d.direct) continue;
            for (auto& p : d.pieces) {
                p.header = XShmCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap,
                                           s.scratch.info.shmaddr, &s.scratch.info,
                                           static_cast<unsigned>(p.rect.right - p.rect.left),
                                           static_cast<unsigned>(p.rect.bottom - p.rect.top));
                if (!p.header) {
                    s.ReleaseSegments();
                    return false;
                }
            }
        }
    }
    s.setUp = true;
    return true;
}

CaptureStatus XShmScreenCapture::CaptureDesktop() {
    if (!state_ || !state_->setUp || state_->broken) return CaptureStatus::Failed;
    State& s = *state_;
    // A mode or layout change moves the monitors under the set-up; a window that changes size,
    // goes or is shown again has a new pixmap.
    bool changed = false;
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (s.randrEvent >= 0 && (event.type == s.randrEvent + RRScreenChangeNotify ||
                                  event.type == s.randrEvent + RRNotify))
            changed = true;
        if (s.window && event.xany.window == s.window &&
            (event.type == UnmapNotify || event.type == DestroyNotify || event.type == MapNotify ||
             event.type == ReparentNotify ||
             (event.type == ConfigureNotify &&
              (event.xconfigure.width != s.windowWidth || event.xconfigure.height != s.windowHeight))))
            changed = true;
        if (s.unshown && event.type == MapNotify && event.xmap.window == s.unshown) changed = true;
    }
    if (changed || s.broken) return CaptureStatus::Failed;
    // Reading the screen for want of the window: now and then, look whether it has come (a
    // window that could not be read stays declined, or each look would cost a black frame) or
    // whether the one not shown is shown now.
    if (s.reads == Reads::Root && s.compositing && std::chrono::steady_clock::now() >= s.nextLook) {
        s.nextLook = std::chrono::steady_clock::now() + kLookForWindowEvery;
        if (s.UnshownIsShown()) return CaptureStatus::Failed;
        XErrorTrap trap(s.display);
        ++s.looks;
        const std::optional<Window> found = FindTopLevelWindow(s.display, windowTitle_);
        if (!trap.Failed() && found && *found != s.declined && *found != s.unshown) return CaptureStatus::Failed;
    }

    XErrorTrap trap(s.display);
    for (State::DisplayImage& d : s.images) {
        if (d.direct) {
            const State::Piece& p = d.pieces[0];
            if (!XShmGetImage(s.display, s.source, d.segment.image, p.sourceX, p.sourceY, AllPlanes) || s.broken)
                return CaptureStatus::Failed;
            continue;
        }
        const std::size_t destStride = static_cast<std::size_t>(d.segment.image->bytes_per_line);
        for (const auto& p : d.pieces) {
            if (!XShmGetImage(s.display, s.source, p.header, p.sourceX, p.sourceY, AllPlanes))
                return CaptureStatus::Failed;
            const std::size_t srcStride = static_cast<std::size_t>(p.header->bytes_per_line);
            const std::size_t rowBytes = static_cast<std::size_t>(p.rect.right - p.rect.left) * 4;
            const auto x = static_cast<std::size_t>(p.rect.left - d.rect.left);
            for (int y = 0; y < p.rect.bottom - p.rect.top; ++y) {
                const auto dy = static_cast<std::size_t>(p.rect.top - d.rect.top + y);
                std::memcpy(d.segment.info.shmaddr + dy * destStride + x * 4,
                            s.scratch.info.shmaddr + static_cast<std::size_t>(y) * srcStride, rowBytes);
            }
        }
    }
    return CaptureStatus::Ok;
}

ImageView XShmScreenCapture::Image(std::size_t index) const {
    if (!state_ || index >= state_->images.size()) return {};
    const State::DisplayImage& d = state_->images[index];
    const int w = d.rect.right - d.rect.left;
    const int h = d.rect.bottom - d.rect.top;
    if (d.segment.image)
        return {reinterpret_cast<const std::uint8_t*>(d.segment.info.shmaddr), w, h, d.segment.image->bytes_per_line};
    if (d.fallback.empty()) return {};
    return {d.fallback.data(), w, h, w * 4};
}

RectI XShmScreenCapture::UnionRectangle() const { return state_ ? state_->unionRect : RectI{}; }

XShmScreenCapture::Reads XShmScreenCapture::ReadsFrom() const { return state_ ? state_->reads : Reads::Nothing; }

int XShmScreenCapture::WindowLooks() const { return state_ ? state_->looks : 0; }

} // namespace vantrel
