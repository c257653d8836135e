/*
 * Tests the hex view: the address, hex and character text of each row, visible-row counting and
 * scrolling, fitting bytes per row to the width, empty data and selection clamping. It also covers
 * copy and paste of a binary format that is a 4-byte little-endian count followed by the bytes,
 * keyboard caret movement by digit, row and page, and mouse click, drag, auto-scroll and
 * double-click. Helpers build byte patterns whose values reveal their offsets, and clipboard
 * payloads whose count prefix can disagree with the data. Several checks confirm that keys and
 * typing never alter the data.
 */
#include "ui/CHexEditBase.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace vantrel {

namespace {
// For offsets below 256, the byte at offset i holds i, so a value shows where it came from. For
// example, row 2 of `Counting(40)` begins with 0x20.
QByteArray Counting(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(i));
    return bytes;
}

// The count prefix is independent of `bytes.size()`, which lets tests claim more or fewer bytes
// than actually follow.
std::unique_ptr<QMimeData> Binary(quint32 claimedCount, const QByteArray& bytes) {
    QByteArray payload(4, '\0');
    qToLittleEndian<quint32>(claimedCount, payload.data());
    auto mime = std::make_unique<QMimeData>();
    mime->setData(CHexEditBase::kBinaryMime, payload + bytes);
    return mime;
}
}  // namespace

class CHexEditBaseTest : public QObject {
    Q_OBJECT
private slots:
    void rowsShowAddressHexAndCharacters() {
        CHexEditBase view;
        view.SetShowAddress(true);
        view.SetShowCharacters(true);
        QByteArray bytes = Counting(40);
        // The literal is split so that "\x7F" is not read together with the following c as one hex
        // escape. Offsets 16 to 19 become 'A', 'B', 0x7F and 'c'.
        bytes.replace(16, 4, "AB\x7F" "c");
        view.SetData(bytes);
        // Rows hold 16 bytes by default, and addresses are 8 hex digits, so row 1 starts at
        // "00000010".
        QCOMPARE(view.BytesPerRow(), 16);
        QCOMPARE(view.AddressText(0), QStringLiteral("00000000"));
        QCOMPARE(view.AddressText(1), QStringLiteral("00000010"));
        QCOMPARE(view.HexText(1), QStringLiteral("41 42 7F 63 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"));
        // The byte 0x7F and the control bytes 0x14 to 0x1F all show as '.'.
        QCOMPARE(view.CharacterText(1), QStringLiteral("AB.c............"));
        // Row 2 covers offsets 32 to 39, only 8 bytes of 40. Row 3 lies past the end and is empty.
        QCOMPARE(view.HexText(2), QStringLiteral("20 21 22 23 24 25 26 27"));
        QCOMPARE(view.HexText(3), QString());
    }

    void visibleRowsCountAPartialRowAndScrollingCoversTheRest() {
        CHexEditBase view;
        view.SetInset(true);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SetData(Counting(1000));
        // The inset is taken off both the top and the bottom.
        const int height = view.viewport()->height() - 2 * CHexEditBase::kInset;
        // A partial row counts as visible: with a height of 170 and a line height of 16, this
        // gives 10 + 1 = 11 rows.
        const int expected = height / view.LineHeight() + (height % view.LineHeight() ? 1 : 0);
        QCOMPARE(view.VisibleRows(), expected);
        // The scroll maximum is the total row count minus the fully visible rows. For example,
        // 1000 bytes make (1000 + 15) / 16 = 63 rows, so with 10 full rows the maximum is 53.
        QCOMPARE(view.verticalScrollBar()->maximum(), (1000 + 15) / 16 - height / view.LineHeight());

        // The end of the data is brought into view.
        view.MakeVisible(999);
        QVERIFY(view.TopRow() > 0);
        // Offset 999 is on row 62, which must lie in the half-open range from TopRow to TopRow +
        // VisibleRows.
        QVERIFY(view.TopRow() <= 999 / 16);
        QVERIFY(999 / 16 < view.TopRow() + view.VisibleRows());
    }

    void fittingBytesPerRowFollowsTheWidth() {
        CHexEditBase view;
        view.SetInset(true);
        view.SetFitBytesPerRow(true);
        // With no vertical scroll bar, the viewport width depends only on the widget width.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(1000, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int wide = view.BytesPerRow();
        QVERIFY(wide > 16);
        view.resize(30, 200);
        // At 30 pixels no full row fits, and the row width bottoms out at 1 byte.
        QCOMPARE(view.BytesPerRow(), 1);
        view.SetShowCharacters(true);
        view.resize(1000, 200);
        // The character column takes some of the width, so fewer bytes fit at the same size.
        QVERIFY(view.BytesPerRow() < wide);
    }

    void emptyDataShowsNothingAndHidesTheCaret() {
        CHexEditBase view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        view.SetData(Counting(10));
        // The caret is only shown once focus arrives, which QTRY waits for.
        QTRY_VERIFY(view.hasFocus());
        QVERIFY(view.CaretShown());
        view.SetData({});
        QCOMPARE(view.HexText(0), QString());
        QVERIFY(!view.CaretShown());
        // With no data, a selection request is ignored; -1 means no selection.
        view.SetSelection(0, 5);
        QCOMPARE(view.SelectionFirst(), -1);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);  // nothing to move over
        QCOMPARE(view.SelectionFirst(), -1);
    }

    void selectionsAreClampedToTheData() {
        CHexEditBase view;
        view.SetData(Counting(100));
        // The end offset 500 clamps to the last byte, 99. With the third argument true, the caret
        // ends at the start, 90.
        view.SetSelection(90, 500, true);
        QCOMPARE(view.SelectionFirst(), 90);
        QCOMPARE(view.SelectionLast(), 99);
        QCOMPARE(view.CaretOffset(), 90);
        // When both ends are past the data, both clamp to the last byte, 99.
        view.SetSelection(700, 800);
        QCOMPARE(view.SelectionFirst(), 99);
        QCOMPARE(view.SelectionLast(), 99);
    }

    void pasteWritesNoFurtherThanTheEndOfTheData_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("claimed");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("written");
        // The number of bytes written is the smallest of the claimed count, the bytes sent and the
        // room before the end. Here only 5 bytes remain after offset 95.
        QTest::newRow("10 bytes at 95 of 100") << 95 << 10 << 10 << false << 5;
        QTest::newRow("fits whole") << 10 << 10 << 10 << false << 10;
        QTest::newRow("count claims more than came") << 10 << 1000 << 3 << false << 3;
        QTest::newRow("count claims less than came") << 10 << 2 << 8 << false << 2;
        QTest::newRow("read-only") << 10 << 10 << 10 << true << 0;
        QTest::newRow("empty payload") << 10 << 0 << 0 << false << 0;
    }

    void pasteWritesNoFurtherThanTheEndOfTheData() {
        QFETCH(int, start);
        QFETCH(int, claimed);
        QFETCH(int, sent);
        QFETCH(bool, readOnly);
        QFETCH(int, written);
        CHexEditBase view;
        view.SetData(QByteArray(100, '\0'));
        view.SetReadOnly(readOnly);
        view.SetSelection(start, start);
        // `Changed` fires once for a paste that writes anything, and not at all when nothing is
        // written.
        QSignalSpy changed(&view, &CHexEditBase::Changed);
        const auto mime = Binary(static_cast<quint32>(claimed), QByteArray(sent, '\xAA'));
        QCOMPARE(view.PasteFrom(mime.get()), written);
        // A paste overwrites in place and never grows the data.
        QCOMPARE(view.Data().size(), 100);
        QCOMPARE(view.Data().count('\xAA'), written);
        QCOMPARE(changed.count(), written > 0 ? 1 : 0);
        if (written > 0) {
            QCOMPARE(view.Data().indexOf('\xAA'), start);
            QCOMPARE(view.SelectionFirst(), start);
            // The selection covers exactly the bytes written; for example, a start of 95 with 5
            // written gives 95 to 99.
            QCOMPARE(view.SelectionLast(), start + written - 1);
        }
    }

    void pasteWithoutDataOrBinaryFormatDoesNothing() {
        CHexEditBase view;
        const auto mime = Binary(4, "abcd");
        // A view without data ignores even a well-formed binary payload, and plain text is never
        // parsed as hex.
        QCOMPARE(view.PasteFrom(mime.get()), 0);
        view.SetData(Counting(8));
        QMimeData text;
        text.setText(QStringLiteral("41 42"));
        QCOMPARE(view.PasteFrom(&text), 0);
        QCOMPARE(view.Data(), Counting(8));
    }

    void copyGivesTheBytesAndTheirTextOneLinePerRow_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("text");
        QTest::newRow("longer than a row keeps the first column") << 14 << 33
            << QString(42, ' ') + "0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n20 21\n";
        QTest::newRow("shorter than a row starts at the left") << 14 << 16 << QStringLiteral("0E 0F\n10\n");
        QTest::newRow("one byte") << 5 << 5 << QStringLiteral("05\n");
    }

    void copyGivesTheBytesAndTheirTextOneLinePerRow() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, text);
        CHexEditBase view;
        view.SetData(Counting(64));
        view.SetSelection(first, last);
        std::unique_ptr<QMimeData> mime(view.SelectionMimeData());
        QVERIFY(mime);
        QCOMPARE(mime->text(), text);
        const QByteArray binary = mime->data(CHexEditBase::kBinaryMime);
        // The count prefix equals the number of selected bytes; for 14 to 33, that is 20.
        QCOMPARE(qFromLittleEndian<quint32>(binary.constData()), static_cast<quint32>(last - first + 1));
        QCOMPARE(binary.mid(4), Counting(64).mid(first, last - first + 1));

        // What one view copies, another pastes.
        CHexEditBase other;
        other.SetData(QByteArray(64, '\0'));
        // The copied payload pastes at the other view's caret at offset 0, so the round trip
        // reproduces the same 20 bytes there.
        QCOMPARE(other.PasteFrom(mime.get()), last - first + 1);
        QCOMPARE(other.Data().mid(0, last - first + 1), Counting(64).mid(first, last - first + 1));
    }

    void copyWithoutSelectionGivesNothing() {
        CHexEditBase view;
        view.SetData(Counting(8));
        // Copying with no selection yields null, not an empty payload.
        QVERIFY(view.SelectionMimeData() == nullptr);
    }

    void keysMoveByDigitRowAndPageAndExtendWithShift() {
        CHexEditBase view;
        view.resize(500, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SetData(Counting(200));
        view.setFocus();
        // The caret moves one hex digit at a time: the first Right goes to the low digit of byte
        // 0, and the second to the high digit of byte 1.
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretOffset(), 0);
        QVERIFY(view.CaretOnLowDigit());
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CaretOffset(), 1);
        QVERIFY(!view.CaretOnLowDigit());
        QTest::keyClick(&view, Qt::Key_Down);
        // Down adds one row of 16: 1 becomes 17.
        QCOMPARE(view.CaretOffset(), 17);
        // Left from the high digit of 17 lands on the low digit of 16.
        QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(view.CaretOffset(), 16);
        QVERIFY(view.CaretOnLowDigit());
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.CaretOffset(), 199);
        QCOMPARE(view.SelectionFirst(), 16);
        QCOMPARE(view.SelectionLast(), 199);
        QTest::keyClick(&view, Qt::Key_PageUp);
        QCOMPARE(view.SelectionFirst(), -1);
        // Without Shift, the selection clears, and PageUp moves up by VisibleRows - 1 rows but not
        // above row 0, keeping the column 199 % 16 = 7. For example, with 12 visible rows the
        // caret moves from 199 to 23.
        QCOMPARE(view.CaretOffset(), std::max(199 % 16, 199 - (view.VisibleRows() - 1) * 16));
        const int beforePageDown = view.CaretOffset();
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.CaretOffset(), std::min(199, beforePageDown + (view.VisibleRows() - 1) * 16));
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.CaretOffset(), 0);
        QTest::keyClick(&view, Qt::Key_Up);
        // Up on row 0 leaves the caret where it is.
        QCOMPARE(view.CaretOffset(), 0);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.SelectionLast(), 199);
        QTest::keyClick(&view, Qt::Key_X);  // typing never changes the data
        QCOMPARE(view.Data(), Counting(200));
    }

    void clickPutsTheCaretAndDragSelectsWithAutoScroll() {
        CHexEditBase view;
        view.SetShowAddress(true);
        view.resize(500, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SetData(Counting(1024));
        QWidget* port = view.viewport();
        // The address column is taken as 8 characters plus a 5-pixel gap.
        const int address = 8 * view.CharWidth() + 5;
        // The low digit of byte 2 of row 1.
        const QPoint byte18(address + 7 * view.CharWidth() + 1, view.LineHeight() + view.LineHeight() / 2);
        QTest::mousePress(port, Qt::LeftButton, {}, byte18);
        QCOMPARE(view.CaretOffset(), 18);
        QVERIFY(view.CaretOnLowDigit());
        // Cell 12 is the first digit of byte 4 in row 1, which is offset 20.
        const QPoint byte20(address + 12 * view.CharWidth() + 1, byte18.y());
        QTest::mouseMove(port, byte20);
        QCOMPARE(view.SelectionFirst(), 18);
        QCOMPARE(view.SelectionLast(), 20);

        // Held below the view, the selection keeps growing as the view scrolls.
        QTest::mouseMove(port, QPoint(byte20.x(), port->height() + 60));
        // With the button held below the viewport, the view keeps scrolling on its own, which QTRY
        // waits for.
        QTRY_VERIFY(view.TopRow() > 3);
        QVERIFY(view.SelectionLast() > 16 * view.TopRow());
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(byte20.x(), port->height() + 60));
        const int top = view.TopRow();
        QTest::qWait(150);
        // Releasing the button stops auto-scroll, so the top row stays the same over 150 ms.
        QCOMPARE(view.TopRow(), top);
    }

    void doubleClickSelectsTheHighlightOrTheCaretByte() {
        CHexEditBase view;
        view.resize(500, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SetData(Counting(64));
        view.SetHighlight(2, 6);
        // Without an address column, byte n starts at cell 3n. Byte 4 lies inside the highlight 2
        // to 6, so a double-click selects the whole highlight.
        const QPoint byte4(4 * 3 * view.CharWidth() + 1, view.LineHeight() / 2);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, byte4);
        QCOMPARE(view.SelectionFirst(), 2);
        QCOMPARE(view.SelectionLast(), 6);
        const QPoint byte9(9 * 3 * view.CharWidth() + 1, view.LineHeight() / 2);
        // Byte 9 lies outside the highlight, so a double-click selects only that byte.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, byte9);
        QCOMPARE(view.SelectionFirst(), 9);
        QCOMPARE(view.SelectionLast(), 9);
    }
};

}  // namespace vantrel

// `QTEST_MAIN` creates the application needed for widgets, the clipboard formats and events, then
// runs each private slot.
QTEST_MAIN(vantrel::CHexEditBaseTest)
#include "CHexEditBaseTest.moc"
