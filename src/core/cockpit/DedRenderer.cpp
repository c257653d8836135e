/*
 * Picks a DED page for a parsed indication list and draws its elements onto a 5-row screen.
 * SelectDedPage walks the PageTests table in order and takes the first test the list passes.
 * RenderPage then looks up each element in that page's placement rules, and PlaceDedText writes
 * the element's value bytes into screen cells. RenderDedPage ties these steps together under the
 * shared page-render lock.
 */
#include "core/cockpit/DedRenderer.h"

#include "core/cockpit/DedLayouts.h"
#include "core/cockpit/PageRenderLock.h"

#include <mutex>

namespace vantrel {
namespace {

// Every non-empty field of the test must hold; front() is valid here because SelectDedPage returns
// early on an empty list.
bool Passes(const ded::PageTest& t, const IndicationList& list) {
    const IndicationElement& first = list.front();
    if (!t.n1.empty() && first.name != t.n1) return false;
    if ((!t.v1.empty() || t.anyValue) && !first.HasValue()) return false;
    if (!t.v1.empty() && first.value->text != t.v1) return false;
    if (!t.n2.empty() && (list.size() < 2 || list[1].name != t.n2)) return false;
    if (!t.n3.empty() && (list.size() < 3 || list[2].name != t.n3)) return false;
    return true;
}

// Linear search; if a table repeats a name, the first rule with that name wins.
const ded::Rule* FindRule(std::span<const ded::Rule> rules, std::string_view name) {
    for (const ded::Rule& r : rules)
        if (r.name == name) return &r;
    return nullptr;
}

// An element is left off the screen when its name is empty, or when neither it nor its _inv base
// form has a rule.
void RenderPage(DedPage page, const IndicationList& list, DedScreen& screen) {
    std::span<const ded::Rule> rules = ded::PageRules(page);
    for (const IndicationElement& e : list) {
        if (e.name.empty()) continue;
        if (const ded::Rule* r = FindRule(rules, e.name)) {
            PlaceDedText(r->row, r->column, e, screen, r->attribute);
            continue;
        }
        // A highlighted field the table does not spell out sits where its normal form does.
        std::string_view name = e.name;
        // The size check keeps a bare "_inv" from looking up an empty name. Example: "ALT_inv"
        // with no rule of its own uses the rule for "ALT", and is always drawn inverse whatever
        // that rule's attribute is.
        if (name.size() > 4 && name.ends_with("_inv")) {
            if (const ded::Rule* r = FindRule(rules, name.substr(0, name.size() - 4)))
                PlaceDedText(r->row, r->column, e, screen, kDedInverse);
        }
    }
}

} // namespace

std::optional<DedPage> SelectDedPage(const IndicationList& list) {
    if (list.empty()) return std::nullopt;
    for (const ded::PageTest& t : ded::PageTests())
        if (Passes(t, list)) return t.page;
    return std::nullopt;
}

void PlaceDedText(int row, int column, const IndicationElement& element, DedScreen& screen, int attribute) {
    if (!element.value) return;
    // Text that would start off the screen is dropped, not clipped.
    if (row < 0 || row >= DedScreen::kRows || column < 0 || column >= DedScreen::kColumns) return;
    const std::string& text = element.value->text;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) ++i; // the byte after it belongs to the character
        ++characters;
    }
    // All or nothing: "ABC" at column 22 would need 22+3 = 25 > 24 columns, so nothing is written.
    if (static_cast<std::size_t>(column) + characters > static_cast<std::size_t>(DedScreen::kColumns)) return;
    int c = column;
    for (std::size_t i = 0; i < text.size() && c < DedScreen::kColumns; ++i, ++c)
        screen.set(row, c, static_cast<std::uint16_t>(attribute * 256 + static_cast<unsigned char>(text[i])));
}

bool RenderDedPage(const IndicationList* list, DedScreen& screen) {
    if (list == nullptr) return false;
    screen.Clear();
    // The screen is already cleared before the lock is taken; only page selection and drawing run
    // under it.
    std::lock_guard<std::mutex> guard(PageRenderLock());
    std::optional<DedPage> page = SelectDedPage(*list);
    if (!page) return false;
    RenderPage(*page, *list, screen);
    return true;
}

} // namespace vantrel
