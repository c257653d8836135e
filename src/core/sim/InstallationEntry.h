#pragma once
#include "core/layout/Layout.h"

#include <filesystem>
#include <string>

namespace vantrel {

enum InstallationSource : int32_t {
    kSourceStandalone = 0, // an uninstall entry of the simulator's own installer
    kSourceSteam = 1,
    kSourceManual = 2,
};

// What laid the installation out, as the installed-games list shows it.
enum class InstallationLauncher : int32_t { Steam, Wine, Lutris, Bottles, Heroic, Manual };

// One simulator installation with the paths of every file the program reads or writes.
struct InstallationEntry {
    std::filesystem::path installPath;
    std::string variantFolder = "DCS";
    std::filesystem::path savedGamesRoot;
    std::filesystem::path executablePath;
    std::filesystem::path optionsPath;
    std::filesystem::path monitorSetupPath;
    std::filesystem::path layoutFilePath;
    int32_t source = kSourceStandalone;
    int32_t hooked = 0;
    InstallationLauncher launcher = InstallationLauncher::Wine;
    Layout layout;
    // Set by the first apply of this program run (not stored).
    bool appliedThisRun = false;

    // Saved Games root joined with the variant folder.
    std::filesystem::path SavedGamesFolder() const;
};

// "DCS World", "Steam" or "Manual", as the installation lists show the source.
const char* SourceCaption(int32_t source);

// Fills the derived paths from installPath, variantFolder and savedGamesRoot, following the
// letter case found on disk.
void DeriveInstallationPaths(InstallationEntry& entry);

} // namespace vantrel
