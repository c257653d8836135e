/*
 * Lets the user edit a list of custom export items, each an enabled flag, a name and four numbers.
 * The constructor copies the caller's vector into rows_ as CustomItemValues, and the table shows
 * rows_ row for row; Add, Modify and Delete always change both together. Add and Modify read the
 * edits through CheckedValues, which hands them to CheckCustomItem and either reports the problem
 * or returns the cleaned values. Only accept writes rows_ back into the caller's vector, which
 * must therefore outlive the dialog; Cancel leaves it untouched.
 */
#include "ui/CDialogAdvancedOptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogLanguage.h"

namespace vantrel {
namespace {

const QColor kBackground(128, 184, 223);
const QColor kTextColour(120, 0, 64);
constexpr int kEditLimit = 999999;  // what may be typed; the item rules decide what is accepted

// An edit with an up-down control that steps by one within its field's range from whatever
// number the edit holds, while a number outside the range can still be typed (and is then
// refused when the item is added).
class StepEdit : public QSpinBox {
public:
    // The wide range lets out-of-range numbers be typed and refused later; without acceleration a
    // held arrow keeps stepping at one pace.
    StepEdit(CustomItemField field, QWidget* parent) : QSpinBox(parent), field_(field) {
        setRange(-kEditLimit, kEditLimit);
        setAccelerated(false);
    }
    void stepBy(int steps) override {
        // The next value comes from StepCustomItemValue for this field; only the direction of
        // steps is passed on, not how many.
        if (steps != 0) setValue(static_cast<int>(StepCustomItemValue(field_, value(), steps > 0)));
    }

protected:
    // Both arrows stay enabled even at the range ends, since StepCustomItemValue decides where a
    // step leads.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    CustomItemField field_;
};

// Only WindowText changes, which recolours group titles and labels but not edits or buttons.
void Colour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, kTextColour);
    widget->setPalette(palette);
}

QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    // Cells are selectable but not editable, so the table changes only through Add, Modify and
    // Delete; the tooltip shows text a narrow column cuts off.
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setToolTip(text);
    return cell;
}

} // namespace

CDialogAdvancedOptions::CDialogAdvancedOptions(std::vector<CustomExportItem>& workingItems, QWidget* parent)
    : QDialog(parent), workingItems_(workingItems), language_(DialogLanguage()) {
    setObjectName("CDialogAdvancedOptions");
    setWindowTitle(DialogText(StringId::AdvancedOptions, language_));
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    setPalette(background);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);

    auto* howTo = new QGroupBox(DialogText(StringId::AdvancedHowToUse, language_), this);
    howTo->setObjectName("group1078");
    Colour(howTo);
    auto* howToLayout = new QVBoxLayout(howTo);
    auto* help = new QLabel(DialogText(StringId::MonitorExportHelp, language_), howTo);
    help->setObjectName("label1079");
    help->setWordWrap(true);
    QPalette plain = help->palette();
    plain.setColor(QPalette::WindowText, Qt::black);  // the explanation keeps the ordinary colour
    help->setPalette(plain);
    howToLayout->addWidget(help);
    layout->addWidget(howTo);

    auto* items = new QGroupBox(DialogText(StringId::AdvancedCustomItems, language_), this);
    items->setObjectName("group1081");
    Colour(items);
    auto* itemsLayout = new QVBoxLayout(items);

    // The edits: one label above each.
    auto* edits = new QGridLayout;
    const StringId captions[] = {StringId::Enable, StringId::DisplayDevice, StringId::AxisX,
                                 StringId::AxisY,  StringId::Width,         StringId::Height};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(DialogText(captions[i], language_), items);
        // The six labels get object names label1082 to label1087 in caption order.
        label->setObjectName(QString("label%1").arg(1082 + i));
        Colour(label);
        edits->addWidget(label, 0, i);
    }
    enable_ = new QComboBox(items);
    enable_->setObjectName("combo1073");
    // Index 0 is False and 1 is True; ShowValues and CheckedValues rely on this order. ShowValues
    // below sets the index again from the defaults.
    enable_->addItems({DialogText(StringId::False, language_), DialogText(StringId::True, language_)});
    enable_->setCurrentIndex(1);
    name_ = new QLineEdit(items);
    name_->setObjectName("edit1011");
    // The item record holds no more; longer names cannot be typed.
    name_->setMaxLength(static_cast<int>(CustomItemLimits::kNameMax));
    x_ = new StepEdit(CustomItemField::X, items);
    y_ = new StepEdit(CustomItemField::Y, items);
    width_ = new StepEdit(CustomItemField::Width, items);
    height_ = new StepEdit(CustomItemField::Height, items);
    const CustomItemValues defaults;
    int id = 1012;
    for (QSpinBox* edit : {x_, y_, width_, height_})
        edit->setObjectName(QString("edit%1").arg(id++));
    edits->addWidget(enable_, 1, 0);
    edits->addWidget(name_, 1, 1);
    edits->addWidget(x_, 1, 2);
    edits->addWidget(y_, 1, 3);
    edits->addWidget(width_, 1, 4);
    edits->addWidget(height_, 1, 5);
    edits->setColumnStretch(1, 1);
    itemsLayout->addLayout(edits);
    // This must follow the creation of every edit, since ShowValues writes each of them.
    ShowValues(defaults);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addStretch();
    add_ = new QPushButton(DialogText(StringId::ItemAdd, language_), items);
    modify_ = new QPushButton(DialogText(StringId::ItemModify, language_), items);
    delete_ = new QPushButton(DialogText(StringId::ItemDelete, language_), items);
    add_->setObjectName("button1004");
    modify_->setObjectName("button1005");
    delete_->setObjectName("button1006");
    // Modify and Delete need a selected row; OnSelectionChanged switches them on and off.
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    for (QPushButton* b : {add_, modify_, delete_}) {
        // Without this, Enter in an edit would press one of these buttons.
        b->setAutoDefault(false);
        rowButtons->addWidget(b);
    }
    itemsLayout->addLayout(rowButtons);

    // Six columns in the header order; row i of the table always shows rows_[i].
    list_ = new QTableWidget(0, 6, items);
    list_->setObjectName("list1001");
    list_->setHorizontalHeaderLabels({DialogText(StringId::Enable, language_),
                                      DialogText(StringId::DisplayDevice, language_),
                                      DialogText(StringId::AxisX, language_), DialogText(StringId::AxisY, language_),
                                      DialogText(StringId::Width, language_), DialogText(StringId::Height, language_)});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 80);
    list_->setColumnWidth(1, 160);
    for (int c = 2; c < 6; ++c)
        list_->setColumnWidth(c, 60);
    // Column widths 80 + 160 + 4 × 60 = 480, plus both frames and 20 more, so all columns fit.
    list_->setMinimumWidth(80 + 160 + 4 * 60 + 2 * list_->frameWidth() + 20);
    itemsLayout->addWidget(list_);
    layout->addWidget(items);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(DialogText(StringId::Ok, language_), this);
    cancel_ = new QPushButton(DialogText(StringId::Cancel, language_), this);
    ok_->setObjectName("button1");
    cancel_->setObjectName("button2");
    ok_->setEnabled(false);  // nothing to confirm before a change
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    // Loaded rows are not checked and do not enable OK.
    for (const CustomExportItem& item : workingItems_) {
        rows_.push_back(ToCustomItemValues(item));
        list_->insertRow(list_->rowCount());
        SetRow(list_->rowCount() - 1, rows_.back());
    }

    connect(list_, &QTableWidget::itemSelectionChanged, this, &CDialogAdvancedOptions::OnSelectionChanged);
    connect(add_, &QPushButton::clicked, this, &CDialogAdvancedOptions::Add);
    connect(modify_, &QPushButton::clicked, this, &CDialogAdvancedOptions::Modify);
    connect(delete_, &QPushButton::clicked, this, &CDialogAdvancedOptions::Delete);
    // OK goes to the overridden accept that writes the items back; Cancel goes straight to
    // QDialog::reject.
    connect(ok_, &QPushButton::clicked, this, &CDialogAdvancedOptions::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(minimumSizeHint().width(), 520);
}

// Name has no number edit, so it yields nullptr and callers must check.
QSpinBox* CDialogAdvancedOptions::NumberEdit(CustomItemField field) const {
    switch (field) {
    case CustomItemField::X: return x_;
    case CustomItemField::Y: return y_;
    case CustomItemField::Width: return width_;
    case CustomItemField::Height: return height_;
    case CustomItemField::Name: break;
    }
    return nullptr;
}

void CDialogAdvancedOptions::ShowValues(const CustomItemValues& values) {
    enable_->setCurrentIndex(values.enabled ? 1 : 0);
    name_->setText(QString::fromStdString(values.name));
    // An item read from a file may hold more than an edit can show.
    auto shown = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kEditLimit, kEditLimit)); };
    x_->setValue(shown(values.x));
    y_->setValue(shown(values.y));
    width_->setValue(shown(values.width));
    height_->setValue(shown(values.height));
}

void CDialogAdvancedOptions::SetRow(int row, const CustomItemValues& values) {
    list_->setItem(row, 0, Cell(DialogText(values.enabled ? StringId::True : StringId::False, language_)));
    list_->setItem(row, 1, Cell(QString::fromStdString(values.name)));
    const int64_t numbers[] = {values.x, values.y, values.width, values.height};
    for (int c = 0; c < 4; ++c)
        list_->setItem(row, 2 + c, Cell(QString::number(numbers[c])));
}

// Called after Add and Modify: a change was made, so OK becomes available; focus moves to the
// table.
void CDialogAdvancedOptions::SelectRow(int row) {
    list_->scrollToItem(list_->item(row, 0));
    list_->selectRow(row);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    ok_->setEnabled(true);
    list_->setFocus();
}

// Selecting a row loads its values into the edits but does not enable OK; an empty selection
// leaves the edits as they are.
void CDialogAdvancedOptions::OnSelectionChanged() {
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    if (ranges.isEmpty()) {
        modify_->setEnabled(false);
        delete_->setEnabled(false);
        return;
    }
    const int row = ranges.front().topRow();
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    // The bounds check guards against the table and rows_ ever differing in length.
    if (row >= 0 && row < static_cast<int>(rows_.size())) ShowValues(rows_[static_cast<size_t>(row)]);
}

void CDialogAdvancedOptions::Warn(StringId message) {
    QMessageBox box(QMessageBox::Warning, DialogText(StringId::CaptionWarning, language_),
                    DialogText(message, language_), QMessageBox::Ok, this);
    // The button text is replaced so it matches the dialog's language.
    box.button(QMessageBox::Ok)->setText(DialogText(StringId::Ok, language_));
    box.exec();
}

std::optional<CustomItemValues> CDialogAdvancedOptions::CheckedValues(int ownRow) {
    for (QSpinBox* edit : {x_, y_, width_, height_}) {
        // interpretText turns the typed text into the value; text that is not a number within
        // ±999999 makes the whole check fail without any message.
        edit->interpretText();
        if (!edit->hasAcceptableInput()) return std::nullopt;
    }
    CustomItemValues typed;
    typed.enabled = enable_->currentIndex() == 1;
    typed.name = name_->text().toStdString();
    typed.x = x_->value();
    typed.y = y_->value();
    typed.width = width_->value();
    typed.height = height_->value();

    // Names are collected in row order, so their indices match ownRow, which is −1 from Add and
    // the selected row from Modify.
    std::vector<std::string> names;
    for (const CustomItemValues& row : rows_)
        names.push_back(row.name);
    const CustomItemCheck check = CheckCustomItem(typed, names, ownRow);
    auto focus = [this](CustomItemField field) {
        if (field == CustomItemField::Name) {
            name_->setFocus();
            name_->selectAll();
        } else if (QSpinBox* edit = NumberEdit(field)) {
            edit->setFocus();
            edit->selectAll();
        }
    };
    // A bad name character moves focus to the field and warns; a duplicate name shows the cleaned
    // values and warns; a name too short or too long or a number out of range only selects the
    // field, with no message.
    switch (check.problem) {
    case CustomItemProblem::None: break;
    case CustomItemProblem::NameCharacters:
        focus(check.field);
        Warn(StringId::NameCharacters);
        return std::nullopt;
    case CustomItemProblem::DuplicateName:
        ShowValues(check.cleaned);
        Warn(StringId::NameExists);
        return std::nullopt;
    case CustomItemProblem::NameTooShort:
    case CustomItemProblem::NameTooLong:
    case CustomItemProblem::OutOfRange: focus(check.field); return std::nullopt;
    }
    // On success the edits show the cleaned values, exactly what is stored.
    ShowValues(check.cleaned);
    return check.cleaned;
}

// The new item goes to the end of both rows_ and the table, keeping their indices equal.
void CDialogAdvancedOptions::Add() {
    const std::optional<CustomItemValues> values = CheckedValues(-1);
    if (!values) return;
    rows_.push_back(*values);
    const int row = list_->rowCount();
    list_->insertRow(row);
    SetRow(row, *values);
    SelectRow(row);
}

// The selected row is replaced in place, at the same index in rows_ and the table.
void CDialogAdvancedOptions::Modify() {
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    if (ranges.isEmpty()) return;
    const int row = ranges.front().topRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const std::optional<CustomItemValues> values = CheckedValues(row);
    if (!values) return;
    rows_[static_cast<size_t>(row)] = *values;
    SetRow(row, *values);
    SelectRow(row);
}

// The user must confirm; after erasing, the rows below move up by one in rows_ and the table
// together, and OK is enabled.
void CDialogAdvancedOptions::Delete() {
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    if (ranges.isEmpty()) return;
    const int row = ranges.front().topRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    QMessageBox box(QMessageBox::Question, DialogText(StringId::CaptionWarning, language_),
                    DialogText(StringId::ConfirmDelete, language_), QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Ok)->setText(DialogText(StringId::Ok, language_));
    box.button(QMessageBox::Cancel)->setText(DialogText(StringId::Cancel, language_));
    if (box.exec() != QMessageBox::Ok) return;
    rows_.erase(rows_.begin() + row);
    list_->removeRow(row);
    list_->clearSelection();
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    ok_->setEnabled(true);
}

// workingItems_ is rebuilt from rows_ in table order, replacing all it held; this is the only
// place the caller's vector is written.
void CDialogAdvancedOptions::accept() {
    workingItems_.clear();
    for (const CustomItemValues& row : rows_)
        workingItems_.push_back(ToCustomExportItem(row));
    QDialog::accept();
}

} // namespace vantrel
