/*
 * Lists installations as tiles with three text lines each and lets the user pick one. OK is
 * enabled only while a tile is selected, and `chosen_` keeps the last selected row. Choose wraps
 * construction and exec and returns that row, or -1 when the dialog is cancelled or there are no
 * tiles.
 */
#include "ui/CDialogSelector.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogLanguage.h"

namespace vantrel {

namespace {
constexpr int kTileWidth = 500;
constexpr int kIconSize = 48;

// The application's window icon, or a standard computer icon when the application has none.
QIcon TileIcon() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}
} // namespace

CDialogSelector::CDialogSelector(const std::vector<InstallationSelectorTile>& tiles, Language language,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName("CDialogSelector");
    setWindowTitle(DialogText(StringId::SelectInstalledGames, language));
    auto* layout = new QVBoxLayout(this);

    tiles_ = new QListWidget(this);
    tiles_->setObjectName("list1000");
    tiles_->setViewMode(QListView::ListMode);
    tiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    tiles_->setIconSize(QSize(kIconSize, kIconSize));
    tiles_->setUniformItemSizes(true);
    tiles_->setWordWrap(false);
    tiles_->setTextElideMode(Qt::ElideMiddle);
    // Three lines per tile: the source, the Saved Games folder, the installation folder.
    const int lineHeight = fontMetrics().height();
    // Example: a 16-pixel line height gives max(48, 48) + 8 = 56 pixels per tile.
    const QSize tileSize(kTileWidth, std::max(kIconSize, 3 * lineHeight) + 8);
    const QIcon icon = TileIcon();
    for (const auto& tile : tiles) {
        const QString caption = QString::fromStdString(tile.caption);
        const QString variant = QString::fromStdString(tile.variantFolder);
        const QString path = QString::fromStdString(tile.installPath);
        // The three values are joined with line breaks; the full path is repeated in the tooltip
        // because a long line is elided in the middle.
        auto* item = new QListWidgetItem(icon, caption + '\n' + variant + '\n' + path, tiles_);
        item->setToolTip(path);
        item->setSizeHint(tileSize);
    }
    // Wide enough for a tile, the frame on both sides and a vertical scroll bar, so tiles are not
    // clipped horizontally.
    tiles_->setMinimumWidth(kTileWidth + 2 * tiles_->frameWidth() +
                            tiles_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    layout->addWidget(tiles_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(DialogText(StringId::Ok, language), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(DialogText(StringId::Cancel, language), QDialogButtonBox::RejectRole);
    ok_->setObjectName("button1");
    cancel_->setObjectName("button2");
    ok_->setDefault(true);
    // Stays disabled until a selection exists; accept also checks this.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tiles_, &QListWidget::itemSelectionChanged, this, &CDialogSelector::OnSelectionChanged);

    // The selection handler is already connected, so selecting row 0 enables OK and sets `chosen_`
    // to 0.
    if (tiles_->count() > 0) tiles_->setCurrentRow(0);
    tiles_->setFocus();
}

void CDialogSelector::OnSelectionChanged() {
    const QList<QListWidgetItem*> selected = tiles_->selectedItems();
    ok_->setEnabled(!selected.isEmpty());
    // Clearing the selection disables OK but leaves `chosen_` at its previous row.
    if (!selected.isEmpty()) chosen_ = tiles_->row(selected.front());
}

int CDialogSelector::exec() {
    // Nothing to choose from: closed as cancelled without showing.
    if (tiles_->count() == 0) {
        // The result is set so that result() agrees with the return value, although the dialog was
        // never shown.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CDialogSelector::accept() {
    // Enter on the default button must not confirm while nothing is selected.
    if (!ok_->isEnabled()) return;
    QDialog::accept();
}

int CDialogSelector::Choose(const std::vector<InstallationSelectorTile>& tiles, Language language,
                            QWidget* parent) {
    CDialogSelector dialog(tiles, language, parent);
    // -1 when the dialog is cancelled, closed or skipped because there were no tiles.
    if (dialog.exec() != QDialog::Accepted) return -1;
    return dialog.ChosenIndex();
}

} // namespace vantrel
