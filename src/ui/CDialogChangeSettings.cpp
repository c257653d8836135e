#include "ui/CDialogChangeSettings.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogLanguage.h"

namespace vantrel {
namespace {

constexpr int kWidth = 470;
constexpr int kHeaderHeight = 64;

// The header picture: a monitor with the two exported displays and a restart arrow beside it.
class RestartHeader : public QWidget {
public:
    RestartHeader(QString product, QWidget* parent) : QWidget(parent), product_(std::move(product)) {
        setObjectName("picture1051");
        setFixedSize(kWidth, kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(18, 38, 66));
        sky.setColorAt(1, QColor(36, 104, 150));
        p.fillRect(rect(), sky);

        // The monitor, its stand and the two displays on it.
        const QRectF screen(18, 9, 66, 40);
        p.setPen(QPen(QColor(220, 232, 240), 2));
        p.setBrush(QColor(10, 22, 36));
        p.drawRoundedRect(screen, 3, 3);
        p.drawLine(QPointF(51, 49), QPointF(51, 55));
        p.drawLine(QPointF(40, 56), QPointF(62, 56));
        p.setPen(QPen(QColor(80, 200, 120), 1.5));
        p.setBrush(QColor(20, 70, 40));
        p.drawRect(QRectF(25, 15, 24, 28));
        p.drawRect(QRectF(53, 15, 24, 28));

        // A circular arrow: the simulator has to start again.
        const QPointF centre(112, 32);
        const double radius = 15;
        p.setPen(QPen(QColor(255, 196, 60), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(centre.x() + 4, centre.y() - radius - 8);
        head.lineTo(centre.x() + 14, centre.y() - radius + 1);
        head.lineTo(centre.x() + 1, centre.y() - radius + 8);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 196, 60));
        p.drawPath(head);

        QFont font = p.font();
        font.setPointSize(16);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(240, 246, 250));
        p.drawText(QRect(145, 0, width() - 160, height()), Qt::AlignVCenter | Qt::AlignRight, product_);
    }

private:
    QString product_;
};

} // namespace

CDialogChangeSettings::CDialogChangeSettings(QWidget* parent) : CDialogChangeSettings(DialogLanguage(), parent) {}

CDialogChangeSettings::CDialogChangeSettings(Language language, QWidget* parent) : QDialog(parent) {
    setObjectName("CDialogChangeSettings");
    // No Close box: the notice is ended with OK alone. Qt names the window's functions to the
    // window manager only when one of minimise, maximise or close is asked for; maximise on a
    // window of fixed size (which no manager enlarges) makes the missing close count.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(DialogText(StringId::ChangeSetting, language));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    header_ = new RestartHeader(DialogText(StringId::ProductName, language), this);
    layout->addWidget(header_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 6, 14, 0);
    headline_ = new QLabel(DialogText(StringId::RestartGameForChanges, language), this);
    headline_->setObjectName("label1039");
    QFont headlineFont = headline_->font();
    headlineFont.setPointSize(10);
    headline_->setFont(headlineFont);
    QPalette black = headline_->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    headline_->setPalette(black);
    headline_->setWordWrap(false);
    body->addWidget(headline_);

    message_ = new QLabel(DialogText(StringId::SettingNeedsRestart, language), this);
    message_->setObjectName("label1040");
    message_->setWordWrap(true);
    body->addWidget(message_);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    body->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(DialogText(StringId::Ok, language), this);
    ok_->setObjectName("button1");
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    body->addLayout(buttons);
    layout->addLayout(body);

    connect(ok_, &QPushButton::clicked, this, [this] {
        okPressed_ = true;
        accept();
    });
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok_->setFocus();
}

void CDialogChangeSettings::done(int result) {
    // Esc and every other way out end in here; only OK may pass.
    if (okPressed_) QDialog::done(result);
}

void CDialogChangeSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialogChangeSettings::closeEvent(QCloseEvent* event) {
    if (okPressed_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

} // namespace vantrel
