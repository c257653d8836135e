#pragma once
#include "core/layout/RectF.h"
#include "core/sim/InstallationEntry.h"
#include "core/sim/InstallationLog.h"

#include <array>
#include <filesystem>

namespace vantrel {

// The simulator files of an installation that are patched while the program runs, each kept
// beside a ".org" copy of the user's version until the program ends.
struct SimulatorFiles {
    std::filesystem::path options;             // Saved Games: Config/options.lua
    std::filesystem::path mdiRightInit;        // F/A-18C right MDI indicator script
    std::filesystem::path mdiRightViewportCfg; // where current versions keep its viewport lines
    std::filesystem::path viewportHandling;    // common cockpit viewport script

    std::array<const std::filesystem::path*, 4> All() const {
        return {&options, &mdiRightInit, &mdiRightViewportCfg, &viewportHandling};
    }
};

SimulatorFiles SimulatorFilesOf(const InstallationEntry& entry);

// `path` with ".org" / ".dcs" appended.
std::filesystem::path BackupPath(const std::filesystem::path& live);
std::filesystem::path LastRunOptionsPath(const std::filesystem::path& options);

// Copies every live file to its ".org" unless that backup exists already, so the backup
// always holds the user's version from before the first patch.
void BackupSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log = {});

// Keeps the patched options as ".dcs" for the next run, then puts every ".org" back over its
// live file and deletes it.
void RestoreSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log = {});

// Selects the program's monitor setup in options.lua, windowed, sized to `resolution`.
// Starts from the ".dcs" copy of the last run when there is one. An empty resolution
// rectangle (no monitor known) leaves width, height and aspect as they are.
void PatchOptions(const InstallationEntry& entry, const RectF& resolution, const InstallationLog& log = {});

// Replaces the user's kept options (".org") with the template; false when the Saved Games
// folder is not valid or the file cannot be written.
bool ResetOptionsToTemplate(const InstallationEntry& entry);

} // namespace vantrel
