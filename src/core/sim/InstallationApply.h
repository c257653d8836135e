#pragma once
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/InstallationEntry.h"
#include "core/sim/InstallationLog.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

// The export-script view of an installation (Saved Games folder and whether it is valid).
ScriptTarget ScriptTargetOf(const InstallationEntry& entry);

// Puts the layout into effect for one installation, in this order: script folders, backups
// of the files patched below, options.lua, the monitor-setup script, the F/A-18C right MDI
// lines, and the knee-board viewport when the custom knee board is on. Each step skips files
// that are missing. The Export.lua hook follows with the script (InstallScriptsAndRefreshList),
// once the script is in place.
void ApplyInstallation(InstallationEntry& entry, const InstallationLog& log = {});

// ApplyInstallation for every installation of the list, in order.
void ApplyAllInstallations(CDCSFrameAndPosition& installations, const InstallationLog& log = {});

// At exit: removes the hook from every installation and restores its simulator files.
void UnhookAndRestoreAll(CDCSFrameAndPosition& installations, const InstallationLog& log = {});

} // namespace vantrel
