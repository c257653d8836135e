#pragma once
#include <QByteArray>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/cockpit/IndicationList.h"
#include "core/diag/PlaneStatusRecorder.h"
#include "core/base/TextTable.h"

class QCheckBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vantrel {

class CHexEditBase;
class PlaneStatusModel;
class SpreadsheetWriter;

// "Plane Status Debug": the elements of the last indication message with their values in
// text and hex, changed values in red, a history of recorded snapshots, the raw message in a
// hex view, exports of the list, and commands to the export script.
class CDialogPlaneStatusDebug : public QDialog {
    Q_OBJECT
public:
    using SendToScript = std::function<bool(std::string_view)>;
    enum class FileKind { Csv, Xlsx };
    // Asks for a file to save; for CSV, *commaSeparated tells which of the two kinds was chosen.
    // An empty path cancels.
    using FileChooser = std::function<QString(FileKind kind, bool* commaSeparated)>;

    explicit CDialogPlaneStatusDebug(SendToScript send, QWidget* parent = nullptr);
    ~CDialogPlaneStatusDebug() override;

    // One parsed indication message and its raw text; ignored while the window is hidden.
    void ShowIndication(std::uint16_t deviceno, std::uint16_t planeId, const IndicationList& list,
                        const QByteArray& rawText);

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetClock(std::function<std::uint32_t()> now) { now_ = std::move(now); }
    void SetSpreadsheetWriter(std::unique_ptr<SpreadsheetWriter> writer);

    // The element list as exported: all rows, or the selected rows in list order.
    TextTable ListAsTable(bool selectedOnly) const;
    void CopyToClipboard(bool selectedOnly);
    void SaveToCsv();
    void SaveToXlsx();
    void ClearList();
    void ToggleHexView();
    bool HexViewShown() const { return hexShown_; }

    const PlaneStatusRecorder& Recorder() const { return recorder_; }
    QTableView* ElementList() const { return elementList_; }
    QListWidget* HistoryList() const { return historyList_; }
    CHexEditBase* HexView() const { return hexView_; }
    QPushButton* RecordButton() const { return recordButton_; }
    QPushButton* ClearHistoryButton() const { return clearHistoryButton_; }
    QPushButton* ClearAllButton() const { return clearAllButton_; }
    QPushButton* SendButton() const { return sendButton_; }
    QPlainTextEdit* SendBox() const { return sendBox_; }
    QCheckBox* DeviceBox(int device) const { return deviceBoxes_.at(static_cast<std::size_t>(device - 1)); }
    // The element list's context menu (built afresh each time it is shown).
    QMenu* BuildContextMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Relayout();
    void RefreshHexView();
    void ChooseSnapshot(int index);
    void ChooseElement(int row);
    void ToggleRecording();
    void ClearHistory();
    void SendTyped();
    void ShowError(const QString& text);

    SendToScript send_;
    PlaneStatusRecorder recorder_;
    PlaneStatusModel* model_ = nullptr;
    std::unique_ptr<SpreadsheetWriter> sheetWriter_;
    FileChooser chooseFile_;
    std::function<std::uint32_t()> now_;
    bool hexShown_ = false;
    std::uint64_t hexHash_ = 0;

    QWidget* sidePanel_ = nullptr;
    QTableView* elementList_ = nullptr;
    CHexEditBase* hexView_ = nullptr;
    QListWidget* historyList_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* clearHistoryButton_ = nullptr;
    QPushButton* clearAllButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPlainTextEdit* sendBox_ = nullptr;
    std::array<QCheckBox*, 7> deviceBoxes_{};
};

}  // namespace vantrel
