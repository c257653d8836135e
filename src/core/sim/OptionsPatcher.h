#pragma once
#include "core/base/RectF.h"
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
// always holds the user's version from before the first patch. A cockpit script that the
// simulator's updater replaced since is backed up again: its new version is the one to restore.
void BackupSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log = {});

// Puts every ".org" back over its live file and deletes it. options.lua, when the program's
// patch is in effect, is first kept as ".dcs" for the next run. A cockpit script goes back only
// while it is still the program's edit of the backup: one that the simulator's updater
// replaced meanwhile is kept, and its stale backup dropped.
void RestoreSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log = {});

// At the first apply of a run: a run that was killed left its backups behind; this finishes
// its restore (as its exit would have) and removes the temporary files of cut-off writes, so
// the backups about to be made are the user's files again.
void FinishInterruptedRun(const InstallationEntry& entry, const InstallationLog& log = {});

// Brings back the options of the last run (".dcs") over options.lua: once per run, at its first
// apply, so that options changed in the simulator since are not discarded by a later apply.
void TakeLastRunOptions(const InstallationEntry& entry, const InstallationLog& log = {});

// Selects the program's monitor setup in options.lua, windowed, sized to `resolution`.
// An empty resolution rectangle (no monitor known) leaves width, height and aspect as they are.
// A file that does not parse is left untouched.
void PatchOptions(const InstallationEntry& entry, const RectF& resolution, const InstallationLog& log = {});

// Replaces the user's kept options (".org") with the template; false when the Saved Games
// folder is not valid or the file cannot be written.
bool ResetOptionsToTemplate(const InstallationEntry& entry);

} // namespace vantrel
