#pragma once
#include "core/base/RectF.h"

#include <vector>

namespace vantrel {

// A mouse position in drawing-area pixels (the canvas window's client position less its margin).
struct CanvasPoint {
    int x = 0;
    int y = 0;
};

// What the user edits on the monitor drawing, in drawing-area coordinates.
struct CanvasRects {
    RectF resolution;
    RectF viewport;
    RectF mfcd;
    RectF kneeboard;
    bool customKneeboard = false;
    bool useMfcd1 = true;
    bool useMfcd2 = true;
};

// What the edits are held to: the monitors' drawing rectangles (in enumeration order), their
// bounding box, and the smallest width and height of the window and the viewport (922 screen
// pixels each way, so the portrait MFCD pair always fits).
struct CanvasFrame {
    std::vector<RectF> monitors;
    RectF bounds;
    float minWidth = 0;
    float minHeight = 0;
};

// Windows-style containment: left and top inside, right and bottom outside.
inline bool Contains(const RectF& r, double x, double y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace vantrel
