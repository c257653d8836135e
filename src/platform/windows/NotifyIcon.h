#pragma once
#include "core/contract/ControllerListener.h"
#include "core/contract/StatusRows.h"
#include "core/log/Log.h"
#include "platform/windows/NotifyIconMenu.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <windows.h>
#include <shellapi.h>

namespace vantrel::windows_platform {

struct NotifyIconOptions {
    std::string title;                 // the tip's first line: the product name and version
    std::filesystem::path logFile;     // what "open the log" opens
    std::filesystem::path program;     // what "start with Windows" starts
    std::function<void()> exit;        // "exit", and WM_CLOSE to the icon's window (the installer's request)
    Logger log;
};

// The notification-area icon of vantrel.exe: the status in its tip, a menu with the status rows,
// open the log, start with Windows and exit. It passes every controller call on to `next` (the
// headless printer, so the lines stay on standard output) and keeps the rows for itself. Calls
// come from any thread; the icon is changed on the thread that made it, which must run messages
// and destroy it.
class NotifyIcon final : public ControllerListener {
public:
    // The class of the icon's hidden window: the installer asks a running program to end through it.
    static constexpr const wchar_t* kWindowClass = L"VantrelNotifyIcon";
    static constexpr UINT kCallbackMessage = WM_APP + 1;

    NotifyIcon(ControllerListener& next, NotifyIconOptions options);
    ~NotifyIcon() override;
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    void SetLanguageSource(std::function<Language()> language);
    // Puts the icon into the notification area; false (with the reason logged) when none took it.
    // A notification area that starts later (Explorer restarted) gets the icon again by itself.
    bool Show();
    bool Shown() const { return shown_; }
    HWND Window() const { return window_; }

    NotifyIconView View() const;
    // The popup menu of the current view (the caller destroys it).
    HMENU BuildMenu() const;

    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override;
    void ClientAdded(const std::string& address, int port) override { next_.ClientAdded(address, port); }
    void ClientRemoved(const std::string& address, int port) override { next_.ClientRemoved(address, port); }
    void PlaneChanged(int code, const std::string& displayName) override { next_.PlaneChanged(code, displayName); }
    void LinkStateChanged(int state) override { next_.LinkStateChanged(state); }
    // Also a balloon from the icon.
    void ShowMessage(int stringId, const std::string& text, MessageIcon icon) override;
    void ActivateRequested() override { next_.ActivateRequested(); }
    void AdapterRowsChanged() override { next_.AdapterRowsChanged(); }
    void InstallationsChanged() override { next_.InstallationsChanged(); }
    void LanguageChanged() override;
    void ScriptsInstalled(bool anyInstalled) override { next_.ScriptsInstalled(anyInstalled); }
    void IndicationParsed(const MessageHeader& header, const IndicationList& list, std::string_view text) override {
        next_.IndicationParsed(header, list, text);
    }
    void AdapterActivityStarted() override { next_.AdapterActivityStarted(); }
    void RestartNoticeRequested(Language language) override { next_.RestartNoticeRequested(language); }
    void ChangeHistoryRequested(Language language) override { next_.ChangeHistoryRequested(language); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    NOTIFYICONDATAW Data() const;
    bool Add();
    void Refresh();
    void ShowMenu(POINT at);
    void Run(NotifyCommand command);

    ControllerListener& next_;
    NotifyIconOptions options_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    UINT taskbarCreated_ = 0;
    bool shown_ = false;
    StatusRows rows_;
    mutable std::mutex mutex_;
    std::function<Language()> language_;
    std::wstring balloonTitle_, balloonText_;
    DWORD balloonIcon_ = 0;
};

// This program's own path (GetModuleFileNameW).
std::filesystem::path ThisProgramPath();
// Hides and lets go of the console window when it was made for this program alone (started from
// Explorer, the Start menu or the Run key), so that only the icon remains.
void HideOwnConsole();

} // namespace vantrel::windows_platform
