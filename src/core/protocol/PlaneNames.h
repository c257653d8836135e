#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel {

// Name shown to the user for an aircraft code; "Unknown" for 0 and for codes above 7.
std::string_view PlaneDisplayName(std::uint32_t planeId);

// Aircraft code for the simulator's object name of the player's aircraft; 0 for any other name.
std::uint16_t PlaneIdFromObjectName(std::string_view objectName);

} // namespace vantrel
