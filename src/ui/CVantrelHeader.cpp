/*
 * Draws the main window's header strip, laid out on a fixed 680 by 80 drawing grid and scaled by
 * the display percentage: the header picture with title and version line, the pulsing export icon,
 * the row of help icons, and the capture rate with its two arrow buttons. Painting and the mouse
 * handlers both go through S() and the same rectangle helpers, so what is drawn and what is hit
 * always line up. The pulse timer only schedules repaints, and each paint advances pulsePosition_
 * by one step. An application-wide event filter tracks the left Ctrl key, which turns the icon red
 * and marks the export click as extended.
 */
#include "ui/CVantrelHeader.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/app/CVantrelController.h"
#include "core/layout/DisplayScale.h"
#include "ui/Artwork.h"

namespace vantrel {

namespace {
// Drawing coordinates before scaling.
constexpr int kWidth = 680;
constexpr int kHeight = 80;
constexpr QRect kImageRect(-1, 0, 680, 80);  // (-1, 0) to (679, 80)
constexpr QPoint kExportOffset(6, 6);
constexpr int kExportSize = 40;
constexpr int kHelpLeft = 125, kHelpStep = 40, kHelpTop = 30, kHelpSize = 32;
// kRateRight works out to 641, so the rate text spans 460 to 641 and the arrow buttons start four
// units to its right, at 645.
constexpr int kRateLeft = 460, kRateRight = kWidth - 1 - 38;
constexpr double kHelpOpacity = 0.9;
const QColor kVersionColor(0x71, 0x98, 0xb6);  // COLORREF 0xB69871
const QColor kRateRed(0xff, 0x00, 0x00);        // COLORREF 0x0000FF
const QColor kRateGrey(0x42, 0x42, 0x42);
constexpr const char* kScriptVersion = "2.0";
constexpr const char* kAircraft[] = {"a10c", "f16c", "fa18c", "av8b"};

QString Qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CVantrelHeader::CVantrelHeader(CVantrelController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("header"));
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and hover and
    // cursor changes would stop working.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle first, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pulse_.setInterval(kPulseMs);
    // A timeout only requests a repaint; the pulse step itself happens in paintEvent.
    connect(&pulse_, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    // Up-down 1052: two arrow buttons right of the capture rate.
    upDown_ = new QWidget(this);
    upDown_->setObjectName(QStringLiteral("updown1052"));
    auto* column = new QVBoxLayout(upDown_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    up_ = new QToolButton(upDown_);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(upDown_);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRaise(true);
        // The arrows take no focus, so clicking one leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        column->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { ChangeCaptureRate(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { ChangeCaptureRate(-1); });

    // Installed on the application so that Ctrl presses arrive whichever widget has the focus; the
    // destructor removes it.
    qApp->installEventFilter(this);
    // Builds the icons, the fixed size and the arrow geometry before the first paint.
    SetScale(100);
}

CVantrelHeader::~CVantrelHeader() { qApp->removeEventFilter(this); }

int CVantrelHeader::S(int value) const { return ScaleByPrimary(value, scale_); }

void CVantrelHeader::SetScale(int percent) {
    // Values below 100 become 100, so the header never shrinks below its drawing size; for
    // example, 150 gives 1020 by 120 pixels.
    scale_ = percent < 100 ? 100 : percent;
    setFixedSize(S(kWidth), S(kHeight));
    exportIcon_ = artwork::ExportIcon(S(kExportSize));
    exportIconRed_ = artwork::RedOnly(exportIcon_);
    // The icons are rendered at the scaled pixel size rather than stretched while painting.
    for (int k = 0; k < kHelpIcons; ++k) helpIcons_[k] = artwork::HelpIcon(k, S(kHelpSize));
    PlaceUpDown();
    update();
}

void CVantrelHeader::PlaceUpDown() {
    const int h = S(30);
    upDown_->setGeometry(S(kRateRight + 4), S(4), S(18), h);
    up_->setFixedSize(S(18), h / 2);
    // The split absorbs odd heights: h = 45 at 150 percent gives the up arrow 22 and the down
    // arrow 23, filling the column with no gap.
    down_->setFixedSize(S(18), h - h / 2);
}

// Export is offered only while the controller reports at least one installation.
bool CVantrelHeader::ExportEnabled() const { return controller_.InstallationCount() > 0; }

void CVantrelHeader::UpdatePulse() {
    // The timer stops while the header is hidden or its window is minimised, so no repaints run
    // off screen.
    const bool onScreen = isVisible() && !window()->isMinimized();
    if (onScreen && ExportEnabled()) {
        if (!pulse_.isActive()) pulse_.start();
    } else {
        pulse_.stop();
    }
}

double CVantrelHeader::PulseOpacity(int position) {
    if (position < 0 || position >= kPulseLength) return 0.0;
    // A triangle wave: position 0 gives 0, 25 gives 0.5, 50 gives 1 and 75 gives 0.5; out-of-range
    // positions are fully transparent.
    return position < 50 ? position / 50.0 : 1.0 - (position - 50) / 50.0;
}

QRect CVantrelHeader::ExportIconRect() const {
    // Offsets are measured from the image's left edge at -1, so the icon starts at x = 5 before
    // scaling.
    return QRect(S(kImageRect.left() + kExportOffset.x()), S(kImageRect.top() + kExportOffset.y()), S(kExportSize),
                 S(kExportSize));
}

QRect CVantrelHeader::HelpIconRect(int index) const {
    return QRect(S(kHelpLeft + kHelpStep * index), S(kHelpTop), S(kHelpSize), S(kHelpSize));
}

QRect CVantrelHeader::CaptureRateRect() const { return QRect(S(kRateLeft), S(4), S(kRateRight - kRateLeft), S(18)); }

QString CVantrelHeader::CaptureRateText() const {
    QString format = Qs(controller_.Text(StringId::CapturesPerSecond));
    // Every "%d" in the localised format takes the rate, and the frame ticks of the last second
    // follow in parentheses, as in "5(60)".
    return format.replace(QStringLiteral("%d"), QString::number(controller_.CapturesPerSecond())) +
           QStringLiteral("(%1)").arg(controller_.FrameTicksInLastSecond());
}

QColor CVantrelHeader::CaptureRateColor() const {
    // Rates above 10 per second are drawn red.
    return controller_.CapturesPerSecond() > 10 ? kRateRed : kRateGrey;
}

QString CVantrelHeader::ProductLine() const {
    return Qs(controller_.VersionText()) + QStringLiteral("  /  Script v") + QLatin1String(kScriptVersion);
}

std::array<QString, 2> CVantrelHeader::HelpAddresses(int index) {
    const QString base = QStringLiteral("https://vantrel.example/");
    // Indexes 0 to 3 give an aircraft's two store pages; any other index gives the manual pair.
    if (index >= 0 && index < 4) {
        const QString plane = QLatin1String(kAircraft[index]);
        return {base + QStringLiteral("app/%1/android").arg(plane), base + QStringLiteral("app/%1/ios").arg(plane)};
    }
    return {base + QStringLiteral("manual/vantrel-manual.pdf"), base + QStringLiteral("manual/video")};
}

QMenu* CVantrelHeader::BuildHelpMenu(int index) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpMenu%1").arg(index));
    const bool manual = index == kHelpIcons - 1;
    QAction* tip = menu->addAction(Qs(controller_.Text(manual ? StringId::ManualLinkTip : StringId::StoreLinkTip)));
    // The disabled first item serves as the menu's heading.
    tip->setEnabled(false);
    menu->addSeparator();
    const std::array<QString, 2> urls = HelpAddresses(index);
    const StringId texts[2] = {manual ? StringId::ManualPdf : StringId::StoreAndroid,
                               manual ? StringId::ManualVideo : StringId::StoreIos};
    for (int i = 0; i < 2; ++i) {
        // Store entries use menu icons 0 and 1; manual entries use 2 and 3.
        QAction* item = menu->addAction(artwork::MenuIcon(manual ? 2 + i : i), Qs(controller_.Text(texts[i])));
        item->setData(urls[i]);
        // The fourth aircraft's app is not out yet.
        item->setEnabled(index != 3);
        // The lambda captures its address by value, so it does not depend on the local array after
        // this function returns.
        connect(item, &QAction::triggered, this, [url = urls[i]] { QDesktopServices::openUrl(QUrl(url)); });
    }
    return menu;
}

void CVantrelHeader::ChangeCaptureRate(int delta) {
    // Any limit on the rate is left to the controller; the header only repaints to show the
    // result.
    controller_.SetCaptureRate(controller_.CapturesPerSecond() + delta);
    update();
}

void CVantrelHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);  // the backing store is the memory bitmap: no flicker
    p.fillRect(rect(), palette().button());

    // The header picture with the product and version line at its bottom right.
    const QRect image(S(kImageRect.left()), S(kImageRect.top()), S(kImageRect.width()), S(kImageRect.height()));
    artwork::PaintHeaderBackground(p, image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont title = font();
    title.setPixelSize(S(20));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1f, 0x32, 0x4a));
    p.drawText(QRect(S(54), S(4), S(200), S(24)), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VANTREL"));
    QFont small = font();
    small.setPixelSize(S(9));
    p.setFont(small);
    p.setPen(kVersionColor);
    p.drawText(image.adjusted(0, 0, -S(6), -S(5)), Qt::AlignRight | Qt::AlignBottom, ProductLine());

    // The export icon: pulsing, pinned while hovered, red while the left Ctrl key is down.
    if (hover_ == 2)
        pulsePosition_ = 50;
    else if (hover_ == 1)
        pulsePosition_ = 75;
    p.setOpacity(PulseOpacity(pulsePosition_));
    p.drawImage(ExportIconRect(), leftCtrl_ ? exportIconRed_ : exportIcon_);
    pulsePosition_ = (pulsePosition_ + 1) % kPulseLength;

    p.setOpacity(kHelpOpacity);
    for (int k = 0; k < kHelpIcons; ++k) p.drawImage(HelpIconRect(k), helpIcons_[k]);
    p.setOpacity(1.0);

    // The rate in one line between its two edges: a wide font steps down until it fits.
    const QString rate = CaptureRateText();
    QFont rateFont = font();
    rateFont.setPixelSize(S(12));
    // The font shrinks one pixel at a time and stops at S(8), even if the text is still wider than
    // the rectangle.
    while (rateFont.pixelSize() > S(8) && QFontMetrics(rateFont).horizontalAdvance(rate) > CaptureRateRect().width())
        rateFont.setPixelSize(rateFont.pixelSize() - 1);
    p.setFont(rateFont);
    p.setPen(CaptureRateColor());
    p.drawText(CaptureRateRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, rate);
}

void CVantrelHeader::SetHover(int hover) {
    // Repaints only when the hover state actually changes.
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void CVantrelHeader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool overExport = ExportIconRect().contains(at);
    // Hover is 2 over the export icon, 1 elsewhere on the header and 0 outside it.
    SetHover(overExport ? 2 : rect().contains(at) ? 1 : 0);
    // The hand cursor shows over the export icon only while export is enabled, but always over a
    // help icon.
    bool hand = overExport && ExportEnabled();
    for (int k = 0; k < kHelpIcons && !hand; ++k) hand = HelpIconRect(k).contains(at);
    if (hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CVantrelHeader::leaveEvent(QEvent* event) {
    SetHover(0);
    unsetCursor();
    QWidget::leaveEvent(event);
}

void CVantrelHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (ExportIconRect().contains(at)) {
        SetHover(2);
        // A press on a disabled export icon is still consumed and emits nothing.
        if (ExportEnabled()) emit exportClicked(leftCtrl_);
        return;
    }
    for (int k = 0; k < kHelpIcons; ++k) {
        if (!HelpIconRect(k).contains(at)) continue;
        // exec blocks until the menu closes, and the unique_ptr then deletes it, so menus do not
        // pile up under this widget.
        std::unique_ptr<QMenu> menu(BuildHelpMenu(k));
        menu->exec(mapToGlobal(HelpIconRect(k).bottomLeft()));
        return;
    }
    QWidget::mousePressEvent(event);
}

void CVantrelHeader::SetLeftCtrl(bool held) {
    if (held == leftCtrl_) return;
    leftCtrl_ = held;
    update();
}

bool CVantrelHeader::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat events are skipped, so a held key produces one press and one release.
        if (key->isAutoRepeat()) break;
        // Only the left key turns the icon red; a platform without key symbols counts as left.
        if (key->key() == Qt::Key_Control && key->nativeVirtualKey() != kRightControlKeysym)
            SetLeftCtrl(event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::WindowDeactivate:
        // A release while another window has the keyboard never reaches us.
        if (watched == window()) SetLeftCtrl(false);
        break;
    default: break;
    }
    // Every event continues on its way; the filter only watches and never consumes keys.
    return QWidget::eventFilter(watched, event);
}

void CVantrelHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing and hiding both recheck whether the pulse timer should run.
    UpdatePulse();
}

void CVantrelHeader::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdatePulse();
}

}  // namespace vantrel
