#pragma once
// Where vJoy's installer puts its feeder library (vJoyInterface.dll, 64-bit): the folder its
// uninstall entry names, and its folder under Program Files.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

struct VJoyPlaces {
    // vJoy's installer (Inno Setup) writes this entry with "DllX64Location" (the 64-bit
    // library's folder) beside the usual "InstallLocation".
    static constexpr const wchar_t* kUninstallKey =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{8E31F76F-74C3-47F1-9550-E041EEDC5FBB}_is1";

    HKEY root = HKEY_LOCAL_MACHINE;
    std::wstring uninstallKey = kUninstallKey;
    // Nothing: the system's Program Files folder (FOLDERID_ProgramFiles).
    std::optional<std::filesystem::path> programFiles;
    // Last, the program's own folder and System32 (never the working folder or PATH).
    bool systemSearch = true;
};

// The library's paths in the order they are tried, each once: the uninstall entry's
// DllX64Location, then its InstallLocation's x64 folder (the registry's 64-bit view first, then
// the 32-bit one), then Program Files\vJoy\x64.
std::vector<std::filesystem::path> VJoyLibraryPaths(const VJoyPlaces& places);

} // namespace vantrel::windows_platform
