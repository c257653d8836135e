/*
 * Validates and converts the values of a custom export item. CheckCustomItem cleans the name,
 * upper-cases it, and checks its characters and length. It then checks X, Y, width and height
 * against CustomItemLimits and compares the upper-case name with the other rows, returning at the
 * first problem. StepCustomItemValue serves the up-down controls. ToCustomExportItem and
 * ToCustomItemValues convert between the edit values and the record's rectangle.
 */
#include "core/layout/CustomItemRules.h"

#include "core/base/Text.h"

#include <algorithm>
#include <cmath>

namespace vantrel {
namespace {

// Only ASCII passes. Every byte of a multi-byte UTF-8 character fails.
bool AllowedNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Locale-independent; only 'a' to 'z' change.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Range {
    int64_t min;
    int64_t max;
};

Range RangeOf(CustomItemField field) {
    using L = CustomItemLimits;
    if (field == CustomItemField::X || field == CustomItemField::Y) return {L::kPositionMin, L::kPositionMax};
    return {L::kSizeMin, L::kSizeMax};
}

bool InRange(CustomItemField field, int64_t value) {
    const Range r = RangeOf(field);
    return value >= r.min && value <= r.max;
}

// A float edge back to the whole number it was made from (items read from a file may hold
// anything a float can).
int64_t WholeNumber(double value) {
    if (!std::isfinite(value)) return 0;
    // The clamp to ±1e15 keeps the cast within int64_t range. trunc rounds toward zero, so -3.7
    // becomes -3, and NaN or infinity becomes 0.
    return static_cast<int64_t>(std::clamp(std::trunc(value), -1e15, 1e15));
}

} // namespace

bool IsMonitorSetupName(std::string_view name) {
    static constexpr std::string_view kKeywords[] = {"and",  "break", "do",   "else", "elseif", "end",
                                                     "false", "for",  "function", "if", "in",  "local",
                                                     "nil",  "not",   "or",   "repeat", "return", "then",
                                                     "true", "until", "while"};
    // The leading-digit test looks at the first byte only.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    if (!std::all_of(name.begin(), name.end(), AllowedNameCharacter)) return false;
    // The name must match a listed keyword exactly, letter case included, to be refused.
    return std::find(std::begin(kKeywords), std::end(kKeywords), name) == std::end(kKeywords);
}

std::string CleanCustomItemName(std::string_view typed) {
    std::string name;
    for (char c : typed)
        if (c != ' ') name.push_back(c);
    // Only ' ' is removed, so tabs stay and later fail the character check. The size counts bytes.
    // Example: "a b" becomes "ab" and is accepted, while " a " leaves "a" and returns empty.
    return name.size() < CustomItemLimits::kNameMin ? std::string() : name;
}

CustomItemCheck CheckCustomItem(const CustomItemValues& values, std::span<const std::string> rowNames, int ownRow) {
    CustomItemCheck check;
    check.cleaned = values;
    // Each fail() returns a copy of check. Until the range checks pass, cleaned still holds the
    // entered values with the name as typed.
    std::string name = CleanCustomItemName(values.name);
    auto fail = [&check](CustomItemProblem problem, CustomItemField field) {
        check.problem = problem;
        check.field = field;
        return check;
    };
    if (name.empty()) return fail(CustomItemProblem::NameTooShort, CustomItemField::Name);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    // The name the monitor setup will hold is the upper-case one.
    if (!IsMonitorSetupName(upper)) return fail(CustomItemProblem::NameCharacters, CustomItemField::Name);
    // Once the character check has passed, the name is ASCII, so bytes equal characters: at most
    // kNameMax of them.
    if (name.size() > CustomItemLimits::kNameMax) return fail(CustomItemProblem::NameTooLong, CustomItemField::Name);
    const std::pair<CustomItemField, int64_t> numbers[] = {{CustomItemField::X, values.x},
                                                          {CustomItemField::Y, values.y},
                                                          {CustomItemField::Width, values.width},
                                                          {CustomItemField::Height, values.height}};
    // Only the first failing field is reported, in the order X, Y, Width, Height.
    for (const auto& [field, value] : numbers)
        if (!InRange(field, value)) return fail(CustomItemProblem::OutOfRange, field);
    check.cleaned.name = upper;
    // ownRow skips the row being replaced. The default of -1 skips none. Letter case is ignored in
    // the comparison.
    for (size_t row = 0; row < rowNames.size(); ++row)
        if (static_cast<int>(row) != ownRow && EqualsIgnoringAsciiCase(rowNames[row], upper))
            return fail(CustomItemProblem::DuplicateName, CustomItemField::Name);
    return check;
}

int64_t StepCustomItemValue(CustomItemField field, int64_t current, bool up) {
    const Range r = RangeOf(field);
    // Stepping saturates at the range ends. The clamp then pulls an out-of-range current value
    // back in. Example: a width of 200000 stepped down gives 199999, clamped to 100000, and 0
    // stepped down gives 1.
    const int64_t stepped = up ? (current < r.max ? current + 1 : r.max) : (current > r.min ? current - 1 : r.min);
    return std::clamp(stepped, r.min, r.max);
}

CustomExportItem ToCustomExportItem(const CustomItemValues& values) {
    CustomExportItem item;
    item.enabled = values.enabled ? 1 : 0;
    item.name = values.name;
    item.rect = {static_cast<float>(values.x), static_cast<float>(values.y),
                 static_cast<float>(values.x + values.width), static_cast<float>(values.y + values.height)};
    return item;
}

CustomItemValues ToCustomItemValues(const CustomExportItem& item) {
    CustomItemValues values;
    values.enabled = item.enabled != 0;
    values.name = item.name;
    values.x = WholeNumber(item.rect.left);
    values.y = WholeNumber(item.rect.top);
    // The difference is taken in double from the float edges before it is truncated.
    values.width = WholeNumber(static_cast<double>(item.rect.right) - item.rect.left);
    values.height = WholeNumber(static_cast<double>(item.rect.bottom) - item.rect.top);
    return values;
}

} // namespace vantrel
