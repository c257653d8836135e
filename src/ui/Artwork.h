#pragma once
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "core/app/StatusLook.h"

class QPainter;
class QRect;

namespace vantrel::artwork {

// The program's own drawings, made with QPainter at the size asked for.

// The header picture behind the icons and texts.
void PaintHeaderBackground(QPainter& painter, const QRect& area);
// The export-settings badge: an amber tile with a monitor and two display panes.
QImage ExportIcon(int size);
// Only the red channel left (green and blue factors 0): the look while the left Ctrl key is held.
QImage RedOnly(const QImage& image);
// The amber of the export badge's tile, for tests that look at its pixels.
QColor ExportTileColor();
// Help icons 0 to 4: three companion-app aircraft, one to come, the manual.
QImage HelpIcon(int index, int size);
// Menu images of the help menus (16 by 16): 0 Android, 1 iOS, 2 PDF, 3 video.
QIcon MenuIcon(int index);
// The images of the status rows (16 by 16).
QIcon StatusIcon(StatusLook look);
// Adapter activity frames 0 to 10 (16 by 16); 0 is the resting image.
QIcon ActivityIcon(int frame);
// Which of the two MFCDs an installation exports (bit 0 MFCD 1, bit 1 MFCD 2), 16 by 16.
QPixmap MfcdUseIcon(int use);
// An installation's launcher (its letter: S, W, L, B, H or M) on a badge that is green while the
// export script is hooked and grey while it is not, 16 by 16.
QPixmap InstallationIcon(QChar launcherLetter, bool hooked);
// The double-click hint pointer (32 by 32, hot spot at (1, 1)): an arrow with two click marks.
QPixmap DoubleClickPointer();

}  // namespace vantrel::artwork
