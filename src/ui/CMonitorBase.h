#pragma once
#include "core/layout/LayoutCanvas.h"

#include <QPixmap>
#include <QWidget>
#include <vector>

namespace vantrel {

// The monitor drawing: every monitor as a tiled screen with its number badge, drawn once into
// two pictures (inactive and active style). A derived class draws its own elements over it.
// Drawing-area coordinates start kCanvasMargin pixels inside the widget.
class CMonitorBase : public QWidget {
    Q_OBJECT
public:
    // A canvas of a fixed size over the given monitors (enumeration order); the primary monitor
    // carries `primaryCaption`.
    CMonitorBase(std::vector<MonitorInfo> monitors, QSize size, QString primaryCaption, QWidget* parent = nullptr);

    LayoutCanvas& Canvas() { return canvas_; }
    const LayoutCanvas& Canvas() const { return canvas_; }
    // Marks monitor `index` (from 0) selected: its number changes colour.
    void SelectMonitor(int index);
    // Widget coordinates of a drawing-area rectangle, and back for a point.
    static QRect ToWidget(const RectI& r);
    static CanvasPoint ToCanvas(QPoint widgetPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The monitors in the inactive style; inside `activeArea` (drawing-area coordinates) in the
    // active one.
    void DrawMonitors(QPainter& painter, const RectF& activeArea) const;
    // What the derived canvas draws over the monitors (drawing-area coordinates).
    virtual void DrawOverlay(QPainter& painter) const;
    // Where the monitors are drawn in the active style (none here).
    virtual RectF ActiveArea() const { return {}; }

private:
    QPixmap DrawBackground(bool active) const;

    LayoutCanvas canvas_;
    QString primaryCaption_;
    QPixmap inactive_;
    QPixmap active_;
};

} // namespace vantrel
