#pragma once
#include "core/platform/MonitorInfo.h"

#include <vector>

namespace vantrel {

// Scale in percent for a dots-per-inch value: 96 dpi is 100 (120 gives 125, 144 gives 150).
int ScalePercentOfDpi(double dpi);

// The scale of a monitor whose physical width is known: its dots per inch rounded to the
// nearest step of 25 %, never below 100 (panels of 90 to 110 dpi are all 100 %). 100 when the
// size is unknown (0 mm, as virtual screens report).
int ScalePercentOfPhysicalSize(int widthPixels, int widthMillimetres);

// The scale of the primary monitor (the last one marked primary), or 100.
int PrimaryScalePercent(const std::vector<MonitorInfo>& monitors);

// truncate(value * primary scale / 100): the main window's drawing coordinates.
int ScaleByPrimary(int value, int primaryScalePercent);

} // namespace vantrel
