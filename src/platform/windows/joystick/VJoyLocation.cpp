/*
 * Builds the ordered list of candidate paths to vJoy's feeder library from the uninstall entry,
 * read under both registry views, and from Program Files. Folder normalises the registry text, and
 * add drops repeats, so a folder named in both views is tried only once.
 */
#include "platform/windows/joystick/VJoyLocation.h"

#include "platform/windows/RegistryKey.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

namespace vantrel::windows_platform {

namespace {

constexpr const wchar_t* kLibrary = L"vJoyInterface.dll";

// A folder as an entry holds it: maybe quoted, maybe with a trailing separator.
std::optional<std::filesystem::path> Folder(std::wstring text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    // Empty text gives no folder, so that entry adds no path.
    if (text.empty()) return std::nullopt;
    return std::filesystem::path(text);
}

std::optional<std::filesystem::path> SystemProgramFiles() {
    PWSTR path = nullptr;
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramFiles, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr)
        out = std::filesystem::path(path);
    ::CoTaskMemFree(path);
    return out;
}

} // namespace

std::vector<std::filesystem::path> VJoyLibraryPaths(const VJoyPlaces& places) {
    std::vector<std::filesystem::path> out;
    const auto add = [&out](const std::filesystem::path& path) {
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    };
    // The 64-bit view is read first, so its paths come before the 32-bit view's.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        const RegistryKey entry = RegistryKey::Open(places.root, places.uninstallKey, KEY_READ | view);
        if (auto folder = entry.ReadText(L"DllX64Location"); folder && Folder(*folder)) add(*Folder(*folder) / kLibrary);
        if (auto folder = entry.ReadText(L"InstallLocation"); folder && Folder(*folder))
            add(*Folder(*folder) / L"x64" / kLibrary);
    }
    // A programFiles given in places replaces the system's folder.
    if (auto programFiles = places.programFiles ? places.programFiles : SystemProgramFiles())
        add(*programFiles / L"vJoy" / L"x64" / kLibrary);
    return out;
}

} // namespace vantrel::windows_platform
