#pragma once
#include <QAbstractTableModel>

#include "core/diag/PlaneStatusRecorder.h"

namespace vantrel {

// The recorder's current rows as a six-column table; changed rows are red.
class PlaneStatusModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PlaneStatusModel(const PlaneStatusRecorder& recorder, QObject* parent = nullptr)
        : QAbstractTableModel(parent), recorder_(recorder) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The recorder's rows changed: rebuilt (everything new) or updated in place, where the
    // rows the view shows keep their selection.
    void RowsChanged(bool rebuilt);
    static QString CellText(const std::string& bytes);

private:
    const PlaneStatusRecorder& recorder_;
    int shownRows_ = 0;
};

}  // namespace vantrel
