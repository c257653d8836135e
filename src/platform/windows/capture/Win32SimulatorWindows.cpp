/*
 * Finds the simulator's top-level window by its exact title, and reads, restyles and moves it
 * through Win32. A WindowId is the HWND's value as an integer. Each method turns it back into a
 * handle and fails when the window is gone. MoveResize measures the current frame each time, so it
 * stays correct after SetCaption has changed the frame.
 */
#include "platform/windows/capture/Win32SimulatorWindows.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace vantrel::windows_platform {

namespace {

// How long IsResponsive waits for the window's thread to answer.
constexpr UINT kAnswerWithinMs = 500;
// What a window with its caption has and a borderless one has not.
constexpr LONG_PTR kFrameStyles = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Rejects a value that no longer names a window, so after the simulator closes every method fails
// instead of acting on the handle.
HWND Handle(SimulatorWindows::WindowId window) {
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    return ::IsWindow(h) ? h : nullptr;
}

struct Search {
    const std::wstring* title;
    HWND found = nullptr;
};

// The EnumWindows callback. It skips hidden windows and compares the whole title, read into 128
// characters, with the wanted one. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK Look(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    if (!::IsWindowVisible(window)) return TRUE;
    wchar_t text[128];
    const int length = ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    if (length <= 0 || std::wstring_view(text, static_cast<std::size_t>(length)) != *search.title) return TRUE;
    search.found = window;
    return FALSE;
}

// MapWindowPoints returns 0 as a valid result when the client's screen offset is 0,0. So the last
// error is cleared first, and only a set error counts as failure.
std::optional<RECT> ClientOnScreen(HWND window) {
    RECT client{};
    if (!::GetClientRect(window, &client)) return std::nullopt;
    ::SetLastError(0);
    if (::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2) == 0 && ::GetLastError() != 0)
        return std::nullopt;
    return client;
}

} // namespace

Win32SimulatorWindows::Win32SimulatorWindows(std::string title) : title_(Widen(title)) {}

std::optional<SimulatorWindows::WindowId> Win32SimulatorWindows::FindSimulatorWindow() {
    Search search{&title_};
    ::EnumWindows(&Look, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return std::nullopt;
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(search.found));
}

bool Win32SimulatorWindows::HasCaption(WindowId window) {
    HWND h = Handle(window);
    // WS_CAPTION is two flags, border and title bar, and both must be set.
    return h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

bool Win32SimulatorWindows::IsResponsive(WindowId window) {
    HWND h = Handle(window);
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG gives up at once on a window Windows already considers hung. Otherwise the
    // window's thread must process WM_NULL within 500 ms.
    return h && ::SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWithinMs, &result) != 0;
}

std::optional<SimulatorWindows::Rectangles> Win32SimulatorWindows::GetRectangles(WindowId window) {
    HWND h = Handle(window);
    RECT outer{};
    if (!h || !::GetWindowRect(h, &outer)) return std::nullopt;
    const std::optional<RECT> client = ClientOnScreen(h);
    if (!client) return std::nullopt;
    return Rectangles{{outer.left, outer.top, outer.right, outer.bottom},
                      {client->left, client->top, client->right, client->bottom}};
}

bool Win32SimulatorWindows::SetCaption(WindowId window, bool on) {
    HWND h = Handle(window);
    if (!h) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
    // Turning the caption on adds every frame style, and turning it off removes them. All other
    // style bits are kept.
    const LONG_PTR wanted = on ? (style | kFrameStyles) : (style & ~kFrameStyles);
    if (wanted != style) {
        ::SetLastError(0);
        // SetWindowLongPtrW returns the previous style, which may be 0, so only a set last error
        // means failure.
        if (::SetWindowLongPtrW(h, GWL_STYLE, wanted) == 0 && ::GetLastError() != 0) return false;
    }
    // The frame is drawn and measured again only when Windows is told that it changed.
    return ::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                          SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool Win32SimulatorWindows::MoveResize(WindowId window, int x, int y, int width, int height) {
    HWND h = Handle(window);
    if (!h || width <= 0 || height <= 0) return false;
    // The frame as it is now (caption, borders, at the window's own scale) is added to the size.
    const std::optional<Rectangles> now = GetRectangles(window);
    if (!now) return false;
    // The frame is the outer size minus the client size. For example, a 1936x1119 window around a
    // 1920x1080 client has a 16x39 frame, so asking for 800x600 sets the window to 816x639.
    const int frameWidth = (now->window.right - now->window.left) - (now->client.right - now->client.left);
    const int frameHeight = (now->window.bottom - now->window.top) - (now->client.bottom - now->client.top);
    return ::SetWindowPos(h, nullptr, x, y, width + frameWidth, height + frameHeight,
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER) != 0;
}

} // namespace vantrel::windows_platform
