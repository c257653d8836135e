#pragma once
#include "core/layout/CanvasHitTest.h"
#include "core/layout/CanvasMapping.h"
#include "core/layout/CanvasRects.h"
#include "core/layout/Layout.h"
#include "core/platform/MonitorInfo.h"

#include <vector>

namespace vantrel {

// The monitor drawing of the export settings as a model: the monitors, the window (resolution
// rectangle), the viewport, the MFCD area and the knee board in drawing-area coordinates, and
// what a press, a move and a release of the mouse do to them.
class LayoutCanvas {
public:
    // monitors in enumeration order; the drawing area's size in pixels.
    LayoutCanvas(std::vector<MonitorInfo> monitors, int areaWidth, int areaHeight);

    const std::vector<MonitorInfo>& Monitors() const { return monitors_; }
    const CanvasMapping& Mapping() const { return mapping_; }
    const CanvasFrame& Frame() const { return frame_; }
    const CanvasRects& Rects() const { return rects_; }
    CanvasRects& Rects() { return rects_; }

    // Window and viewport over the primary monitor, the portrait MFCD pair in its top-right
    // corner, the knee board in its bottom-right corner.
    void ResetPositions();
    // False (nothing taken) for a FramePositions with a wrong size field. The options are taken
    // only when given with the right size; a knee board without extent keeps the drawing's own
    // (which is then written into the block's canvas field).
    bool LoadFromLayout(FramePositions& frames, ExportOptions* options);
    // False for a FramePositions with a wrong size field. Screen coordinates are whole pixels;
    // the screen MFCD area keeps its top-left corner and gets exactly the pair's size.
    bool SaveToLayout(FramePositions& frames, ExportOptions* options) const;

    void SetKneeboard(bool on) { rects_.customKneeboard = on; }
    // number 1 or 2.
    void SetUseMfcd(int number, bool on);
    // Marks monitor `index` (from 0) as the selected one, every other as not selected.
    void SelectMonitor(int index);

    // A press: true when it changed the layout (the rotate button); starts a drag on any other
    // region.
    bool Press(CanvasPoint point);
    // A move: true while dragging (the layout may have changed).
    bool MoveTo(CanvasPoint point);
    void Release() { dragging_ = false; }
    bool Dragging() const { return dragging_; }
    CanvasRegion DragRegion() const { return region_; }

private:
    std::vector<MonitorInfo> monitors_;
    CanvasMapping mapping_;
    CanvasFrame frame_;
    CanvasRects rects_;
    bool dragging_ = false;
    CanvasRegion region_ = CanvasRegion::None;
    CanvasPoint last_;
};

} // namespace vantrel
