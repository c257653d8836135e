/*
 * Runs the whole export-settings flow from one click. It picks an installation, then opens the
 * setup dialog over the current monitors with the controller's frame quality. On acceptance it
 * writes the quality and the layout back to the controller. It shows a restart notice only when
 * ApplyExportSettings returns true.
 */
#include "ui/ExportSettingsFlow.h"

#include "core/app/CVantrelController.h"
#include "platform/linux/XRandrDisplayTopology.h"
#include "ui/CDialogAdvancedOptions.h"
#include "ui/CDialogChangeSettings.h"
#include "ui/CDialogSelector.h"
#include "ui/CDialogSetup.h"

namespace vantrel {

void RunExportSettings(CVantrelController& controller, QWidget* parent, bool extended) {
    const int count = controller.InstallationCount();
    if (count == 0) return;
    int index = 0;
    // With exactly one installation, index 0 is used without asking; a negative index from the
    // selector means it was cancelled.
    if (count >= 2) {
        index = CDialogSelector::Choose(controller.InstallationTiles(), controller.CurrentLanguage(), parent);
        if (index < 0) return;
    }
    const std::optional<Layout> layout = controller.InstallationLayout(index);
    if (!layout) return;
    // The monitors as they are now (they may have changed since the program started).
    const XRandrDisplayTopology topology;
    std::vector<MonitorInfo> monitors = topology.EnumerateMonitors();
    // If XRandR reports no monitors, the list captured at startup is used, so the dialog still has
    // screens to lay out.
    if (monitors.empty()) monitors = controller.StartupMonitors();
    CDialogSetup dialog(*layout, std::move(monitors), controller.CurrentLanguage(),
                        extended, parent,
                        [&topology](const std::string& device) { return topology.LookUpMonitorName(device); });
    dialog.SetAdvancedOptionsEditor([](std::vector<CustomExportItem>& items, QWidget* owner) {
        CDialogAdvancedOptions advanced(items, owner);
        return advanced.exec() == QDialog::Accepted;
    });
    dialog.SetFrameQuality(controller.FrameQuality());
    if (dialog.exec() != QDialog::Accepted) return;
    controller.SetFrameQuality(dialog.FrameQuality());
    if (controller.ApplyExportSettings(index, dialog.Result())) {
        CDialogChangeSettings notice(controller.CurrentLanguage(), parent);
        notice.exec();
    }
}

} // namespace vantrel
