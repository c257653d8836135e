#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// A release version packed into 32 bits: first component in the highest byte, fourth in the
// lowest. Components are decimal numbers separated by '.' or ','; only the lowest 8 bits of each
// count, missing ones are 0, and components after the fourth are ignored.
uint32_t PackVersion(std::string_view text);

// "%d.%d.%d.%d" from the four bytes, highest first.
std::string FormatPackedVersion(uint32_t packed);

// True when latest is a newer release than current; false when either text is empty.
bool IsNewerVersion(std::string_view current, std::string_view latest);

}  // namespace vantrel
