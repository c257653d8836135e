/*
 * Puts the export script and its Export.lua hook into every known installation and keeps those
 * hooks in place while the program runs. InstallScripts builds one ScriptTarget per installation
 * while holding the host's installation list, runs InstallScriptsAndRefreshList with the relay's
 * simulator port, copies each hooked flag back and records the hooked Saved Games folders. Follow
 * then hands their Scripts folders to the folder watch. A change there arms the one-shot follow
 * timer, whose tick runs CheckHooks; installed_ and hookLost_ decide what row 6 shows afterwards.
 */
#include "core/sim/ScriptService.h"
#include "core/base/PathText.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/platform/FolderWatch.h"
#include "core/platform/Scheduler.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

int ScriptService::Step() const { return timer_id::kScript; }

namespace {
// Delay between a change in a followed folder and the hook check, so that a writer has time to
// finish.
constexpr std::chrono::milliseconds kQuietTime{200};

// Only reached for a real failure: NoInstallation is handled in ShowFailure, so the default covers
// HookFailed.
StringId ReasonOf(ScriptInstallFailure failure) {
    switch (failure) {
    case ScriptInstallFailure::NotSavedGames: return StringId::ScriptReasonNotSavedGames;
    case ScriptInstallFailure::WriteFailed: return StringId::ScriptReasonWriteFailed;
    case ScriptInstallFailure::NotVerified: return StringId::ScriptReasonNotVerified;
    default: return StringId::ScriptReasonHookFailed;
    }
}

} // namespace

bool ScriptService::InstallScripts(ServiceHost& host, bool applyLayouts) {
    // Starts as success; with no installations the empty target list comes back as NoInstallation.
    ScriptInstallResult result;
    const int port = relay_.SimulatorPort();
    host.WithInstallations([&](CDCSFrameAndPosition& installations) {
        if (applyLayouts) ApplyAllInstallations(installations, host.LoggerFor("sim"));
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations.GetInstallation(i)));
        // The callback's index matches the installation index because targets were pushed in list
        // order.
        result = InstallScriptsAndRefreshList(targets, port, [&installations](size_t i, const ScriptTarget& t) {
            installations.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
        // Rebuilt from scratch: only installations whose Export.lua now holds the hook are
        // followed, so a target that failed is not watched.
        hookedFolders_.clear();
        for (const ScriptTarget& t : targets)
            if (t.hooked) hookedFolders_.push_back(t.savedGamesFolder);
    });
    Follow(host);
    installed_ = static_cast<bool>(result);
    // A fresh install replaces any earlier lost-hook state on row 6.
    hookLost_ = false;
    if (!result) ShowFailure(host, result);
    host.Listener().InstallationsChanged();
    host.Listener().ScriptsInstalled(static_cast<bool>(result));
    return static_cast<bool>(result);
}

void ScriptService::ShowFailure(ServiceHost& host, const ScriptInstallResult& result) {
    std::string description;
    if (result.failure == ScriptInstallFailure::NoInstallation) {
        description = host.Text(StringId::ScriptFolderFailed);
    } else {
        description = FillIn(host.Text(StringId::ScriptInstallFailed),
                             {Utf8FromPath(result.folder), host.Text(ReasonOf(result.failure))});
        // The log always gets the English text, whatever language the window shows.
        host.LoggerFor("sim").Warning(FillIn(LoadString(StringId::ScriptInstallFailed, Language::English),
                                             {Utf8FromPath(result.folder),
                                              LoadString(ReasonOf(result.failure), Language::English)}));
    }
    host.SetStatusRow(status_row::kScript, status_image::kNotAvailable, host.Text(StringId::ScriptItem),
                      host.Text(StringId::NotAvailable), description);
}

void ScriptService::ShowReady(ServiceHost& host) {
    host.SetStatusRow(status_row::kScript, status_image::kSuccess, host.Text(StringId::ScriptItem),
                      host.Text(StringId::StandBy), host.Text(StringId::ScriptReady));
}

void ScriptService::Install(ServiceHost& host) {
    if (InstallScripts(host, true)) ShowReady(host);
}

void ScriptService::Follow(ServiceHost& host) {
    if (!scripts_) return;
    std::vector<std::filesystem::path> folders;
    for (const auto& savedGames : hookedFolders_)
        folders.push_back(ExportLuaPath(ScriptTarget{savedGames, true, 1}).parent_path());
    if (!scripts_->Follow(folders))
        host.LoggerFor("sim").Warning("Export.lua is not followed in every hooked installation: a hook "
                                      "another tool's installer takes out comes back only at the next start");
}

void ScriptService::Stop(ServiceHost& host) {
    // The timer is killed before the folder list is cleared, so no pending check runs after Stop.
    host.Timers().Kill(timer_id::kScriptFollow);
    StopFollowing();
}

void ScriptService::StopFollowing() {
    hookedFolders_.clear();
    // An empty list tells the watch to follow nothing.
    if (scripts_) scripts_->Follow({});
}

void ScriptService::ScriptFoldersChanged(ServiceHost& host) {
    // An installer may write the file in several steps: the hook goes back once it is done, so
    // that a rename of the program's never lands between its open and its last write.
    if (!hookedFolders_.empty()) host.Timers().Arm(timer_id::kScriptFollow, kQuietTime, false);
}

bool ScriptService::OnTimer(ServiceHost& host, int id) {
    if (id != timer_id::kScriptFollow) return false;
    CheckHooks(host);
    return true;
}

void ScriptService::CheckHooks(ServiceHost& host) {
    // Empty after StopFollowing or when nothing was hooked, so a late tick does nothing.
    if (hookedFolders_.empty()) return;
    ScriptInstallResult result;
    bool changed = false;
    host.WithInstallations([&](CDCSFrameAndPosition& installations) {
        for (int i = 0; i < installations.InstallationCount(); ++i) {
            InstallationEntry& entry = installations.GetInstallation(i);
            const ScriptTarget target = ScriptTargetOf(entry);
            // Installations this run did not hook are left alone.
            if (std::find(hookedFolders_.begin(), hookedFolders_.end(), target.savedGamesFolder) ==
                hookedFolders_.end())
                continue;
            // The program's own writes land here too: a file whose hook is in place is left alone.
            const bool before = IsExportHooked(target);
            PrepareScriptFolders(target); // a removed Export.lua comes back with the hook alone
            // The return value is not used: IsExportHooked below reads the file again to learn
            // what is true.
            SetExportHook(target, true);
            const int hooked = IsExportHooked(target) ? 1 : 0;
            if (hooked && !before)
                host.LoggerFor("sim").Info("another program rewrote " + Utf8FromPath(ExportLuaPath(target)) +
                                           " without the hook: it is back");
            // Only the first installation that stays unhooked is reported.
            if (!hooked && result) result = {ScriptInstallFailure::HookFailed, target.savedGamesFolder};
            changed = changed || hooked != entry.hooked;
            entry.hooked = hooked;
        }
    });
    if (changed) host.Listener().InstallationsChanged();
    // Row 6 changes only on a transition: a hook that stays lost across ticks is shown once, and a
    // recovered one returns to ready only if the last install put the script everywhere, so an
    // install failure keeps its row.
    if (!result && !hookLost_) ShowFailure(host, result);
    if (result && hookLost_ && installed_) ShowReady(host);
    hookLost_ = !result;
}

}  // namespace vantrel
