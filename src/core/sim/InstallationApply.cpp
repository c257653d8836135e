#include "core/sim/InstallationApply.h"

#include "core/sim/InstallationChecks.h"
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
    PrepareScriptFolders(target);
    BackupSimulatorFiles(entry, log);
    SetExportHook(target, true);
    PatchOptions(entry, entry.layout.frames.screenResolution, log);
    WriteMonitorSetup(entry, log);
    PatchRightMdiScript(entry, log);
    if (entry.layout.options.customKneeboard) {
        const KneeboardValues k = KneeboardViewportOf(entry.layout);
        WriteKneeboardViewport(entry, k.x, k.y, k.width, k.height, log);
    }
}

void ApplyAllInstallations(CDCSFrameAndPosition& installations, const InstallationLog& log) {
    for (int i = 0; i < installations.InstallationCount(); ++i)
        ApplyInstallation(installations.GetInstallation(i), log);
}

void UnhookAndRestoreAll(CDCSFrameAndPosition& installations, const InstallationLog& log) {
    std::vector<ScriptTarget> targets;
    for (int i = 0; i < installations.InstallationCount(); ++i)
        targets.push_back(ScriptTargetOf(installations.GetInstallation(i)));
    UnhookAll(targets, [&](std::size_t index) {
        RestoreSimulatorFiles(installations.GetInstallation(static_cast<int>(index)), log);
    });
}

} // namespace vantrel
