#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel {

struct LeadingInteger {
    std::int64_t value = 0;
    bool hasDigits = false;
};

// Reads a decimal number at the start of text the way the peers' C code does: leading white
// space, an optional sign, then digits up to the first non-digit. Text without digits reads as
// 0; values beyond the 64-bit range saturate instead of overflowing.
LeadingInteger ReadLeadingInteger(std::string_view text);

} // namespace vantrel
