#include "ui/CDialogNotify.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/app/ChangeHistory.h"
#include "ui/DialogLanguage.h"

namespace vantrel {

CDialogNotify::CDialogNotify(QWidget* parent) : CDialogNotify(DialogLanguage(), parent) {}

CDialogNotify::CDialogNotify(Language language, QWidget* parent) : QDialog(parent) {
    setObjectName("CDialogNotify");
    setWindowTitle(DialogText(StringId::NewVersionNotification, language));
    auto* layout = new QVBoxLayout(this);

    history_ = new QPlainTextEdit(this);
    history_->setObjectName("edit1011");
    history_->setReadOnly(true);
    history_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    history_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text's lines end in CR LF; a Qt edit takes line feeds (a CR would show as a break of its own).
    const std::string text = ChangeHistoryText(language);
    history_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n"));
    history_->moveCursor(QTextCursor::Start);  // nothing selected, the newest release in view
    layout->addWidget(history_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(DialogText(StringId::Ok, language), this);
    ok_->setObjectName("button1");
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    resize(520, 330);
    ok_->setFocus();
}

void ShowChangeHistory(QWidget* parent) { ShowChangeHistory(DialogLanguage(), parent); }

void ShowChangeHistory(Language language, QWidget* parent) {
    // On the heap: the parent may go while the dialog runs its own loop.
    QPointer<CDialogNotify> dialog = new CDialogNotify(language, parent);
    dialog->exec();
    delete dialog.data();
}

} // namespace vantrel
