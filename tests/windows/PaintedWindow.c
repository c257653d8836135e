/* A stand-in for the simulator's window, drawn by a process of its own: a top-most window
 *   painted-window <title> <x> <y> <width> <height>
 * whose own area (width x height at x, y on the desktop) is painted in four quarters: red top
 * left, green top right, blue bottom left, white bottom right. A WM_APP message makes it stop
 * answering for two seconds. It ends when its window is closed, or after a minute. */
#include <windows.h>
#include <shellapi.h>

#include <stdlib.h>

static LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        const int midX = area.right / 2, midY = area.bottom / 2;
        const struct {
            RECT rect;
            COLORREF colour;
        } quarters[] = {
            {{0, 0, midX, midY}, RGB(255, 0, 0)},
            {{midX, 0, area.right, midY}, RGB(0, 255, 0)},
            {{0, midY, midX, area.bottom}, RGB(0, 0, 255)},
            {{midX, midY, area.right, area.bottom}, RGB(255, 255, 255)},
        };
        for (int i = 0; i < 4; ++i) {
            HBRUSH brush = CreateSolidBrush(quarters[i].colour);
            FillRect(dc, &quarters[i].rect, brush);
            DeleteObject(brush);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE:
        InvalidateRect(window, NULL, FALSE);
        return 0;
    case WM_APP:
        Sleep(2000);
        return 0;
    case WM_TIMER:
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 6) return 2;
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]), width = _wtoi(argv[4]), height = _wtoi(argv[5]);
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = OnMessage;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.lpszClassName = L"VantrelPaintedWindow";
    if (!RegisterClassW(&windowClass)) return 1;
    /* The outer rectangle that gives the own area its place and size. */
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT outer = {x, y, x + width, y + height};
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_TOPMOST);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, argv[1], style, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, NULL, NULL,
                                  windowClass.hInstance, NULL);
    if (window == NULL) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    SetTimer(window, 1, 60000, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
