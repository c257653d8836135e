#pragma once

namespace vantrel {

// A rectangle as four single-precision edges, the form in which layouts are stored.
struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    double Width() const { return static_cast<double>(right) - static_cast<double>(left); }
    double Height() const { return static_cast<double>(bottom) - static_cast<double>(top); }
    // The centre is taken in single precision and truncated, so that capture and script
    // generation split an area at exactly the same pixel.
    int CenterX() const;
    int CenterY() const;
    bool operator==(const RectF&) const = default;
};

// Truncates towards zero like a C cast, but never invokes undefined behaviour: NaN gives 0
// and values beyond the int range are clamped.
int TruncateToInt(double value);

} // namespace vantrel
