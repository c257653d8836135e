#pragma once
#include "core/cockpit/IndicationList.h"
#include "core/cockpit/PageScreen.h"

#include <optional>
#include <string_view>

namespace vantrel {

enum class DedPage {
    Placeholder,
    Com1,
    Com2,
    Iff,
    List,
    Bingo,
    Intg,
    Nav,
    Man,
    Ins,
    Dlnk,
    Link16,
    Link16Stn,
    Cmds,
    MasterMode,
    Misc,
    Magv,
    Lasr,
    Uhf,
    Tils,
    Alow,
    Stpt,
};

constexpr int kDedNormal = 0;
constexpr int kDedInverse = 1;

// Which DED page a list shows, judged by its first and third elements; nothing for an unknown page.
std::optional<DedPage> SelectDedPage(const IndicationList& list);

// Clears the screen and renders the page the list shows, under the page-render lock. False (screen
// cleared) when the page is unknown; false with the screen untouched when there is no list.
bool RenderDedPage(const IndicationList* list, DedScreen& screen);
inline bool RenderDedPage(const IndicationList& list, DedScreen& screen) {
    return RenderDedPage(&list, screen);
}

// Writes the element's value bytes from (row, column) on with the attribute, when the value fits
// in the row (a byte of 0x80 or above and the byte after it count as one character).
void PlaceDedText(int row, int column, const IndicationElement& element, DedScreen& screen, int attribute);

} // namespace vantrel
