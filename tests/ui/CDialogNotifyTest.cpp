#include "ui/CDialogNotify.h"

#include "DialogRig.h"
#include "ModalDriver.h"
#include "core/app/ChangeHistory.h"
#include "ui/DialogLanguage.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace vantrel {

using test::ModalDriver;

namespace {
QString History(Language language) {
    return QString::fromStdString(ChangeHistoryText(language)).replace("\r\n", "\n");
}

// Checks the open history against `language`, then closes it with OK.
ModalDriver::Action ExpectHistory(Language language, QWidget* parent, bool* checked) {
    return [=](QWidget* w) {
        auto* history = qobject_cast<CDialogNotify*>(w);
        if (!history) {
            w->close();
            QFAIL("not the change history");
        }
        // Whatever the checks find, OK ends the dialog so the test goes on.
        [&] {
        QCOMPARE(history->parentWidget(), parent);
        QCOMPARE(history->windowTitle(), DialogText(StringId::NewVersionNotification, language));
        QCOMPARE(history->HistoryEdit()->toPlainText(), History(language));
        QVERIFY(history->HistoryEdit()->isReadOnly());
        QVERIFY(!history->HistoryEdit()->textCursor().hasSelection());
        QCOMPARE(history->OkButton()->text(), DialogText(StringId::Ok, language));
        QCOMPARE(history->focusWidget(), history->OkButton());
        *checked = true;
        }();
        QTest::mouseClick(history->OkButton(), Qt::LeftButton);
    };
}
} // namespace

class CDialogNotifyTest : public QObject {
    Q_OBJECT
private slots:
    // Started with "skip" in English, switched to Korean before timer 3333: the history comes
    // up in Korean; and so does the menu's history, which asks for the dialogs' language.
    void AfterSwitchingToKoreanTheHistoryIsKorean() {
        test::DialogRig rig(Language::English, false, true);
        DialogLanguageSource controllers([&rig] { return rig.controller->CurrentLanguage(); });
        rig.window->show();
        rig.controller->Start();
        rig.controller->SetLanguage(Language::Korean);
        QCoreApplication::processEvents();

        bool checked = false;
        ModalDriver driver;
        driver.Arm(ExpectHistory(Language::Korean, rig.window.get(), &checked));
        rig.scheduler.AdvanceBy(1000ms);
        QTRY_VERIFY(driver.Acted());
        QVERIFY(checked);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

        // Only once: timer 3333 is gone.
        ModalDriver again;
        again.Arm([](QWidget* w) { w->close(); }, nullptr, 300);
        rig.scheduler.AdvanceBy(3000ms);
        QTest::qWait(500);
        QVERIFY(!again.Acted());

        checked = false;
        ModalDriver menu;
        menu.Arm(ExpectHistory(Language::Korean, rig.window.get(), &checked));
        ShowChangeHistory(rig.window.get());
        QVERIFY(menu.Acted());
        QVERIFY(checked);
    }

    void EnglishHistory() {
        bool checked = false;
        ModalDriver driver;
        driver.Arm(ExpectHistory(Language::English, nullptr, &checked));
        ShowChangeHistory(Language::English, nullptr);
        QVERIFY(checked);
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CDialogNotifyTest)
#include "CDialogNotifyTest.moc"
