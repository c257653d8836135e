#pragma once
#include <filesystem>

namespace vantrel::windows_platform {

// "Start with Windows": the value "Vantrel" of HKCU\Software\Microsoft\Windows\CurrentVersion\Run,
// holding the program's quoted path.
bool AutostartEnabled();
// False when the registry refused the change.
bool SetAutostart(bool enabled, const std::filesystem::path& program);

} // namespace vantrel::windows_platform
