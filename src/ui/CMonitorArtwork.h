#pragma once
#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace vantrel::artwork {

// The monitor drawing's pictures, all drawn in code.

// A 42 x 42 screen tile: 14 x 14 corner, edge and centre pieces (a bezel around a screen).
QPixmap MonitorTile(bool active);
// Fills `r` with the tile's pieces: corners at the corners, edges along the edges, the centre inside.
void DrawTiled(QPainter& painter, const QPixmap& tile, const QRect& r);
// The monitor's number badge (32 x 32, 8 from the right and 16 from the bottom) and, for the
// primary monitor, the "PRIMARY MONITOR" caption.
void DrawBadge(QPainter& painter, const QRect& monitor, int number, bool active, bool primary, bool selected,
               const QString& primaryCaption);
// A cockpit view (sky, horizon, ground) for the viewport.
QPixmap ViewportPicture();
// The 16 x 16 rotate icon (a turning arrow).
QPixmap RotateIcon();

} // namespace vantrel::artwork
