#pragma once
#include "core/cockpit/CduLayout.h"
#include "core/cockpit/IndicationList.h"
#include "core/cockpit/PageScreen.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// Renders one CDU indication list into `screen`. Without a list the screen is left untouched;
// otherwise it is cleared first and stays cleared when the list is not a CDU list (first element
// not the "LowerLeftCornerCDU" corner), has no page-name element, or names no known page (for the
// WIND and WNDEDIT pages: has no "PAGE_NUM" of 1 or 2). Returns true when a page was rendered.
// Holds the shared page-render lock while the layout runs.
bool RenderCduPage(const IndicationList* list, CduScreen& screen);
inline bool RenderCduPage(const IndicationList& list, CduScreen& screen) {
    return RenderCduPage(&list, screen);
}

// The layout for a page name and "PAGE_NUM" (ignored for pages with a single layout), or nullptr.
const CduLayout* FindCduLayout(std::string_view pageName, int pageNum);

// Every element name a rule of `layout` matches exactly, in rule order, with the rule: the
// expansion of the table's name patterns (prefix patterns are reported without their '*').
enum class CduRuleOrigin : std::uint8_t { Title, Shared, Page };
struct CduRuleName {
    std::string_view name;
    const CduRule* rule;
    CduRuleOrigin origin;
    bool prefix;
};
std::span<const CduRuleName> CduLayoutNames(const CduLayout& layout);

} // namespace vantrel
