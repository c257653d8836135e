/*
 * Paints the artwork of a monitor-layout view with QPainter. MonitorTile draws a 3-by-3 grid of
 * 14-pixel pieces: corners, edges and screen glass. DrawTiled covers any rectangle with it by
 * repeating the middle pieces and pinning the last row and column to the far edges. DrawBadge lays
 * a numbered badge, and an optional caption, over a monitor rectangle. ViewportPicture and
 * RotateIcon paint fixed-size pixmaps. Colours follow the active, primary and selected flags.
 */
#include "ui/CMonitorArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vantrel::artwork {

namespace {
// The side of one piece; the tile is 42 by 42 pixels, split into three rows and three columns.
constexpr int kPiece = 14;
} // namespace

QPixmap MonitorTile(bool active) {
    QPixmap tile(3 * kPiece, 3 * kPiece);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bezel = active ? QColor(40, 52, 86) : QColor(70, 70, 70);
    const QColor screenTop = active ? QColor(92, 140, 214) : QColor(176, 176, 176);
    const QColor screenBottom = active ? QColor(48, 88, 168) : QColor(132, 132, 132);
    // The bezel fill covers the whole pixmap, so no uninitialised pixels remain.
    p.fillRect(tile.rect(), bezel);
    // The screen glass, inset 4 pixels so the corner and edge pieces carry the bezel; one colour,
    // so the repeated pieces join without seams, with a lit rim just inside the bezel.
    p.fillRect(QRect(4, 4, 3 * kPiece - 8, 3 * kPiece - 8), screenBottom);
    p.setPen(QPen(screenTop, 2));
    p.drawRect(QRectF(5, 5, 3 * kPiece - 10, 3 * kPiece - 10));
    p.setPen(QPen(bezel.lighter(160), 1));
    // The half-pixel offset puts the 1-pixel rim exactly on the outermost pixel row and column.
    p.drawRect(QRectF(0.5, 0.5, 3 * kPiece - 1, 3 * kPiece - 1));
    return tile;
}

void DrawTiled(QPainter& painter, const QPixmap& tile, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // Column and row of the tile's piece for a position: 0 at the start, 2 at the end, 1 between.
    const auto piece = [](int at, int start, int length) {
        if (at == start) return 0;
        return at + kPiece >= start + length ? 2 : 1;
    };
    painter.save();
    // The clip stops the start piece from drawing outside a rectangle smaller than one piece.
    painter.setClipRect(r);
    for (int y = r.top(); y < r.top() + r.height(); y += kPiece) {
        const int row = piece(y, r.top(), r.height());
        // The last row and column are aligned to the far edge so the bezel closes the screen.
        const int drawY = row == 2 ? r.top() + r.height() - kPiece : y;
        for (int x = r.left(); x < r.left() + r.width(); x += kPiece) {
            const int column = piece(x, r.left(), r.width());
            const int drawX = column == 2 ? r.left() + r.width() - kPiece : x;
            painter.drawPixmap(drawX, drawY, tile, column * kPiece, row * kPiece, kPiece, kPiece);
        }
    }
    painter.restore();
}

void DrawBadge(QPainter& painter, const QRect& monitor, int number, bool active, bool primary, bool selected,
               const QString& primaryCaption) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A 32-pixel square, 8 pixels from the monitor's right edge and 16 from its bottom.
    const QRect badge(monitor.left() + monitor.width() - 8 - 32, monitor.top() + monitor.height() - 16 - 32, 32, 32);
    QColor outer, inner, outline;
    if (active) {
        outer = primary ? QColor(255, 192, 192) : QColor(204, 226, 255);
        inner = QColor(52, 63, 155);
        outline = QColor(104, 126, 174);
    } else {
        outer = QColor(152, 152, 152);
        inner = outline = QColor(104, 104, 104);
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(outer);
    // Inset by half a pixel so that the 1-pixel outline stays sharp inside the badge.
    painter.drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setBrush(inner);
    painter.drawRoundedRect(QRectF(badge).adjusted(4, 4, -4, -4), 4, 4);
    QFont numberFont(QStringLiteral("Arial Black"));
    numberFont.setPixelSize(19);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    QColor numberColour = Qt::white;
    // Selection colours the number green on an active monitor and red on an inactive one.
    if (selected) numberColour = active ? QColor(128, 255, 128) : QColor(255, 128, 128);
    painter.setPen(numberColour);
    painter.drawText(badge, Qt::AlignCenter, QString::number(number));
    if (primary) {
        QFont captionFont(QStringLiteral("Arial"));
        captionFont.setPixelSize(10);
        painter.setFont(captionFont);
        painter.setPen(QColor(0, 0, 0, 128));
        // The point is the text's baseline: 35 pixels above the monitor's bottom, 5 from its left
        // edge.
        painter.drawText(QPoint(monitor.left() + 5, monitor.top() + monitor.height() - 35), primaryCaption);
    }
    painter.restore();
}

QPixmap ViewportPicture() {
    QPixmap picture(320, 180);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(170, 200, 235));
    p.fillRect(QRect(0, 0, 320, 100), sky);
    QLinearGradient ground(0, 100, 0, 180);
    ground.setColorAt(0, QColor(120, 110, 80));
    ground.setColorAt(1, QColor(70, 60, 40));
    p.fillRect(QRect(0, 100, 320, 80), ground);
    // A canopy frame and a gun sight, so the picture reads as a cockpit view.
    p.setPen(QPen(QColor(30, 30, 30), 10));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: an arc from 20 to 160 degrees, the top of a wide
    // ellipse partly outside the picture.
    p.drawArc(QRect(-40, 10, 400, 340), 20 * 16, 140 * 16);
    p.setPen(QPen(QColor(80, 255, 80), 2));
    p.drawEllipse(QPoint(160, 95), 14, 14);
    p.drawLine(146, 95, 174, 95);
    return picture;
}

QPixmap RotateIcon() {
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 220));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(QColor(200, 0, 0), 1.6));
    p.setBrush(Qt::NoBrush);
    // Starts at the top and runs 270 degrees counter-clockwise, leaving the upper-right quarter
    // open; the arrowhead at the top marks the arc's start.
    p.drawArc(QRectF(4, 4, 8, 8), 90 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(8, 1.8);
    head.lineTo(11, 4);
    head.lineTo(8, 6.2);
    head.closeSubpath();
    p.setBrush(QColor(200, 0, 0));
    p.drawPath(head);
    return icon;
}

} // namespace vantrel::artwork
