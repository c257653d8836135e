/* Stands in for a newly released vantrel.exe in the update test: it writes the command line it
   was started with (UTF-8) to "started.txt" beside itself, then ends. */
#include <windows.h>
#include <wchar.h>

int main(void) {
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) return 1;
    wcscpy(slash + 1, L"started.txt");
    char line[4096];
    int size = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, NULL, NULL);
    if (size <= 0) return 1;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)(size - 1), &written, NULL);
    CloseHandle(file);
    return 0;
}
