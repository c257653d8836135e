/*
 * Draws the program's own images with QPainter, either straight into a caller's painter (the
 * header background) or into new fully transparent ARGB images sized on request. All 16-by-16
 * icons go through Small, which takes a drawing lambda that works in whole pixel coordinates,
 * while the larger pictures (export badge, help icons) give every coordinate as a fraction of the
 * requested size so one drawing serves any size. PaintPhone is shared by the first four help
 * icons. RedOnly works on finished images and draws nothing itself.
 */
#include "ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace vantrel::artwork {

namespace {

// The fill is needed because a new QImage's pixel data is not initialised; without it unpainted
// corners would hold garbage instead of being see-through.
QImage Blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The caller's lambda draws on a 16-by-16 antialiased canvas; the painter is ended before the
// image becomes a pixmap, so all painting is finished when it is copied.
QPixmap Small(const std::function<void(QPainter&)>& draw) {
    QImage image = Blank(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

// A phone outline with a short label on its screen.
void PaintPhone(QPainter& p, const QRectF& r, const QColor& body, const QString& label) {
    // Outline, corner radius and insets scale with the rectangle: at help-icon size 64 the phone
    // is 35.84 wide, so the pen is about 2.15 px and the corner radius about 5 px.
    p.setPen(QPen(QColor(0x1d, 0x2b, 0x3a), r.width() * 0.06));
    p.setBrush(body);
    p.drawRoundedRect(r, r.width() * 0.14, r.width() * 0.14);
    // The screen is inset 12% at the sides and top but 18% at the bottom, leaving room for the
    // round button drawn last.
    QRectF screen = r.adjusted(r.width() * 0.12, r.height() * 0.12, -r.width() * 0.12, -r.height() * 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x1c, 0x26));
    p.drawRect(screen);
    QFont f = p.font();
    // The label is 32% of the screen height, which is 70% of the phone height, but never under 6
    // px: at size 32 the phone is 29.44 high, the screen 20.6, giving 6.59 and so 6; at size 16
    // the result 3 is raised to 6.
    f.setPixelSize(qMax(6, static_cast<int>(screen.height() * 0.32)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x7c, 0xf2, 0x9b));
    p.drawText(screen, Qt::AlignCenter, label);
    p.setBrush(QColor(0x1d, 0x2b, 0x3a));
    // The button sits 9% of the phone height above its bottom edge, radius 5% of its width.
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.09), r.width() * 0.05, r.width() * 0.05);
}

}  // namespace

// save and restore bracket everything, so pen, brush and the antialiasing hint set here do not
// leak into the caller's painter.
void PaintHeaderBackground(QPainter& p, const QRect& area) {
    p.save();
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(0xf7, 0xf9, 0xfc));
    sky.setColorAt(1.0, QColor(0xdc, 0xe5, 0xef));
    p.fillRect(area, sky);
    p.setRenderHint(QPainter::Antialiasing);
    // A faint attitude-indicator ladder and horizon arc on the right.
    p.setPen(QPen(QColor(0xc3, 0xd2, 0xe2), 1.2));
    // The centre lies 120 px below the area's bottom, so only the upper parts of the arcs reach
    // into it: the smallest (radius 140) peaks 20 px above the bottom, the largest (206) 86 px
    // above.
    const QPointF centre(area.right() - 150, area.bottom() + 120);
    for (int k = 0; k < 4; ++k) {
        const qreal radius = 140 + 22 * k;
        // Qt arc angles are in sixteenths of a degree: each arc starts at 30 degrees and spans
        // 120, the top third of its circle.
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 30 * 16, 120 * 16);
    }
    // Six rungs, 11 px apart starting 12 px below the top, centred 300 px left of the right edge;
    // even rungs are 52 px long, odd ones 28.
    for (int k = 0; k < 6; ++k) {
        const qreal y = area.top() + 12 + 11 * k;
        const qreal half = (k % 2 == 0) ? 26 : 14;
        p.drawLine(QPointF(area.right() - 300 - half, y), QPointF(area.right() - 300 + half, y));
    }
    // A thin accent line along the bottom.
    QLinearGradient accent(area.bottomLeft(), area.bottomRight());
    accent.setColorAt(0.0, QColor(0x2f, 0x6f, 0xb0));
    accent.setColorAt(1.0, QColor(0x9f, 0xc4, 0xe8));
    // QRect::bottom() is top + height − 1, so starting two rows above it with height 3 covers
    // exactly the last three pixel rows.
    p.fillRect(QRect(area.left(), area.bottom() - 2, area.width(), 3), accent);
    p.restore();
}

// One function for the tile colour so tests compare pixels with the very value ExportIcon paints.
QColor ExportTileColor() { return QColor(0xf7, 0xc2, 0x4c); }

QImage ExportIcon(int size) {
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(0xb0, 0x7a, 0x12), s * 0.04));
    p.setBrush(ExportTileColor());
    // At size 64 the tile is inset 2.56 px on each side with corners of radius 11.52.
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    // The monitor with its stand.
    const QColor ink(0x1f, 0x32, 0x4a);
    p.setPen(QPen(ink, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The monitor spans 0.18 to 0.82 across and 0.22 to 0.64 down; the stand runs from its bottom
    // to 0.76 and the foot lies at 0.78.
    const QRectF monitor(s * 0.18, s * 0.22, s * 0.64, s * 0.42);
    p.drawRoundedRect(monitor, s * 0.04, s * 0.04);
    p.drawLine(QPointF(s * 0.5, monitor.bottom()), QPointF(s * 0.5, s * 0.76));
    p.drawLine(QPointF(s * 0.34, s * 0.78), QPointF(s * 0.66, s * 0.78));
    // Two exported display panes.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Both panes (0.2 wide, 0.26 high) fit inside the monitor frame with equal margins left and
    // right.
    p.drawRect(QRectF(s * 0.25, s * 0.30, s * 0.2, s * 0.26));
    p.drawRect(QRectF(s * 0.55, s * 0.30, s * 0.2, s * 0.26));
    return image;
}

QImage RedOnly(const QImage& source) {
    // Converting first guarantees 32-bit QRgb scan lines whatever the source format was.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // In premultiplied data red never exceeds alpha, so zeroing green and blue keeps every
        // pixel valid: (a 128, r 100, g 50, b 20) becomes (128, 100, 0, 0).
        for (int x = 0; x < image.width(); ++x) line[x] = qRgba(qRed(line[x]), 0, 0, qAlpha(line[x]));
    }
    return image;
}

// Indices 0 to 3 give labelled phones; any other index, negative ones included, gives the book.
QImage HelpIcon(int index, int size) {
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = size;
    // The phone takes the middle 56% of the width and 92% of the height.
    const QRectF phone(s * 0.22, s * 0.04, s * 0.56, s * 0.92);
    switch (index) {
    case 0: PaintPhone(p, phone, QColor(0x6b, 0x8f, 0xb8), QStringLiteral("CDU")); break;
    case 1: PaintPhone(p, phone, QColor(0x8f, 0x6b, 0xb8), QStringLiteral("DED")); break;
    case 2: PaintPhone(p, phone, QColor(0x5f, 0xa8, 0x8a), QStringLiteral("UFC")); break;
    case 3:
        PaintPhone(p, phone, QColor(0xa9, 0xb2, 0xbc), QStringLiteral("..."));
        break;
    default: {
        // The manual: an open book.
        p.setPen(QPen(QColor(0x1d, 0x2b, 0x3a), s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xfb, 0xfb, 0xf5));
        // The left page runs from the spine at 0.28 along a curve to the outer top corner, down
        // the outer edge and back along a lower curve to the spine at 0.86, so the spine dips
        // below the outer corners.
        QPainterPath left;
        left.moveTo(s * 0.5, s * 0.28);
        left.cubicTo(s * 0.38, s * 0.18, s * 0.2, s * 0.18, s * 0.08, s * 0.24);
        left.lineTo(s * 0.08, s * 0.82);
        left.cubicTo(s * 0.2, s * 0.76, s * 0.38, s * 0.76, s * 0.5, s * 0.86);
        left.closeSubpath();
        // Translate then scale maps x to s − x: the right page is the left page reflected across
        // the vertical centre line.
        QTransform mirror;
        mirror.translate(s, 0);
        mirror.scale(-1, 1);
        p.drawPath(left);
        p.drawPath(mirror.map(left));
        p.setPen(QPen(QColor(0x6b, 0x8f, 0xb8), s * 0.035));
        // Three text lines per page at 0.38, 0.50 and 0.62 of the size, each 0.02 lower at its
        // spine end, following the page curve.
        for (int k = 0; k < 3; ++k) {
            const qreal y = s * (0.38 + 0.12 * k);
            p.drawLine(QPointF(s * 0.16, y), QPointF(s * 0.4, y + s * 0.02));
            p.drawLine(QPointF(s * 0.6, y + s * 0.02), QPointF(s * 0.84, y));
        }
        break;
    }
    }
    return image;
}

QIcon MenuIcon(int index) {
    return QIcon(Small([index](QPainter& p) {
        switch (index) {
        case 0:  // Android: a green rounded head with two eyes
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3d, 0xdc, 0x84));
            // Pie angles 0 to 180 degrees give the upper half of the 12 px circle, ending at y 9;
            // the rectangle from y 10 fills out the body below.
            p.drawPie(QRectF(2, 3, 12, 12), 0, 180 * 16);
            p.drawRect(QRectF(2, 10, 12, 5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(5.5, 7), 1, 1);
            p.drawEllipse(QPointF(10.5, 7), 1, 1);
            break;
        case 1:  // iOS: a dark phone
            p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
            p.setBrush(QColor(0xee, 0xee, 0xee));
            p.drawRoundedRect(QRectF(4, 1, 8, 14), 2, 2);
            p.drawLine(QPointF(7, 13), QPointF(9, 13));
            break;
        case 2:  // PDF: a page with a red band
            p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 1, 10, 14));
            p.fillRect(QRectF(3.5, 9, 9, 4), QColor(0xd3, 0x2f, 0x2f));
            break;
        default:  // video: a play triangle on a frame
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xd3, 0x2f, 0x2f));
            p.drawRoundedRect(QRectF(1, 3, 14, 10), 3, 3);
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(6.5, 5.5), QPointF(11, 8), QPointF(6.5, 10.5)}));
            break;
        }
    }));
}

QIcon StatusIcon(StatusLook look) {
    return QIcon(Small([look](QPainter& p) {
        // There is no default case: a look not listed here leaves the icon fully transparent.
        switch (look) {
        case StatusLook::Success:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0x9d, 0x4f));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
            break;
        case StatusLook::Failed:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xd3, 0x2f, 0x2f));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
            break;
        case StatusLook::Waiting:  // an amber clock
            p.setPen(QPen(QColor(0xc7, 0x8a, 0x10), 1.5));
            p.setBrush(QColor(0xff, 0xf3, 0xd6));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(QColor(0x7a, 0x52, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
            break;
        case StatusLook::Updating:  // two blue arrows in a circle
            p.setPen(QPen(QColor(0x1f, 0x6f, 0xc5), 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Two 120-degree arcs half a turn apart leave two 60-degree gaps, where the arrowheads
            // are drawn.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 120 * 16);
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 120 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1f, 0x6f, 0xc5));
            p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(14, 7), QPointF(9.5, 5)}));
            p.drawPolygon(QPolygonF({QPointF(3, 14), QPointF(2, 9), QPointF(6.5, 11)}));
            break;
        case StatusLook::Idle:  // a grey ring with a dash: nothing to do here
            p.setPen(QPen(QColor(0x9a, 0xa3, 0xad), 1.5));
            p.setBrush(QColor(0xf1, 0xf3, 0xf5));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(QColor(0x7d, 0x87, 0x92), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
            break;
        }
    }));
}

QIcon ActivityIcon(int frame) {
    return QIcon(Small([frame](QPainter& p) {
        // A network plug whose three bars light up one after another.
        p.setPen(QPen(QColor(0x4a, 0x5a, 0x6a), 1));
        p.setBrush(QColor(0xe8, 0xee, 0xf4));
        p.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
        for (int bar = 0; bar < 3; ++bar) {
            // Frame 0 lights nothing; frames 1 to 3 light bar 0, 4 to 6 bars 0 and 1, 7 to 10 all
            // three (frame 7: (7 − 1) / 3 = 2).
            const bool lit = frame > 0 && (frame - 1) / 3 >= bar;
            p.setPen(Qt::NoPen);
            p.setBrush(lit ? QColor(0x2e, 0xb8, 0x5c) : QColor(0xb8, 0xc2, 0xcc));
            // Bars are 3, 5.5 and 8 high, all standing on y 12, at x 3.5, 7 and 10.5.
            const qreal h = 3 + 2.5 * bar;
            p.drawRect(QRectF(3.5 + 3.5 * bar, 12 - h, 2.5, h));
        }
    }));
}

QPixmap MfcdUseIcon(int use) {
    return Small([use](QPainter& p) {
        for (int k = 0; k < 2; ++k) {
            // Bit k picks pane k: use 2 lights only the right pane, 3 both; higher bits are
            // ignored.
            const bool on = (use >> k) & 1;
            const QRectF pane(1 + 8 * k, 3, 6, 10);
            p.setPen(QPen(on ? QColor(0x1f, 0x6f, 0xc5) : QColor(0xa0, 0xa8, 0xb0), 1));
            p.setBrush(on ? QColor(0x8f, 0xc1, 0xf5) : Qt::transparent);
            p.drawRect(pane);
        }
    });
}

QPixmap InstallationIcon(QChar launcherLetter, bool hooked) {
    return Small([launcherLetter, hooked](QPainter& p) {
        // An unhooked installation gets a dashed grey outline and a pale fill instead of the solid
        // green badge.
        p.setPen(hooked ? QPen(QColor(0x1e, 0x7a, 0x3c), 1) : QPen(QColor(0x8a, 0x92, 0x9a), 1, Qt::DashLine));
        p.setBrush(hooked ? QColor(0x2e, 0x9d, 0x4f) : QColor(0xe4, 0xe7, 0xea));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(hooked ? Qt::white : QColor(0x5a, 0x62, 0x6a));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(launcherLetter));
    });
}

QPixmap DoubleClickPointer() {
    QImage image = Blank(32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow's tip is at (1, 1), the hot spot the header names.
    const QPolygonF arrow({QPointF(1, 1), QPointF(1, 17), QPointF(5, 13), QPointF(8, 20), QPointF(10.5, 19),
                           QPointF(7.5, 12), QPointF(13, 12)});
    // A white outline around the black fill keeps the arrow visible on both light and dark
    // backgrounds.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    // Two small arcs: "click twice".
    p.setBrush(Qt::NoBrush);
    // Quarter arcs of radius 4 and 8 around (20, 22), each drawn twice: a wide white stroke first,
    // then a thin blue one on top, giving the blue a white border.
    for (int k = 0; k < 2; ++k) {
        const qreal r = 4 + 4 * k;
        p.setPen(QPen(Qt::white, 3));
        p.drawArc(QRectF(20 - r, 22 - r, 2 * r, 2 * r), 0, 90 * 16);
        p.setPen(QPen(QColor(0x1f, 0x6f, 0xc5), 1.5));
        p.drawArc(QRectF(20 - r, 22 - r, 2 * r, 2 * r), 0, 90 * 16);
    }
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace vantrel::artwork
