#pragma once
#include "core/sim/InstallationEntry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// An uninstall entry of a Wine prefix's registry (system.reg).
struct WineUninstallEntry {
    std::string subkey; // e.g. "DCS World_is1" or "Steam App 223750"
    std::string publisher;
    std::string installLocation; // Windows path as registered
};

// Uninstall entries of the machine hive text of a Wine prefix (native and 32-bit views), in
// file order.
std::vector<WineUninstallEntry> ParseWineUninstallEntries(std::string_view systemReg);

// Publisher begins with "Eagle Dynamics", ignoring case.
bool IsSimulatorPublisher(std::string_view publisher);

// Maps a Windows path of the prefix ("C:\Program Files\...") to the host file system through
// the prefix's dosdevices links (drive_c when c: has no link). nullopt for paths without a
// drive letter, with "..", or for a drive the prefix does not map.
std::optional<std::filesystem::path> MapWindowsPath(const std::filesystem::path& prefix,
                                                    std::string_view windowsPath);

// The Wine prefixes a user may have below home: ~/.wine, ~/Games/* (and one level below),
// the prefixes Lutris' game configurations name, Bottles' bottles (Flatpak and native),
// Heroic's prefix folders and the prefixes its game configurations name, and every Steam
// compatdata/*/pfx of the given libraries. Only folders holding a system.reg; deduplicated
// by real location.
// A prefix's launcher is the most specific one that names it (plain Wine only when no
// launcher does).
struct WinePrefix {
    std::filesystem::path path;
    InstallationLauncher launcher = InstallationLauncher::Wine;
};
std::vector<WinePrefix> WinePrefixes(const std::filesystem::path& home,
                                     const std::vector<std::filesystem::path>& steamLibraries);

// The Saved Games root inside a prefix: drive_c/users/steamuser when that user exists,
// otherwise the given user's folder.
std::filesystem::path PrefixSavedGamesRoot(const std::filesystem::path& prefix, const std::string& userName);

// The prefix a host path lies in: the parent of its drive_c folder, or for a Steam library's
// steamapps/common/<folder> the simulator's compatdata prefix of that library; nullopt when
// neither applies.
std::optional<std::filesystem::path> PrefixOfPath(const std::filesystem::path& path);

} // namespace vantrel
