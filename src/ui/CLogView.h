#pragma once
#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/diag/LogRecords.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace vantrel {

// The program's log in a window of its own: filtered by subsystem and lowest level, copied to
// the clipboard or saved to a file.
class CLogView : public QDialog {
    Q_OBJECT
public:
    explicit CLogView(const LogRecordBuffer& log, QWidget* parent = nullptr);

    // Takes the records logged since the last call (GUI thread).
    void Refresh();
    // Asks for the file to save to; an empty path cancels.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }

    // The lines shown under the current filter.
    QStringList ShownLines() const;
    QComboBox* SubsystemFilter() const { return subsystemBox_; }
    QComboBox* LevelFilter() const { return levelBox_; }
    QPlainTextEdit* Lines() const { return lines_; }
    void CopyShown();
    bool SaveShown();

private:
    bool Matches(const LogRecord& record) const;
    void Refilter();
    void UpdateSubsystems();

    const LogRecordBuffer& log_;
    std::vector<LogRecord> records_;
    std::uint64_t lastSequence_ = 0;
    std::function<QString()> chooseFile_;
    bool lastSaveCancelled_ = false;
    QComboBox* subsystemBox_ = nullptr;
    QComboBox* levelBox_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace vantrel
