#include "platform/linux/XShmScreenCapture.h"

#include "platform/linux/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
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
    bool broken = false; // the server went away: reopen at the next set-up

    // Per display image: its rectangle and memory (a segment, or black memory of our own when
    // there is no usable server), and the pieces that lie on monitors.
    struct Piece {
        RectI rect;              // desktop coordinates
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
        setUp = false;
        unionRect = {};
    }

    void Release() {
        ReleaseSegments();
        images.clear();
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

XShmScreenCapture::XShmScreenCapture(std::string displayName) : displayName_(std::move(displayName)) {}

XShmScreenCapture::~XShmScreenCapture() = default;

bool XShmScreenCapture::Setup(const std::vector<RectI>& rectangles) {
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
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
        if (!s.display) return false;
        SurviveConnectionLoss(s.display, &s.broken);
        s.root = DefaultRootWindow(s.display);
        const int screen = DefaultScreen(s.display);
        s.visual = DefaultVisual(s.display, screen);
        s.depth = DefaultDepth(s.display, screen);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        s.haveShm = XShmQueryVersion(s.display, &major, &minor, &pixmaps);
        int eventBase = 0, errorBase = 0;
        if (XRRQueryExtension(s.display, &eventBase, &errorBase)) {
            s.randrEvent = eventBase;
            XRRSelectInput(s.display, s.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
        }
    }
    if (!s.haveShm) return false;
    // Changes that happened before this set-up are part of it.
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
    }

    const std::vector<RectI> monitors = s.Monitors();
    int scratchWidth = 0, scratchHeight = 0;
    bool any = false;
    for (State::DisplayImage& d : s.images) {
        for (const RectI& m : monitors) {
            const auto piece = Intersect(d.rect, m);
            if (!piece) continue;
            d.pieces.push_back({*piece, nullptr});
            any = true;
            RectI& u = s.unionRect;
            u = (u.right <= u.left) ? m
                                    : RectI{std::min(u.left, m.left), std::min(u.top, m.top), std::max(u.right, m.right),
                                            std::max(u.bottom, m.bottom)};
        }
        d.direct = d.pieces.size() == 1 && d.pieces[0].rect == d.rect;
        if (!d.direct)
            for (const auto& p : d.pieces) {
                scratchWidth = std::max(scratchWidth, p.rect.right - p.rect.left);
                scratchHeight = std::max(scratchHeight, p.rect.bottom - p.rect.top);
            }
    }
    if (!any) {
        s.ReleaseSegments();
        return false;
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
    // A mode or layout change moves the monitors under the set-up.
    bool changed = false;
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (s.randrEvent >= 0 && (event.type == s.randrEvent + RRScreenChangeNotify ||
                                  event.type == s.randrEvent + RRNotify))
            changed = true;
    }
    if (changed || s.broken) return CaptureStatus::Failed;

    XErrorTrap trap(s.display);
    for (State::DisplayImage& d : s.images) {
        if (d.direct) {
            if (!XShmGetImage(s.display, s.root, d.segment.image, d.rect.left, d.rect.top, AllPlanes) || s.broken)
                return CaptureStatus::Failed;
            continue;
        }
        const std::size_t destStride = static_cast<std::size_t>(d.segment.image->bytes_per_line);
        for (const auto& p : d.pieces) {
            if (!XShmGetImage(s.display, s.root, p.header, p.rect.left, p.rect.top, AllPlanes))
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

} // namespace vantrel
