// The notification-area icon: its menu and tip built from the status rows, its commands against
// Wine's registry and windows, and Wine's notification area taking it.
#include "core/contract/StringTable.h"
#include "platform/fake/RecordingListener.h"
#include "platform/windows/NotifyIcon.h"
#include "platform/windows/NotifyIconMenu.h"
#include "platform/windows/RunKeyAutostart.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFileLog.h"

#include <gtest/gtest.h>

#include <windows.h>
#undef LoadString

#include <fstream>
#include <sstream>

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;

// Only five of the ten rows are filled; the two with first value 0 and status "N/A" (Firewall, ICP
// & keys) are the ones the tip gathers on its "N/A:" line, and row 9's "&" checks the menu's
// escaping.
std::vector<StatusRows::Row> SampleRows() {
    std::vector<StatusRows::Row> rows(10);
    rows[0] = {0, "Firewall", "N/A", "Check 'Windows firewall' and open."};
    rows[1] = {1, "Network Adapter", "Success", "Network adapter <2 ea> detected."};
    rows[5] = {1, "Run Check", "Success", "DCS - in cockpit!"};
    rows[7] = {1, "Plane", "Success", "F-16C"};
    rows[9] = {0, "ICP & keys", "N/A", "COM3 is busy"};
    return rows;  // rows 2-4, 6 and 8 stay "..." as the status list starts them
}

// Flattens the menu to one string per entry, a separator as "-", so a whole menu compares against
// a single vector.
std::vector<std::wstring> Texts(const NotifyIconView& view) {
    std::vector<std::wstring> out;
    for (const NotifyMenuEntry& e : view.menu) out.push_back(e.separator ? L"-" : e.text);
    return out;
}

// Each filled row reads "name: description\tstatus", the tab putting the status in the menu's
// right column; the five rows plus a separator take positions 0 to 5, so the commands land at 6, 7
// and 9.
TEST(NotifyIconMenu, ListsTheFilledRowsThenTheCommandsInTheChosenLanguage) {
    const NotifyIconView english = BuildNotifyIconView(SampleRows(), "Vantrel v1.0.0.1", Language::English, true);
    EXPECT_EQ(Texts(english), (std::vector<std::wstring>{
                                  L"Firewall: Check 'Windows firewall' and open.\tN/A",
                                  L"Network Adapter: Network adapter <2 ea> detected.\tSuccess",
                                  L"Run Check: DCS - in cockpit!\tSuccess",
                                  L"Plane: F-16C\tSuccess",
                                  L"ICP && keys: COM3 is busy\tN/A",
                                  L"-",
                                  L"Open the log",
                                  L"Start with Windows",
                                  L"-",
                                  L"Exit",
                              }));
    EXPECT_EQ(english.menu[7].command, NotifyCommand::Autostart);
    // Checked because true was passed as the last argument of BuildNotifyIconView.
    EXPECT_TRUE(english.menu[7].checked);
    EXPECT_EQ(english.menu[6].command, NotifyCommand::OpenLog);
    EXPECT_EQ(english.menu[9].command, NotifyCommand::Exit);
    EXPECT_EQ(english.tip, L"Vantrel v1.0.0.1\nDCS - in cockpit!\nF-16C\nN/A: Firewall, ICP & keys");

    // With no rows there are no row entries and no leading separator, so "Start with Windows" sits
    // at index 1 and the tip is the title alone.
    const NotifyIconView korean = BuildNotifyIconView({}, "Vantrel", Language::Korean, false);
    EXPECT_EQ(Texts(korean), (std::vector<std::wstring>{Widen(LoadString(StringId::OpenLog, Language::Korean)),
                                                        Widen(LoadString(StringId::StartWithWindows, Language::Korean)),
                                                        L"-", Widen(LoadString(StringId::Exit, Language::Korean))}));
    EXPECT_FALSE(korean.menu[1].checked);
    EXPECT_EQ(korean.tip, L"Vantrel");
}

// Each U+1F6E9 takes two UTF-16 units, so 60 of them give 120 units of description, more than the
// tip or a menu row has room for.
TEST(NotifyIconMenu, TipAndRowsAreCutToTheirRoomWithoutSplittingALetter) {
    std::vector<StatusRows::Row> rows(6);
    // U+1F6E9 (small airplane) is a surrogate pair in UTF-16; 60 of them overflow any cut.
    std::string planes;
    for (int i = 0; i < 60; ++i) planes += "\xF0\x9F\x9B\xA9";
    rows[5] = {1, "Run Check", "Success", planes};
    const NotifyIconView view = BuildNotifyIconView(rows, "Vantrel!", Language::English, false);
    // The tip ends one unit under kTipLength, because the cut drops a pair whole rather than keep
    // its first half.
    ASSERT_EQ(view.tip.size(), kTipLength - 1) << "one unit short: the pair at the cut is left out whole";
    EXPECT_EQ(view.tip.substr(view.tip.size() - 3), L"...");
    const wchar_t beforeCut = view.tip[view.tip.size() - 4];
    // The unit just before "..." must be a low surrogate, which shows the last pair kept is
    // complete.
    EXPECT_TRUE(beforeCut >= 0xDC00 && beforeCut <= 0xDFFF) << "the last letter kept is whole";
    const std::wstring row = view.menu[0].text;
    // The row's description is cut so the tab falls within the first 100 units, and the status
    // after it stays whole.
    EXPECT_LE(row.find(L'\t'), 100u);
    EXPECT_EQ(row.substr(row.find(L'\t')), L"\tSuccess");

    // Three pairs make six units; for each budget the result fits and never ends on or splits a
    // pair, so a budget of 3 or of 2 keeps exactly one pair.
    for (std::size_t units : {0u, 2u, 3u, 4u, 5u}) {
        const std::wstring cut = CutToUnits(L"\U0001F6E9\U0001F6E9\U0001F6E9", units);
        EXPECT_LE(cut.size(), units);
        for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
            if (cut[i] >= 0xD800 && cut[i] <= 0xDBFF) {
                EXPECT_TRUE(cut[i + 1] >= 0xDC00 && cut[i + 1] <= 0xDFFF);
            }
        }
        if (!cut.empty()) {
            EXPECT_FALSE(cut.back() >= 0xD800 && cut.back() <= 0xDBFF);
        }
    }
    // A text already within the budget comes back unchanged.
    EXPECT_EQ(CutToUnits(L"short", 127), L"short");
}

// The icon's window on this thread, its menu as Windows holds it, and its commands.
TEST(NotifyIcon, MenuFollowsTheRowsAndItsCommandsActOnTheRegistryAndTheProgram) {
    // A path with "ü" checks that the Run key stores a non-ASCII program path; autostart is
    // cleared first so leftovers from an earlier run do not decide the checks.
    const fs::path program = fs::path(L"C:\\Programme\\M\u00fcller\\vantrel.exe");
    SetAutostart(false, program);
    RecordingListener next;
    int exits = 0;
    // The callback only counts exit requests, so both exit paths can be checked while the test
    // keeps running.
    NotifyIcon icon(next, NotifyIconOptions{"Vantrel v1.0.0.1", fs::path(L"C:\\nowhere\\vantrel.log"), program,
                                            [&exits] { ++exits; }, Logger()});
    ASSERT_NE(icon.Window(), nullptr);
    icon.StatusRowChanged(5, 1, "Run Check", "Success", "DCS - paused!");
    // The icon forwards every row to the next listener while keeping its own copy for the menu.
    EXPECT_EQ(next.Rows().at(5).description, "DCS - paused!") << "the printer still gets every row";

    // Builds the menu through Windows, reads each item's text and state by position, then destroys
    // it, so each call reflects the icon's current state.
    auto menuTexts = [&icon] {
        HMENU menu = icon.BuildMenu();
        std::vector<std::wstring> texts;
        std::vector<UINT> states;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[256] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            texts.push_back(text);
            states.push_back(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
        }
        ::DestroyMenu(menu);
        return std::make_pair(texts, states);
    };
    auto [texts, states] = menuTexts();
    // One filled row, a separator, the two commands, a separator and Exit.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], L"Run Check: DCS - paused!\tSuccess");
    EXPECT_TRUE(states[1] & MF_SEPARATOR);
    EXPECT_EQ(texts[3], L"Start with Windows");
    EXPECT_FALSE(states[3] & MF_CHECKED);

    // "Start with Windows" as the menu sends it: the Run key gets the program, then loses it.
    ::SendMessageW(icon.Window(), WM_COMMAND, static_cast<WPARAM>(NotifyCommand::Autostart), 0);
    EXPECT_TRUE(AutostartEnabled());
    // The same command toggles: the first send adds the Run entry and checks the item, the second
    // removes it.
    EXPECT_TRUE(menuTexts().second[3] & MF_CHECKED);
    ::SendMessageW(icon.Window(), WM_COMMAND, static_cast<WPARAM>(NotifyCommand::Autostart), 0);
    EXPECT_FALSE(AutostartEnabled());

    // Exit from the menu, and the installer's request through the window's class.
    ::SendMessageW(icon.Window(), WM_COMMAND, static_cast<WPARAM>(NotifyCommand::Exit), 0);
    EXPECT_EQ(exits, 1);
    // The window is found by class name alone, as another process with no handle to it would look
    // it up.
    HWND found = ::FindWindowW(NotifyIcon::kWindowClass, nullptr);
    EXPECT_EQ(found, icon.Window());
    ::SendMessageW(found, WM_CLOSE, 0, 0);
    // WM_CLOSE is counted as an exit request, just like the menu's Exit.
    EXPECT_EQ(exits, 2);
    EXPECT_TRUE(::IsWindow(icon.Window())) << "the window stays until the teardown is done";
}

// Wine's notification area (explorer.exe's tray window, on the suite's X server) takes the icon,
// its new tip and its removal.
TEST(NotifyIcon, TheNotificationAreaTakesTheIconAndItsChanges) {
    RecordingListener next;
    // Empty paths and no exit callback, since this test only needs the icon's window.
    NotifyIcon icon(next, NotifyIconOptions{"Vantrel v1.0.0.1", {}, {}, {}, Logger()});
    // NIM_MODIFY on id 1 succeeds only if the shell already holds an icon for this window and id.
    ASSERT_TRUE(icon.Show());
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = icon.Window();
    data.uID = 1;
    data.uFlags = NIF_TIP;
    EXPECT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &data)) << "the icon is there to change";
    icon.ShowMessage(188, "Vantrel is already running.", ControllerListener::MessageIcon::Warning);
    // The message is still passed to the next listener.
    EXPECT_EQ(next.Events(), std::vector<std::string>{"message 188"});
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

TEST(WindowsFileLog, AppendsLinesAndRotatesPastItsLimit) {
    // The process id keeps the folder unique to this run, and the Hangul letters put a non-ASCII
    // path through the log.
    const fs::path folder = fs::temp_directory_path() / (L"vantrel log \uc548\ub155 " + std::to_wstring(::GetCurrentProcessId()));
    fs::remove_all(folder);
    {
        WindowsFileLog log(folder / L"vantrel.log", 200);
        // The embedded newline becomes a space and the line ends in CRLF; reading the file while
        // the log holds it open shows it is shared for reading.
        log.Write(LogLevel::Info, "app", "first\nline");
        {
            std::ifstream whileOpen(folder / L"vantrel.log", std::ios::binary);
            std::stringstream text;
            text << whileOpen.rdbuf();
            EXPECT_NE(text.str().find(" INFO app: first line\r\n"), std::string::npos) << "readable while written";
        }
        // Five 40-byte messages with their prefixes exceed the 200-byte limit, which forces one
        // rotation to ".1".
        for (int i = 0; i < 5; ++i) log.Write(LogLevel::Warning, "net", std::string(40, 'x'));
    }
    EXPECT_TRUE(fs::exists(folder / L"vantrel.log.1"));
    EXPECT_LE(fs::file_size(folder / L"vantrel.log"), 200u);
    fs::remove_all(folder);
}

} // namespace
} // namespace vantrel::windows_platform
