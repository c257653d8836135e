#pragma once
// The desktop's autostart entry for the program: $XDG_CONFIG_HOME/autostart/vantrel.desktop
// (~/.config by default). The entry starts the program hidden in the notification area.
#include <filesystem>
#include <string>

namespace vantrel::linux_platform {

inline constexpr const char* kStartHiddenOption = "--hidden";

std::filesystem::path AutostartEntryPath();
// The entry's text for a program at programPath.
std::string AutostartEntryText(const std::string& programPath);
bool AutostartEnabled();
// Writes the entry (atomically) or removes it; false when that failed.
bool SetAutostart(bool enabled, const std::string& programPath);

}  // namespace vantrel::linux_platform
