#include "ui/CDialogChangeSettings.h"

#include "DialogRig.h"
#include "ModalDriver.h"
#include "ui/DialogLanguage.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace vantrel {

using test::ModalDriver;

namespace {
QString Str(StringId id, Language language) { return DialogText(id, language); }

bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}
} // namespace

class CDialogChangeSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Start-up finds the simulator's window open: the notice comes up over the window in the
    // stored language, and neither Esc nor the Close box nor the window manager ends it.
    void RestartNoticeAtStartUpEndsOnlyWithOk() {
        test::DialogRig rig(Language::Korean, true, false);
        rig.window->show();
        rig.controller->Start();
        ModalDriver driver;
        bool stillOpenAfterEsc = false, stillOpenAfterClose = false, closeRefused = false;
        driver.Arm([&](QWidget* w) {
            auto* notice = qobject_cast<CDialogChangeSettings*>(w);
            if (!notice) {
                w->close();
                QFAIL("not the restart notice");
            }
            [&] {
            QCOMPARE(notice->parentWidget(), rig.window.get());
            QCOMPARE(notice->windowTitle(), Str(StringId::ChangeSetting, Language::Korean));
            QCOMPARE(notice->Message()->text(), Str(StringId::SettingNeedsRestart, Language::Korean));
            QCOMPARE(notice->Headline()->text(), Str(StringId::RestartGameForChanges, Language::Korean));
            QCOMPARE(notice->Headline()->font().pointSize(), 10);
            QCOMPARE(notice->OkButton()->text(), Str(StringId::Ok, Language::Korean));
            QVERIFY(!(notice->windowFlags() & Qt::WindowCloseButtonHint));
            // The header picture is drawn, restart arrow and all.
            const QImage header = notice->HeaderImage()->grab().toImage();
            QVERIFY(header.width() > 400 && header.height() > 40);
            QVERIFY(HasColour(header, QColor(255, 196, 60)));
            }();

            QTest::keyClick(notice, Qt::Key_Escape);
            QCoreApplication::processEvents();
            stillOpenAfterEsc = notice->isVisible();
            closeRefused = !notice->close();  // what the window manager's close comes to
            QCoreApplication::processEvents();
            stillOpenAfterClose = notice->isVisible();
            QTest::mouseClick(notice->OkButton(), Qt::LeftButton);
        });
        QTRY_VERIFY(driver.Acted());
        QVERIFY(stillOpenAfterEsc);
        QVERIFY(closeRefused);
        QVERIFY(stillOpenAfterClose);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Without the simulator's window there is nothing to restart.
    void NoNoticeWithoutTheSimulatorWindow() {
        test::DialogRig rig(Language::English, false, false);
        rig.window->show();
        rig.controller->Start();
        ModalDriver driver;
        driver.Arm([](QWidget* w) { w->close(); }, nullptr, 300);
        QTest::qWait(500);
        QVERIFY(!driver.Acted());
    }

    // Opened by its owner without a language (after the export settings): the controller's.
    void OpenerWithoutALanguageGetsTheDialogsLanguage() {
        DialogLanguageSource korean([] { return Language::Korean; });
        CDialogChangeSettings notice(nullptr);
        QCOMPARE(notice.windowTitle(), Str(StringId::ChangeSetting, Language::Korean));
        ModalDriver driver;
        driver.Arm([](QWidget* w) { QTest::mouseClick(static_cast<CDialogChangeSettings*>(w)->OkButton(), Qt::LeftButton); });
        QCOMPARE(notice.exec(), int(QDialog::Accepted));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CDialogChangeSettingsTest)
#include "CDialogChangeSettingsTest.moc"
