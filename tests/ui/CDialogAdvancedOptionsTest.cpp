/*
 * Drives CDialogAdvancedOptions as a user would, through its own accessors for edits, buttons and
 * list, and checks the rows, warnings, focus and the owner's list. Message boxes and the modal
 * dialog itself are answered by a ModalDriver armed before the click or exec that opens them,
 * since that call does not return until the window closes. Texts are compared with DialogText for
 * the language in force, English unless a test supplies another.
 */
#include "ui/CDialogAdvancedOptions.h"

#include "ModalDriver.h"
#include "ui/DialogLanguage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace vantrel {

using test::ModalDriver;

namespace {

QString Str(StringId id) { return DialogText(id, Language::English); }

// One row as the user sees it, each column's text from left to right.
QStringList RowTexts(QTableWidget* list, int row) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->item(row, c)->text();
    return texts;
}

void Type(QLineEdit* edit, const QString& text) {
    // The edit is cleared and the text typed key by key, so it passes through whatever the dialog
    // does on typing.
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Type(QSpinBox* edit, const QString& text) {
    // Focus and a full selection make the typed digits replace the value instead of joining it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Clicks `button` and answers the message box it may open with `answer`; gives back the box's
// caption and text, or nothing when no box came within `patience` ms.
std::optional<QPair<QString, QString>> ClickAndAnswer(QPushButton* button,
                                                      QMessageBox::StandardButton answer = QMessageBox::Ok,
                                                      int patience = 300) {
    std::optional<QPair<QString, QString>> seen;
    ModalDriver driver;
    // Armed before the click, since the click may not return until the box is answered; widgets
    // other than a message box are left alone, so with no box seen stays empty.
    driver.Arm(
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return;
            seen = qMakePair(box->windowTitle(), box->text());
            box->button(answer)->click();
        },
        button->window(), patience);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(patience + 100);  // a box that never came has had its chance
    return seen;
}

} // namespace

class CDialogAdvancedOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void AddModifyDeleteWithRefusedAndDuplicateNames() {
        std::vector<CustomExportItem> working = {{1, "RIGHT_MFCD", {100, 50, 500, 350}}};
        CDialogAdvancedOptions dialog(working, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* list = dialog.ItemList();
        QLineEdit* name = dialog.NameEdit();
        QSpinBox* width = dialog.NumberEdit(CustomItemField::Width);

        QCOMPARE(dialog.windowTitle(), Str(StringId::AdvancedOptions));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(128, 184, 223));
        QCOMPARE(dialog.findChild<QLabel*>("label1083")->palette().color(QPalette::WindowText), QColor(120, 0, 64));
        // The rectangle {100, 50, 500, 350} shows as x 100, y 50 and a size of 500 - 100 = 400 by
        // 350 - 50 = 300.
        QCOMPARE(RowTexts(list, 0), QStringList({"TRUE", "RIGHT_MFCD", "100", "50", "400", "300"}));
        QCOMPARE(dialog.EnableCombo()->currentText(), Str(StringId::True));
        QCOMPARE(width->value(), 100);
        QVERIFY(!dialog.ModifyButton()->isEnabled());
        QVERIFY(!dialog.DeleteButton()->isEnabled());
        QVERIFY(!dialog.OkButton()->isEnabled());

        // One letter: refused without a word, the name to correct.
        Type(name, "a");
        QVERIFY(!ClickAndAnswer(dialog.AddButton()));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(dialog.focusWidget(), name);

        Type(name, "left-mfcd");
        // The hyphen draws the NameCharacters warning.
        QCOMPARE(ClickAndAnswer(dialog.AddButton()), qMakePair(Str(StringId::CaptionWarning), Str(StringId::NameCharacters)));
        QCOMPARE(list->rowCount(), 1);

        // Another row's name in other letters; the edit shows it cleaned.
        Type(name, "right_Mfcd");
        QCOMPARE(ClickAndAnswer(dialog.AddButton()), qMakePair(Str(StringId::CaptionWarning), Str(StringId::NameExists)));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(name->text(), QString("RIGHT_MFCD"));

        // A width of 0 typed by hand is refused; the up-down never goes below 1.
        Type(name, "my view");
        Type(width, "0");
        QVERIFY(!ClickAndAnswer(dialog.AddButton()));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(dialog.focusWidget(), width);
        width->stepDown();
        QCOMPARE(width->value(), 1);
        width->stepDown();
        QCOMPARE(width->value(), 1);
        width->stepUp();
        QCOMPARE(width->value(), 2);
        Type(width, "300");
        dialog.EnableCombo()->setCurrentIndex(0);
        QVERIFY(!ClickAndAnswer(dialog.AddButton()));
        QCOMPARE(list->rowCount(), 2);
        // Typed "my view" is stored as MYVIEW; the combo's first entry gives FALSE, x and y stay 0
        // and the untouched height shows 100.
        QCOMPARE(RowTexts(list, 1), QStringList({"FALSE", "MYVIEW", "0", "0", "300", "100"}));
        // The new row is selected, which enables Modify, Delete and OK.
        QCOMPARE(list->selectedRanges().front().topRow(), 1);
        QVERIFY(dialog.ModifyButton()->isEnabled() && dialog.DeleteButton()->isEnabled() && dialog.OkButton()->isEnabled());

        // Selecting a row fills the edits; modifying it without a new name is accepted.
        list->selectRow(0);
        QCOMPARE(name->text(), QString("RIGHT_MFCD"));
        // Index 1 is TRUE, as the first row is enabled.
        QCOMPARE(dialog.EnableCombo()->currentIndex(), 1);
        QCOMPARE(width->value(), 400);
        Type(dialog.NumberEdit(CustomItemField::X), "-1920");
        QVERIFY(!ClickAndAnswer(dialog.ModifyButton()));
        // Only x changes: width 400 and height 300 are kept, so the rectangle moves.
        QCOMPARE(RowTexts(list, 0), QStringList({"TRUE", "RIGHT_MFCD", "-1920", "50", "400", "300"}));

        // Renaming the second row to the first one's name is refused.
        list->selectRow(1);
        Type(name, "right_mfcd");
        QCOMPARE(ClickAndAnswer(dialog.ModifyButton()), qMakePair(Str(StringId::CaptionWarning), Str(StringId::NameExists)));
        // The refused rename leaves the row's name as it was.
        QCOMPARE(RowTexts(list, 1)[1], QString("MYVIEW"));

        // Delete asks; Cancel keeps the row, OK removes it.
        list->selectRow(0);
        QCOMPARE(ClickAndAnswer(dialog.DeleteButton(), QMessageBox::Cancel),
                 qMakePair(Str(StringId::CaptionWarning), Str(StringId::ConfirmDelete)));
        QCOMPARE(list->rowCount(), 2);
        QVERIFY(ClickAndAnswer(dialog.DeleteButton(), QMessageBox::Ok));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(RowTexts(list, 0)[1], QString("MYVIEW"));
        // With no row selected after the delete, Modify and Delete go grey while OK stays on for
        // the changed list.
        QVERIFY(!dialog.ModifyButton()->isEnabled() && !dialog.DeleteButton()->isEnabled());
        QVERIFY(dialog.OkButton()->isEnabled());

        // Nothing reaches the owner's list before OK.
        QCOMPARE(working.size(), size_t{1});
        QCOMPARE(working[0].name, std::string("RIGHT_MFCD"));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The stored item has 0 for FALSE and the rectangle 0, 0, 0 + 300, 0 + 100.
        QCOMPARE(working, (std::vector<CustomExportItem>{{0, "MYVIEW", {0, 0, 300, 100}}}));
    }

    // exec() gives Accepted with the list replaced, Rejected with it untouched.
    void OkReplacesTheWorkingListCancelDoesNot() {
        for (bool confirm : {true, false}) {
            std::vector<CustomExportItem> working = {{0, "LEFT_MFCD", {0, 0, 10, 10}}};
            const auto before = working;
            CDialogAdvancedOptions dialog(working, nullptr);
            ModalDriver driver;
            // The driver gets the dialog once exec shows it; it types a name, adds it and closes
            // with OK or Cancel.
            driver.Arm([confirm](QWidget* w) {
                auto* d = static_cast<CDialogAdvancedOptions*>(w);
                d->NameEdit()->setText("center_mfcd");
                d->AddButton()->click();
                (confirm ? d->OkButton() : d->CancelButton())->click();
            });
            const int result = dialog.exec();
            // Acted proves the callback ran, so the result comes from its click.
            QVERIFY(driver.Acted());
            QCOMPARE(result, int(confirm ? QDialog::Accepted : QDialog::Rejected));
            // The added item gets 1, enabled, and the default rectangle 0, 0, 100, 100.
            if (confirm)
                QCOMPARE(working, (std::vector<CustomExportItem>{{0, "LEFT_MFCD", {0, 0, 10, 10}},
                                                                 {1, "CENTER_MFCD", {0, 0, 100, 100}}}));
            else
                QCOMPARE(working, before);
        }
    }

    void KoreanTexts() {
        // The source is made before the dialog, so the dialog's texts come from the Korean table.
        DialogLanguageSource korean([] { return Language::Korean; });
        std::vector<CustomExportItem> working;
        CDialogAdvancedOptions dialog(working, nullptr);
        QCOMPARE(dialog.windowTitle(), DialogText(StringId::AdvancedOptions, Language::Korean));
        QCOMPARE(dialog.AddButton()->text(), DialogText(StringId::ItemAdd, Language::Korean));
        QCOMPARE(dialog.ItemList()->horizontalHeaderItem(1)->text(), DialogText(StringId::DisplayDevice, Language::Korean));
        // The list's state words stay the same in every language: they are read back.
        QCOMPARE(dialog.EnableCombo()->itemText(1), QString("TRUE"));
    }
};

} // namespace vantrel

// Makes the application Qt Widgets needs and runs each private slot as a test.
QTEST_MAIN(vantrel::CDialogAdvancedOptionsTest)
#include "CDialogAdvancedOptionsTest.moc"
