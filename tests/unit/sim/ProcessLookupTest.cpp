/*
 * Tests for the process lookups against a fake process table filled in a fixed order.
 * FindProcessByName matches a name prefix in any letter case, returns the first match's id and
 * skips pid 4. GetProcessPathByName compares whole names. GetProcessPath looks up an id.
 */
#include "core/sim/ProcessLookup.h"

#include "platform/fake/FakeProcessTable.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vantrel {
namespace {

class ProcessLookupTest : public ::testing::Test {
protected:
    // Insertion order matters: the first match wins, so "DCS.exe" finds 1200 and not 1300.
    ProcessLookupTest() {
        table.Add(4, "DCS.exe", "C:\\system");
        table.Add(900, "DCS_updater.exe", "/games/dcs/bin/DCS_updater.exe");
        table.Add(1200, "dcs.EXE", "/games/dcs/bin/DCS.exe");
        table.Add(1300, "DCS.exe", "/games/other/bin/DCS.exe");
        table.Add(1400, "Falcon BMS.exe", "/games/bms/Falcon BMS.exe");
    }
    FakeProcessTable table;
};

TEST_F(ProcessLookupTest, FindByNamePrefixIgnoringCase) {
    struct Case {
        std::string name;
        std::optional<std::uint32_t> pid;
    } cases[] = {
        {"DCS.exe", 1200},        // first in order, any case; never the system's pid 4
        {"DCS_updater.exe", 900}, //
        {"dcs", 900},             // a prefix matches longer names
        {"DCS.exe%", 1200},       // the trailing '%' is not compared
        {"Falcon BMS.exe", 1400}, //
        {"DCS.exe.bak", std::nullopt},
        {"D", std::nullopt}, // too short to name anything
        {"D%", std::nullopt},
        {"%", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindProcessByName(table, c.name), c.pid) << c.name;
}

// With only the updater running, "DCS.exe" finds nothing, because the updater's name shares only
// its first three characters. The updater's own name still finds it.
TEST_F(ProcessLookupTest, UpdaterAloneIsNotTheSimulator) {
    FakeProcessTable updating;
    updating.Add(900, "DCS_updater.exe");
    EXPECT_EQ(FindProcessByName(updating, "DCS.exe"), std::nullopt);
    EXPECT_EQ(FindProcessByName(updating, "DCS_updater.exe"), 900u);
}

// GetProcessPathByName compares whole names ignoring case and returns an empty string when nothing
// matches. GetProcessPath returns the stored path for any listed id, pid 4 included, and an empty
// string otherwise.
TEST_F(ProcessLookupTest, PathsByNameAndId) {
    EXPECT_EQ(GetProcessPathByName(table, "DCS.EXE"), "/games/dcs/bin/DCS.exe");
    EXPECT_EQ(GetProcessPathByName(table, "DCS"), ""); // names are compared whole here
    EXPECT_EQ(GetProcessPathByName(table, "missing.exe"), "");
    EXPECT_EQ(GetProcessPath(table, 1300), "/games/other/bin/DCS.exe");
    EXPECT_EQ(GetProcessPath(table, 3), "");
    EXPECT_EQ(GetProcessPath(table, 4), "C:\\system");
    EXPECT_EQ(GetProcessPath(table, 5555), "");
}

} // namespace
} // namespace vantrel
