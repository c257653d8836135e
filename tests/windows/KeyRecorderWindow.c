/* A stand-in for the simulator's window: it takes the foreground and writes every key message it
 * gets, one line each, to the file named by its argument:
 *   down|up <virtual key> <scan code> <extended 0|1>
 * (system key messages, sent while Alt is held, are written the same way). It ends when its
 * window is closed, or after a minute. */
#include <windows.h>

#include <stdio.h>

static FILE* g_out;

static LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        const int down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        fprintf(g_out, "%s %u %u %u\n", down ? "down" : "up", (unsigned)wParam, (unsigned)((lParam >> 16) & 0xFF),
                (unsigned)((lParam >> 24) & 1));
        fflush(g_out);
        /* Not passed on: Alt released would open the window menu and take the keys after it. */
        return 0;
    }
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

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: key-recorder <file>\n");
        return 2;
    }
    g_out = fopen(argv[1], "w");
    if (g_out == NULL) return 1;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = OnMessage;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"VantrelKeyRecorder";
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Key recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  320, 200, NULL, NULL, windowClass.hInstance, NULL);
    if (window == NULL) return 1;
    SetForegroundWindow(window);
    SetFocus(window);
    SetTimer(window, 1, 60000, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    fclose(g_out);
    return 0;
}
