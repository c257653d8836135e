/*
 * Shows the elements of each indication message passed to ShowIndication in a table fed by
 * PlaneStatusRecorder through PlaneStatusModel, with an optional hex view of the raw message
 * beside it. The recorder holds all state: rows, raw bytes and recorded snapshots. The dialog
 * forwards each user action to it (recording, choosing a snapshot, clearing) and then refreshes
 * the model, the history list and the hex view to match. Exports build a TextTable from the model
 * and hand it to the clipboard, the CSV writer or the SpreadsheetWriter. Device boxes and the send
 * box produce command strings that go only through `send_`.
 */
#include "ui/CDialogPlaneStatusDebug.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "core/diag/RecorderCommands.h"
#include "core/diag/TableExport.h"
#include "core/platform/SpreadsheetWriter.h"
#include "platform/linux/XlsxSpreadsheetWriter.h"
#include "ui/CHexEditBase.h"
#include "ui/PlaneStatusModel.h"

namespace vantrel {

namespace {
// Initial pixel widths of the element list's columns, one per RecorderRow column in column order.
constexpr int kColumnWidths[RecorderRow::kColumnCount] = {40, 200, 150, 150, 80, 120};

// Runs a modal save dialog and returns the first chosen path, or an empty string when cancelled or
// nothing was picked.
QString AskFile(CDialogPlaneStatusDebug* parent, CDialogPlaneStatusDebug::FileKind kind, bool* comma) {
    QFileDialog dialog(parent, QStringLiteral("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString commaFilter = QStringLiteral("CSV Files(Comma) (*.csv)");
    // CSV offers two filters with the same pattern; the chosen filter is the only record of which
    // separator the user wants.
    if (kind == CDialogPlaneStatusDebug::FileKind::Csv) {
        dialog.setNameFilters({commaFilter, QStringLiteral("CSV Files(TAB) (*.csv)")});
        dialog.setDefaultSuffix(QStringLiteral("csv"));
    } else {
        dialog.setNameFilters({QStringLiteral("XLSX Files (*.xlsx)")});
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // `*comma` is written only after an accepted dialog; on cancel the caller's own default stays.
    if (comma) *comma = dialog.selectedNameFilter() == commaFilter;
    return dialog.selectedFiles().constFirst();
}
}  // namespace

CDialogPlaneStatusDebug::CDialogPlaneStatusDebug(SendToScript send, QWidget* parent)
    : QDialog(parent), send_(std::move(send)), sheetWriter_(std::make_unique<XlsxSpreadsheetWriter>()) {
    setObjectName("CDialogPlaneStatusDebug");
    setWindowTitle(QStringLiteral("Plane Status Debug"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Seconds since the epoch, truncated to 32 bits; the recorder receives this value with each
    // indication and each snapshot choice.
    now_ = [] { return static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()); };
    chooseFile_ = [this](FileKind kind, bool* comma) { return AskFile(this, kind, comma); };

    sidePanel_ = new QWidget(this);
    auto* side = new QVBoxLayout(sidePanel_);
    side->setContentsMargins(0, 0, 0, 0);

    auto* devices = new QGroupBox(QStringLiteral("Choice device type"), sidePanel_);
    auto* deviceLayout = new QVBoxLayout(devices);
    for (int n = 1; n <= 7; ++n) {
        auto* box = new QCheckBox(QStringLiteral("Device %1").arg(n), devices);
        // Object names run from check1005 for Device 1 to check1011 for Device 7.
        box->setObjectName(QStringLiteral("check%1").arg(1004 + n));
        deviceLayout->addWidget(box);
        deviceBoxes_[static_cast<std::size_t>(n - 1)] = box;
        // A click (not a programmatic uncheck) tells the script.
        connect(box, &QCheckBox::clicked, this, [this, n](bool on) {
            if (send_) send_(FormatExportDevice(n, on));
        });
    }
    clearAllButton_ = new QPushButton(QStringLiteral("Clear all"), devices);
    // None of the side panel's buttons is auto-default, so Enter typed in the dialog does not
    // press them.
    clearAllButton_->setAutoDefault(false);
    deviceLayout->addWidget(clearAllButton_);
    connect(clearAllButton_, &QPushButton::clicked, this, [this] {
        // One "no device" command replaces seven per-device ones; the unchecks that follow do not
        // emit clicked, so they send nothing more.
        if (send_) send_(FormatExportNoDevice());
        for (QCheckBox* box : deviceBoxes_) box->setChecked(false);
    });
    side->addWidget(devices);

    auto* custom = new QGroupBox(QStringLiteral("Custom data send"), sidePanel_);
    auto* customLayout = new QVBoxLayout(custom);
    sendBox_ = new QPlainTextEdit(custom);
    sendBox_->setObjectName("edit1012");
    sendBox_->setTabChangesFocus(true);
    // The filter makes Enter send the text instead of inserting a line break (see eventFilter).
    sendBox_->installEventFilter(this);
    sendBox_->setMaximumHeight(70);
    customLayout->addWidget(sendBox_);
    sendButton_ = new QPushButton(QStringLiteral("Send"), custom);
    sendButton_->setAutoDefault(false);
    customLayout->addWidget(sendButton_);
    connect(sendButton_, &QPushButton::clicked, this, &CDialogPlaneStatusDebug::SendTyped);
    side->addWidget(custom);

    auto* history = new QGroupBox(QStringLiteral("Event history"), sidePanel_);
    auto* historyLayout = new QVBoxLayout(history);
    historyList_ = new QListWidget(history);
    historyList_->setObjectName("list1017");
    historyLayout->addWidget(historyList_, 1);
    auto* historyButtons = new QHBoxLayout();
    recordButton_ = new QPushButton(QStringLiteral("Record"), history);
    recordButton_->setAutoDefault(false);
    clearHistoryButton_ = new QPushButton(QStringLiteral("Clear"), history);
    clearHistoryButton_->setAutoDefault(false);
    historyButtons->addWidget(recordButton_);
    historyButtons->addWidget(clearHistoryButton_);
    historyLayout->addLayout(historyButtons);
    connect(recordButton_, &QPushButton::clicked, this, &CDialogPlaneStatusDebug::ToggleRecording);
    connect(clearHistoryButton_, &QPushButton::clicked, this, &CDialogPlaneStatusDebug::ClearHistory);
    // Selecting a history entry loads that snapshot. Code that fills or empties this list blocks
    // its signals so that it does not load one.
    connect(historyList_, &QListWidget::currentRowChanged, this, &CDialogPlaneStatusDebug::ChooseSnapshot);
    side->addWidget(history, 1);

    // The model reads rows straight from `recorder_`, so every change to the recorder must be
    // followed by RowsChanged.
    model_ = new PlaneStatusModel(recorder_, this);
    elementList_ = new QTableView(this);
    elementList_->setObjectName("list1000");
    elementList_->setModel(model_);
    elementList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    elementList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    elementList_->setShowGrid(true);
    elementList_->setWordWrap(false);
    elementList_->verticalHeader()->hide();
    elementList_->verticalHeader()->setDefaultSectionSize(elementList_->fontMetrics().height() + 4);
    elementList_->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int c = 0; c < RecorderRow::kColumnCount; ++c) elementList_->setColumnWidth(c, kColumnWidths[c]);
    connect(elementList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu over an empty list, so there is nothing to copy, save or clear.
        if (model_->rowCount() == 0) return;
        // The menu is parented to the dialog but deleted as soon as exec returns; the next request
        // builds a new one.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(elementList_->viewport()->mapToGlobal(at));
    });
    connect(elementList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Moving the current row highlights that element's line in the hex view, provided
                // the hex view holds data.
                if (current.isValid()) ChooseElement(current.row());
            });

    // Ctrl+A, Ctrl+C and Ctrl+D on the element list.
    elementList_->installEventFilter(this);

    hexView_ = new CHexEditBase(this);
    hexView_->setObjectName("hex1019");
    hexView_->SetInset(true);
    hexView_->SetShowAddress(true, false);
    hexView_->SetShowCharacters(true, false);
    // Hidden until ToggleHexView. Its geometry comes from Relayout, not from a layout manager.
    hexView_->hide();

    resize(1100, 640);
}

CDialogPlaneStatusDebug::~CDialogPlaneStatusDebug() = default;

void CDialogPlaneStatusDebug::SetSpreadsheetWriter(std::unique_ptr<SpreadsheetWriter> writer) {
    sheetWriter_ = std::move(writer);
}

void CDialogPlaneStatusDebug::ShowIndication(std::uint16_t deviceno, std::uint16_t planeId,
                                             const IndicationList& list, const QByteArray& rawText) {
    // Messages that arrive while the window is hidden are dropped, not stored in the recorder.
    if (!isVisible()) return;
    const std::string raw = WithLineEndsZeroed(std::string_view(rawText.constData(), static_cast<std::size_t>(rawText.size())));
    // The row count before the update. Together with `rebuilt` and an empty result, it decides
    // whether RowsChanged is called with true.
    const std::size_t before = recorder_.Rows().size();
    const auto outcome = recorder_.ShowIndication(deviceno, planeId, list, raw, now_());
    model_->RowsChanged(outcome.rebuilt || recorder_.Rows().empty() || before == 0);
    // The recorder can end recording by itself; the button label must follow it.
    if (outcome.recordingStopped) recordButton_->setText(QStringLiteral("Record"));
    if (outcome.snapshotAdded) {
        // The new entry's label is the history's size, so entries are numbered from 1 in the order
        // they were recorded.
        const QSignalBlocker quiet(historyList_);
        historyList_->addItem(QString::number(recorder_.History().size()));
    }
    // The hex view is updated only while it is visible; ToggleHexView refreshes it when it is
    // shown again.
    if (hexShown_) RefreshHexView();
}

void CDialogPlaneStatusDebug::RefreshHexView() {
    const std::string& raw = recorder_.Raw();
    // An empty raw message clears the view and resets the hash, so the next non-empty message is
    // always loaded.
    if (raw.empty()) {
        hexHash_ = 0;
        hexView_->SetData({});
        return;
    }
    const std::uint64_t hash = RawBytesHash(raw);
    // Reloading identical bytes is skipped, which keeps the user's selection and scroll position
    // in the hex view. The emptiness check forces a load when the view has no data even though the
    // hashes match.
    if (hash == hexHash_ && !hexView_->Data().isEmpty()) return;
    hexView_->SetData(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
    hexHash_ = hash;
}

void CDialogPlaneStatusDebug::ChooseSnapshot(int index) {
    // Index -1 comes from clearing the list. The recorder may also refuse an index; in both cases
    // nothing is redrawn.
    if (index < 0 || !recorder_.ChooseSnapshot(static_cast<std::size_t>(index), now_())) return;
    model_->RowsChanged(true);
    if (hexShown_) RefreshHexView();
}

void CDialogPlaneStatusDebug::ChooseElement(int row) {
    // The search runs over the bytes the hex view holds. Nothing happens when the view is empty or
    // the row is outside the recorder's rows.
    if (hexView_->Data().isEmpty() || row < 0 || row >= static_cast<int>(recorder_.Rows().size())) return;
    const QByteArray& bytes = hexView_->Data();
    const auto found = FindElementLine(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                       recorder_.Rows()[static_cast<std::size_t>(row)].PlainName());
    if (!found) return;
    // Selects the found byte range and scrolls its end into view.
    hexView_->SetSelection(static_cast<int>(found->first), static_cast<int>(found->second), true);
    hexView_->MakeVisible(static_cast<int>(found->second));
}

void CDialogPlaneStatusDebug::ToggleRecording() {
    // True means recording has just started. The history list is emptied with its signals blocked,
    // so no snapshot gets chosen.
    if (recorder_.ToggleRecording()) {
        recordButton_->setText(QStringLiteral("Stop"));
        const QSignalBlocker quiet(historyList_);
        historyList_->clear();
    } else {
        recordButton_->setText(QStringLiteral("Record"));
    }
}

void CDialogPlaneStatusDebug::ClearHistory() {
    // The history list is emptied with its signals blocked, so the -1 row change does not reach
    // ChooseSnapshot.
    recorder_.ClearHistory();
    const QSignalBlocker quiet(historyList_);
    historyList_->clear();
}

void CDialogPlaneStatusDebug::ClearList() {
    recorder_.ClearList();
    model_->RowsChanged(true);
}

void CDialogPlaneStatusDebug::SendTyped() {
    if (send_) send_(sendBox_->toPlainText().toStdString());
}

// Titles come from the model's horizontal headers and cells from its display data, so exports
// match what the list shows.
TextTable CDialogPlaneStatusDebug::ListAsTable(bool selectedOnly) const {
    TextTable table;
    for (int c = 0; c < model_->columnCount(); ++c)
        table.titles.push_back(model_->headerData(c, Qt::Horizontal).toString().toStdString());
    std::vector<int> rows;
    if (selectedOnly) {
        for (const QModelIndex& index : elementList_->selectionModel()->selectedRows()) rows.push_back(index.row());
        // selectedRows comes in the order the rows were selected; sorting puts the rows back in
        // list order. Example: selecting 5, then 2 gives rows 2, 5.
        std::sort(rows.begin(), rows.end());
    } else {
        for (int r = 0; r < model_->rowCount(); ++r) rows.push_back(r);
    }
    for (int r : rows) {
        std::vector<std::string> cells;
        for (int c = 0; c < model_->columnCount(); ++c)
            cells.push_back(model_->data(model_->index(r, c)).toString().toStdString());
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void CDialogPlaneStatusDebug::CopyToClipboard(bool selectedOnly) {
    QApplication::clipboard()->setText(QString::fromStdString(TableAsClipboardText(ListAsTable(selectedOnly))));
}

void CDialogPlaneStatusDebug::SaveToCsv() {
    // Stays true when a chooser does not write it, so CSV defaults to commas.
    bool comma = true;
    const QString path = chooseFile_ ? chooseFile_(FileKind::Csv, &comma) : QString();
    if (path.isEmpty()) return;
    if (!SaveTableAsCsv(path.toStdString(), ListAsTable(false), comma ? ',' : '\t'))
        ShowError(QStringLiteral("file open error"));
}

void CDialogPlaneStatusDebug::SaveToXlsx() {
    const QString path = chooseFile_ ? chooseFile_(FileKind::Xlsx, nullptr) : QString();
    // Without a chooser the path is empty and nothing happens; without a writer nothing is written
    // and no error appears.
    if (path.isEmpty() || !sheetWriter_) return;
    if (!sheetWriter_->WriteSheet(path.toStdString(), ListAsTable(false)))
        ShowError(QStringLiteral("file open error"));
}

void CDialogPlaneStatusDebug::ShowError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("error"), text, QMessageBox::Ok, this);
    box.exec();
}

QMenu* CDialogPlaneStatusDebug::BuildContextMenu() {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Copy to clipboard"), this, [this] { CopyToClipboard(false); });
    menu->addAction(QStringLiteral("Save to CSV"), this, &CDialogPlaneStatusDebug::SaveToCsv);
    menu->addAction(QStringLiteral("Save to XLS"), this, &CDialogPlaneStatusDebug::SaveToXlsx);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove all items"), this, &CDialogPlaneStatusDebug::ClearList);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Show/Hide Hexa view"), this, &CDialogPlaneStatusDebug::ToggleHexView);
    return menu;
}

void CDialogPlaneStatusDebug::ToggleHexView() {
    // The view is refreshed after being made visible, then Relayout splits the width between the
    // two panes.
    hexShown_ = !hexShown_;
    hexView_->setVisible(hexShown_);
    if (hexShown_) RefreshHexView();
    Relayout();
}

void CDialogPlaneStatusDebug::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Relayout();
}

// Fixed geometry: side panel at x 10, width 165; the list starts at x 185. Example at width 1100
// with the hex view shown: half = (1100 − 205) / 2 = 447, list 185–632, hex 642–1089. Without it
// the list is 905 wide, ending at 1090. Every size is clamped at 0 for tiny windows.
void CDialogPlaneStatusDebug::Relayout() {
    const int w = width();
    const int h = height();
    sidePanel_->setGeometry(10, 10, 165, std::max(0, h - 20));
    if (hexShown_) {
        const int half = std::max(0, (w - 205) / 2);
        elementList_->setGeometry(185, 26, half, std::max(0, h - 36));
        hexView_->setGeometry(half + 195, 26, half, std::max(0, h - 36));
    } else {
        elementList_->setGeometry(185, 26, std::max(0, w - 195), std::max(0, h - 36));
    }
}

bool CDialogPlaneStatusDebug::eventFilter(QObject* watched, QEvent* event) {
    if (watched == elementList_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl on its own. Ctrl+Shift+C and similar combinations go to the table unchanged.
        if (key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_A: elementList_->selectAll(); return true;
            case Qt::Key_C:
                // Ctrl+C copies only the selected rows, in list order. It is swallowed even when
                // the list is empty.
                if (model_->rowCount() > 0) CopyToClipboard(true);
                return true;
            case Qt::Key_D: elementList_->clearSelection(); return true;
            default: break;
            }
        }
    }
    if (watched == sendBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter falls through to the edit and inserts a line break; plain Enter sends and is
        // swallowed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            SendTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantrel
