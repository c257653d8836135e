/*
 * Renders a CDU indication list onto the screen using rule tables. Each layout's name patterns are
 * compiled once into an index of exact names and prefixes. RenderCduPage checks for the corner
 * element, picks the layout from the page name (and from PAGE_NUM for two pages), then walks the
 * list and asks the compiled layout for the first rule that matches each element and holds in the
 * current state. The walk carries a cursor column, an annunciation column and a mode that earlier
 * elements set for later ones, so list order changes the output. Compiled layouts live in one
 * static vector and are only read after they are built.
 */
#include "core/cockpit/CduRenderer.h"

#include "core/cockpit/CduPlacement.h"
#include "core/cockpit/PageRenderLock.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel {
namespace {

constexpr std::string_view kCornerName = "LowerLeftCornerCDU";

// is_transparent, together with std::equal_to<>, lets exact_.find take a string_view without
// building a std::string for every lookup.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A layout's rules (own page name, shared block, page rules) with an index from element name to
// the rules that may match it, so a render does one hash lookup per element.
class CompiledLayout {
public:
    // Rule index is precedence: index 0 is the page's own title rule, then the shared block, then
    // the page's rules. match returns the lowest index that applies.
    explicit CompiledLayout(const CduLayout& layout) : layout_(&layout) {
        rules_.push_back(From(0, layout.titleColumn, layout.pageName));
        for (const CduRule& r : CduSharedRules())
            rules_.push_back(r);
        for (const CduRule& r : layout.rules)
            rules_.push_back(r);
        for (std::size_t i = 0; i < rules_.size(); ++i)
            addNames(i);
        // This must be set before origin is first called in the loop below, because origin uses it
        // to tell shared rules from page rules.
        pageRulesStart_ = 1 + CduSharedRules().size();
        for (const auto& [name, index] : order_)
            names_.push_back({name, &rules_[index], origin(index), false});
        for (const auto& [prefix, index] : prefixes_) {
            names_.push_back({prefix, &rules_[index], origin(index), true});
        }
    }
    // Copying is deleted because names_ and order_ point into this object's own rules_ and map
    // keys.
    CompiledLayout(const CompiledLayout&) = delete;
    CompiledLayout& operator=(const CompiledLayout&) = delete;

    const CduLayout& layout() const { return *layout_; }
    std::span<const CduRuleName> names() const { return names_; }

    // The first rule in order that matches the name and whose condition holds, or nullptr.
    template <typename Condition> const CduRule* match(std::string_view name, Condition&& holds) const {
        std::size_t best = std::numeric_limits<std::size_t>::max();
        // Each exact entry lists rule indices in ascending order, so the first one whose condition
        // holds is the earliest exact match.
        if (auto it = exact_.find(name); it != exact_.end()) {
            for (std::uint16_t i : it->second) {
                if (holds(rules_[i])) {
                    best = i;
                    break;
                }
            }
        }
        // Prefixes are scanned linearly and only replace a later candidate. With an exact match at
        // rule 5 and a prefix that holds at rule 2, rule 2 wins.
        for (const auto& [prefix, i] : prefixes_) {
            if (i < best && name.starts_with(prefix) && holds(rules_[i])) best = i;
        }
        return best == std::numeric_limits<std::size_t>::max() ? nullptr : &rules_[best];
    }

private:
    CduRuleOrigin origin(std::size_t index) const {
        if (index == 0) return CduRuleOrigin::Title;
        return index < pageRulesStart_ ? CduRuleOrigin::Shared : CduRuleOrigin::Page;
    }

    void addName(std::string name, std::size_t index, bool prefix) {
        if (prefix) {
            prefixes_.emplace_back(std::move(name), index);
            return;
        }
        // A name listed by two rules keeps one map entry holding both indices, while order_ gets
        // one entry per listing.
        auto [it, inserted] = exact_.try_emplace(std::move(name));
        it->second.push_back(static_cast<std::uint16_t>(index));
        // The view refers to the map's own key, which stays in place because unordered_map nodes
        // do not move on rehash.
        order_.emplace_back(it->first, index);
    }

    // "A|B3..5|C*" -> A, B3, B4, B5 and the prefix C.
    void addNames(std::size_t index) {
        std::string_view all = rules_[index].names;
        while (!all.empty()) {
            std::size_t bar = all.find('|');
            std::string_view item = all.substr(0, bar);
            // When there is no bar this is the last item, so the remainder becomes empty and the
            // loop ends.
            all = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);
            bool prefix = item.ends_with('*');
            // The '*' is removed before the range check, so "B1..3*" yields the prefixes B1, B2
            // and B3.
            if (prefix) item.remove_suffix(1);
            std::size_t dots = item.find("..");
            if (dots == std::string_view::npos) {
                addName(std::string(item), index, prefix);
                continue;
            }
            std::string_view head = item.substr(0, dots);
            // This finds the position after the last non-digit. For "B3" it is 1, giving stem "B"
            // and first 3. An all-digit head gives npos + 1, which wraps to 0, so the whole head
            // is the number.
            std::size_t digits = head.find_last_not_of("0123456789") + 1;
            int first = 0;
            int last = 0;
            std::string_view tail = item.substr(dots + 2);
            // A failed parse leaves the value at 0, and a range whose last is below its first adds
            // no names.
            std::from_chars(head.data() + digits, head.data() + head.size(), first);
            std::from_chars(tail.data(), tail.data() + tail.size(), last);
            for (int n = first; n <= last; ++n) {
                addName(std::string(head.substr(0, digits)) + std::to_string(n), index, prefix);
            }
        }
    }

    const CduLayout* layout_;
    std::vector<CduRule> rules_;
    std::unordered_map<std::string, std::vector<std::uint16_t>, StringHash, std::equal_to<>> exact_;
    std::vector<std::pair<std::string, std::size_t>> prefixes_;
    std::vector<std::pair<std::string_view, std::size_t>> order_;
    std::vector<CduRuleName> names_;
    std::size_t pageRulesStart_ = 0;
};

const std::vector<std::unique_ptr<CompiledLayout>>& CompiledLayouts() {
    // Built once, on the first call, under the language's guarantee for function-local statics.
    // unique_ptr keeps each compiled layout at a fixed address, which it needs because it cannot
    // be copied and holds pointers into itself.
    static const std::vector<std::unique_ptr<CompiledLayout>> all = [] {
        std::vector<std::unique_ptr<CompiledLayout>> v;
        for (const CduLayout& l : CduLayouts())
            v.push_back(std::make_unique<CompiledLayout>(l));
        return v;
    }();
    return all;
}

const CompiledLayout* FindCompiled(std::string_view pageName, int pageNum) {
    for (const auto& c : CompiledLayouts()) {
        const CduLayout& l = c->layout();
        // The first layout in CduLayouts order that fits wins. A layout with pageNum 0 fits any
        // page number.
        if (pageName == l.pageName && (l.pageNum == 0 || l.pageNum == pageNum)) return c.get();
    }
    return nullptr;
}

bool HasTwoLayouts(std::string_view pageName) {
    // Only these two page names choose between layouts by PAGE_NUM; every other page passes 0.
    return pageName == "PageNameWIND" || pageName == "PageNameWNDEDIT";
}

// Leading white space, an optional sign, then digits; 0 without digits. Saturates instead of
// overflowing on absurdly long digit runs.
long long DecimalValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping at each step keeps v * 10 from overflowing. For example, " -42x" reads as -42,
        // and a long run of nines reads as 1000000000.
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1'000'000'000LL);
    }
    return negative ? -v : v;
}

// 1 or 2 from the first valued "PAGE_NUM" at or after `start` that reads as 1 or 2; 0 if none.
int PageNumber(const IndicationList& list, std::size_t start) {
    for (std::size_t i = start; i < list.size(); ++i) {
        const IndicationElement& e = list[i];
        if (e.name != "PAGE_NUM" || !e.HasValue()) continue;
        long long n = DecimalValue(e.ValueText());
        // Other values are passed over, so a "3" followed later by a "2" gives 2.
        if (n == 1 || n == 2) return static_cast<int>(n);
    }
    return 0;
}

long long ByteLength(const IndicationElement* e) {
    // Counts bytes, not cells. A null pointer or an element without a value counts as 0.
    return e && e->HasValue() ? static_cast<long long>(e->ValueText().size()) : 0;
}

// Walks the list from the page-name element on and places every element the layout knows.
void RenderLayout(const CompiledLayout& layout, const IndicationList& list, std::size_t start,
                  CduScreen& screen) {
    // State carried along the walk: the columns where Cursor and Annunciation rules place text,
    // and the mode tested by Mode1 and Mode2 conditions. Mode only ever moves from 1 to 2.
    long long cursorColumn = 1;
    long long annunciationColumn = 1;
    int mode = 1;
    for (std::size_t i = start; i < list.size(); ++i) {
        const IndicationElement& e = list[i];
        if (e.name.empty()) continue;
        // This is the list element just before the current one, whether or not a rule matched it.
        // For the page-name element at index 1 it is the corner element.
        const IndicationElement* previous = i > 0 ? &list[i - 1] : nullptr;
        const CduRule* rule = layout.match(e.name, [&](const CduRule& r) {
            switch (r.when) {
            case CduWhen::Always:
                return true;
            case CduWhen::Mode1:
                return mode == 1;
            case CduWhen::Mode2:
                return mode == 2;
            case CduWhen::After:
                return previous != nullptr && previous->name == r.previous;
            }
            return false;
        });
        if (!rule) continue;
        std::string_view text = e.ValueText();
        bool valued = e.HasValue();
        long long length = ByteLength(&e);
        switch (rule->place) {
        case CduPlace::From:
            if (valued) PlaceCduText(rule->row, rule->column, text, screen);
            break;
        case CduPlace::EndAt:
            // Right-aligns the value so its last cell lands on rule->column: "ABC" with column 23
            // starts at 21.
            if (valued)
                PlaceCduText(rule->row, rule->column + 1 - static_cast<long long>(CduCharCount(text)), text,
                             screen);
            break;
        case CduPlace::EndAtBytes:
            // Works like EndAt but measures in bytes, so each two-byte character shifts the start
            // one more column left.
            if (valued) PlaceCduText(rule->row, rule->column + 1 - length, text, screen);
            break;
        case CduPlace::Decimal:
            if (valued) {
                // Aligns the first '.' on rule->column: "12.5" with column 10 has its dot at byte
                // 2 and starts at 8. Without a dot, the value starts at the column.
                std::size_t dot = text.find('.');
                long long column =
                    dot == std::string_view::npos ? rule->column : rule->column - static_cast<long long>(dot);
                PlaceCduText(rule->row, column, text, screen);
            }
            break;
        case CduPlace::AfterPrevious:
            // The value starts after the previous element's value bytes, counted from
            // rule->column.
            if (valued) PlaceCduText(rule->row, rule->column + ByteLength(previous), text, screen);
            break;
        case CduPlace::Cursor:
            if (valued) PlaceCduText(rule->row, cursorColumn, text, screen);
            break;
        case CduPlace::Annunciation:
            // The next annunciation starts one column past this value's bytes, so an element
            // without a value still moves the column on by one.
            if (valued) PlaceCduText(rule->row, annunciationColumn, text, screen);
            // Bounded so that a flood of annunciations cannot overflow the column.
            annunciationColumn = std::min(annunciationColumn + length + 1, 1'000'000'000LL);
            break;
        case CduPlace::Brackets:
            // Writes at fixed columns 0 and 16 on the rule's row, whether or not the element has a
            // value, without going through PlaceCduText.
            screen.set(rule->row, 0, '[');
            screen.set(rule->row, 16, ']');
            break;
        case CduPlace::Hidden:
            break;
        }
        // Effects apply after placement, so they only change later elements. A 5-byte value puts
        // the cursor at 6, and a valueless one resets it to 1.
        if (rule->effect == CduEffect::SetsCursor) cursorColumn = 1 + length;
        if (rule->effect == CduEffect::SetsMode2) mode = 2;
    }
}

} // namespace

const CduLayout* FindCduLayout(std::string_view pageName, int pageNum) {
    const CompiledLayout* c = FindCompiled(pageName, pageNum);
    return c ? &c->layout() : nullptr;
}

std::span<const CduRuleName> CduLayoutNames(const CduLayout& layout) {
    for (const auto& c : CompiledLayouts()) {
        // Matches by address, so only a layout taken from CduLayouts finds its names; any other
        // layout yields an empty span.
        if (&c->layout() == &layout) return c->names();
    }
    return {};
}

bool RenderCduPage(const IndicationList* list, CduScreen& screen) {
    if (!list) return false;
    // The screen is cleared before the checks, so every rejection below leaves a blank screen.
    screen.Clear();
    if (list->size() < 2 || !list->front().name.starts_with(kCornerName)) return false;
    const std::size_t start = 1;
    std::string_view pageName = (*list)[start].name;

    // The lock is held from the page-number lookup through the walk; the guard releases it on each
    // early return.
    std::lock_guard lock(PageRenderLock());
    int pageNum = 0;
    if (HasTwoLayouts(pageName)) {
        pageNum = PageNumber(*list, start);
        if (pageNum == 0) return false;
    }
    const CompiledLayout* layout = FindCompiled(pageName, pageNum);
    if (!layout) return false;
    RenderLayout(*layout, *list, start, screen);
    return true;
}

} // namespace vantrel
