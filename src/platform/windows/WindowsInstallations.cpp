/*
 * Finds the folders where the simulator may be installed, and the user's Saved Games folder.
 * RegistryInstallations collects the Path value of every subkey under the vendor's key in the user
 * hive. It then collects the InstallLocation of uninstall entries whose DisplayName starts with
 * the product prefix, first in the machine hive and then the user hive. Each location is cleaned,
 * and repeats are skipped.
 */
#include "platform/windows/WindowsInstallations.h"

#include "platform/windows/RegistryKey.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace vantrel::windows_platform {

namespace {
// An uninstall entry's location may come quoted, and with a trailing separator.
std::filesystem::path CleanLocation(std::wstring text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return std::filesystem::path(text);
}
} // namespace

std::optional<std::filesystem::path> SavedGamesFolder() {
    PWSTR path = nullptr;
    std::optional<std::filesystem::path> out;
    // CoTaskMemFree runs even when the lookup fails, and it accepts null.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_SavedGames, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr)
        out = std::filesystem::path(path);
    ::CoTaskMemFree(path);
    return out;
}

std::vector<std::filesystem::path> RegistryInstallations() {
    std::vector<std::filesystem::path> out;
    // Empty values are ignored, and duplicates are compared as paths after cleaning. The result
    // keeps first-found order, with the vendor key first.
    const auto add = [&out](const std::wstring& location) {
        if (location.empty()) return;
        const std::filesystem::path path = CleanLocation(location);
        for (const auto& known : out)
            if (known == path) return;
        out.push_back(path);
    };
    const RegistryKey vendor = RegistryKey::Open(HKEY_CURRENT_USER, L"Software\\Eagle Dynamics");
    for (const auto& name : vendor.SubkeyNames()) {
        // A subkey without a Path text value adds nothing.
        const RegistryKey variant = RegistryKey::Open(vendor.Handle(), name);
        if (auto path = variant.ReadText(L"Path")) add(*path);
    }
    const wchar_t* uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // The machine hive is searched before the user's, so its entries come first.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const RegistryKey entries = RegistryKey::Open(root, uninstall);
        for (const auto& name : entries.SubkeyNames()) {
            const RegistryKey entry = RegistryKey::Open(entries.Handle(), name);
            const auto displayName = entry.ReadText(L"DisplayName");
            // rfind at position 0 is a prefix test, so only names that begin with the text pass.
            if (!displayName || displayName->rfind(L"DCS World", 0) != 0) continue;
            if (auto location = entry.ReadText(L"InstallLocation")) add(*location);
        }
    }
    return out;
}

} // namespace vantrel::windows_platform
