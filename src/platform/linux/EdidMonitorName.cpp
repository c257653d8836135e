/*
 * Finds the monitor name in an EDID base block. It first checks for the 128-byte minimum and the
 * fixed header, then scans the four 18-byte descriptors that start at byte 54 and returns the text
 * of the first product-name descriptor that is not blank.
 */
#include "platform/linux/EdidMonitorName.h"

#include <algorithm>
#include <array>

namespace vantrel {

namespace {
constexpr std::array<std::uint8_t, 8> kHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kBaseBlockSize = 128;
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr int kDescriptorCount = 4;
constexpr std::uint8_t kProductNameTag = 0xFC;
} // namespace

std::optional<std::string> EdidMonitorName(std::span<const std::uint8_t> edid) {
    if (edid.size() < kBaseBlockSize || !std::equal(kHeader.begin(), kHeader.end(), edid.begin()))
        return std::nullopt;
    // Descriptor i starts at 54 + 18*i (54, 72, 90, 108), so the last one ends at byte 126, inside
    // the 128 bytes the size check guarantees.
    for (int i = 0; i < kDescriptorCount; ++i) {
        auto d =
            edid.subspan(kFirstDescriptor + static_cast<std::size_t>(i) * kDescriptorSize, kDescriptorSize);
        // Display descriptors start with a zero pixel clock; detailed timings do not.
        if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != kProductNameTag) continue;
        std::string name;
        // Up to 13 characters, ended by a line feed and padded with spaces.
        for (std::size_t k = 5; k < kDescriptorSize && d[k] != 0x0A && d[k] != 0; ++k)
            name.push_back(d[k] >= 0x20 && d[k] < 0x7F ? static_cast<char>(d[k]) : '?');
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        size_t start = name.find_first_not_of(' ');
        // A name of only spaces is skipped, and the next descriptor is tried.
        if (start == std::string::npos) continue;
        return name.substr(start);
    }
    return std::nullopt;
}

} // namespace vantrel
