/*
 * Copies chosen desktop rectangles into 32-bit DIB sections with GDI. Setup makes a zeroed DIB
 * section per rectangle, records where each one overlaps each monitor, and notes the desktop's
 * shape. CaptureDesktop checks that shape is unchanged, then blits every overlap from the screen
 * DC into its image through one shared memory DC. Image returns the DIB bits, or a black buffer
 * when the section could not be made. CaptureDesktop fails until a set-up has succeeded.
 */
#include "platform/windows/capture/GdiScreenCapture.h"

#include "platform/windows/capture/WindowsDisplayTopology.h"

#include <windows.h>

#include <cstring>

namespace vantrel::windows_platform {

namespace {

// What moves the monitors under a set-up, read cheaply at each capture.
struct DesktopShape {
    // Virtual-screen origin and size and the monitor count; CaptureDesktop compares all five
    // against the set-up's values.
    int left = 0, top = 0, width = 0, height = 0, monitors = 0;
    bool operator==(const DesktopShape&) const = default;

    static DesktopShape Now() {
        return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN),
                ::GetSystemMetrics(SM_CMONITORS)};
    }
};

} // namespace

struct GdiScreenCapture::State {
    struct Piece {
        RectI rect; // desktop pixels
    };
    struct DisplayImage {
        RectI rect;
        HBITMAP bitmap = nullptr;
        void* bits = nullptr; // top row first, stride width * 4
        std::vector<std::uint8_t> fallback; // black, when the DIB section could not be made
        std::vector<Piece> pieces;
    };
    std::vector<DisplayImage> images;
    HDC memory = nullptr; // the DIB sections are selected into it in turn
    // The bitmap the new memory DC came with, selected back in before the DC is deleted.
    HGDIOBJ original = nullptr;
    DesktopShape shape;
    bool setUp = false;

    ~State() { Release(); }

    // Selects the original bitmap back first, since GDI does not delete a bitmap still selected
    // into a DC. The DIB sections are freed after that.
    void Release() {
        if (memory) {
            ::SelectObject(memory, original);
            ::DeleteDC(memory);
            memory = nullptr;
        }
        for (DisplayImage& d : images)
            if (d.bitmap) ::DeleteObject(d.bitmap);
        images.clear();
        setUp = false;
    }
};

GdiScreenCapture::GdiScreenCapture() = default;
GdiScreenCapture::~GdiScreenCapture() = default;

void GdiScreenCapture::Release() {
    if (state_) {
        state_->Release();
        state_->images.clear();
    }
}

// A failure in any DIB section switches that image to a black byte buffer and fails the set-up.
// The set-up also fails when no image overlaps any monitor. The window rectangle is not used.
bool GdiScreenCapture::Setup(const std::vector<RectI>& rectangles, const RectI&) {
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
    s.Release();
    s.shape = DesktopShape::Now();
    s.images.resize(rectangles.size());
    bool made = true;
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        State::DisplayImage& d = s.images[i];
        d.rect = rectangles[i];
        const int w = d.rect.right - d.rect.left;
        const int h = d.rect.bottom - d.rect.top;
        // An empty or inverted rectangle gets neither bitmap nor fallback, so Image returns an
        // empty view for it.
        if (w <= 0 || h <= 0) continue;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        d.bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &d.bits, nullptr, 0);
        if (d.bitmap && d.bits) {
            std::memset(d.bits, 0, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        } else {
            if (d.bitmap) ::DeleteObject(d.bitmap);
            d.bitmap = nullptr;
            d.bits = nullptr;
            d.fallback.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
            made = false;
        }
    }
    if (!made) return false;

    WindowsDisplayTopology topology;
    bool any = false;
    // An image spanning several monitors gets one piece per monitor it overlaps. Parts on no
    // monitor stay zero.
    for (const MonitorInfo& m : topology.EnumerateMonitors())
        for (State::DisplayImage& d : s.images)
            if (const auto piece = Intersect(d.rect, m.monitorRect)) {
                d.pieces.push_back({*piece});
                any = true;
            }
    if (!any) return false;
    // One memory DC serves every image; each DIB section is selected into it while its pieces are
    // blitted.
    s.memory = ::CreateCompatibleDC(nullptr);
    if (!s.memory) return false;
    s.original = ::GetCurrentObject(s.memory, OBJ_BITMAP);
    s.setUp = true;
    return true;
}

// Fails without reading when the desktop's shape differs from that at set-up, since the recorded
// pieces may no longer match the monitors. Images without pieces are skipped. Once a BitBlt fails,
// the short-circuit stops any further blits.
CaptureStatus GdiScreenCapture::CaptureDesktop() {
    if (!state_ || !state_->setUp) return CaptureStatus::Failed;
    State& s = *state_;
    if (!(DesktopShape::Now() == s.shape)) return CaptureStatus::Failed;
    HDC screen = ::GetDC(nullptr);
    if (!screen) return CaptureStatus::Failed;
    bool ok = true;
    for (State::DisplayImage& d : s.images) {
        if (d.pieces.empty()) continue;
        ::SelectObject(s.memory, d.bitmap);
        for (const State::Piece& p : d.pieces)
            ok = ok && ::BitBlt(s.memory, p.rect.left - d.rect.left, p.rect.top - d.rect.top, p.rect.right - p.rect.left,
                                p.rect.bottom - p.rect.top, screen, p.rect.left, p.rect.top, SRCCOPY);
    }
    ::SelectObject(s.memory, s.original);
    ::ReleaseDC(nullptr, screen);
    // GDI batches its calls: the bits are read by others only once the batch is done.
    ::GdiFlush();
    return ok ? CaptureStatus::Ok : CaptureStatus::Failed;
}

// Returns the DIB bits if they exist, else the black fallback, else an empty view. The stride is
// width*4 because 32-bit DIB rows need no padding.
ImageView GdiScreenCapture::Image(std::size_t index) const {
    if (!state_ || index >= state_->images.size()) return {};
    const State::DisplayImage& d = state_->images[index];
    const int w = d.rect.right - d.rect.left;
    const int h = d.rect.bottom - d.rect.top;
    if (w <= 0 || h <= 0) return {};
    if (d.bits) return {static_cast<const std::uint8_t*>(d.bits), w, h, w * 4};
    if (d.fallback.empty()) return {};
    return {d.fallback.data(), w, h, w * 4};
}

} // namespace vantrel::windows_platform
