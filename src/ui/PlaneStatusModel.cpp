/*
 * Presents the recorder's rows as a table without copying them: data reads the recorder directly,
 * while shownRows_ is the row count the view was last told about. RowsChanged must follow each
 * change to the recorder, so that the count catches up through reset, insert or remove
 * notifications.
 */
#include "ui/PlaneStatusModel.h"

#include <QBrush>
#include <QColor>

namespace vantrel {

namespace {
const char* const kTitles[RecorderRow::kColumnCount] = {"No.", "Name", "Value", "Value (Hexa)", "Value Count",
                                                        "Separator"};
}  // namespace

int PlaneStatusModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int PlaneStatusModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecorderRow::kColumnCount;
}

QString PlaneStatusModel::CellText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QVariant PlaneStatusModel::data(const QModelIndex& index, int role) const {
    const auto& rows = recorder_.Rows();
    // Rows beyond shownRows_ stay hidden until RowsChanged announces them, and rows the recorder
    // already dropped return nothing even before the view hears of it.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()) || index.row() >= shownRows_) return {};
    const RecorderRow& row = rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return CellText(row.Text(index.column()));
    if (role == Qt::ForegroundRole && row.Marked()) return QBrush(QColor(255, 0, 0));
    return {};
}

QVariant PlaneStatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= RecorderRow::kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kTitles[section]);
}

void PlaneStatusModel::RowsChanged(bool rebuilt) {
    const int count = static_cast<int>(recorder_.Rows().size());
    if (rebuilt) {
        beginResetModel();
        shownRows_ = count;
        endResetModel();
        return;
    }
    if (count > shownRows_) {
        // Growing from 3 to 5 rows announces rows 3 to 4 as inserted; shrinking removes rows from
        // the end, so the kept rows and their selection are not reset.
        beginInsertRows({}, shownRows_, count - 1);
        shownRows_ = count;
        endInsertRows();
    } else if (count < shownRows_) {
        beginRemoveRows({}, count, shownRows_ - 1);
        shownRows_ = count;
        endRemoveRows();
    }
    // Every remaining row is reported changed, since updates in place may alter any cell.
    if (count > 0) emit dataChanged(index(0, 0), index(count - 1, RecorderRow::kColumnCount - 1));
}

}  // namespace vantrel
