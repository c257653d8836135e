/* A stand-in for vJoy's feeder library (vJoyInterface.dll): the real driver cannot run under
 * Wine. It exports the calls the program makes, with vJoy's C signatures, plays the driver as
 * "vjoy-standin.txt" beside it describes, and appends each feeding call to "calls.txt" there.
 *
 * vjoy-standin.txt, one setting a line:
 *   enabled 0|1
 *   manufacturer <text>
 *   device <id> free|busy [owner pid]      (devices not named are missing)
 */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#define EXPORT __attribute__((dllexport))

enum { kOwn = 0, kFree = 1, kBusy = 2, kMissing = 3 };

static wchar_t g_folder[MAX_PATH * 4];
static int g_enabled;
static wchar_t g_manufacturer[128];
static int g_status[17];
static int g_owner[17];

static void Record(const char *format, ...) {
    wchar_t path[MAX_PATH * 4 + 16];
    FILE *out;
    va_list args;
    wcscpy(path, g_folder);
    wcscat(path, L"calls.txt");
    out = _wfopen(path, L"a");
    if (!out) return;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    fputc('\n', out);
    fclose(out);
}

static void ReadSettings(void) {
    wchar_t path[MAX_PATH * 4 + 32];
    char line[256];
    FILE *in;
    int id, i;
    for (i = 0; i <= 16; ++i) g_status[i] = kMissing;
    wcscpy(path, g_folder);
    wcscat(path, L"vjoy-standin.txt");
    in = _wfopen(path, L"r");
    if (!in) return;
    while (fgets(line, sizeof line, in)) {
        char word[16] = "";
        int owner = 0;
        line[strcspn(line, "\r\n")] = '\0';
        if (sscanf(line, "enabled %d", &g_enabled) == 1) continue;
        if (strncmp(line, "manufacturer ", 13) == 0) {
            MultiByteToWideChar(CP_UTF8, 0, line + 13, -1, g_manufacturer, 128);
            continue;
        }
        if (sscanf(line, "device %d %15s %d", &id, word, &owner) >= 2 && id >= 1 && id <= 16) {
            g_status[id] = strcmp(word, "busy") == 0 ? kBusy : kFree;
            g_owner[id] = owner;
        }
    }
    fclose(in);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        DWORD n = GetModuleFileNameW(self, g_folder, MAX_PATH * 4);
        while (n > 0 && g_folder[n - 1] != L'\\') --n;
        g_folder[n] = L'\0';
        ReadSettings();
        Record("loaded");
    }
    return TRUE;
}

static int Known(UINT id) { return id >= 1 && id <= 16; }

EXPORT BOOL vJoyEnabled(void) { return g_enabled ? TRUE : FALSE; }
EXPORT PVOID GetvJoyManufacturerString(void) { return g_manufacturer[0] ? g_manufacturer : NULL; }
EXPORT int GetVJDStatus(UINT id) { return Known(id) ? g_status[id] : kMissing; }
EXPORT int GetOwnerPid(UINT id) { return Known(id) && g_status[id] == kBusy ? g_owner[id] : -1; }

EXPORT BOOL AcquireVJD(UINT id) {
    BOOL ok = Known(id) && g_enabled && (g_status[id] == kFree || g_status[id] == kOwn);
    if (ok) g_status[id] = kOwn;
    Record("AcquireVJD %u -> %d", id, ok);
    return ok;
}

EXPORT VOID RelinquishVJD(UINT id) {
    if (Known(id) && g_status[id] == kOwn) g_status[id] = kFree;
    Record("RelinquishVJD %u", id);
}

static BOOL Owned(UINT id) { return Known(id) && g_status[id] == kOwn; }

EXPORT BOOL ResetVJD(UINT id) {
    Record("ResetVJD %u", id);
    return Owned(id);
}

EXPORT BOOL SetAxis(LONG value, UINT id, UINT axis) {
    Record("SetAxis %ld %u 0x%x", (long)value, id, axis);
    return Owned(id);
}

EXPORT BOOL SetBtn(BOOL value, UINT id, UCHAR button) {
    Record("SetBtn %d %u %u", value, id, (unsigned)button);
    return Owned(id);
}

EXPORT BOOL SetDiscPov(int value, UINT id, UCHAR pov) {
    Record("SetDiscPov %d %u %u", value, id, (unsigned)pov);
    return Owned(id);
}

EXPORT BOOL SetContPov(DWORD value, UINT id, UCHAR pov) {
    Record("SetContPov %ld %u %u", (long)(LONG)value, id, (unsigned)pov);
    return Owned(id);
}
