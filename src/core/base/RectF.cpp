/*
 * Converts a double to int by truncation, with NaN and out-of-range values guarded, and uses it to
 * take a rectangle's centre.
 */
#include "core/base/RectF.h"

#include <cmath>
#include <limits>

namespace vantrel {

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int RectF::CenterX() const {
    // The sum is halved in float before widening: left 0 and right 5 give 2.5, so 2; left -5 and
    // right 0 give -2.
    return TruncateToInt((left + right) / 2.0f);
}
int RectF::CenterY() const {
    return TruncateToInt((top + bottom) / 2.0f);
}

} // namespace vantrel
