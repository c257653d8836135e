#pragma once
// The rules for user custom export items as the advanced options dialog enters them: which
// names and numbers are accepted, how a name is cleaned, and how the entered values become
// the item record.
#include "core/layout/Layout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// The values of the dialog's edits: X, Y, width and height are whole numbers.
struct CustomItemValues {
    bool enabled = true;
    std::string name;
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 100;
    int64_t height = 100;
    bool operator==(const CustomItemValues&) const = default;
};

enum class CustomItemField { Name, X, Y, Width, Height };

struct CustomItemLimits {
    static constexpr int64_t kPositionMin = -100000;
    static constexpr int64_t kPositionMax = 100000;
    static constexpr int64_t kSizeMin = 1;
    static constexpr int64_t kSizeMax = 100000;
    // The item record holds 256 UTF-16 units with a terminator.
    static constexpr size_t kNameMax = CustomExportItem::kNameUnits - 1;
    static constexpr size_t kNameMin = 2;
};

enum class CustomItemProblem {
    None,
    NameTooShort,    // fewer than two characters once spaces are gone; refused without a message
    NameCharacters,  // anything but ASCII letters, digits and '_', or no name the monitor setup can hold
    NameTooLong,     // longer than the item record holds
    OutOfRange,      // a number outside its range; `field` names it
    DuplicateName,   // another row has the name, in any letter case
};

struct CustomItemCheck {
    CustomItemProblem problem = CustomItemProblem::None;
    CustomItemField field = CustomItemField::Name;  // where the input focus goes on a problem
    CustomItemValues cleaned;                       // spaces removed, upper case (set from the name check on)
    bool Accepted() const { return problem == CustomItemProblem::None; }
};

// Whether the monitor-setup script can hold an item of that name: it becomes a Lua variable
// there, so ASCII letters, digits and '_', no leading digit, no Lua keyword.
bool IsMonitorSetupName(std::string_view name);

// The name without spaces; empty when it keeps fewer than two characters.
std::string CleanCustomItemName(std::string_view typed);

// Checks the entered values for adding (ownRow -1) or for replacing row ownRow of a list whose
// names are `rowNames`. The checks run in the dialog's order: name length, characters, the four
// ranges, then duplicates.
CustomItemCheck CheckCustomItem(const CustomItemValues& values, std::span<const std::string> rowNames,
                                int ownRow = -1);

// One step of an up-down control from the edit's current number: up adds 1, down subtracts 1,
// and the result stays within the field's range.
int64_t StepCustomItemValue(CustomItemField field, int64_t current, bool up);

// Between the edits and the record: left = X, top = Y, right = X + width, bottom = Y + height.
CustomExportItem ToCustomExportItem(const CustomItemValues& values);
CustomItemValues ToCustomItemValues(const CustomExportItem& item);

} // namespace vantrel
