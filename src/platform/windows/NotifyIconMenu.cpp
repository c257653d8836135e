/*
 * Turns the status rows into what the notification icon shows: a tooltip with the title, the run
 * check, the aircraft and the unavailable rows, and a menu of the filled rows followed by the
 * fixed commands. Lengths are counted in UTF-16 units through CutToUnits, and every menu text goes
 * through DoubleAmpersands.
 */
#include "platform/windows/NotifyIconMenu.h"

#include "core/contract/SupervisionIds.h"
#include "platform/windows/WideText.h"

namespace vantrel::windows_platform {

namespace {
// A menu line longer than this (a rival Export.lua line in the description) is cut.
constexpr std::size_t kRowLength = 100;

// Both an empty item and "..." count as not yet filled.
bool Filled(const StatusRows::Row& row) { return row.item != "..." && !row.item.empty(); }

std::wstring Text(StringId id, Language language) { return Widen(LoadString(id, language)); }

// "A&B" becomes "A&&B", which the menu draws as "A&B".
std::wstring DoubleAmpersands(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}
} // namespace

// With units 127 and a 200-unit text, keep is 124 and the result is 124 units plus "..." for 127;
// if index 123 holds a high surrogate, keep drops to 123 and the result is 126 units. At 3 units
// or fewer only dots come back.
std::wstring CutToUnits(const std::wstring& text, std::size_t units) {
    if (text.size() <= units) return text;
    const std::wstring mark = L"...";
    if (units <= mark.size()) return mark.substr(0, units);
    std::size_t keep = units - mark.size();
    // A high surrogate kept without its low one would be half a letter.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    return text.substr(0, keep) + mark;
}

NotifyIconView BuildNotifyIconView(const std::vector<StatusRows::Row>& rows, const std::string& title,
                                   Language language, bool autostart) {
    NotifyIconView view;
    std::wstring tip = Widen(title);
    std::wstring missing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StatusRows::Row& row = rows[i];
        if (!Filled(row)) continue;
        std::wstring line = Widen(row.item);
        if (!row.description.empty() && row.description != "...") line += L": " + Widen(row.description);
        // The description is cut before the status is appended, so the status after the tab, shown
        // in the menu's right-hand column, is never cut.
        line = CutToUnits(line, kRowLength);
        if (!row.status.empty() && row.status != "...") line += L"\t" + Widen(row.status);
        view.menu.push_back({false, NotifyCommand::None, DoubleAmpersands(line), false});

        // The tip: what the simulator does, the aircraft, and the rows that failed.
        const int index = static_cast<int>(i);
        // The run-check row adds its description whatever its image; the plane row only with the
        // success image; any other row with the not-available image joins the list, e.g. "A, B".
        if (index == status_row::kRunCheck) {
            tip += L"\n" + Widen(row.description);
        } else if (index == status_row::kPlane && row.image == status_image::kSuccess) {
            tip += L"\n" + Widen(row.description);
        } else if (row.image == status_image::kNotAvailable) {
            missing += (missing.empty() ? L"" : L", ") + Widen(row.item);
        }
    }
    if (!missing.empty()) tip += L"\n" + Text(StringId::NotAvailable, language) + L": " + missing;
    view.tip = CutToUnits(tip, kTipLength);

    // No leading separator when no row is filled.
    if (!view.menu.empty()) view.menu.push_back({true, NotifyCommand::None, {}, false});
    view.menu.push_back({false, NotifyCommand::OpenLog, DoubleAmpersands(Text(StringId::OpenLog, language)), false});
    view.menu.push_back(
        {false, NotifyCommand::Autostart, DoubleAmpersands(Text(StringId::StartWithWindows, language)), autostart});
    view.menu.push_back({true, NotifyCommand::None, {}, false});
    view.menu.push_back({false, NotifyCommand::Exit, DoubleAmpersands(Text(StringId::Exit, language)), false});
    return view;
}

} // namespace vantrel::windows_platform
