#pragma once
#include "core/contract/StringTable.h"
#include "core/layout/Layout.h"
#include "core/platform/MonitorInfo.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantrel {

class CMonitorDCS;

// "Export setting": the layout of one installation on a drawing of the monitors, the monitor
// list, the resulting rectangles, the knee board and MFCD switches. Nothing leaves the dialog
// unless it is confirmed; Result() then holds the edited layout.
class CDialogSetup : public QDialog {
    Q_OBJECT
public:
    // The friendly name of a monitor by its device name, when one is known.
    using MonitorNameLookUp = std::function<std::optional<std::string>(const std::string& deviceName)>;
    // Edits the custom export items in place; true when they were replaced.
    using AdvancedOptionsEditor = std::function<bool(std::vector<CustomExportItem>& items, QWidget* parent)>;

    // `layout`: the installation's stored layout; `monitors`: the display topology now;
    // `extended`: the "Advanced options" button is offered (when an editor is set).
    CDialogSetup(const Layout& layout, std::vector<MonitorInfo> monitors, Language language, bool extended,
                 QWidget* parent = nullptr, MonitorNameLookUp lookUpName = {});

    void SetAdvancedOptionsEditor(AdvancedOptionsEditor editor);
    // The edited layout (meaningful after OK).
    Layout Result() const;

    CMonitorDCS* Canvas() const { return canvas_; }
    QTreeWidget* MonitorList() const { return monitorList_; }
    QTreeWidget* PanelList() const { return panelList_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ResetButton() const { return reset_; }
    QPushButton* AdvancedButton() const { return advanced_; }
    QCheckBox* KneeboardCheck() const { return kneeboard_; }
    QCheckBox* Mfcd1Check() const { return mfcd1_; }
    QCheckBox* Mfcd2Check() const { return mfcd2_; }
    // The frames' JPEG quality offered beside the switches (a program setting, not the layout's).
    void SetFrameQuality(int quality);
    int FrameQuality() const;
    QComboBox* FrameQualityBox() const { return quality_; }
    // The help tour's step still to come (0 before it started, 7 when it ended).
    int TourStep() const { return tourStep_; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString Text(StringId id) const;
    void FillMonitorList(const MonitorNameLookUp& lookUpName);
    void RefreshPanels();
    void ShowTourStep();
    void OpenAdvancedOptions();
    void MarkOkForApply();

    Language language_;
    bool extended_ = false;
    // What OK hands over: filled from the drawing on every change.
    FramePositions frames_;
    ExportOptions options_;
    std::vector<CustomExportItem> items_;
    AdvancedOptionsEditor advancedEditor_;

    CMonitorDCS* canvas_ = nullptr;
    QTreeWidget* monitorList_ = nullptr;
    QTreeWidget* panelList_ = nullptr;
    QCheckBox* kneeboard_ = nullptr;
    QCheckBox* mfcd1_ = nullptr;
    QCheckBox* mfcd2_ = nullptr;
    QComboBox* quality_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QTimer tourTimer_;
    int tourStep_ = 0;
};

} // namespace vantrel
