#pragma once
#include <QDialog>
#include <optional>
#include <vector>

#include "core/contract/StringTable.h"
#include "core/layout/CustomItemRules.h"
#include "core/layout/Layout.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vantrel {

// "Advanced options": the user's custom export items (a viewport name, its position and size,
// on or off). It edits a copy and replaces `workingItems` only when confirmed with OK; the
// export settings dialog that owns the list stores it when it is itself confirmed.
class CDialogAdvancedOptions : public QDialog {
    Q_OBJECT
public:
    CDialogAdvancedOptions(std::vector<CustomExportItem>& workingItems, QWidget* parent);

    QTableWidget* ItemList() const { return list_; }
    QComboBox* EnableCombo() const { return enable_; }
    QLineEdit* NameEdit() const { return name_; }
    QSpinBox* NumberEdit(CustomItemField field) const;
    QPushButton* AddButton() const { return add_; }
    QPushButton* ModifyButton() const { return modify_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

private:
    void OnSelectionChanged();
    void Add();
    void Modify();
    void Delete();
    // Reads and checks the edits for adding (ownRow -1) or for replacing ownRow; reports a
    // refusal as the user sees it and gives nothing back then.
    std::optional<CustomItemValues> CheckedValues(int ownRow);
    void ShowValues(const CustomItemValues& values);
    void SetRow(int row, const CustomItemValues& values);
    void SelectRow(int row);
    void Warn(StringId message);

    std::vector<CustomExportItem>& workingItems_;
    std::vector<CustomItemValues> rows_;  // what the list shows, row by row
    Language language_;
    QTableWidget* list_ = nullptr;
    QComboBox* enable_ = nullptr;
    QLineEdit* name_ = nullptr;
    QSpinBox* x_ = nullptr;
    QSpinBox* y_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace vantrel
