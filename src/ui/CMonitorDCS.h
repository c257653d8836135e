#pragma once
#include "ui/CMonitorBase.h"

#include <QCursor>

namespace vantrel {

// The monitor drawing of the export settings: draws the window (resolution rectangle), the
// viewport, the MFCD area and the knee board over the monitors, and turns the mouse into the
// canvas's press, drag and release.
class CMonitorDCS : public CMonitorBase {
    Q_OBJECT
public:
    struct Texts {
        QString primaryMonitor; // "PRIMARY MONITOR"
        QString mfcdLabel;      // "MFCD %d"
        QString kneeboardLabel; // "Knee\nBoard"
    };
    CMonitorDCS(std::vector<MonitorInfo> monitors, QSize size, Texts texts, QWidget* parent = nullptr);

    // Widget rectangle of a hit region (empty when the region has none).
    QRect HitRect(CanvasRegion region) const;
    QRect RotateButton() const;

signals:
    // After every change the mouse made.
    void layoutChanged();

protected:
    void DrawOverlay(QPainter& painter) const override;
    RectF ActiveArea() const override { return Canvas().Rects().resolution; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FollowCursor(CanvasPoint point);

    Texts texts_;
    QPixmap viewportPicture_;
    QPixmap rotateIcon_;
};

} // namespace vantrel
