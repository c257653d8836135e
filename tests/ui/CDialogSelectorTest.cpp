/*
 * Checks the installation chooser built from a list of tiles, each with a caption, a variant
 * folder and an install path. It checks the language-dependent texts, that the first tile starts
 * selected, that OK follows the selection, and what the static Choose returns for OK, Cancel or an
 * empty list. Choose runs modally, so a ModalDriver acts on the open dialog while the call waits.
 */
#include "ui/CDialogSelector.h"
#include "ui/DialogLanguage.h"

#include "ModalDriver.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace vantrel {

using test::ModalDriver;

namespace {
// Three tiles whose fields each tile must show on its own line, in this order.
const std::vector<InstallationSelectorTile> kThree = {
    {"DCS World", "DCS", "/games/standalone"},
    {"Steam", "DCS.openbeta", "/home/pilot/.steam/steamapps/common/DCSWorld"},
    {"Manual", "DCS", "/opt/dcs manual"},
};

// Takes numeric string ids, as the tests list them, and casts them to StringId.
QString Str(int id, Language language) { return DialogText(static_cast<StringId>(id), language); }
} // namespace

class CDialogSelectorTest : public QObject {
    Q_OBJECT
private slots:
    void tilesShowEveryInstallationAndTextsFollowTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << static_cast<int>(Language::English);
        QTest::newRow("Korean") << static_cast<int>(Language::Korean);
    }

    void tilesShowEveryInstallationAndTextsFollowTheLanguage() {
        QFETCH(int, language);
        const auto lang = static_cast<Language>(language);
        CDialogSelector dialog(kThree, lang);
        QCOMPARE(dialog.windowTitle(), Str(194, lang));
        QCOMPARE(dialog.OkButton()->text(), Str(192, lang));
        QCOMPARE(dialog.CancelButton()->text(), Str(193, lang));

        QListWidget* list = dialog.TileList();
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < 3; ++i) {
            // A tile's text is caption, variant folder and install path joined by newlines, and
            // each tile has an icon.
            const QStringList lines = list->item(i)->text().split('\n');
            QCOMPARE(lines, QStringList({QString::fromStdString(kThree[i].caption),
                                         QString::fromStdString(kThree[i].variantFolder),
                                         QString::fromStdString(kThree[i].installPath)}));
            QVERIFY(!list->item(i)->icon().isNull());
        }
        // The first tile starts selected, so OK can be pressed at once.
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
        QVERIFY(dialog.OkButton()->isEnabled());
        QCOMPARE(dialog.ChosenIndex(), 0);
    }

    // What the user does with the open dialog, and what Choose returns.
    void chooseReturnsTheConfirmedTile_data() {
        QTest::addColumn<int>("select");   // row to click, -1 for none
        QTest::addColumn<bool>("confirm"); // OK (by Enter) or Cancel
        QTest::addColumn<int>("expected");
        // select -1 means no click, so OK takes the first tile, which starts selected. Cancel
        // gives -1 whatever was chosen.
        QTest::newRow("OK at once takes the first") << -1 << true << 0;
        QTest::newRow("OK after choosing the third") << 2 << true << 2;
        QTest::newRow("OK after choosing the second") << 1 << true << 1;
        QTest::newRow("Cancel after choosing") << 2 << false << -1;
        QTest::newRow("Cancel at once") << -1 << false << -1;
    }

    void chooseReturnsTheConfirmedTile() {
        QFETCH(int, select);
        QFETCH(bool, confirm);
        QFETCH(int, expected);
        ModalDriver driver;
        driver.Arm([&](QWidget* w) {
            auto* dialog = qobject_cast<CDialogSelector*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            QListWidget* list = dialog->TileList();
            if (select >= 0) {
                // The click goes to the viewport at the centre of the item's rectangle, since item
                // rectangles are in viewport coordinates.
                QRect r = list->visualItemRect(list->item(select));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            }
            if (confirm)
                QTest::keyClick(list, Qt::Key_Return); // the default button
            else
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        });
        // Choose blocks until the driver closes the dialog, then returns the confirmed row or -1.
        QCOMPARE(CDialogSelector::Choose(kThree, Language::English, nullptr), expected);
        QVERIFY(driver.Acted());
        // Confirms that the dialog the driver acted on was the selector, so the result came from
        // it.
        QCOMPARE(driver.SeenClass(), "vantrel::CDialogSelector");
    }

    // With an empty list Choose returns -1 at once, and no modal window appears during the wait.
    void withoutTilesNothingIsShownAndTheResultIsCancel() {
        ModalDriver driver;
        driver.Arm([](QWidget* w) { w->close(); }, nullptr, 300);
        QCOMPARE(CDialogSelector::Choose({}, Language::English, nullptr), -1);
        QTest::qWait(400);
        QVERIFY(!driver.Acted());
    }

    void okFollowsTheSelectionAndCannotConfirmWithoutOne() {
        CDialogSelector dialog(kThree, Language::English);
        dialog.show();
        QListWidget* list = dialog.TileList();
        // Ctrl-click on the selected tile takes the selection away.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(0)).center());
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!dialog.OkButton()->isEnabled());
        // With nothing selected, Return does not end the dialog: it stays visible and its result
        // stays Rejected.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));

        // Clicking the second tile enables OK again, and ChosenIndex follows it to 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(dialog.OkButton()->isEnabled());
        QCOMPARE(dialog.ChosenIndex(), 1);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CDialogSelectorTest)
#include "CDialogSelectorTest.moc"
