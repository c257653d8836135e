#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// How a matched element's value is positioned in its row.
enum class CduPlace : std::uint8_t {
    From,          // first character in the column
    EndAt,         // last character in the column, counted in characters
    EndAtBytes,    // last character in the column, counted in bytes
    Decimal,       // first full stop in the column (column itself when there is none)
    AfterPrevious, // from the column plus the byte length of the previous element's value
    Cursor,        // from the scratchpad cursor column
    Annunciation,  // from the annunciation column, which then moves past the text
    Brackets,      // the scratchpad borders, whatever the value
    Hidden,        // matched, so no later rule sees it, but never shown
};

// Extra condition a rule needs besides its name.
enum class CduWhen : std::uint8_t { Always, Mode1, Mode2, After };

enum class CduEffect : std::uint8_t { None, SetsCursor, SetsMode2 };

// One placement rule. `names` lists the element names it matches, separated by '|':
//   "WINDTemp3..5" is WINDTemp3, WINDTemp4 and WINDTemp5;
//   a trailing '*' matches every name that starts with what precedes it ("ANN*",
//   "BLOCK_NUM1..8*" for names starting with BLOCK_NUM1 to BLOCK_NUM8).
struct CduRule {
    const char* names;
    std::int8_t row;
    std::int8_t column;
    CduPlace place = CduPlace::From;
    CduWhen when = CduWhen::Always;
    const char* previous = nullptr; // name of the element directly before, for CduWhen::After
    CduEffect effect = CduEffect::None;

    constexpr CduRule InMode(int mode) const {
        CduRule r = *this;
        r.when = mode == 1 ? CduWhen::Mode1 : CduWhen::Mode2;
        return r;
    }
    constexpr CduRule After(const char* name) const {
        CduRule r = *this;
        r.when = CduWhen::After;
        r.previous = name;
        return r;
    }
    constexpr CduRule SetsMode2() const {
        CduRule r = *this;
        r.effect = CduEffect::SetsMode2;
        return r;
    }
    constexpr CduRule SetsCursor() const {
        CduRule r = *this;
        r.effect = CduEffect::SetsCursor;
        return r;
    }
};

constexpr CduRule From(int row, int column, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), static_cast<std::int8_t>(column)};
}
constexpr CduRule EndAt(int row, int column, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), static_cast<std::int8_t>(column), CduPlace::EndAt};
}
constexpr CduRule EndAtBytes(int row, int column, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), static_cast<std::int8_t>(column),
                   CduPlace::EndAtBytes};
}
constexpr CduRule Decimal(int row, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), 11, CduPlace::Decimal};
}
constexpr CduRule AfterPrevious(int row, int column, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), static_cast<std::int8_t>(column),
                   CduPlace::AfterPrevious};
}
constexpr CduRule AtCursor(int row, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), 0, CduPlace::Cursor};
}
constexpr CduRule Annunciation(int row, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), 0, CduPlace::Annunciation};
}
constexpr CduRule Brackets(int row, const char* names) {
    return CduRule{names, static_cast<std::int8_t>(row), 0, CduPlace::Brackets};
}
constexpr CduRule Hidden(const char* names) {
    return CduRule{names, 0, 0, CduPlace::Hidden};
}

// The layout of one page (or one of the two layouts of a page chosen by "PAGE_NUM").
struct CduLayout {
    const char* pageName;
    int pageNum;                    // 0: any; 1 or 2: the layout for that "PAGE_NUM"
    int titleColumn;                // where the page-name element's own text starts in row 0
    std::span<const CduRule> rules; // the page's own rules, after the shared ones
};

// Rules tried on every page after the page's own name and before the page's rules.
std::span<const CduRule> CduSharedRules();

// All page layouts.
std::span<const CduLayout> CduLayouts();

} // namespace vantrel
