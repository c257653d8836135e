/* A stand-in for Falcon BMS, built as "Falcon BMS.exe": it creates the two named shared-memory
 * areas the real simulator publishes and keeps the DED blocks of the first one filled from a file
 * the test writes (130 bytes of text followed by 130 bytes of marks), re-read every 50 ms.
 *
 *   "Falcon BMS.exe" <ded file> <seconds to run>
 * Paths may be Linux paths (taken as Z:<path>). Prints "areas ready" once both areas exist. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/protocol/BmsBridgeFormat.h"

enum { kFlightDataSize = 4096 };

static void ToWindowsPath(const char* in, char* out, size_t size) {
    size_t n = 0;
    if (in[0] == '/' && size > 2) {
        out[n++] = 'Z';
        out[n++] = ':';
    }
    for (; *in != '\0' && n + 1 < size; ++in) out[n++] = (*in == '/') ? '\\' : *in;
    out[n] = '\0';
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: \"Falcon BMS.exe\" <ded file> <seconds>\n");
        return 2;
    }
    char dedPath[MAX_PATH];
    ToWindowsPath(argv[1], dedPath, sizeof dedPath);
    const DWORD runFor = (DWORD)atoi(argv[2]) * 1000u;

    HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, kFlightDataSize,
                                      "FalconSharedMemoryArea");
    HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, kFlightDataSize,
                                       "FalconSharedMemoryArea2");
    if (first == NULL || second == NULL) {
        fprintf(stderr, "cannot create the areas (error %lu)\n", GetLastError());
        return 1;
    }
    unsigned char* data = (unsigned char*)MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (data == NULL) return 1;
    memset(data, 0, kFlightDataSize);
    printf("areas ready\n");
    fflush(stdout);

    const DWORD start = GetTickCount();
    while (GetTickCount() - start < runFor) {
        FILE* in = fopen(dedPath, "rb");
        if (in != NULL) {
            unsigned char ded[2 * VBMS_DED_BYTES];
            if (fread(ded, 1, sizeof ded, in) == sizeof ded) {
                memcpy(data + VBMS_AREA_DED_TEXT, ded, VBMS_DED_BYTES);
                memcpy(data + VBMS_AREA_DED_MARKS, ded + VBMS_DED_BYTES, VBMS_DED_BYTES);
            }
            fclose(in);
        }
        Sleep(50);
    }
    UnmapViewOfFile(data);
    CloseHandle(second);
    CloseHandle(first);
    return 0;
}
