/*
 * Turns start-with-Windows on and off through a value under the current user's Run key; the
 * value's presence as text alone counts as enabled.
 */
#include "platform/windows/RunKeyAutostart.h"

#include "platform/windows/RegistryKey.h"

namespace vantrel::windows_platform {

namespace {
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Vantrel";
} // namespace

bool AutostartEnabled() {
    return RegistryKey::Open(HKEY_CURRENT_USER, kRunKey).ReadText(kValueName).has_value();
}

bool SetAutostart(bool enabled, const std::filesystem::path& program) {
    RegistryKey key = RegistryKey::Create(HKEY_CURRENT_USER, kRunKey);
    if (!key.IsOpen()) return false;
    // Quoted so a path with spaces stays one program.
    if (enabled) return key.WriteText(kValueName, L"\"" + program.wstring() + L"\"");
    // A failed delete still succeeds when the value is already gone.
    return key.Delete(kValueName) || !AutostartEnabled();
}

} // namespace vantrel::windows_platform
