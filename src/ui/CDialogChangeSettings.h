#pragma once
#include <QDialog>

#include "core/contract/StringTable.h"

class QLabel;
class QPushButton;

namespace vantrel {

// The restart notice: what the program changed in the simulator's files takes effect only
// after the simulator restarts. Only OK ends it: Esc, the Close box and the window manager's
// close are refused.
class CDialogChangeSettings : public QDialog {
    Q_OBJECT
public:
    // In the dialogs' language (DialogLanguage()).
    explicit CDialogChangeSettings(QWidget* parent);
    CDialogChangeSettings(Language language, QWidget* parent);

    QPushButton* OkButton() const { return ok_; }
    QLabel* Headline() const { return headline_; }
    QLabel* Message() const { return message_; }
    QWidget* HeaderImage() const { return header_; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* header_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool okPressed_ = false;
};

} // namespace vantrel
