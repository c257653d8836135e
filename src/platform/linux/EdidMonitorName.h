#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

// The monitor name a display's EDID block carries (its display-product-name descriptor), or
// nothing for a block that is too short, has no EDID header, or carries no name.
std::optional<std::string> EdidMonitorName(std::span<const std::uint8_t> edid);

} // namespace vantrel
