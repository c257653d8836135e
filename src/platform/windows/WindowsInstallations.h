#pragma once
#include <filesystem>
#include <optional>
#include <vector>

namespace vantrel::windows_platform {

// The user's Saved Games folder (SHGetKnownFolderPath); nothing when the system has none.
std::optional<std::filesystem::path> SavedGamesFolder();

// The simulator's installation folders as the registry names them: its own keys
// (HKCU\Software\Eagle Dynamics\<variant>, value "Path") and the uninstall entries of its
// installer (HKLM and HKCU, "DisplayName" beginning "DCS World", value "InstallLocation").
// Unchecked: the discovery keeps only folders that hold the simulator.
std::vector<std::filesystem::path> RegistryInstallations();

} // namespace vantrel::windows_platform
