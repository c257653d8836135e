/*
 * Shows the program in the notification area through a hidden window that owns the icon, its
 * tooltip, its menu and its balloons. Controller calls may come from any thread: each is passed to
 * the next listener first, then the icon's state is stored (the status rows, or the balloon text
 * under the mutex) and a private message is posted, so the shell is called only from the window's
 * thread in Handle. Tooltip and menu are rebuilt from View each time, with the rows, language and
 * autostart setting of that moment. Nothing reaches the shell before Show has succeeded.
 */
#include "platform/windows/NotifyIcon.h"

#include "platform/windows/RunKeyAutostart.h"
#include "platform/windows/WideText.h"

#include <shellapi.h>
// The core's string table, not the resource call of that name.
#undef LoadString

#include <cwchar>

namespace vantrel::windows_platform {

namespace {
constexpr UINT kIconId = 1;
// Posted by calls from any thread so that Refresh runs on the window's thread; kBalloonMessage
// does the same for ShowMessage.
constexpr UINT kRefreshMessage = WM_APP + 2;
constexpr UINT kBalloonMessage = WM_APP + 3;
// Menu ids: the commands' own numbers; a status row is kRowCommand + its index and does nothing.
constexpr UINT kRowCommand = 100;

// The function-local static registers the class once per process; a second NotifyIcon gets the
// same atom back.
ATOM RegisterIconClass(WNDPROC procedure) {
    static const ATOM atom = [procedure] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = procedure;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = NotifyIcon::kWindowClass;
        return ::RegisterClassExW(&type);
    }();
    return atom;
}

// The program's icon (resource 1, from vantrel.rc) at the size of the notification area;
// Windows' application icon where the program has none (the tests).
HICON LoadProgramIcon() {
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                 LR_DEFAULTCOLOR));
    return icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
}

// Fills a fixed wide-char field of NOTIFYICONDATAW: the text is cut to N - 1 units and copied with
// its terminating zero, so szTip[128] takes at most 127 units plus the zero.
template <std::size_t N>
void CopyInto(wchar_t (&target)[N], const std::wstring& text) {
    const std::wstring cut = CutToUnits(text, N - 1);
    std::wmemcpy(target, cut.c_str(), cut.size() + 1);
}
} // namespace

NotifyIcon::NotifyIcon(ControllerListener& next, NotifyIconOptions options)
    : next_(next), options_(std::move(options)) {
    RegisterIconClass(&NotifyIcon::Procedure);
    // A hidden top-level window, not a message-only one: the notification area's broadcast
    // "TaskbarCreated" reaches top-level windows only.
    window_ = ::CreateWindowExW(0, kWindowClass, L"Vantrel", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), this);
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    icon_ = LoadProgramIcon();
}

// Removes the icon only if Show put it there. Clearing GWLP_USERDATA before DestroyWindow sends
// the destruction messages to DefWindowProcW instead of this object.
NotifyIcon::~NotifyIcon() {
    if (shown_) {
        NOTIFYICONDATAW data = Data();
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

void NotifyIcon::SetLanguageSource(std::function<Language()> language) {
    {
        std::lock_guard lock(mutex_);
        language_ = std::move(language);
    }
    LanguageChanged();
}

// English until a language source is set; the source is called while the mutex is held.
NotifyIconView NotifyIcon::View() const {
    Language language = Language::English;
    {
        std::lock_guard lock(mutex_);
        if (language_) language = language_();
    }
    return BuildNotifyIconView(rows_.Snapshot(), options_.title, language, AutostartEnabled());
}

// Status rows get ids from kRowCommand upward (100, 101, ...), while commands keep their enum
// numbers 1 to 3, so a comparison with kRowCommand tells them apart.
HMENU NotifyIcon::BuildMenu() const {
    HMENU menu = ::CreatePopupMenu();
    UINT row = kRowCommand;
    for (const NotifyMenuEntry& entry : View().menu) {
        if (entry.separator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT id = entry.command == NotifyCommand::None ? row++ : static_cast<UINT>(entry.command);
        ::AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED), id, entry.text.c_str());
    }
    return menu;
}

// Only the icon's identity, window and id; each caller sets uFlags for the fields it fills.
NOTIFYICONDATAW NotifyIcon::Data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    return data;
}

// shown_ also gates Refresh, balloons and the re-add after TaskbarCreated, so after a failed Show
// all of them stay silent.
bool NotifyIcon::Show() {
    shown_ = Add();
    return shown_;
}

bool NotifyIcon::Add() {
    NOTIFYICONDATAW data = Data();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    CopyInto(data.szTip, View().tip);
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
        // An icon left from before (Explorer kept it) is taken over.
        if (!::Shell_NotifyIconW(NIM_MODIFY, &data)) {
            options_.log.Warning("the notification area took no icon: " + SystemErrorText(::GetLastError()));
            return false;
        }
    }
    // Handle reads the callback in the version-4 layout, which the shell uses only after this
    // call.
    data.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &data);
    return true;
}

// Changes only the tooltip; BuildMenu rebuilds the menu at each opening.
void NotifyIcon::Refresh() {
    if (!shown_) return;
    NOTIFYICONDATAW data = Data();
    data.uFlags = NIF_TIP | NIF_SHOWTIP;
    CopyInto(data.szTip, View().tip);
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void NotifyIcon::StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                                  const std::string& description) {
    next_.StatusRowChanged(row, image, item, status, description);
    rows_.SetStatusRow(row, image, item, status, description);
    ::PostMessageW(window_, kRefreshMessage, 0, 0);
}

void NotifyIcon::LanguageChanged() {
    next_.LanguageChanged();
    ::PostMessageW(window_, kRefreshMessage, 0, 0);
}

// Only the latest balloon is kept: if two calls come before the first post is handled, both
// handlings show the second text.
void NotifyIcon::ShowMessage(int stringId, const std::string& text, MessageIcon icon) {
    next_.ShowMessage(stringId, text, icon);
    {
        std::lock_guard lock(mutex_);
        balloonTitle_ = Widen(LoadString(StringId::ProductName, language_ ? language_() : Language::English));
        balloonText_ = Widen(text);
        balloonIcon_ = icon == MessageIcon::Error ? NIIF_ERROR : icon == MessageIcon::Warning ? NIIF_WARNING : NIIF_INFO;
    }
    ::PostMessageW(window_, kBalloonMessage, 0, 0);
}

void NotifyIcon::ShowMenu(POINT at) {
    HMENU menu = BuildMenu();
    // Without this the menu stays open when the pilot clicks elsewhere.
    ::SetForegroundWindow(window_);
    // With TPM_RETURNCMD and TPM_NONOTIFY the choice comes back as the return value instead of a
    // WM_COMMAND; 0 means nothing was chosen, and ids from kRowCommand up are status rows and run
    // nothing.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, window_, nullptr));
    ::PostMessageW(window_, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
    if (chosen != 0 && chosen < kRowCommand) Run(static_cast<NotifyCommand>(chosen));
}

void NotifyIcon::Run(NotifyCommand command) {
    switch (command) {
    case NotifyCommand::OpenLog: {
        const auto result = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(window_, L"open", options_.logFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) options_.log.Warning("the log did not open: " + SystemErrorText(::GetLastError()));
        break;
    }
    // Toggles against the registry's current state; the check mark follows at the menu's next
    // opening, since BuildMenu reads AutostartEnabled again.
    case NotifyCommand::Autostart:
        if (!SetAutostart(!AutostartEnabled(), options_.program))
            options_.log.Warning("start with Windows: the registry refused the change");
        Refresh();
        break;
    case NotifyCommand::Exit:
        if (options_.exit) options_.exit();
        break;
    case NotifyCommand::None:
        break;
    }
}

// The this pointer given to CreateWindowExW arrives with WM_NCCREATE and is kept in GWLP_USERDATA;
// messages before it, or after the destructor clears it, go to DefWindowProcW.
LRESULT CALLBACK NotifyIcon::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<NotifyIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
}

LRESULT NotifyIcon::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Checked before the switch because the number is known only at run time. The zero test
    // matters: registration failure gives 0, which is WM_NULL, the message ShowMenu posts.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        if (shown_) Add();
        return 0;
    }
    switch (message) {
    case kCallbackMessage:
        // NOTIFYICON_VERSION_4: the event in the low word, the anchor in wParam.
        if (LOWORD(lParam) == WM_CONTEXTMENU || LOWORD(lParam) == NIN_SELECT || LOWORD(lParam) == NIN_KEYSELECT ||
            LOWORD(lParam) == WM_RBUTTONUP) {
            // Cast through short so coordinates left of or above the primary monitor stay
            // negative; a zero anchor falls back to the cursor position.
            POINT at{static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam))};
            if (at.x == 0 && at.y == 0) ::GetCursorPos(&at);
            ShowMenu(at);
        }
        return 0;
    case kRefreshMessage:
        Refresh();
        return 0;
    case kBalloonMessage: {
        if (!shown_) return 0;
        NOTIFYICONDATAW data = Data();
        data.uFlags = NIF_INFO;
        {
            std::lock_guard lock(mutex_);
            CopyInto(data.szInfoTitle, balloonTitle_);
            CopyInto(data.szInfo, balloonText_);
            data.dwInfoFlags = balloonIcon_;
        }
        ::Shell_NotifyIconW(NIM_MODIFY, &data);
        return 0;
    }
    case WM_COMMAND:
        // HIWORD zero marks a menu command; ids from kRowCommand up are status rows. An id of 0
        // runs NotifyCommand::None, which does nothing.
        if (HIWORD(wParam) == 0 && LOWORD(wParam) < kRowCommand) Run(static_cast<NotifyCommand>(LOWORD(wParam)));
        return 0;
    case WM_CLOSE:
        // The installer (or the system) asks the program to end: the full teardown, which puts the
        // simulator's files back, runs before the process goes.
        if (options_.exit) options_.exit();
        // Returning 0 without DefWindowProcW keeps the window; the exit callback does the
        // teardown.
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// GetModuleFileNameW returns the buffer size when it cut the path, so only a shorter length is
// whole; otherwise the buffer doubles (260, 520, 1040) and the call repeats. Zero gives an empty
// path.
std::filesystem::path ThisProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

// GetConsoleProcessList counts the processes attached to the console; only a count of 1 (this
// process alone) hides it, so a console shared with a shell stays, and 0 (no console) returns too.
void HideOwnConsole() {
    DWORD processes[2] = {};
    if (::GetConsoleProcessList(processes, 2) != 1) return;
    if (HWND console = ::GetConsoleWindow()) ::ShowWindow(console, SW_HIDE);
    ::FreeConsole();
}

} // namespace vantrel::windows_platform
