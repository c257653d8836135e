/*
 * Paints the export-settings elements over the monitor drawing and feeds mouse input to the
 * LayoutCanvas. DrawOverlay reads the canvas's current rectangles on every paint: the window
 * outline with its handles, the viewport with a faint picture and its handles, the two MFCD halves
 * and, when enabled, the knee board. Mouse presses and moves are converted to canvas points and
 * handed to the canvas. Whenever the canvas reports a change, the widget emits layoutChanged and
 * repaints; otherwise the pointer shape follows the region under the cursor.
 */
#include "ui/CMonitorDCS.h"

#include "ui/CMonitorArtwork.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantrel {

namespace {
// The same corner-based conversion as in the base drawing, with one overload for float rectangles
// and one for integer rectangles.
QRectF ToQ(const RectF& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }
QRectF ToQ(const RectI& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

const QColor kRed(255, 0, 0);
const QColor kViewportFill(128, 128, 255, 70);
const QColor kViewportOutline(50, 50, 255);
const QColor kViewportHandle(50, 255, 0);
const QColor kMfcdFill(200, 200, 100, 70);
const QColor kMfcdOutline(200, 200, 100);
const QColor kKneeboardFill(255, 128, 10, 50);
const QColor kKneeboardOutline(255, 128, 10);

// The label size is a fixed pixel count and does not follow the display scale.
QFont LabelFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    return f;
}
} // namespace

CMonitorDCS::CMonitorDCS(std::vector<MonitorInfo> monitors, QSize size, Texts texts, QWidget* parent)
    : CMonitorBase(std::move(monitors), size, texts.primaryMonitor, parent), texts_(std::move(texts)),
      viewportPicture_(artwork::ViewportPicture()), rotateIcon_(artwork::RotateIcon()) {
    // Tracking delivers moves with no button held, which lets FollowCursor change the pointer
    // while hovering.
    setMouseTracking(true);
}

// Looks up the canvas-space hit rectangle and shifts it by the margin into widget coordinates.
QRect CMonitorDCS::HitRect(CanvasRegion region) const { return ToWidget(vantrel::HitRect(Canvas().Rects(), region)); }

QRect CMonitorDCS::RotateButton() const { return ToWidget(RotateButtonRect(Canvas().Rects())); }

void CMonitorDCS::DrawOverlay(QPainter& p) const {
    const CanvasRects& r = Canvas().Rects();
    // The window: a red dotted outline and red handles.
    QPen dotted(kRed, 1.2, Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    // Coordinates here are drawing-area coordinates, because the frame this painter draws into is
    // placed at the margin.
    p.drawRect(ToQ(r.resolution));
    // The loop treats regions 0 to 3 as the window's handles and the viewport loop below treats 4
    // to 7 as its handles, so both rely on that order of CanvasRegion.
    for (int n = 0; n <= 3; ++n)
        p.fillRect(ToQ(vantrel::HitRect(r, static_cast<CanvasRegion>(n))), kRed);

    // The viewport: the cockpit picture faintly, a blue veil and outline, green handles.
    p.setOpacity(0.3);
    // The reduced opacity applies only to the picture and is reset before the veil, so the fill
    // keeps its own alpha and is not faded a second time.
    p.drawPixmap(ToQ(r.viewport), viewportPicture_, viewportPicture_.rect());
    p.setOpacity(1.0);
    p.fillRect(ToQ(r.viewport), kViewportFill);
    p.setPen(QPen(kViewportOutline, 1));
    p.drawRect(ToQ(r.viewport));
    for (int n = 4; n <= 7; ++n)
        p.fillRect(ToQ(vantrel::HitRect(r, static_cast<CanvasRegion>(n))), kViewportHandle);

    // The MFCD pair: both halves filled, a used half outlined and labelled.
    p.setFont(LabelFont());
    // The area is split along its longer side: 200 x 100 gives two 100 x 100 halves side by side,
    // while 100 x 200 gives two stacked halves. A square area counts as portrait.
    const bool landscape = r.mfcd.Width() > r.mfcd.Height();
    const QRectF area = ToQ(r.mfcd);
    const QRectF halves[2] = {
        landscape ? QRectF(area.left(), area.top(), area.width() / 2, area.height())
                  : QRectF(area.left(), area.top(), area.width(), area.height() / 2),
        landscape ? QRectF(area.center().x(), area.top(), area.width() / 2, area.height())
                  : QRectF(area.left(), area.center().y(), area.width(), area.height() / 2)};
    for (int i = 0; i < 2; ++i) {
        p.fillRect(halves[i], kMfcdFill);
        // A half that is not in use keeps its fill but gets no outline and no label.
        if (!(i == 0 ? r.useMfcd1 : r.useMfcd2)) continue;
        p.setPen(QPen(kMfcdOutline, 1));
        p.drawRect(halves[i]);
        p.setPen(kRed);
        // The label is copied before replacing, so texts_ keeps its template; "%d" becomes 1 for
        // the first half and 2 for the second.
        p.drawText(halves[i], Qt::AlignCenter, QString(texts_.mfcdLabel).replace(QStringLiteral("%d"), QString::number(i + 1)));
    }
    // The rotate icon sits one pixel inside the MFCD area's top-left corner.
    p.drawPixmap(QPointF(r.mfcd.left + 1, r.mfcd.top + 1), rotateIcon_);

    if (r.customKneeboard) {
        p.fillRect(ToQ(r.kneeboard), kKneeboardFill);
        p.setPen(QPen(kKneeboardOutline, 1));
        p.drawRect(ToQ(r.kneeboard));
        p.setPen(kRed);
        p.drawText(ToQ(r.kneeboard), Qt::AlignCenter, texts_.kneeboardLabel);
    }
}

// Only the left button starts a press; the signal and the repaint happen only when the canvas says
// the press changed something.
void CMonitorDCS::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (Canvas().Press(ToCanvas(event->position().toPoint()))) {
        emit layoutChanged();
        update();
    }
}

// During a drag, MoveTo reshapes the layout and the pointer is left alone; in every other case
// only the pointer shape is refreshed.
void CMonitorDCS::mouseMoveEvent(QMouseEvent* event) {
    const CanvasPoint point = ToCanvas(event->position().toPoint());
    if (Canvas().MoveTo(point)) {
        emit layoutChanged();
        update();
        return;
    }
    FollowCursor(point);
}

// The pointer is re-evaluated after release because the drag may have ended over a different
// region.
void CMonitorDCS::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Canvas().Release();
    FollowCursor(ToCanvas(event->position().toPoint()));
}

// Maps the canvas's cursor kind to a Qt shape; Normal drops the override so the widget's default
// pointer returns.
void CMonitorDCS::FollowCursor(CanvasPoint point) {
    switch (CursorAt(Canvas().Rects(), point)) {
    case CanvasCursor::SizeHorizontal: setCursor(Qt::SizeHorCursor); break;
    case CanvasCursor::SizeVertical: setCursor(Qt::SizeVerCursor); break;
    case CanvasCursor::Move: setCursor(Qt::SizeAllCursor); break;
    case CanvasCursor::Hand: setCursor(Qt::PointingHandCursor); break;
    case CanvasCursor::Normal: unsetCursor(); break;
    }
}

} // namespace vantrel
