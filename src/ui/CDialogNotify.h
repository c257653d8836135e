#pragma once
#include <QDialog>

#include "core/contract/StringTable.h"

class QPlainTextEdit;
class QPushButton;

namespace vantrel {

// The change history: the program's releases, newest first, in the dialogs' language.
class CDialogNotify : public QDialog {
    Q_OBJECT
public:
    // In the dialogs' language (DialogLanguage()).
    explicit CDialogNotify(QWidget* parent);
    CDialogNotify(Language language, QWidget* parent);

    QPlainTextEdit* HistoryEdit() const { return history_; }
    QPushButton* OkButton() const { return ok_; }

private:
    QPlainTextEdit* history_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Shows the change history modally over `parent` (the window menu's "Change history").
void ShowChangeHistory(QWidget* parent);
void ShowChangeHistory(Language language, QWidget* parent);

} // namespace vantrel
