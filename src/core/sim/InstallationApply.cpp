/*
 * Applies layouts to simulator installations and undoes them at exit. ApplyInstallation runs the
 * patch steps for one entry and does the once-per-run recovery and options capture only on its
 * first call. The list-wide functions skip any entry that matches an earlier one in both install
 * path and Saved Games folder.
 */
#include "core/sim/InstallationApply.h"

#include "core/sim/InstallationChecks.h"
#include "core/sim/SameInstallation.h"
#include "core/sim/MonitorSetup.h"
#include "core/sim/OptionsPatcher.h"

#include <vector>

namespace vantrel {

ScriptTarget ScriptTargetOf(const InstallationEntry& entry) {
    ScriptTarget t;
    t.savedGamesFolder = entry.SavedGamesFolder();
    t.savedGamesValid = IsValidSavedGamesFolder(t.savedGamesFolder);
    t.hooked = entry.hooked;
    return t;
}

void ApplyInstallation(InstallationEntry& entry, const InstallationLog& log) {
    const ScriptTarget target = ScriptTargetOf(entry);
    // appliedThisRun is set before any step runs. A later apply in the same run, e.g. from
    // ApplyConfirmedLayout, therefore skips FinishInterruptedRun and TakeLastRunOptions.
    const bool first = !entry.appliedThisRun;
    entry.appliedThisRun = true;
    if (first) FinishInterruptedRun(entry, log);
    PrepareScriptFolders(target);
    BackupSimulatorFiles(entry, log);
    if (first) TakeLastRunOptions(entry, log);
    PatchOptions(entry, entry.layout.frames.screenResolution, log);
    WriteMonitorSetup(entry, log);
    PatchRightMdiScript(entry, log);
    if (entry.layout.options.customKneeboard) {
        const KneeboardValues k = KneeboardViewportOf(entry.layout);
        WriteKneeboardViewport(entry, k.x, k.y, k.width, k.height, log);
    }
}

namespace {
// An installation listed twice (two paths to one folder) is applied and restored once: a second
// restore would keep the already restored file as the options of the run.
bool SameAsEarlier(const CDCSFrameAndPosition& installations, int index) {
    const InstallationEntry& e = installations.GetInstallation(index);
    // Each entry is compared with every entry before it, so of a duplicated pair the first one is
    // kept.
    for (int j = 0; j < index; ++j) {
        const InstallationEntry& other = installations.GetInstallation(j);
        if (SameInstallation(other.installPath, e.installPath) &&
            SameInstallation(other.SavedGamesFolder(), e.SavedGamesFolder()))
            return true;
    }
    return false;
}
} // namespace

void ApplyAllInstallations(CDCSFrameAndPosition& installations, const InstallationLog& log) {
    for (int i = 0; i < installations.InstallationCount(); ++i)
        if (!SameAsEarlier(installations, i)) ApplyInstallation(installations.GetInstallation(i), log);
}

void UnhookAndRestoreAll(CDCSFrameAndPosition& installations, const InstallationLog& log) {
    std::vector<ScriptTarget> targets;
    std::vector<int> indexes;
    for (int i = 0; i < installations.InstallationCount(); ++i) {
        if (SameAsEarlier(installations, i)) continue;
        targets.push_back(ScriptTargetOf(installations.GetInstallation(i)));
        indexes.push_back(i);
    }
    // UnhookAll reports positions within targets, and indexes maps each back to its list entry.
    // For example, position 1 is entry 2 when entry 1 was a duplicate.
    UnhookAll(targets, [&](std::size_t index) {
        RestoreSimulatorFiles(installations.GetInstallation(indexes[index]), log);
    });
}

} // namespace vantrel
