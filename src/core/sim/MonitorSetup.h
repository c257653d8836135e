#pragma once
#include "core/layout/Layout.h"
#include "core/sim/InstallationEntry.h"
#include "core/sim/InstallationLog.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The lines of the monitor-setup script for a layout (without line ends). Recomputes the
// layout's default-viewport flags: a flag is 0 only where a custom item replaced that
// viewport. Items whose names are not Lua identifiers are left out (and logged), since the
// name is written into the script as code.
std::vector<std::string> MonitorSetupLines(Layout& layout, const InstallationLog& log = {});

// Writes Sondrel.Mon.lua of the installation (creating its folder when missing).
bool WriteMonitorSetup(InstallationEntry& entry, const InstallationLog& log = {});

// Comments the F/A-18C right MDI viewport lines out, or back in when the layout has an
// enabled RIGHT_MFCD item; in MDI_right_init.lua and, where current versions keep the
// lines, MDI_right_viewport_cfg.lua. Files are saved only when changed.
void PatchRightMdiScript(const InstallationEntry& entry, const InstallationLog& log = {});

// True when `live` is `original` with at most the edits this program makes to cockpit scripts
// (the right MDI lines commented out or in, the knee-board entry): the file is still the
// program's, not a new version from the simulator's updater.
bool IsProgramEditOf(std::string_view original, std::string_view live);

// Rewrites the dedicated_viewport entry of update_screenspace_diplacement in
// ViewportHandling.lua as one line with the given values.
bool WriteKneeboardViewport(const InstallationEntry& entry, int x, int y, int width, int height,
                            const InstallationLog& log = {});

// The knee-board values of a layout, relative to its resolution rectangle (integer parts).
struct KneeboardValues {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
KneeboardValues KneeboardViewportOf(const Layout& layout);

// Puts the simulator's ViewportHandling.lua back (its ".org"), for a layout whose custom knee
// board was switched off.
void RestoreViewportHandling(const InstallationEntry& entry);

} // namespace vantrel
