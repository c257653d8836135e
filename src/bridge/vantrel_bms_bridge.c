/* vantrel-bms-bridge.exe: runs inside the Wine prefix of Falcon BMS, where its shared memory
 * lives (in that prefix's wineserver, out of reach of Linux programs). Every 100 ms it copies the
 * DED text and its inverse-video marks into a file that Vantrel reads, through Wine's Z: drive.
 *
 *   vantrel-bms-bridge.exe [file]
 *
 * file: a Windows path, or a Linux path (taken as Z:<path>); default Z:\dev\shm\vantrel-bms,
 * where the program looks when its setting "BmsBridgeFile" is not set. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "core/protocol/BmsBridgeFormat.h"

static void Put32(unsigned char* at, unsigned int value) {
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)((value >> 8) & 0xFF);
    at[2] = (unsigned char)((value >> 16) & 0xFF);
    at[3] = (unsigned char)((value >> 24) & 0xFF);
}

/* A Linux path names the same file through the Z: drive. */
static void ToWindowsPath(const char* in, char* out, size_t size) {
    size_t n = 0;
    if (in[0] == '/') {
        if (size < 3) return;
        out[n++] = 'Z';
        out[n++] = ':';
    }
    for (; *in != '\0' && n + 1 < size; ++in) out[n++] = (*in == '/') ? '\\' : *in;
    out[n] = '\0';
}

/* Copies both DED blocks when both areas are there; read-only, and closed again at once so that
 * the areas go away when Falcon BMS ends. */
static int CopyDed(unsigned char* text, unsigned char* marks) {
    HANDLE first = OpenFileMappingA(FILE_MAP_READ, FALSE, "FalconSharedMemoryArea");
    if (first == NULL) return 0;
    HANDLE second = OpenFileMappingA(FILE_MAP_READ, FALSE, "FalconSharedMemoryArea2");
    if (second == NULL) {
        CloseHandle(first);
        return 0;
    }
    int copied = 0;
    const unsigned char* view = (const unsigned char*)MapViewOfFile(first, FILE_MAP_READ, 0, 0, 0);
    if (view != NULL) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(view, &info, sizeof info) == sizeof info &&
            info.RegionSize >= VBMS_AREA_DED_MARKS + VBMS_DED_BYTES) {
            memcpy(text, view + VBMS_AREA_DED_TEXT, VBMS_DED_BYTES);
            memcpy(marks, view + VBMS_AREA_DED_MARKS, VBMS_DED_BYTES);
            copied = 1;
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(second);
    CloseHandle(first);
    return copied;
}

/* One write of the whole record at offset 0; the reader checks both sequence numbers. */
static int WriteRecord(const char* path, const unsigned char* record) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(file, record, VBMS_RECORD_SIZE, &written, NULL) && written == VBMS_RECORD_SIZE;
    if (ok) ok = SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

int main(int argc, char** argv) {
    char path[MAX_PATH];
    if (argc > 1 && argv[1][0] != '\0')
        ToWindowsPath(argv[1], path, sizeof path);
    else
        ToWindowsPath(VBMS_DEFAULT_FILE_WINDOWS, path, sizeof path);
    printf("vantrel-bms-bridge: copying the Falcon BMS DED to %s\n", path);
    fflush(stdout);

    unsigned char record[VBMS_RECORD_SIZE];
    unsigned int sequence = 0;
    int failing = 0;
    for (;;) {
        memset(record, 0, sizeof record);
        memcpy(record, VBMS_MAGIC, 4);
        Put32(record + VBMS_OFFSET_VERSION, VBMS_VERSION);
        const int areas = CopyDed(record + VBMS_OFFSET_TEXT, record + VBMS_OFFSET_MARKS);
        Put32(record + VBMS_OFFSET_AREAS, (unsigned int)areas);
        ++sequence;
        Put32(record + VBMS_OFFSET_SEQUENCE, sequence);
        Put32(record + VBMS_OFFSET_SEQUENCE_TAIL, sequence);
        if (!WriteRecord(path, record)) {
            if (!failing) fprintf(stderr, "vantrel-bms-bridge: cannot write %s (error %lu)\n", path, GetLastError());
            failing = 1;
        } else {
            failing = 0;
        }
        Sleep(100);
    }
}
