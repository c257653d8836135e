#include "core/protocol/PlaneNames.h"

#include "core/protocol/ProtocolCodes.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

struct PlaneEntry {
    std::uint16_t id;
    std::string_view objectName; // empty: the script never reports it
    std::string_view displayName;
};

constexpr std::array<PlaneEntry, 8> kPlanes = {{
    {PlaneId::Unknown, "", "Unknown"},
    {PlaneId::FA18C, "FA-18C_hornet", "F/A18C Hornet"},
    {PlaneId::A10C, "A-10C", "A10-C Warthog"},
    {PlaneId::AV8B, "AV8BNA", "AV88 Harrier"},
    {PlaneId::Ka50, "Ka-50", "KA50 Black Shark"},
    {PlaneId::M2000C, "M-2000C", "M2000C Mirage"},
    {PlaneId::F16C, "F-16C_50", "F/16C Viper"},
    {PlaneId::F16Bms, "", "F/16C Viper for BMS"},
}};

// Later versions of an aircraft whose cockpit exports are those of the first (the export script
// knows them by the same codes).
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 2> kVariants = {{
    {"A-10C_2", PlaneId::A10C},
    {"Ka-50_3", PlaneId::Ka50},
}};

} // namespace

bool IsKnownAircraft(std::int64_t code) {
    return code >= PlaneId::FA18C && code <= PlaneId::F16Bms;
}

std::string_view PlaneDisplayName(std::uint32_t planeId) {
    return planeId < kPlanes.size() ? kPlanes[planeId].displayName : kPlanes[0].displayName;
}

std::uint16_t PlaneIdFromObjectName(std::string_view objectName) {
    for (const PlaneEntry& e : kPlanes)
        if (!e.objectName.empty() && e.objectName == objectName) return e.id;
    for (const auto& [name, id] : kVariants)
        if (name == objectName) return id;
    return PlaneId::Unknown;
}

} // namespace vantrel
