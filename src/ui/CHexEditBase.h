#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QString>

class QMimeData;

namespace vantrel {

// Shows a block of bytes as rows of an address, hexadecimal byte values and characters, with
// a caret, a selection and a highlighted range; copies the selection to the clipboard as
// binary data and as text, and pastes binary data over the bytes (never past their end). It
// keeps its own copy of the bytes.
class CHexEditBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Clipboard format of copied bytes: a 32-bit little-endian count, then the bytes.
    static const QString kBinaryMime;
    static constexpr int kInset = 5;

    explicit CHexEditBase(QWidget* parent = nullptr);

    void SetData(const QByteArray& bytes, bool repaint = true);
    const QByteArray& Data() const { return data_; }

    // Clamped to the data; (-1, -1) clears. With moveCaret the caret goes to the selection.
    void SetSelection(int first, int last, bool moveCaret = false, bool repaint = true);
    int SelectionFirst() const { return selFirst_; }
    int SelectionLast() const { return selLast_; }
    void SetHighlight(int first, int last, bool repaint = true);
    // Puts the caret on the byte (its high or low digit) and scrolls it into view.
    void MakeVisible(int offset, bool highDigit = true);
    int CaretOffset() const { return caret_; }
    bool CaretOnLowDigit() const { return caretLow_; }
    // Whether the caret is drawn: the control has the focus and the caret's row is in view.
    bool CaretShown() const;

    void SetShowAddress(bool on, bool repaint = true);
    void SetShowCharacters(bool on, bool repaint = true);
    void SetReadOnly(bool on, bool repaint = true);
    bool ReadOnly() const { return readOnly_; }
    // Inset drawing area (5 pixels each side); lets bytes per row follow the width.
    void SetInset(bool on);
    void SetFitBytesPerRow(bool on);

    int BytesPerRow() const { return bytesPerRow_; }
    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }
    int VisibleRows() const { return visibleRows_; }
    int TopRow() const;
    // Texts of one row of the view (empty past the data).
    QString AddressText(int row) const;
    QString HexText(int row) const;
    QString CharacterText(int row) const;
    // The byte and digit under a viewport point (clamped to the data), or -1 without data.
    int OffsetAt(const QPoint& point, bool* lowDigit = nullptr) const;

    // The two clipboard forms of the selection; null without a selection.
    QMimeData* SelectionMimeData() const;
    // Overwrites bytes from the selection start (or the caret) with the binary form; the
    // number of bytes written.
    int PasteFrom(const QMimeData* mime);

public slots:
    void Copy();
    void Paste();
    void SelectAll();

signals:
    // Bytes were changed by a paste.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect Area() const;
    int AddressWidth() const;
    int HexWidth() const;
    int CharacterWidth() const;
    int TotalRows() const;
    void Relayout();
    // Moves the caret by digits, extending the selection from the anchor with Shift.
    void MoveCaret(int offset, bool low, bool extend);
    void DragTo(const QPoint& point);
    QRect DigitRect(int offset, bool low) const;
    static QString HexByte(unsigned char b);

    QByteArray data_;
    int caret_ = 0;
    bool caretLow_ = false;
    int selFirst_ = -1;
    int selLast_ = -1;
    int anchor_ = -1;
    int highFirst_ = -1;
    int highLast_ = -1;
    bool showAddress_ = false;
    int addressDigits_ = 8;
    bool showCharacters_ = false;
    int bytesPerRow_ = 16;
    bool fitBytesPerRow_ = false;
    bool inset_ = false;
    bool readOnly_ = false;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    int visibleRows_ = 0;

    // Mouse selection: where the button went down and whether a drag began.
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPoint_;
    int pressOffset_ = -1;
    QPoint lastMouse_;
    QBasicTimer autoScroll_;

    QColor addressBack_{0xF0, 0xF0, 0xF0};
    QColor addressText_{0x40, 0x40, 0x90};
    QColor highlightFill_{0xFF, 0xF2, 0xB0};
    QColor highlightFrame_{0xC0, 0x90, 0x00};
};

}  // namespace vantrel
