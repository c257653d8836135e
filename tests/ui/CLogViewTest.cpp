/*
 * Tests CLogView against a LogRecordBuffer. Records appended after the view exists appear only on
 * Refresh. The subsystem and lowest-level combo boxes narrow the shown lines, including records
 * that arrive later. The shown lines are then copied to the clipboard and saved through a
 * replaceable file chooser.
 */
#include "ui/CLogView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace vantrel {

class CLogViewTest : public QObject {
    Q_OBJECT
private slots:
    void filtersBySubsystemAndLowestLevelThenCopiesAndSaves() {
        LogRecordBuffer log;
        log.Append(LogLevel::Info, "sim", "script installed", 0);
        log.Append(LogLevel::Warning, "net", "port 9100 busy", 1000);
        CLogView view(log);
        log.Append(LogLevel::Error, "sim", "options.lua unreadable", 2000);
        log.Append(LogLevel::Debug, "net", "datagram", 3000);
        // The view was built with two records, so the two appended since show only after this.
        view.Refresh();
        QCOMPARE(view.ShownLines().size(), 4);
        // Four shown lines give three newlines: the text edit holds no trailing newline.
        QCOMPARE(view.Lines()->toPlainText().count('\n'), 3);

        view.SubsystemFilter()->setCurrentIndex(view.SubsystemFilter()->findData(QStringLiteral("sim")));
        // The last Append argument is milliseconds, so 2000 prints as 00:00:02.000, and the level
        // is padded to five characters.
        QCOMPARE(view.ShownLines(), (QStringList{"1970-01-01 00:00:00.000 INFO  sim: script installed",
                                                 "1970-01-01 00:00:02.000 ERROR sim: options.lua unreadable"}));
        // With Warning as the lowest level, only the sim Error record passes both filters.
        view.LevelFilter()->setCurrentIndex(view.LevelFilter()->findData(static_cast<int>(LogLevel::Warning)));
        QCOMPARE(view.ShownLines().size(), 1);
        QCOMPARE(view.Lines()->toPlainText(), view.ShownLines().first());

        // Records that arrive later follow the filter too.
        log.Append(LogLevel::Info, "sim", "quiet", 4000);
        log.Append(LogLevel::Error, "sim", "loud", 5000);
        view.Refresh();
        QCOMPARE(view.ShownLines().size(), 2);
        QVERIFY(view.Lines()->toPlainText().endsWith("ERROR sim: loud"));

        view.CopyShown();
        // Unlike the text edit, the copied text ends with a newline.
        QCOMPARE(QApplication::clipboard()->text(), view.ShownLines().join('\n') + '\n');

        QTemporaryDir dir;
        const QString path = dir.filePath("saved.log");
        view.SetFileChooser([&] { return path; });
        QVERIFY(view.SaveShown());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), view.ShownLines().join('\n') + '\n');
        view.SetFileChooser([&] { return dir.filePath("missing/saved.log"); });
        // A chooser path inside a missing folder makes SaveShown report failure.
        QVERIFY(!view.SaveShown());
    }
};

}  // namespace vantrel

QTEST_MAIN(vantrel::CLogViewTest)
#include "CLogViewTest.moc"
