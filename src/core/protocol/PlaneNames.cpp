#include "core/protocol/PlaneNames.h"

#include "core/protocol/ProtocolCodes.h"

#include <array>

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

} // namespace

std::string_view PlaneDisplayName(std::uint32_t planeId) {
    return planeId < kPlanes.size() ? kPlanes[planeId].displayName : kPlanes[0].displayName;
}

std::uint16_t PlaneIdFromObjectName(std::string_view objectName) {
    for (const PlaneEntry& e : kPlanes)
        if (!e.objectName.empty() && e.objectName == objectName) return e.id;
    return PlaneId::Unknown;
}

} // namespace vantrel
