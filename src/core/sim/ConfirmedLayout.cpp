/*
 * Takes the edited frames, options and items into the entry and saves the layout file, then
 * applies the installation even when the save fails, so the layout works for this run. The return
 * value reports only the save.
 */
#include "core/sim/ConfirmedLayout.h"
#include "core/base/PathText.h"

#include "core/layout/LayoutFile.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/MonitorSetup.h"

namespace vantrel {

bool ApplyConfirmedLayout(InstallationEntry& entry, const Layout& edited, const InstallationLog& log) {
    entry.layout.frames = edited.frames;
    entry.layout.options = edited.options;
    entry.layout.items = edited.items;
    UpdateDefaultViewportFlags(entry.layout);
    const bool saved = SaveLayoutFile(entry.layoutFilePath, entry.layout);
    if (!saved) LogLine(log, "Could not write " + Utf8FromPath(entry.layoutFilePath));
    ApplyInstallation(entry, log);
    if (!entry.layout.options.customKneeboard) RestoreViewportHandling(entry);
    return saved;
}

} // namespace vantrel
