#pragma once
#include "core/contract/StatusRows.h"
#include "core/contract/StringTable.h"

#include <string>
#include <vector>

namespace vantrel::windows_platform {

// What the notification-area icon shows, built from the status rows as the headless program
// prints them: the tooltip and the menu (the rows, then open the log, start with Windows, exit).
enum class NotifyCommand : unsigned { None = 0, OpenLog = 1, Autostart = 2, Exit = 3 };

struct NotifyMenuEntry {
    bool separator = false;
    NotifyCommand command = NotifyCommand::None;  // None: a status row, shown but not chosen
    std::wstring text;                            // '&' doubled, so no letter becomes a mnemonic
    bool checked = false;
};

struct NotifyIconView {
    std::wstring tip;  // at most kTipLength UTF-16 units, never cut inside a letter
    std::vector<NotifyMenuEntry> menu;
};

// The tooltip's room: NOTIFYICONDATAW::szTip holds 128 units with the terminating zero.
inline constexpr std::size_t kTipLength = 127;

// `title` is the first line of the tip (the product name and version). Rows not yet filled
// ("..." as the status list starts them) are left out.
NotifyIconView BuildNotifyIconView(const std::vector<StatusRows::Row>& rows, const std::string& title,
                                   Language language, bool autostart);

// `text` cut to at most `units` UTF-16 units without splitting a surrogate pair; "..." marks a cut.
std::wstring CutToUnits(const std::wstring& text, std::size_t units);

} // namespace vantrel::windows_platform
