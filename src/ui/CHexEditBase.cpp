/*
 * Implements a hex viewer on QAbstractScrollArea. data_ holds the bytes. Relayout derives
 * character metrics, bytes per row and scroll ranges, and paintEvent draws the address, hex and
 * character columns of the visible rows. Vertical scrolling counts rows, while horizontal
 * scrolling counts pixels. The caret (caret_, with caretLow_ for the second hex digit), the
 * selection (selFirst_ to selLast_ around anchor_, -1 when empty) and a separate highlight range
 * are shared by the keys, the mouse, drag auto-scroll and the context menu. Copy puts a
 * length-prefixed binary block and a hex text on the clipboard; Paste overwrites bytes in place
 * from such a block without growing the data, then emits Changed.
 */
#include "ui/CHexEditBase.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QtEndian>

#include <algorithm>

namespace vantrel {

// Only clipboard data in this format can be pasted; it holds a 4-byte count followed by the bytes.
const QString CHexEditBase::kBinaryMime = QStringLiteral("application/x-vantrel-binarydata");

namespace {
constexpr int kMaxAutoScrollSteps = 7;
constexpr int kAutoScrollMs = 50;
}  // namespace

// A fixed-width font gives every character the same advance, which all the column arithmetic
// relies on.
CHexEditBase::CHexEditBase(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Relayout();
}

// For example, 0xA7 gives "A7": the high nibble 10 picks 'A' and the low nibble picks '7'.
QString CHexEditBase::HexByte(unsigned char b) {
    static const char kDigits[] = "0123456789ABCDEF";
    const QChar digits[2] = {QLatin1Char(kDigits[b >> 4]), QLatin1Char(kDigits[b & 0x0F])};
    return QString(digits, 2);
}

QRect CHexEditBase::Area() const {
    QRect r = viewport()->rect();
    return inset_ ? r.adjusted(kInset, kInset, -kInset, -kInset) : r;
}

// Five pixels separate the address from the hex digits.
int CHexEditBase::AddressWidth() const { return showAddress_ ? addressDigits_ * charWidth_ + 5 : 0; }
// Each byte takes two digits and a space, except the last. At 16 bytes that is 47 characters plus
// a 5-pixel gap.
int CHexEditBase::HexWidth() const { return (bytesPerRow_ * 3 - 1) * charWidth_ + 5; }
int CHexEditBase::CharacterWidth() const { return showCharacters_ ? bytesPerRow_ * charWidth_ : 0; }
// Rounds up: 33 bytes at 16 per row make 3 rows, and empty data makes 0.
int CHexEditBase::TotalRows() const { return (static_cast<int>(data_.size()) + bytesPerRow_ - 1) / bytesPerRow_; }
int CHexEditBase::TopRow() const { return verticalScrollBar()->value(); }

void CHexEditBase::Relayout() {
    const QFontMetrics metrics(font());
    // Both are at least 1, so the later divisions never divide by zero.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.height());
    const QRect area = Area();
    const int height = std::max(0, area.height());
    // Counts a partly shown last row: a height of 100 with lines of 16 gives 6 + 1 = 7, while the
    // scroll range below uses the 6 full rows.
    visibleRows_ = height / lineHeight_ + (height % lineHeight_ ? 1 : 0);

    bytesPerRow_ = 16;
    // With characters shown, a byte costs 4 columns; leftover columns count as one more byte when
    // there are at least 3, enough for its digits and its character without the trailing space.
    // For example, 500 px at 8 px per column gives 62 columns: 15 bytes with characters (remainder
    // 2), or 21 without (62 / 3 = 20, remainder 2).
    if (inset_ && fitBytesPerRow_) {
        const int room = std::max(0, area.width() - AddressWidth() - 5);
        const int perByte = showCharacters_ ? 4 : 3;
        const int roundUp = showCharacters_ ? 3 : 2;
        const int columns = room / charWidth_;
        bytesPerRow_ = columns / perByte + (columns % perByte >= roundUp ? 1 : 0);
        bytesPerRow_ = std::max(1, bytesPerRow_);
    }
    const int fullRows = height / lineHeight_;
    // With 100 rows and 6 full rows on screen, the top row runs from 0 to 94, so the last row can
    // be scrolled fully into view.
    verticalScrollBar()->setRange(0, std::max(0, TotalRows() - fullRows));
    verticalScrollBar()->setPageStep(std::max(1, fullRows));
    const int contentWidth = AddressWidth() + HexWidth() + CharacterWidth();
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - area.width()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    horizontalScrollBar()->setSingleStep(charWidth_);
}

void CHexEditBase::SetData(const QByteArray& bytes, bool repaint) {
    data_ = bytes;
    // detach gives data_ its own buffer, so in-place pastes never show up in the caller's
    // QByteArray.
    data_.detach();
    selFirst_ = selLast_ = anchor_ = -1;
    highFirst_ = highLast_ = -1;
    caret_ = 0;
    caretLow_ = false;
    Relayout();
    verticalScrollBar()->setValue(0);
    if (repaint) viewport()->update();
}

// Negative bounds or empty data clear the selection. Otherwise both ends are clamped to the last
// byte and put in order: (20, 5) on 10 bytes becomes (5, 9). An unchanged range returns early,
// without moving the caret or repainting.
void CHexEditBase::SetSelection(int first, int last, bool moveCaret, bool repaint) {
    if (data_.isEmpty() || first < 0 || last < 0) {
        first = last = -1;
    } else {
        const int end = static_cast<int>(data_.size()) - 1;
        first = std::min(first, end);
        last = std::min(last, end);
        if (first > last) std::swap(first, last);
    }
    if (first == selFirst_ && last == selLast_) return;
    selFirst_ = first;
    selLast_ = last;
    anchor_ = first;
    if (moveCaret && first >= 0) {
        caret_ = first;
        caretLow_ = false;
    }
    if (repaint) viewport()->update();
}

// Stored without clamping; paintEvent intersects it with each row, and a negative first byte means
// no highlight.
void CHexEditBase::SetHighlight(int first, int last, bool repaint) {
    highFirst_ = first;
    highLast_ = last;
    if (repaint) viewport()->update();
}

// Scrolls as little as needed. A row above the top becomes the top row; a row below the last full
// row becomes the bottom one. With 6 full rows and the top at 10, row 18 sets the top to 13.
void CHexEditBase::MakeVisible(int offset, bool highDigit) {
    if (data_.isEmpty()) return;
    caret_ = std::clamp(offset, 0, static_cast<int>(data_.size()) - 1);
    caretLow_ = !highDigit;
    const int row = caret_ / bytesPerRow_;
    const int fullRows = std::max(1, Area().height() / lineHeight_);
    QScrollBar* v = verticalScrollBar();
    if (row < v->value()) v->setValue(row);
    else if (row >= v->value() + fullRows) v->setValue(row - fullRows + 1);
    const QRect digit = DigitRect(caret_, caretLow_);
    const QRect area = Area();
    QScrollBar* h = horizontalScrollBar();
    if (digit.left() < area.left() + AddressWidth() && !showAddress_) h->setValue(h->value() - (area.left() - digit.left()));
    else if (digit.right() > area.right()) h->setValue(h->value() + digit.right() - area.right());
    else if (digit.left() < area.left()) h->setValue(h->value() - (area.left() - digit.left()));
    viewport()->update();
}

bool CHexEditBase::CaretShown() const {
    if (data_.isEmpty() || !hasFocus()) return false;
    const int row = caret_ / bytesPerRow_;
    // The caret is drawn only while the widget has focus and the caret's row lies inside the
    // visible rows.
    return row >= TopRow() && row < TopRow() + visibleRows_;
}

void CHexEditBase::SetShowAddress(bool on, bool repaint) {
    showAddress_ = on;
    Relayout();
    if (repaint) viewport()->update();
}

void CHexEditBase::SetShowCharacters(bool on, bool repaint) {
    showCharacters_ = on;
    Relayout();
    if (repaint) viewport()->update();
}

void CHexEditBase::SetReadOnly(bool on, bool repaint) {
    readOnly_ = on;
    if (repaint) viewport()->update();
}

void CHexEditBase::SetInset(bool on) {
    inset_ = on;
    Relayout();
    viewport()->update();
}

void CHexEditBase::SetFitBytesPerRow(bool on) {
    fitBytesPerRow_ = on;
    Relayout();
    viewport()->update();
}

QString CHexEditBase::AddressText(int row) const {
    if (row < 0 || row >= TotalRows()) return {};
    // The row's first offset in upper-case hex, padded to addressDigits_. Row 3 at 16 bytes per
    // row with 8 digits gives "00000030".
    return QStringLiteral("%1").arg(row * bytesPerRow_, addressDigits_, 16, QLatin1Char('0')).toUpper();
}

QString CHexEditBase::HexText(int row) const {
    if (row < 0 || row >= TotalRows()) return {};
    QString text;
    const int first = row * bytesPerRow_;
    const int last = std::min(first + bytesPerRow_, static_cast<int>(data_.size()));
    for (int i = first; i < last; ++i) {
        if (i > first) text += QLatin1Char(' ');
        text += HexByte(static_cast<unsigned char>(data_[i]));
    }
    return text;
}

QString CHexEditBase::CharacterText(int row) const {
    if (row < 0 || row >= TotalRows()) return {};
    QString text;
    const int first = row * bytesPerRow_;
    const int last = std::min(first + bytesPerRow_, static_cast<int>(data_.size()));
    for (int i = first; i < last; ++i) {
        const auto b = static_cast<unsigned char>(data_[i]);
        // Only printable ASCII from 0x20 to 0x7E is shown; every other byte appears as '.'.
        text += (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
    }
    return text;
}

// Each byte spans three character columns, and the low digit sits one character to the right. The
// row is taken relative to TopRow, so an offset that is off screen gives a rectangle outside the
// area.
QRect CHexEditBase::DigitRect(int offset, bool low) const {
    const QRect area = Area();
    const int row = offset / bytesPerRow_ - TopRow();
    const int column = offset % bytesPerRow_;
    const int x = area.left() + AddressWidth() - horizontalScrollBar()->value() + (column * 3 + (low ? 1 : 0)) * charWidth_;
    return QRect(x, area.top() + row * lineHeight_, charWidth_, lineHeight_);
}

// In the hex column each byte covers three cells. Cell 0 is the high digit, and both the second
// digit and the space count as low. At 8 px per character, x = 40 is cell 5, which is byte column
// 1, low digit. Points above the area map to the top row, and the column and offset are clamped to
// the row and data ends.
int CHexEditBase::OffsetAt(const QPoint& point, bool* lowDigit) const {
    if (data_.isEmpty()) return -1;
    const QRect area = Area();
    const int row = TopRow() + std::max(0, point.y() - area.top()) / lineHeight_;
    const int x = point.x() - area.left() + horizontalScrollBar()->value() - AddressWidth();
    int column = 0;
    bool low = false;
    if (showCharacters_ && x >= HexWidth()) {
        column = std::min(bytesPerRow_ - 1, (x - HexWidth()) / charWidth_);
    } else {
        const int cell = std::max(0, x) / charWidth_;
        column = std::min(bytesPerRow_ - 1, cell / 3);
        low = cell % 3 != 0;
    }
    const int offset = std::min(row * bytesPerRow_ + column, static_cast<int>(data_.size()) - 1);
    if (lowDigit) *lowDigit = low;
    return offset;
}

void CHexEditBase::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const QPalette pal = palette();
    p.fillRect(viewport()->rect(), pal.base());
    const QRect area = Area();
    p.setClipRect(area);
    // Every column's x is shifted left by the horizontal scroll position in pixels.
    const int left = area.left() - horizontalScrollBar()->value();
    const int hexLeft = left + AddressWidth();
    const int charLeft = hexLeft + HexWidth();
    const int ascent = QFontMetrics(font()).ascent();
    if (showAddress_)
        p.fillRect(QRect(left, area.top(), AddressWidth() - 3, area.height()), addressBack_);

    const int top = TopRow();
    for (int r = 0; r < visibleRows_ && top + r < TotalRows(); ++r) {
        const int row = top + r;
        const int y = area.top() + r * lineHeight_;
        const int first = row * bytesPerRow_;
        const int last = std::min(first + bytesPerRow_, static_cast<int>(data_.size())) - 1;
        if (showAddress_) {
            p.setPen(addressText_);
            p.drawText(left, y + ascent, AddressText(row));
        }
        // The highlighted range: filled and outlined behind the digits.
        const int hFirst = std::max(first, highFirst_), hLast = std::min(last, highLast_);
        if (highFirst_ >= 0 && hFirst <= hLast) {
            // The box covers the digits from hFirst to hLast without the trailing space: two bytes
            // take (1 * 3 + 2) = 5 characters, plus one pixel on each side.
            const QRect box(hexLeft + (hFirst - first) * 3 * charWidth_ - 1, y,
                            ((hLast - hFirst) * 3 + 2) * charWidth_ + 2, lineHeight_ - 1);
            p.fillRect(box, highlightFill_);
            p.setPen(highlightFrame_);
            p.drawRect(box);
        }
        for (int i = first; i <= last; ++i) {
            const int column = i - first;
            const bool selected = selFirst_ >= 0 && i >= selFirst_ && i <= selLast_;
            const auto b = static_cast<unsigned char>(data_[i]);
            const int hx = hexLeft + column * 3 * charWidth_;
            const int cx = charLeft + column * charWidth_;
            if (selected) {
                // The fill takes in the trailing space only when the next selected byte is on the
                // same row, so a selection reads as one band and stops at the last digits of a row
                // or of the selection.
                const bool joinNext = i < selLast_ && column + 1 < bytesPerRow_;
                p.fillRect(QRect(hx, y, (joinNext ? 3 : 2) * charWidth_, lineHeight_), pal.highlight());
                if (showCharacters_) p.fillRect(QRect(cx, y, charWidth_, lineHeight_), pal.highlight());
            }
            p.setPen(selected ? pal.highlightedText().color() : pal.text().color());
            p.drawText(hx, y + ascent, HexByte(b));
            if (showCharacters_)
                p.drawText(cx, y + ascent, (b >= 0x20 && b < 0x7F) ? QString(QChar(b)) : QStringLiteral("."));
        }
    }
    if (CaretShown()) {
        const QRect digit = DigitRect(caret_, caretLow_);
        p.fillRect(QRect(digit.left(), digit.top(), 2, digit.height()), pal.text());
    }
}

void CHexEditBase::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the visible rows, the fitted bytes per row and both scroll ranges.
    Relayout();
}

void CHexEditBase::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Relayout();
}

void CHexEditBase::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so that the caret appears, since CaretShown depends on focus.
    viewport()->update();
}

void CHexEditBase::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// A target before the start becomes the high digit of byte 0, and one past the end becomes the low
// digit of the last byte. Extending keeps the existing anchor, or takes the caret as the anchor on
// the first extension; a plain move clears the selection.
void CHexEditBase::MoveCaret(int offset, bool low, bool extend) {
    if (data_.isEmpty()) return;
    const int end = static_cast<int>(data_.size()) - 1;
    if (offset < 0) offset = 0, low = false;
    if (offset > end) offset = end, low = true;
    if (extend) {
        if (anchor_ < 0) anchor_ = caret_;
        const int anchor = anchor_;
        selFirst_ = std::min(anchor, offset);
        selLast_ = std::max(anchor, offset);
        anchor_ = anchor;
    } else {
        selFirst_ = selLast_ = anchor_ = -1;
    }
    MakeVisible(offset, !low);
}

void CHexEditBase::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::Paste)) return Paste();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int page = std::max(1, visibleRows_ - 1) * bytesPerRow_;
    // Counts hex digits across the data. For caret 5 on its high digit, `digit` is 10: Right gives
    // 11 (byte 5, low) and Left gives 9 (byte 4, low). At digit 0, Left asks for offset -1, which
    // MoveCaret clamps to byte 0, high digit.
    const int digit = caret_ * 2 + (caretLow_ ? 1 : 0);
    switch (event->key()) {
    case Qt::Key_Left: MoveCaret((digit - 1) / 2 - (digit == 0 ? 1 : 0), (digit - 1) % 2 != 0, shift); break;
    case Qt::Key_Right: MoveCaret((digit + 1) / 2, (digit + 1) % 2 != 0, shift); break;
    // Up on the first row and Down on the last row keep the caret where it is, but may still
    // extend the selection.
    case Qt::Key_Up: MoveCaret(caret_ - bytesPerRow_ < 0 ? caret_ : caret_ - bytesPerRow_, caretLow_, shift); break;
    case Qt::Key_Down:
        MoveCaret(caret_ + bytesPerRow_ >= data_.size() ? caret_ : caret_ + bytesPerRow_, caretLow_, shift);
        break;
    // A page is one row less than the visible rows. PageUp stops at the same column of the first
    // row.
    case Qt::Key_PageUp: MoveCaret(std::max(caret_ % bytesPerRow_, caret_ - page), caretLow_, shift); break;
    case Qt::Key_PageDown: {
        const int target = caret_ + page;
        MoveCaret(target < data_.size() ? target : static_cast<int>(data_.size()) - 1, caretLow_, shift);
        break;
    }
    case Qt::Key_Home: MoveCaret(0, false, shift); break;
    case Qt::Key_End: MoveCaret(static_cast<int>(data_.size()) - 1, false, shift); break;
    default:
        // Tab and Shift+Tab move the focus; typed characters never change the data.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A press clears the selection and records the press byte and point. No selection exists until the
// pointer moves past the drag distance.
void CHexEditBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    bool low = false;
    const int offset = OffsetAt(event->position().toPoint(), &low);
    if (offset < 0) return;
    selFirst_ = selLast_ = -1;
    anchor_ = offset;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = event->position().toPoint();
    pressOffset_ = offset;
    MakeVisible(offset, !low);
}

// The selection spans from the byte under the press to the byte under the pointer, whichever comes
// first.
void CHexEditBase::DragTo(const QPoint& point) {
    const int offset = OffsetAt(point);
    if (offset < 0 || pressOffset_ < 0) return;
    selFirst_ = std::min(pressOffset_, offset);
    selLast_ = std::max(pressOffset_, offset);
    anchor_ = pressOffset_;
    MakeVisible(offset, true);
}

void CHexEditBase::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    lastMouse_ = event->position().toPoint();
    if (!dragging_ && (lastMouse_ - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    DragTo(lastMouse_);
    const bool outside = !Area().contains(lastMouse_);
    // Leaving the area starts the 50 ms auto-scroll timer; coming back stops it.
    if (outside && !autoScroll_.isActive()) autoScroll_.start(kAutoScrollMs, this);
    else if (!outside) autoScroll_.stop();
}

void CHexEditBase::timerEvent(QTimerEvent* event) {
    if (event->timerId() != autoScroll_.timerId()) return QAbstractScrollArea::timerEvent(event);
    const QRect area = Area();
    if (!pressed_ || area.contains(lastMouse_)) {
        autoScroll_.stop();
        return;
    }
    // Further from the area, faster: one row per line height of distance, at most 7.
    const auto steps = [&](int distance) { return std::clamp(distance / lineHeight_ + 1, 1, kMaxAutoScrollSteps); };
    QScrollBar* v = verticalScrollBar();
    if (lastMouse_.y() < area.top()) v->setValue(v->value() - steps(area.top() - lastMouse_.y()));
    else if (lastMouse_.y() > area.bottom()) v->setValue(v->value() + steps(lastMouse_.y() - area.bottom()));
    QScrollBar* h = horizontalScrollBar();
    if (lastMouse_.x() < area.left()) h->setValue(h->value() - steps(area.left() - lastMouse_.x()) * charWidth_);
    else if (lastMouse_.x() > area.right()) h->setValue(h->value() + steps(lastMouse_.x() - area.right()) * charWidth_);
    // The pointer is clamped into the area so that the selection follows the edge that has just
    // scrolled into view.
    DragTo(QPoint(std::clamp(lastMouse_.x(), area.left(), area.right()),
                  std::clamp(lastMouse_.y(), area.top(), area.bottom())));
}

void CHexEditBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Ends the drag and the auto-scroll but keeps the selection.
        pressed_ = false;
        dragging_ = false;
        autoScroll_.stop();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CHexEditBase::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || data_.isEmpty()) return;
    bool low = false;
    caret_ = OffsetAt(event->position().toPoint(), &low);
    caretLow_ = low;
    // A double-click inside the highlight selects the whole highlighted range; anywhere else it
    // selects the single byte.
    if (highFirst_ >= 0 && caret_ >= highFirst_ && caret_ <= highLast_) SetSelection(highFirst_, highLast_);
    else SetSelection(caret_, caret_);
}

void CHexEditBase::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int offset = OffsetAt(event->pos());
        if (offset >= 0) {
            // A right-click outside the selection clears it and moves the caret; a click inside
            // keeps it, so Copy still applies to it.
            if (selFirst_ >= 0 && (offset < selFirst_ || offset > selLast_)) selFirst_ = selLast_ = -1;
            caret_ = offset;
            caretLow_ = false;
            viewport()->update();
        }
    }
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"), this, &CHexEditBase::Copy);
    copy->setEnabled(selFirst_ >= 0);
    QAction* paste = menu.addAction(tr("Paste"), this, &CHexEditBase::Paste);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Paste is offered only when the data is writable and the clipboard holds the binary format.
    paste->setEnabled(!readOnly_ && clip && clip->hasFormat(kBinaryMime));
    // A menu opened from the keyboard appears near the viewport's top-left corner instead of at
    // the pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(QPoint(5, 5));
    menu.exec(at);
}

QMimeData* CHexEditBase::SelectionMimeData() const {
    if (selFirst_ < 0 || data_.isEmpty()) return nullptr;
    const QByteArray bytes = data_.mid(selFirst_, selLast_ - selFirst_ + 1);
    // The block starts with a 4-byte little-endian count: three bytes give 03 00 00 00 followed by
    // the bytes.
    QByteArray binary(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), binary.data());
    binary += bytes;

    // One line per row of the view; the first line keeps the column of its first byte.
    QString text;
    // The text breaks lines where view rows end. The first line is indented only when the
    // selection holds at least a full row: from byte 18 at 16 per row, column 2 gives six spaces.
    int column = bytes.size() >= bytesPerRow_ ? selFirst_ % bytesPerRow_ : 0;
    text.fill(QLatin1Char(' '), column * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        text += HexByte(static_cast<unsigned char>(bytes[i]));
        const bool rowEnds = (selFirst_ + i + 1) % bytesPerRow_ == 0;
        if (i + 1 == bytes.size() || rowEnds) text += QLatin1Char('\n');
        else text += QLatin1Char(' ');
    }
    // The caller owns the result. Copy hands it to the clipboard, which takes ownership; a null
    // return means nothing is selected.
    auto* mime = new QMimeData;
    mime->setData(kBinaryMime, binary);
    mime->setText(text);
    return mime;
}

void CHexEditBase::Copy() {
    if (QMimeData* mime = SelectionMimeData()) QApplication::clipboard()->setMimeData(mime);
}

int CHexEditBase::PasteFrom(const QMimeData* mime) {
    // Returns the number of bytes written, which is 0 when nothing is pasted.
    if (readOnly_ || data_.isEmpty() || mime == nullptr || !mime->hasFormat(kBinaryMime)) return 0;
    const QByteArray binary = mime->data(kBinaryMime);
    if (binary.size() < 4) return 0;
    // The count is the sender's claim; never read past the bytes that came with it.
    const qsizetype claimed = qFromLittleEndian<quint32>(binary.constData());
    const int start = selFirst_ >= 0 ? selFirst_ : caret_;
    // The count is the smallest of the claimed count, the bytes sent and the room left. With 100
    // bytes of data, a start at 95 and 10 bytes claimed and sent, 5 are written. Bytes are
    // overwritten, never inserted.
    const int count = static_cast<int>(std::min({claimed, binary.size() - 4, data_.size() - start}));
    if (count <= 0) return 0;
    std::copy_n(binary.constData() + 4, count, data_.begin() + start);
    selFirst_ = start;
    selLast_ = start + count - 1;
    anchor_ = start;
    MakeVisible(selLast_, true);
    // Emitted only when at least one byte was written.
    emit Changed();
    return count;
}

void CHexEditBase::Paste() { PasteFrom(QApplication::clipboard()->mimeData()); }

void CHexEditBase::SelectAll() {
    if (data_.isEmpty()) return;
    SetSelection(0, static_cast<int>(data_.size()) - 1);
}

}  // namespace vantrel
