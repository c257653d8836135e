/*
 * Draws the monitor layout as a fixed-size widget. The constructor sizes a LayoutCanvas to the
 * drawing area minus kCanvasMargin, then renders every monitor twice, once into an inactive
 * picture and once into an active picture. Each paint builds an off-screen frame: the inactive
 * picture, then the active one clipped to whatever ActiveArea a derived class reports, then that
 * class's overlay. The frame is copied into the widget at the margin. The badge state is baked
 * into both pictures, so SelectMonitor must rebuild them.
 */
#include "ui/CMonitorBase.h"

#include "ui/CMonitorArtwork.h"

#include <QPainter>

namespace vantrel {

namespace {
// Builds the QRectF from its two corners, so its width is right minus left with no off-by-one
// adjustment.
QRectF ToQ(const RectF& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }
} // namespace

CMonitorBase::CMonitorBase(std::vector<MonitorInfo> monitors, QSize size, QString primaryCaption, QWidget* parent)
    : QWidget(parent),
      canvas_(std::move(monitors), DrawingAreaOf(size.width(), size.height()).right - kCanvasMargin,
              DrawingAreaOf(size.width(), size.height()).bottom - kCanvasMargin),
      primaryCaption_(std::move(primaryCaption)) {
    // The size is fixed before either picture is drawn, because DrawBackground measures the
    // widget's own width and height.
    setFixedSize(size.expandedTo(QSize(kCanvasMinimumWindow, kCanvasMinimumWindow)));
    inactive_ = DrawBackground(false);
    active_ = DrawBackground(true);
}

// QRect's corner form includes the bottom-right pixel, hence the minus one: with margin m, a
// canvas span from 0 to 10 becomes widget pixels m to m+9, which is ten pixels.
QRect CMonitorBase::ToWidget(const RectI& r) {
    return QRect(QPoint(r.left + kCanvasMargin, r.top + kCanvasMargin),
                 QPoint(r.right + kCanvasMargin - 1, r.bottom + kCanvasMargin - 1));
}

CanvasPoint CMonitorBase::ToCanvas(QPoint p) { return {p.x() - kCanvasMargin, p.y() - kCanvasMargin}; }

// The badge colours live inside the cached pictures, so both are redrawn before the repaint is
// requested.
void CMonitorBase::SelectMonitor(int index) {
    canvas_.SelectMonitor(index);
    inactive_ = DrawBackground(false);
    active_ = DrawBackground(true);
    update();
}

// Each monitor is tiled and then badged with its 1-based number over a window-coloured background
// the size of the drawing area.
QPixmap CMonitorBase::DrawBackground(bool active) const {
    const RectI area = DrawingAreaOf(width(), height());
    QPixmap picture(area.right - area.left, area.bottom - area.top);
    picture.fill(palette().color(QPalette::Window));
    QPainter p(&picture);
    const QPixmap tile = artwork::MonitorTile(active);
    for (const MonitorInfo& m : canvas_.Monitors()) {
        const QRect r = ToQ(m.canvasRect).toRect();
        artwork::DrawTiled(p, tile, r);
        artwork::DrawBadge(p, r, m.index + 1, active, m.primary != 0, m.selected != 0, primaryCaption_);
    }
    return picture;
}

// The inactive picture covers everything and the active one shows only inside activeArea; save and
// restore keep that clip from limiting the overlay drawn afterwards.
void CMonitorBase::DrawMonitors(QPainter& painter, const RectF& activeArea) const {
    painter.drawPixmap(0, 0, inactive_);
    painter.save();
    painter.setClipRect(ToQ(activeArea));
    painter.drawPixmap(0, 0, active_);
    painter.restore();
}

void CMonitorBase::DrawOverlay(QPainter&) const {}

void CMonitorBase::paintEvent(QPaintEvent*) {
    // Composed off screen and copied in one piece, so a drag never flickers.
    QPixmap frame(inactive_.size());
    {
        QPainter p(&frame);
        DrawMonitors(p, ActiveArea());
        p.setRenderHint(QPainter::Antialiasing);
        DrawOverlay(p);
    }
    QPainter window(this);
    window.drawPixmap(kCanvasMargin, kCanvasMargin, frame);
}

} // namespace vantrel
