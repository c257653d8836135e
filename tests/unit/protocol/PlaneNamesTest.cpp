/*
 * Checks the plane lookups: numeric ids to display names, and simulator object names to plane ids.
 */
#include "core/protocol/PlaneNames.h"

#include "core/protocol/ProtocolCodes.h"

#include <gtest/gtest.h>
#include <string>

namespace vantrel {
namespace {

TEST(PlaneNames, DisplayNames) {
    // Only ids 1 to 7 have names; 0, 8 and anything larger up to 0xFFFFFFFF give "Unknown".
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, "Unknown"},          {1, "F/A18C Hornet"}, {2, "A10-C Warthog"},     {3, "AV88 Harrier"},
        {4, "KA50 Black Shark"}, {5, "M2000C Mirage"}, {6, "F/16C Viper"},       {7, "F/16C Viper for BMS"},
        {8, "Unknown"},          {65535, "Unknown"},   {0xFFFFFFFFu, "Unknown"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(PlaneDisplayName(id), name) << id;
}

TEST(PlaneNames, ObjectNamesAreMatchedExactly) {
    // Matching is exact and case-sensitive, so "a-10c" and "F-16C" without "_50" are unknown.
    // A-10C_2 and Ka-50_3 are accepted, but A-10C_3 is not.
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"FA-18C_hornet", PlaneId::FA18C}, {"A-10C", PlaneId::A10C},
        {"AV8BNA", PlaneId::AV8B},         {"Ka-50", PlaneId::Ka50},
        {"M-2000C", PlaneId::M2000C},      {"F-16C_50", PlaneId::F16C},
        {"F-16C", PlaneId::Unknown},       {"a-10c", PlaneId::Unknown},
        {"A-10C_2", PlaneId::A10C},        {"Ka-50_3", PlaneId::Ka50},
        {"A-10C_3", PlaneId::Unknown},     {"", PlaneId::Unknown},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(PlaneIdFromObjectName(name), id) << name;
}

} // namespace
} // namespace vantrel
