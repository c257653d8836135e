#include "core/sim/ScriptService.h"

#include <vector>

#include "core/app/ControllerListener.h"
#include "core/app/ServiceHost.h"
#include "core/app/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

int ScriptService::Step() const { return timer_id::kScript; }

bool ScriptService::InstallScripts(ServiceHost& host, bool applyLayouts) {
    bool installed = false;
    const int port = relay_.SimulatorPort();
    host.WithInstallations([&](CDCSFrameAndPosition& installations) {
        if (applyLayouts) ApplyAllInstallations(installations, host.LoggerFor("sim"));
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations.GetInstallation(i)));
        installed = InstallScriptsAndRefreshList(targets, port, [&installations](size_t i, const ScriptTarget& t) {
            installations.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
    });
    host.Listener().InstallationsChanged();
    host.Listener().ScriptsInstalled(installed);
    return installed;
}

void ScriptService::Install(ServiceHost& host) {
    if (InstallScripts(host, true))
        host.SetStatusRow(status_row::kScript, status_image::kSuccess, host.Text(StringId::ScriptItem),
                          host.Text(StringId::StandBy), host.Text(StringId::ScriptReady));
    else
        host.SetStatusRow(status_row::kScript, status_image::kNotAvailable, host.Text(StringId::ScriptItem),
                          host.Text(StringId::NotAvailable), host.Text(StringId::ScriptFolderFailed));
}

}  // namespace vantrel
