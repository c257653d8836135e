/*
 * Shows records from a LogRecordBuffer in a dialog, filtered by subsystem and lowest level.
 * Refresh pulls the records added since the last one seen, appends the ones that match to the text
 * view, and keeps a bounded copy of every record in records_. Changing a filter rebuilds the whole
 * text from that copy. Copy and Save use the same filtered lines, which ShownLines builds from
 * records_ and the two combo boxes' current data.
 */
#include "ui/CLogView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/files/AtomicFile.h"

namespace vantrel {

namespace {
// The view keeps at most this many records; the buffer it reads from keeps its own bound.
constexpr std::size_t kMaxShownRecords = 20000;
}  // namespace

CLogView::CLogView(const LogRecordBuffer& log, QWidget* parent) : QDialog(parent), log_(log) {
    setObjectName("CLogView");
    setWindowTitle(QStringLiteral("Log"));
    // By default the chooser opens a save dialog; SetFileChooser can replace it, and an empty path
    // returned by any chooser counts as a cancel.
    chooseFile_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save log"), QStringLiteral("vantrel.log"),
                                            QStringLiteral("Log files (*.log *.txt)"));
    };
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout();
    subsystemBox_ = new QComboBox(this);
    // The empty item data makes Matches skip the subsystem test.
    subsystemBox_->addItem(QStringLiteral("All subsystems"), QString());
    levelBox_ = new QComboBox(this);
    // Each level item stores the level's integer value. Matches lets through records whose level
    // converts to at least that value.
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        const auto name = LogLevelName(level);
        levelBox_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                           static_cast<int>(level));
    }
    filters->addWidget(new QLabel(QStringLiteral("Subsystem"), this));
    filters->addWidget(subsystemBox_, 1);
    filters->addWidget(new QLabel(QStringLiteral("Lowest level"), this));
    filters->addWidget(levelBox_);
    layout->addLayout(filters);
    lines_ = new QPlainTextEdit(this);
    lines_->setReadOnly(true);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(lines_, 1);
    auto* buttons = new QHBoxLayout();
    copyButton_ = new QPushButton(QStringLiteral("Copy"), this);
    saveButton_ = new QPushButton(QStringLiteral("Save..."), this);
    copyButton_->setAutoDefault(false);
    saveButton_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(copyButton_);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
    connect(copyButton_, &QPushButton::clicked, this, &CLogView::CopyShown);
    // The error box appears only when the save failed without the chooser having been cancelled.
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (!SaveShown() && !lastSaveCancelled_)
            QMessageBox::critical(this, QStringLiteral("error"), QStringLiteral("file open error"));
    });
    // These are connected only after both boxes have their first items, so filling them does not
    // trigger Refilter.
    connect(subsystemBox_, &QComboBox::currentIndexChanged, this, &CLogView::Refilter);
    connect(levelBox_, &QComboBox::currentIndexChanged, this, &CLogView::Refilter);
    resize(800, 450);
    // Loads the records already in the buffer when the dialog opens.
    Refresh();
}

bool CLogView::Matches(const LogRecord& record) const {
    const QString subsystem = subsystemBox_->currentData().toString();
    // The subsystem must match exactly.
    if (!subsystem.isEmpty() && subsystem != QString::fromStdString(record.subsystem)) return false;
    return static_cast<int>(record.level) >= levelBox_->currentData().toInt();
}

void CLogView::Refresh() {
    std::vector<LogRecord> fresh = log_.Since(lastSequence_);
    // With nothing new, the subsystem list and the scroll position are left as they are.
    if (fresh.empty()) return;
    lastSequence_ = fresh.back().sequence;
    UpdateSubsystems();
    QScrollBar* bar = lines_->verticalScrollBar();
    // This is checked before appending, so the view follows new lines only if the user was already
    // at the bottom.
    const bool atEnd = bar->value() == bar->maximum();
    for (LogRecord& record : fresh) {
        if (Matches(record)) lines_->appendPlainText(QString::fromStdString(FormatLogRecord(record)));
        // Every record is kept, even one that does not match, so a later filter change can show
        // it.
        records_.push_back(std::move(record));
    }
    // Drops the oldest records: with 20005 kept, the first 5 go. The text view still holds their
    // lines, so it is rebuilt from what remains.
    if (records_.size() > kMaxShownRecords) {
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(records_.size() - kMaxShownRecords));
        Refilter();
    }
    if (atEnd) bar->setValue(bar->maximum());
}

void CLogView::UpdateSubsystems() {
    for (const std::string& name : log_.Subsystems()) {
        const QString text = QString::fromStdString(name);
        if (subsystemBox_->findData(text) < 0) {
            // Signals are blocked so that adding an item cannot fire currentIndexChanged and start
            // a Refilter.
            const QSignalBlocker quiet(subsystemBox_);
            subsystemBox_->addItem(text, text);
        }
    }
}

void CLogView::Refilter() {
    lines_->setPlainText(ShownLines().join(QLatin1Char('\n')));
}

QStringList CLogView::ShownLines() const {
    QStringList shown;
    for (const LogRecord& record : records_)
        if (Matches(record)) shown << QString::fromStdString(FormatLogRecord(record));
    return shown;
}

void CLogView::CopyShown() {
    const QString selected = lines_->textCursor().selectedText();
    if (!selected.isEmpty()) {
        // The editor marks line ends in a selection with U+2029.
        QString text = selected;
        text.replace(QChar(0x2029), QLatin1Char('\n'));
        QApplication::clipboard()->setText(text);
        return;
    }
    // With no selection, all filtered lines are copied, each ending in a newline; with none shown,
    // the clipboard gets empty text.
    const QStringList shown = ShownLines();
    QApplication::clipboard()->setText(shown.isEmpty() ? QString() : shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

bool CLogView::SaveShown() {
    // Cleared first so that a cancel on an earlier save cannot hide this save's failure.
    lastSaveCancelled_ = false;
    const QString path = chooseFile_ ? chooseFile_() : QString();
    if (path.isEmpty()) {
        lastSaveCancelled_ = true;
        return false;
    }
    const QStringList shown = ShownLines();
    // The same text as the unselected Copy, encoded as UTF-8.
    const QByteArray bytes = shown.isEmpty() ? QByteArray() : (shown.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace vantrel
