/*
 * Holds the editable rectangles in drawing-area coordinates, the monitors' drawing rectangles, and
 * the limits the edits are held to. The constructor maps every monitor into the drawing, then
 * ResetPositions places the defaults on the primary monitor. LoadFromLayout and SaveToLayout
 * convert between the layout file's screen coordinates and the drawing. Press hit-tests a press
 * and either rotates the MFCD pair at once or records a drag. MoveTo then sends each mouse
 * position to the edge drag or the move of the recorded region, measuring from the previous
 * position.
 */
#include "core/layout/LayoutCanvas.h"

#include "core/layout/CanvasEdgeDrag.h"
#include "core/layout/CanvasPlacement.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {
// Screen coordinates are pixels: the way back from the drawing lands on whole numbers, so an
// edge snapped to a monitor edge is that edge exactly and not 1919.9998.
RectF WholePixels(const RectF& r) {
    // Rounds to nearest, so 1919.9998 becomes 1920.
    return {std::round(r.left), std::round(r.top), std::round(r.right), std::round(r.bottom)};
}
// A rectangle counts as having extent when either dimension is non-zero.
bool HasExtent(const RectF& r) { return r.Width() != 0.0 || r.Height() != 0.0; }
} // namespace

LayoutCanvas::LayoutCanvas(std::vector<MonitorInfo> monitors, int areaWidth, int areaHeight)
    : monitors_(std::move(monitors)), mapping_(monitors_, areaWidth, areaHeight) {
    for (MonitorInfo& m : monitors_) {
        // The rectangles are appended in monitors_ order, so a frame_.monitors index is the same
        // monitor's position in monitors_.
        m.canvasRect = mapping_.ToCanvas(m.monitorRect);
        frame_.monitors.push_back(m.canvasRect);
    }
    ResetPositions();
}

void LayoutCanvas::ResetPositions() {
    // 922 is twice kMfcdHeight. Its drawing size becomes the minimum window and viewport size.
    const RectF minimum = mapping_.ToCanvas(RectI{0, 0, 922, 922});
    frame_.minWidth = static_cast<float>(minimum.Width());
    frame_.minHeight = static_cast<float>(minimum.Height());
    // With no monitors, bounds keeps its previous value.
    if (!frame_.monitors.empty()) {
        frame_.bounds = frame_.monitors.front();
        for (const RectF& m : frame_.monitors) {
            frame_.bounds.left = std::min(frame_.bounds.left, m.left);
            frame_.bounds.top = std::min(frame_.bounds.top, m.top);
            frame_.bounds.right = std::max(frame_.bounds.right, m.right);
            frame_.bounds.bottom = std::max(frame_.bounds.bottom, m.bottom);
        }
    }
    const MonitorInfo* primary = nullptr;
    for (const MonitorInfo& m : monitors_)
        if (m.primary) primary = &m; // the last one flagged counts
    // Without a primary monitor, rects_ keep their earlier values, but the minimum size and bounds
    // above are already updated.
    if (!primary) return;
    const RectI& p = primary->monitorRect;
    rects_.resolution = mapping_.ToCanvas(p);
    rects_.viewport = rects_.resolution;
    // The default MFCD area is a portrait pair, kMfcdWidth wide and 922 high, at the primary
    // monitor's top-right corner.
    rects_.mfcd = mapping_.ToCanvas(RectI{p.right - 426, p.top, p.right, p.top + 922});
    // The default knee board is 562 x 750 at the primary monitor's bottom-right corner.
    rects_.kneeboard = mapping_.ToCanvas(RectI{p.right - 562, p.bottom - 750, p.right, p.bottom});
}

bool LayoutCanvas::LoadFromLayout(FramePositions& frames, ExportOptions* options) {
    // On a size mismatch nothing changes, neither frames nor rects_.
    if (frames.size != FramePositions::kSize) return false;
    // The screen fields decide. The canvas fields of frames are rewritten from them.
    rects_.resolution = frames.canvasResolution = mapping_.ToCanvas(frames.screenResolution);
    rects_.viewport = frames.canvasViewport = mapping_.ToCanvas(frames.screenViewport);
    rects_.mfcd = frames.canvasMfcd = mapping_.ToCanvas(frames.screenMfcd);
    // Without usable options, the frames still count as loaded. The knee board and the MFCD flags
    // keep their current values.
    if (!options || options->size != ExportOptions::kSize) return true;
    rects_.customKneeboard = options->customKneeboard != 0;
    // A knee board with no extent keeps the current one. canvasKneeboard is written back either
    // way.
    if (HasExtent(options->screenKneeboard))
        rects_.kneeboard = mapping_.ToCanvas(options->screenKneeboard);
    options->canvasKneeboard = rects_.kneeboard;
    rects_.useMfcd1 = options->useMfcd1 != 0;
    rects_.useMfcd2 = options->useMfcd2 != 0;
    return true;
}

bool LayoutCanvas::SaveToLayout(FramePositions& frames, ExportOptions* options) const {
    if (frames.size != FramePositions::kSize) return false;
    frames.canvasResolution = rects_.resolution;
    frames.canvasViewport = rects_.viewport;
    frames.canvasMfcd = rects_.mfcd;
    frames.screenResolution = WholePixels(mapping_.ToScreen(rects_.resolution));
    frames.screenViewport = WholePixels(mapping_.ToScreen(rects_.viewport));
    RectF mfcd = WholePixels(mapping_.ToScreen(rects_.mfcd));
    // Only the top-left corner comes from the drawing. The size is fixed by orientation. Example:
    // a landscape pair gives right = left + 852 and bottom = top + 461, while a square counts as
    // portrait.
    const bool landscape = rects_.mfcd.Width() > rects_.mfcd.Height();
    mfcd.right = mfcd.left + (landscape ? 2 * kMfcdWidth : kMfcdWidth);
    mfcd.bottom = mfcd.top + (landscape ? kMfcdHeight : 2 * kMfcdHeight);
    frames.screenMfcd = mfcd;
    if (!options || options->size != ExportOptions::kSize) return true;
    options->customKneeboard = rects_.customKneeboard ? 1 : 0;
    // The file keeps the knee board only while it is on.
    options->canvasKneeboard = rects_.customKneeboard ? rects_.kneeboard : RectF{};
    options->screenKneeboard = rects_.customKneeboard ? WholePixels(mapping_.ToScreen(rects_.kneeboard)) : RectF{};
    options->useMfcd1 = rects_.useMfcd1 ? 1 : 0;
    options->useMfcd2 = rects_.useMfcd2 ? 1 : 0;
    options->initialised = 1;
    return true;
}

void LayoutCanvas::SetUseMfcd(int number, bool on) {
    // Any number other than 1 or 2 changes nothing.
    if (number == 1) rects_.useMfcd1 = on;
    if (number == 2) rects_.useMfcd2 = on;
}

void LayoutCanvas::SelectMonitor(int index) {
    // Selection goes by MonitorInfo::index, not by position in the vector. An index that matches
    // no monitor deselects them all.
    for (MonitorInfo& m : monitors_)
        m.selected = m.index == index ? 1 : 0;
}

bool LayoutCanvas::Press(CanvasPoint point) {
    const CanvasRegion region = HitTest(rects_, point);
    // True only when the press rotated the pair and so changed the drawing. Starting a drag
    // returns false.
    if (region == CanvasRegion::None) return false;
    if (region == CanvasRegion::Mfcd && Contains(RotateButtonRect(rects_), point)) {
        RotateMfcd(rects_, point, frame_);
        return true;
    }
    // The region and the point are kept so that MoveTo knows what to drag and from where.
    dragging_ = true;
    region_ = region;
    last_ = point;
    return false;
}

bool LayoutCanvas::MoveTo(CanvasPoint point) {
    if (!dragging_) return false;
    const int n = static_cast<int>(region_);
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    // Edge regions use the same numbering as CanvasEdge. Even edges (left, right) take x and odd
    // edges (top, bottom) take y.
    if (n >= 0 && n <= 3)
        DragResolutionEdge(rects_, frame_, static_cast<CanvasEdge>(n), n % 2 == 0 ? x : y);
    else if (n >= 4 && n <= 7)
        DragViewportEdge(rects_, frame_, static_cast<CanvasEdge>(n - 4), n % 2 == 0 ? x : y);
    else if (region_ == CanvasRegion::Mfcd || region_ == CanvasRegion::Kneeboard)
        MoveAndReplace(region_ == CanvasRegion::Mfcd ? rects_.mfcd : rects_.kneeboard, point.x - last_.x,
                       point.y - last_.y, point, rects_.resolution, frame_);
    // When a Viewport or Resolution region was pressed, nothing moves, yet the point is still
    // recorded and MoveTo returns true.
    last_ = point;
    return true;
}

} // namespace vantrel
