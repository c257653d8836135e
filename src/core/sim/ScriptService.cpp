#include "core/sim/ScriptService.h"

#include <vector>

#include "core/contract/ControllerListener.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

int ScriptService::Step() const { return timer_id::kScript; }

namespace {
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
    ScriptInstallResult result;
    const int port = relay_.SimulatorPort();
    host.WithInstallations([&](CDCSFrameAndPosition& installations) {
        if (applyLayouts) ApplyAllInstallations(installations, host.LoggerFor("sim"));
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations.GetInstallation(i)));
        result = InstallScriptsAndRefreshList(targets, port, [&installations](size_t i, const ScriptTarget& t) {
            installations.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
    });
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
                             {result.folder.string(), host.Text(ReasonOf(result.failure))});
        host.LoggerFor("sim").Warning(FillIn(LoadString(StringId::ScriptInstallFailed, Language::English),
                                             {result.folder.string(),
                                              LoadString(ReasonOf(result.failure), Language::English)}));
    }
    host.SetStatusRow(status_row::kScript, status_image::kNotAvailable, host.Text(StringId::ScriptItem),
                      host.Text(StringId::NotAvailable), description);
}

void ScriptService::Install(ServiceHost& host) {
    if (InstallScripts(host, true))
        host.SetStatusRow(status_row::kScript, status_image::kSuccess, host.Text(StringId::ScriptItem),
                          host.Text(StringId::StandBy), host.Text(StringId::ScriptReady));
}

}  // namespace vantrel
