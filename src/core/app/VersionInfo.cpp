/*
 * Turns a product version string, or the build's constants, into four numbers, packs them into one
 * 32-bit value and formats the caption text. Any malformed text gives an invalid all-zero result,
 * which Value reports as 0.
 */
#include "core/app/VersionInfo.h"

#include <cstdio>

#include "core/app/Version.h"

namespace vantrel {

VersionInfo VersionInfo::Parse(const std::string& productVersion) {
    VersionInfo v;
    int count = 0;
    size_t i = 0;
    // Runs of separators are skipped, so "1..2, 3 4" reads as 1.2.3.4. Anything after the fourth
    // number is not looked at, so "1.2.3.4.5" also gives 1.2.3.4.
    while (i < productVersion.size() && count < 4) {
        while (i < productVersion.size() &&
               (productVersion[i] == '.' || productVersion[i] == ',' || productVersion[i] == ' '))
            ++i;
        if (i >= productVersion.size()) break;
        // A non-digit where a number should start, or one glued to a number as in "1.2b", makes
        // the whole string invalid.
        if (productVersion[i] < '0' || productVersion[i] > '9') return VersionInfo{};
        int64_t n = 0;
        while (i < productVersion.size() && productVersion[i] >= '0' && productVersion[i] <= '9') {
            // Each number is kept modulo 1000000 so a long digit run cannot overflow; "1234567"
            // reads as 234567.
            n = (n * 10 + (productVersion[i] - '0')) % 1000000;
            ++i;
        }
        if (i < productVersion.size() && productVersion[i] != '.' && productVersion[i] != ',' &&
            productVersion[i] != ' ')
            return VersionInfo{};
        v.parts[count++] = static_cast<int>(n);
    }
    if (count < 4) return VersionInfo{};
    v.valid = true;
    return v;
}

VersionInfo VersionInfo::OfThisBuild() {
    VersionInfo v;
    v.parts[0] = build::kVersionMajor;
    v.parts[1] = build::kVersionMinor;
    v.parts[2] = build::kVersionPatch;
    v.parts[3] = build::kVersionTweak;
    v.valid = true;
    return v;
}

uint32_t VersionInfo::Value() const {
    if (!valid) return 0;
    uint32_t value = 0;
    for (int p : parts) value = (value << 8) | static_cast<uint32_t>(p % 256);
    return value;
}

std::string VersionInfo::Text(const std::string& productName) const {
    char buffer[256];
    // A very long product name is cut off at 255 bytes.
    std::snprintf(buffer, sizeof buffer, "%s v%d.%d.%d.%d", productName.c_str(), parts[0], parts[1], parts[2],
                  parts[3]);
    return buffer;
}

}  // namespace vantrel
