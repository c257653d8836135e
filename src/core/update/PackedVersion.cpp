/*
 * Turns dotted version text into one 32-bit number whose unsigned order is release order, and
 * formats such a number back into text; IsNewerVersion compares two texts through that packing.
 */
#include "core/update/PackedVersion.h"

#include <cstdio>

namespace vantrel {

uint32_t PackVersion(std::string_view text) {
    uint32_t components[4] = {0, 0, 0, 0};
    int index = 0;
    std::size_t i = 0;
    while (index < 4) {
        // Like atoi: leading blanks, then digits; anything else ends the number.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        uint32_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // The mask keeps value under 24 bits, so value * 10 cannot overflow; "300" stays 300
            // here and becomes 300 & 0xFF = 44 when stored.
            value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xFFFFFFu;  // low bits survive
            ++i;
        }
        components[index++] = value & 0xFFu;
        while (i < text.size() && text[i] != '.' && text[i] != ',') ++i;
        // Text with fewer than four components stops here and leaves the rest 0, so "1.2" packs to
        // 0x01020000.
        if (i >= text.size()) break;
        ++i;  // the separator
    }
    return components[0] << 24 | components[1] << 16 | components[2] << 8 | components[3];
}

std::string FormatPackedVersion(uint32_t packed) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", packed >> 24 & 0xFFu, packed >> 16 & 0xFFu, packed >> 8 & 0xFFu,
                  packed & 0xFFu);
    return text;
}

bool IsNewerVersion(std::string_view current, std::string_view latest) {
    if (current.empty() || latest.empty()) return false;
    // The first component is the most significant byte, so "1.10" (0x010A0000) is newer than "1.9"
    // (0x01090000).
    return PackVersion(current) < PackVersion(latest);
}

}  // namespace vantrel
