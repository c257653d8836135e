/*
 * Checks the rules for a custom export item typed into a dialog. CheckCustomItem cleans the name
 * and reports the first refused field. It also finds a name that duplicates another row's.
 * StepCustomItemValue keeps up/down steps in range, and a pair of functions converts values to and
 * from a stored record. Each test runs a table of cases through one function, naming the failing
 * case with SCOPED_TRACE.
 */
#include "core/layout/CustomItemRules.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using P = CustomItemProblem;
using F = CustomItemField;

// Builds enabled values that default to a 100 x 100 item at the origin, so only the name decides a
// case unless numbers are passed.
CustomItemValues Values(std::string name, int64_t x = 0, int64_t y = 0, int64_t w = 100, int64_t h = 100) {
    return {true, std::move(name), x, y, w, h};
}

TEST(CustomItemRules, EnteredValuesAreCleanedOrRefusedInTheDialogsOrder) {
    // A name of exactly kNameMax characters is accepted; its case gives no cleaned name, so only
    // the reported problem is compared.
    const std::string longest(CustomItemLimits::kNameMax, 'a');
    struct Case {
        const char* what;
        CustomItemValues values;
        P problem;
        F field;
        const char* cleanedName; // when accepted
    } cases[] = {
        {"spaces go, letters go up", Values("right mfcd"), P::None, F::Name, "RIGHTMFCD"},
        {"underscore kept", Values(" right_mfcd "), P::None, F::Name, "RIGHT_MFCD"},
        {"digits allowed", Values("view2"), P::None, F::Name, "VIEW2"},
        {"one letter refused silently", Values("a"), P::NameTooShort, F::Name, nullptr},
        {"one letter among spaces", Values(" a  "), P::NameTooShort, F::Name, nullptr},
        {"empty", Values(""), P::NameTooShort, F::Name, nullptr},
        {"hyphen", Values("left-mfcd"), P::NameCharacters, F::Name, nullptr},
        {"tab is not a space", Values("a\tb"), P::NameCharacters, F::Name, nullptr},
        {"non-ASCII letters", Values("\xED\x95\x9C\xEA\xB8\x80"), P::NameCharacters, F::Name, nullptr},
        {"Lua code cannot pass", Values("x=os.exit()"), P::NameCharacters, F::Name, nullptr},
        {"a leading digit is no name the monitor setup can hold", Values("1st_mfd"), P::NameCharacters, F::Name,
         nullptr},
        {"a digit that leads once the spaces are gone", Values(" 2 nd"), P::NameCharacters, F::Name, nullptr},
        {"underscore first", Values("_1"), P::None, F::Name, "_1"},
        {"a Lua keyword typed becomes an upper-case name", Values("end"), P::None, F::Name, "END"},
        {"longest name the record holds", Values(longest), P::None, F::Name, nullptr},
        {"one character more", Values(longest + "b"), P::NameTooLong, F::Name, nullptr},
        {"name is checked before numbers", Values("a-b", 0, 0, 0), P::NameCharacters, F::Name, nullptr},
        {"X at both ends", Values("AB", -100000, 100000), P::None, F::Name, "AB"},
        {"X below", Values("AB", -100001), P::OutOfRange, F::X, nullptr},
        {"Y above", Values("AB", 0, 100001), P::OutOfRange, F::Y, nullptr},
        {"width 0 typed by hand", Values("AB", 0, 0, 0), P::OutOfRange, F::Width, nullptr},
        {"width 1 and height at the top", Values("AB", 0, 0, 1, 100000), P::None, F::Name, "AB"},
        {"height above", Values("AB", 0, 0, 1, 100001), P::OutOfRange, F::Height, nullptr},
        {"X is reported before width", Values("AB", 200000, 0, 0), P::OutOfRange, F::X, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list of existing names rules out duplicates here. The table shows that the name
        // is checked before any number and X before width, so the first refused field wins.
        const CustomItemCheck check = CheckCustomItem(c.values, {});
        EXPECT_EQ(check.problem, c.problem);
        // The field only means something when a problem is reported, so accepted cases skip it.
        if (c.problem != P::None) {
            EXPECT_EQ(check.field, c.field);
        }
        if (c.cleanedName) {
            EXPECT_EQ(check.cleaned.name, c.cleanedName);
        }
    }
}

TEST(CustomItemRules, DuplicatesIgnoreCaseAndTheRowBeingModified) {
    // Stored names are already cleaned. The candidate is cleaned too (spaces removed, letters
    // raised) before comparing, as "my _view" clashing with MY_VIEW shows.
    const std::vector<std::string> rows = {"RIGHT_MFCD", "MY_VIEW"};
    struct Case {
        const char* what;
        const char* name;
        // Index of the row being edited, which is left out of the comparison; -1 means a new row
        // is being added.
        int ownRow;
        P problem;
    } cases[] = {
        {"adding a name of another row in other letters", "Right_Mfcd", -1, P::DuplicateName},
        {"adding a name that becomes another row's once spaces go", "my _view", -1, P::DuplicateName},
        {"adding a new name", "LEFT_MFCD", -1, P::None},
        {"modifying a row without changing its name", "right_mfcd", 0, P::None},
        {"renaming a row to another row's name", "right_mfcd", 1, P::DuplicateName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckCustomItem(Values(c.name), rows, c.ownRow).problem, c.problem);
    }
}

// Steps clamp into range rather than moving on from an out-of-range value. Width 0 gives 1 both up
// and down, and Y 250000 down gives 100000. X at INT64_MIN down gives -100000, with no overflow
// from subtracting.
TEST(CustomItemRules, UpDownStepsStayInRange) {
    struct Case {
        F field;
        int64_t current;
        bool up;
        int64_t expected;
    } cases[] = {
        {F::Width, 1, false, 1},          {F::Width, 0, true, 1},
        {F::Width, 0, false, 1},          {F::Height, 100000, true, 100000},
        {F::Height, 7, false, 6},         {F::X, -5, true, -4},
        {F::X, -100000, false, -100000},  {F::Y, 100000, true, 100000},
        {F::Y, 250000, false, 100000},    {F::X, INT64_MIN, false, -100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + (c.up ? " up" : " down"));
        EXPECT_EQ(StepCustomItemValue(c.field, c.current, c.up), c.expected);
    }
}

TEST(CustomItemRules, ValuesAndRecordsConvertBothWays) {
    const CustomItemValues values{false, "MY_VIEW", -10, 20, 300, 400};
    // The record stores edges, so right is x + width and bottom is y + height: -10 + 300 = 290 and
    // 20 + 400 = 420. Enabled false is stored as 0.
    const CustomExportItem item = ToCustomExportItem(values);
    EXPECT_EQ(item.enabled, 0);
    EXPECT_EQ(item.name, "MY_VIEW");
    EXPECT_EQ(item.rect, (RectF{-10, 20, 290, 420}));
    // For in-range values the conversion round-trips exactly.
    EXPECT_EQ(ToCustomItemValues(item), values);
    // A record from a damaged file shows as numbers, whatever its floats hold.
    CustomExportItem odd{1, "ODD", {std::numeric_limits<float>::quiet_NaN(), 1e30f, 2.9f, -1e30f}};
    // NaN becomes 0 and 1e30 is held at 10^15, per the expected x and y; a nonzero enabled field
    // reads as true.
    const CustomItemValues shown = ToCustomItemValues(odd);
    EXPECT_EQ(shown.x, 0);
    EXPECT_EQ(shown.y, 1000000000000000);
    EXPECT_TRUE(shown.enabled);
}

} // namespace
} // namespace vantrel
