/*
 * Reads a signed decimal prefix of text, accumulating its digits as a negative value so that the
 * 64-bit minimum needs no special case. Once a further digit would go below the minimum, the
 * result saturates to the minimum or maximum, depending on the sign.
 */
#include "core/protocol/LeadingInteger.h"

#include <limits>

namespace vantrel {

LeadingInteger ReadLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so that the minimum fits too.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t acc = 0;
    bool saturated = false;
    LeadingInteger out;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        out.hasDigits = true;
        const int digit = text[i] - '0';
        // Digits after saturation are still consumed, so hasDigits stays true and the scan ends at
        // the first non-digit.
        if (saturated) continue;
        // Because integer division truncates toward zero, (kMin + digit) / 10 is the smallest acc
        // for which acc * 10 - digit stays at or above kMin.
        if (acc < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        acc = acc * 10 - digit;
    }
    if (saturated) {
        out.value = negative ? kMin : std::numeric_limits<std::int64_t>::max();
    } else if (negative) {
        out.value = acc;
    } else {
        // Text "9223372036854775808" accumulates exactly kMin, whose negation does not fit, so it
        // reads as the maximum.
        out.value = acc == kMin ? std::numeric_limits<std::int64_t>::max() : -acc;
    }
    return out;
}

} // namespace vantrel
