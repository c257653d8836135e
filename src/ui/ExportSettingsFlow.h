#pragma once

class QWidget;

namespace vantrel {

class CVantrelController;

// The export-settings icon was clicked: with at least one installation, picks the installation
// (when there are two or more), runs the export settings dialog over the monitors as they are
// now and, when it is confirmed, has the controller store and apply the layout; then, while the
// simulator's window is open, tells the user to restart the simulator. `extended`: the click was
// made with the left Ctrl key held (the advanced options are offered).
void RunExportSettings(CVantrelController& controller, QWidget* parent, bool extended);

} // namespace vantrel
