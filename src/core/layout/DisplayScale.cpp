/*
 * Turns dots per inch or a physical panel width into a scale percentage, picks the primary
 * monitor's scale, and applies a scale to a coordinate.
 */
#include "core/layout/DisplayScale.h"

#include <cmath>

namespace vantrel {

int ScalePercentOfDpi(double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) return 100;
    // Rounds half up. Example: 120 dpi gives 125.0 + 0.5, which truncates to 125.
    return static_cast<int>(dpi / 96.0 * 100.0 + 0.5);
}

int ScalePercentOfPhysicalSize(int widthPixels, int widthMillimetres) {
    if (widthPixels <= 0 || widthMillimetres <= 0) return 100;
    const double dpi = widthPixels / (widthMillimetres / 25.4);
    // Example: 1920 pixels over 527 mm is 92.5 dpi. 92.5 / 96 * 4 = 3.85 rounds to 4, giving 100.
    const double steps = std::round(dpi / 96.0 * 4.0);
    const int percent = static_cast<int>(steps) * 25;
    return percent < 100 ? 100 : (percent > 500 ? 500 : percent);
}

int PrimaryScalePercent(const std::vector<MonitorInfo>& monitors) {
    int scale = 100;
    for (const MonitorInfo& m : monitors)
        if (m.flags & MonitorInfo::kPrimaryFlag) scale = m.scalePercent;
    return scale;
}

int ScaleByPrimary(int value, int primaryScalePercent) {
    // The product is taken in long long so it cannot overflow int. The division truncates toward
    // zero.
    return static_cast<int>(static_cast<long long>(value) * primaryScalePercent / 100);
}

} // namespace vantrel
