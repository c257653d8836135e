/*
 * Drives the plane-status debug window through a Rig that feeds it parsed indication text, sets
 * its clock and keeps every command it sends. The tests check the element table's six columns and
 * formatting, red marking of a changed value, the fifty-entry recording history, the device boxes
 * and send box, the split between list and hex view, mapping a table row to bytes in the hex view,
 * clipboard copy and the context menu, and CSV and XLSX saves read back by an outside python3.
 * Each slot builds its own Rig, so no state carries over between tests.
 */
#include "ui/CDialogPlaneStatusDebug.h"

#include "core/cockpit/IndicationParser.h"
#include "ui/CHexEditBase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

namespace vantrel {

namespace {

// An element starts with this line of 41 dashes: the next line is its name and any lines after it
// are its values, as the copy test shows with A holding "1,5" and B holding nothing.
const std::string kSep(41, '-');

// Each part gets a newline after it, the last one too, so {kSep, "A", "1"} becomes the dashes,
// "\nA\n1\n".
std::string Lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += p + "\n";
    return out;
}

// An empty string on a failed open makes the first test stop at its emptiness check instead of
// feeding nothing.
std::string InsPage() {
    QFile file(QStringLiteral(VANTREL_TESTDATA "/indication/f16c_INS.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A recorder window, shown, with a clock the test sets and the commands it sends kept.
struct Rig {
    // Members are built in declaration order, so sent and now exist before the dialog gets lambdas
    // that capture this. The send callback always reports success, and the clock reads now, so a
    // test moves time just by changing now. The dialog is shown because a hidden one ignores fed
    // text.
    Rig() : dialog([this](std::string_view text) {
                sent.emplace_back(text);
                return true;
            }) {
        dialog.SetClock([this] { return now; });
        dialog.show();
    }
    // A parse failure marks the test failed and returns from Feed only. The raw bytes go along
    // with the parsed list so the hex view can show them; device and plane default to 6.
    void Feed(const std::string& text, std::uint16_t device = 6, std::uint16_t plane = 6) {
        const auto list = ParseIndicationText(text);
        QVERIFY2(list.has_value(), "the fed text parses");
        dialog.ShowIndication(device, plane, *list, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }
    // A row counts as changed when its Value column (column 2) is drawn in pure red, 255, 0, 0.
    bool Red(int row) const {
        const QAbstractItemModel* model = dialog.ElementList()->model();
        return model->data(model->index(row, 2), Qt::ForegroundRole).value<QBrush>().color() == QColor(255, 0, 0);
    }
    QString Cell(int row, int column) const {
        const QAbstractItemModel* model = dialog.ElementList()->model();
        return model->data(model->index(row, column)).toString();
    }

    std::vector<std::string> sent;
    std::uint32_t now = 1000;
    CDialogPlaneStatusDebug dialog;
};

// Runs a python3 snippet with one file argument; its standard output as UTF-8.
QString Python(const QString& script, const QString& file) {
    // Waits up to 30 seconds; on a timeout or a nonzero exit the returned text carries python's
    // standard error, so a failing comparison shows the cause.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput());
}

}  // namespace

class CDialogPlaneStatusDebugTest : public QObject {
    Q_OBJECT
private slots:
    void theF16cPageShowsItsElementsAndAChangeInRed() {
        const std::string page = InsPage();
        QVERIFY(!page.empty());
        Rig rig;
        rig.Feed(page);
        QAbstractItemModel* model = rig.dialog.ElementList()->model();
        QVERIFY(model->rowCount() > 10);
        QCOMPARE(model->columnCount(), 6);
        // The table's column titles, in order; the copy and save tests expect the same six.
        const QStringList titles = {"No.", "Name", "Value", "Value (Hexa)", "Value Count", "Separator"};
        for (int c = 0; c < 6; ++c) QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // The first row keeps the value's leading spaces ("  1") and gives its three bytes in hex,
        // 0x202031.
        QCOMPARE(rig.Cell(0, 0), QStringLiteral("0001"));
        QCOMPARE(rig.Cell(0, 1), QStringLiteral("INS_SelectedSteerpoint"));
        QCOMPARE(rig.Cell(0, 2), QStringLiteral("  1"));
        QCOMPARE(rig.Cell(0, 3), QStringLiteral("0x202031"));
        QCOMPARE(rig.Cell(0, 4), QStringLiteral("1"));

        // Changing one digit of the latitude alters exactly one element, so exactly one row may
        // turn red; a second red row fails the QCOMPARE on red.
        std::string moved = page;
        moved.replace(moved.find("N 43o06.2'"), 10, "N 43o06.3'");
        rig.now += 1;
        rig.Feed(moved);
        int red = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (rig.Red(r)) {
                QCOMPARE(red, -1);
                red = r;
            }
        QVERIFY(red >= 0);
        QCOMPARE(rig.Cell(red, 2), QStringLiteral("N 43o06.3'"));
        // Three ticks later, with the same text fed again, the row is no longer red.
        rig.now += 3;
        rig.Feed(moved);
        QVERIFY(!rig.Red(red));
    }

    // Hiding the window is enough for it to drop the message: no rows appear.
    void aHiddenWindowLooksAtNoMessage() {
        Rig rig;
        rig.dialog.hide();
        rig.Feed(Lines({kSep, "A", "1"}));
        QCOMPARE(rig.dialog.ElementList()->model()->rowCount(), 0);
    }

    // Fifty-one feeds carry values 0 to 50. The history stops at fifty snapshots, listed as 1 to
    // 50, and recording ends by itself, so the button reads Record again. Row 4 therefore holds
    // the fifth feed, value 4.
    void recordingFillsTheHistoryUpToFiftyAndTheButtonFollows() {
        Rig rig;
        QCOMPARE(rig.dialog.RecordButton()->text(), QStringLiteral("Record"));
        QTest::mouseClick(rig.dialog.RecordButton(), Qt::LeftButton);
        QCOMPARE(rig.dialog.RecordButton()->text(), QStringLiteral("Stop"));
        for (int i = 0; i < 51; ++i) {
            rig.now += 1;
            rig.Feed(Lines({kSep, "A", std::to_string(i)}));
        }
        QCOMPARE(rig.dialog.HistoryList()->count(), 50);
        QCOMPARE(rig.dialog.HistoryList()->item(49)->text(), QStringLiteral("50"));
        QCOMPARE(rig.dialog.RecordButton()->text(), QStringLiteral("Record"));

        // Choosing a history row shows that snapshot.
        rig.dialog.HistoryList()->setCurrentRow(4);
        QCOMPARE(rig.Cell(0, 2), QStringLiteral("4"));
        QVERIFY(rig.Red(0));

        // Clear History empties both the list widget and the recorder's stored snapshots.
        QTest::mouseClick(rig.dialog.ClearHistoryButton(), Qt::LeftButton);
        QCOMPARE(rig.dialog.HistoryList()->count(), 0);
        QVERIFY(rig.dialog.Recorder().History().empty());
    }

    // Boxes 3 on, 6 on, 3 off, then Clear All send the first four expected commands in that order,
    // and Clear All unchecks box 6 too. Return in the send box and the Send button each send the
    // box's text unchanged, and the box keeps it.
    void deviceBoxesClearAllAndTheSendBoxTalkToTheScript() {
        Rig rig;
        QTest::mouseClick(rig.dialog.DeviceBox(3), Qt::LeftButton);
        QTest::mouseClick(rig.dialog.DeviceBox(6), Qt::LeftButton);
        QTest::mouseClick(rig.dialog.DeviceBox(3), Qt::LeftButton);
        QTest::mouseClick(rig.dialog.ClearAllButton(), Qt::LeftButton);
        QVERIFY(!rig.dialog.DeviceBox(6)->isChecked());
        rig.dialog.SendBox()->setPlainText(QStringLiteral("dcsworld,2,0,2,4,6,0,0,0"));
        rig.dialog.SendBox()->setFocus();
        QTest::keyClick(rig.dialog.SendBox(), Qt::Key_Return);
        QTest::mouseClick(rig.dialog.SendButton(), Qt::LeftButton);
        const std::vector<std::string> expected = {
            "dcsworld,2,0,2,7,1,3,1,1", "dcsworld,2,0,2,7,1,6,1,1", "dcsworld,2,0,2,7,1,3,1,0",
            "dcsworld,2,0,2,7,1,0,1,2", "dcsworld,2,0,2,4,6,0,0,0", "dcsworld,2,0,2,4,6,0,0,0",
        };
        QCOMPARE(rig.sent, expected);
        QCOMPARE(rig.dialog.SendBox()->toPlainText(), QStringLiteral("dcsworld,2,0,2,4,6,0,0,0"));
    }

    void theListSharesTheWidthWithTheHexViewWhenItIsShown() {
        Rig rig;
        rig.dialog.resize(1005, 636);
        // Hex view hidden: the list starts at x 185 and is 1005 - 195 = 810 wide, 600 high at y
        // 26. QTRY waits for the resize to be laid out.
        QTRY_COMPARE(rig.dialog.ElementList()->geometry(), QRect(185, 26, 1005 - 195, 600));
        QVERIFY(rig.dialog.HexView()->isHidden());
        rig.dialog.ToggleHexView();
        // Hex view shown: the 810 pixels become two 400-wide panes with a 10-pixel gap, so the hex
        // view starts at 185 + 400 + 10 = 595. Hiding it again gives the list back all 810.
        QCOMPARE(rig.dialog.ElementList()->geometry(), QRect(185, 26, 400, 600));
        QCOMPARE(rig.dialog.HexView()->geometry(), QRect(595, 26, 400, 600));
        QVERIFY(rig.dialog.HexView()->isVisible());
        rig.dialog.ToggleHexView();
        QCOMPARE(rig.dialog.ElementList()->geometry(), QRect(185, 26, 810, 600));
    }

    void choosingARowSelectsItsNameInTheHexView() {
        Rig rig;
        rig.dialog.ToggleHexView();
        const std::string text = Lines({kSep, "N", "1", kSep, "M", "N", kSep, "N", "3"});
        rig.Feed(text);
        QCOMPARE(rig.dialog.HexView()->Data().size(), static_cast<qsizetype>(text.size()));
        // Row 2 repeats the name N, and the table shows it as "2.N".
        QCOMPARE(rig.Cell(2, 1), QStringLiteral("2.N"));
        rig.dialog.ElementList()->setCurrentIndex(rig.dialog.ElementList()->model()->index(2, 1));
        // second is the offset just past the newline of the second "\nN\n" in the text; the hex
        // view selects exactly that one byte. In the view's data the next byte reads as NUL, where
        // the fed text has a newline.
        const int second = static_cast<int>(text.find("\nN\n", text.find("\nN\n") + 1)) + 1;
        QCOMPARE(rig.dialog.HexView()->SelectionFirst(), second);
        QCOMPARE(rig.dialog.HexView()->SelectionLast(), second);
        QCOMPARE(rig.dialog.HexView()->Data().at(second + 1), '\0');
    }

    void copyGivesTitlesAndRowsWithTabsAndCrLf() {
        Rig rig;
        rig.Feed(Lines({kSep, "A", "1,5", kSep, "B"}));
        QTableView* list = rig.dialog.ElementList();
        list->setFocus();
        // After Ctrl+D no row is selected, so Ctrl+C copies the title line alone; Ctrl+A then
        // selects every row. Cells are tab-separated and every line ends in CRLF, and B, which has
        // no value, gets empty Value and hex cells and a count of 0.
        QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        const QString titles = QStringLiteral("No.\tName\tValue\tValue (Hexa)\tValue Count\tSeparator\r\n");
        QCOMPARE(QApplication::clipboard()->text(), titles);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 titles + "0001\tA\t1,5\t0x312C35\t1\t\r\n0002\tB\t\t\t0\t\r\n");
        std::unique_ptr<QMenu> menu(rig.dialog.BuildContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        QCOMPARE(texts, (QStringList{"Copy to clipboard", "Save to CSV", "Save to XLS", "Remove all items",
                                     "Show/Hide Hexa view"}));
        // Index 4 counts a separator, so it reaches the fourth listed text.
        menu->actions().at(4)->trigger();  // "Remove all items"
        QCOMPARE(list->model()->rowCount(), 0);
    }

    // The files a user saves, read back by python's csv module and by openpyxl.
    void savedCsvAndXlsxFilesReadBackUnchanged() {
        Rig rig;
        rig.Feed(Lines({kSep, "INS_LAT_Scratchpad", "N 43o06.2'", kSep, "Pair", "1,5", kSep, "Quote", "say \"hi\"",
                        kSep, "Multi", "x", "y"}));
        QTemporaryDir dir;
        QString path;
        bool comma = true;
        // The chooser stands in for the file dialogs: it returns path and, when asked, reports
        // whether commas separate the fields.
        rig.dialog.SetFileChooser([&](CDialogPlaneStatusDebug::FileKind, bool* c) {
            if (c) *c = comma;
            return path;
        });
        // One line per row, with cells joined by | and a line break inside a cell written as \n.
        // Multi's two values come back joined by a line break, and its hex is the bytes of that
        // joined text.
        const QString expected = QStringLiteral(
            "No.|Name|Value|Value (Hexa)|Value Count|Separator\n"
            "0001|INS_LAT_Scratchpad|N 43o06.2'|0x4E2034336F30362E3227|1|\n"
            "0002|Pair|1,5|0x312C35|1|\n"
            "0003|Quote|say \"hi\"|0x7361792022686922|1|\n"
            "0004|Multi|x\\ny|0x780A79|2|1100000000000000\n");
        // The file is read as UTF-16, and its name picks comma or tab as the delimiter. Any
        // embedded line break is printed escaped, so each row stays on one output line.
        const QString csvScript = QStringLiteral(
            "import csv, sys\n"
            "sep = ',' if sys.argv[1].endswith('comma.csv') else '\\t'\n"
            "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
            "    for row in csv.reader(f, delimiter=sep):\n"
            "        print('|'.join(c.replace('\\n', '\\\\n') for c in row))\n");
        // Both separators must give the same rows, quotes and commas inside cells included.
        for (bool useComma : {true, false}) {
            comma = useComma;
            path = dir.filePath(useComma ? "comma.csv" : "tab.csv");
            rig.dialog.SaveToCsv();
            QCOMPARE(Python(csvScript, path), expected);
        }
        path = dir.filePath("list.xlsx");
        rig.dialog.SaveToXlsx();
        // The workbook must hold a sheet named result; empty cells come back as None and print as
        // empty text.
        QCOMPARE(Python(QStringLiteral("import openpyxl, sys\n"
                                       "sheet = openpyxl.load_workbook(sys.argv[1])['result']\n"
                                       "for row in sheet.iter_rows(values_only=True):\n"
                                       "    print('|'.join('' if c is None else c.replace('\\n', '\\\\n') for c in row))\n"),
                        path),
                 expected);
    }
};

}  // namespace vantrel

QTEST_MAIN(vantrel::CDialogPlaneStatusDebugTest)
#include "CDialogPlaneStatusDebugTest.moc"
