#pragma once
#include "core/layout/Layout.h"
#include "core/sim/InstallationEntry.h"
#include "core/sim/InstallationLog.h"

namespace vantrel {

// The export settings were confirmed for this installation: its layout becomes the edited one
// (blocks and custom items), the layout file is written, and the layout is put into the
// simulator's files (backups, Export.lua hook, options.lua, monitor-setup script, right MDI
// lines, knee-board viewport; with the custom knee board off, the simulator's own
// ViewportHandling.lua back). False when the layout file could not be written (the layout is
// still in effect for this run).
bool ApplyConfirmedLayout(InstallationEntry& entry, const Layout& edited, const InstallationLog& log = {});

} // namespace vantrel
