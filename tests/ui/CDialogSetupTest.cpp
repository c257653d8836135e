#include "ui/CDialogSetup.h"

#include "ModalDriver.h"
#include "core/app/CVantrelController.h"
#include "core/app/ControllerListener.h"
#include "core/app/DemoInstallation.h"
#include "core/layout/LayoutFile.h"
#include "core/layout/LayoutGeometry.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/VirtualScheduler.h"
#include "ui/CMonitorDCS.h"
#include "ui/ExportSettingsFlow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>
#include <sstream>

namespace vantrel {

using test::ModalDriver;

namespace {

QString Str(int id, Language language) {
    std::string_view s = LoadString(id, language);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

MonitorInfo Monitor(int index, RectI r, bool primary, const char* device) {
    MonitorInfo m;
    m.index = index;
    m.monitorRect = m.workRect = r;
    m.primary = primary ? 1 : 0;
    m.deviceName = device;
    m.scalePercent = primary ? 125 : 100;
    return m;
}

// Two 1920 x 1080 monitors side by side. On the 640 x 280 drawing one drawing pixel is six
// screen pixels; the monitors span y 50 to 230 of the drawing, 60 to 240 of the canvas widget.
std::vector<MonitorInfo> TwoMonitors() {
    return {Monitor(0, {0, 0, 1920, 1080}, true, "DP-1"), Monitor(1, {1920, 0, 3840, 1080}, false, "HDMI-1")};
}

Layout NewLayout(const std::vector<MonitorInfo>& monitors) {
    Layout l = DefaultLayout();
    ApplyLayoutDefaults(l, monitors);
    return l;
}

QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// A press, moves and a release on the canvas, as the mouse makes them (widget coordinates).
void Drag(QWidget* canvas, QPoint from, std::initializer_list<QPoint> path) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    for (QPoint p : path)
        QTest::mouseMove(canvas, p);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, *(path.end() - 1));
}

// Widens the window over both monitors (its right handle to the far right), then carries the
// MFCD pair right: as soon as the mouse is over the second monitor the pair moves whole onto it
// (x 1920), and the last 40 drawing pixels carry it 240 screen pixels further.
void WidenAndMoveMfcd(CDialogSetup& dialog) {
    QWidget* canvas = dialog.Canvas();
    Drag(canvas, {326, 164}, {{500, 164}, {648, 164}});
    Drag(canvas, {295, 140}, {{335, 140}, {375, 140}});
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

class CDialogSetupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The flow asks the X server for the monitors; here the controller's list is used.
        qunsetenv("DISPLAY");
    }

    void listsShowMonitorsAndPanelsInBothLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << static_cast<int>(Language::English);
        QTest::newRow("Korean") << static_cast<int>(Language::Korean);
    }

    void listsShowMonitorsAndPanelsInBothLanguages() {
        QFETCH(int, language);
        const auto lang = static_cast<Language>(language);
        const auto monitors = TwoMonitors();
        CDialogSetup dialog(NewLayout(monitors), monitors, lang, false, nullptr, [](const std::string& device) {
            return device == "DP-1" ? std::optional<std::string>("Office 27") : std::nullopt;
        });
        QCOMPARE(dialog.windowTitle(), Str(195, lang));
        QCOMPARE(dialog.OkButton()->text(), Str(192, lang));
        QCOMPARE(dialog.ResetButton()->text(), Str(199, lang));
        QCOMPARE(dialog.KneeboardCheck()->text(), Str(202, lang));
        QVERIFY(!dialog.AdvancedButton()->isVisibleTo(&dialog));
        QCOMPARE(Column(dialog.MonitorList(), 1), QStringList({"Office 27 ( 125 % )", "HDMI-1 ( 100 % )"}));
        QCOMPARE(Column(dialog.MonitorList(), 2), QStringList({Str(1403, lang), Str(1404, lang)}));
        QCOMPARE(Column(dialog.MonitorList(), 3), QStringList({"(0, 0) - (1920 X 1080)", "(1920, 0) - (1920 X 1080)"}));
        QCOMPARE(Column(dialog.PanelList(), 0),
                 QStringList({Str(177, lang), Str(178, lang), Str(179, lang), Str(180, lang), Str(203, lang)}));
        QCOMPARE(Column(dialog.PanelList(), 1),
                 QStringList({"(0, 0) - (1920 X 1080)", "(0, 0) - (1920 X 1080)", "(1494, 0) - (426 X 461)",
                              "(1494, 461) - (426 X 461)", Str(1405, lang)}));
        QVERIFY(dialog.Mfcd1Check()->isChecked() && dialog.Mfcd2Check()->isChecked());
        QVERIFY(!dialog.KneeboardCheck()->isChecked());
    }

    // Real mouse events on the canvas: cursors, handle and area drags, the panel rows following,
    // the switches, Reset.
    void mouseEditsTheLayoutAndThePanelsFollow() {
        const auto monitors = TwoMonitors();
        CDialogSetup dialog(NewLayout(monitors), monitors, Language::English, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* canvas = dialog.Canvas();

        struct Hover {
            QPoint at;
            Qt::CursorShape shape;
        } hovers[] = {{{326, 164}, Qt::SizeHorCursor}, {{295, 140}, Qt::SizeAllCursor},
                      {{262, 64}, Qt::PointingHandCursor}, {{500, 140}, Qt::ArrowCursor}};
        for (const Hover& h : hovers) {
            QTest::mouseMove(canvas, h.at);
            QCOMPARE(canvas->cursor().shape(), h.shape);
        }

        WidenAndMoveMfcd(dialog);
        QCOMPARE(Column(dialog.PanelList(), 1).mid(0, 4),
                 QStringList({"(0, 0) - (3840 X 1080)", "(0, 0) - (1920 X 1080)", "(2160, 0) - (426 X 461)",
                              "(2160, 461) - (426 X 461)"}));

        dialog.KneeboardCheck()->setChecked(true);
        dialog.Mfcd2Check()->setChecked(false);
        QCOMPARE(dialog.PanelList()->topLevelItem(4)->text(1), QStringLiteral("(1358, 330) - (562 X 750)"));
        const Layout edited = dialog.Result();
        QCOMPARE(edited.options.useMfcd2, 0);
        QCOMPARE(edited.options.customKneeboard, 1);

        dialog.ResetButton()->click();
        QCOMPARE(dialog.PanelList()->topLevelItem(0)->text(1), QStringLiteral("(0, 0) - (1920 X 1080)"));
        QCOMPARE(dialog.PanelList()->topLevelItem(2)->text(1), QStringLiteral("(1494, 0) - (426 X 461)"));
    }

    // The advanced options, when offered: after they were changed, OK asks to be pressed.
    void advancedOptionsReplaceTheItemsAndMarkOk() {
        const auto monitors = TwoMonitors();
        CDialogSetup plain(NewLayout(monitors), monitors, Language::English, false);
        plain.SetAdvancedOptionsEditor([](std::vector<CustomExportItem>&, QWidget*) { return true; });
        QVERIFY(!plain.AdvancedButton()->isVisibleTo(&plain));

        CDialogSetup dialog(NewLayout(monitors), monitors, Language::English, true);
        bool confirm = false;
        dialog.SetAdvancedOptionsEditor([&confirm](std::vector<CustomExportItem>& items, QWidget*) {
            items = {CustomExportItem{1, "RIGHT_MFCD", {0, 0, 100, 100}}};
            return confirm;
        });
        QVERIFY(dialog.AdvancedButton()->isVisibleTo(&dialog));
        dialog.AdvancedButton()->click(); // cancelled: OK keeps its caption
        QCOMPARE(dialog.OkButton()->text(), Str(192, Language::English));
        confirm = true;
        dialog.AdvancedButton()->click();
        QCOMPARE(dialog.OkButton()->text(), Str(229, Language::English));
        QCOMPARE(dialog.Result().items.size(), size_t{1});
    }

    void helpTourVisitsTheCanvasElements() {
        const auto monitors = TwoMonitors();
        CDialogSetup dialog(NewLayout(monitors), monitors, Language::English, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.TourStep(), 1, 1000);
        QCOMPARE(dialog.Canvas()->mapFromGlobal(QCursor::pos()),
                 dialog.Canvas()->HitRect(CanvasRegion::ResolutionLeft).center());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.TourStep(), 7, 12000);
        QCOMPARE(dialog.Canvas()->mapFromGlobal(QCursor::pos()), dialog.Canvas()->HitRect(CanvasRegion::Mfcd).center());
    }

    // From the window's request to the simulator's files of a fixture installation: OK stores the
    // layout file and puts the layout into options.lua and the monitor-setup script; Cancel
    // changes nothing.
    void confirmedDialogChangesTheSimulatorFilesAndCancelDoesNot_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void confirmedDialogChangesTheSimulatorFilesAndCancelDoesNot() {
        QFETCH(bool, confirm);
        QTemporaryDir home;
        DemoInstallation demo;
        QVERIFY(DemoInstallation::Create(home.path().toStdString(), demo));
        MemorySettingsStore settings;
        VirtualScheduler scheduler;
        struct : ControllerListener {
            void StatusRowChanged(int, int, const std::string&, const std::string&, const std::string&) override {}
            void ClientAdded(const std::string&, int) override {}
            void ClientRemoved(const std::string&, int) override {}
            void PlaneChanged(int, const std::string&) override {}
            void LinkStateChanged(int) override {}
            void ShowMessage(int, const std::string&, MessageIcon) override {}
            void ActivateRequested() override {}
        } listener;
        ControllerEnvironment env;
        env.discovery.home = demo.home;
        env.discovery.userName = "pilot";
        env.monitors = TwoMonitors();
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        QCOMPARE(controller.Installations().DiscoverInstallations(true), 1);
        const InstallationEntry& entry = controller.Installations().GetInstallation(0);
        const std::string optionsBefore = ReadFile(entry.optionsPath);

        ModalDriver driver;
        driver.Arm([&](QWidget* w) {
            auto* dialog = qobject_cast<CDialogSetup*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            if (!QTest::qWaitForWindowExposed(dialog)) qWarning("the export settings dialog was not shown");
            WidenAndMoveMfcd(*dialog);
            (confirm ? dialog->OkButton() : dialog->CancelButton())->click();
        });
        RunExportSettings(controller, nullptr, false);
        QVERIFY(driver.Acted());
        QCOMPARE(driver.SeenClass(), "vantrel::CDialogSetup");

        if (!confirm) {
            QVERIFY(!std::filesystem::exists(entry.layoutFilePath));
            QVERIFY(!std::filesystem::exists(entry.monitorSetupPath));
            QCOMPARE(ReadFile(entry.optionsPath), optionsBefore);
            QCOMPARE(entry.layout.frames.screenMfcd, (RectF{1494, 0, 1920, 922}));
            return;
        }
        const Layout stored = LoadLayoutFile(entry.layoutFilePath);
        QCOMPARE(stored.frames.screenResolution, (RectF{0, 0, 3840, 1080}));
        QCOMPARE(stored.frames.screenMfcd, (RectF{2160, 0, 2586, 922}));
        QCOMPARE(stored.frames, entry.layout.frames);
        const std::string options = ReadFile(entry.optionsPath);
        QVERIFY(options.find("[\"multiMonitorSetup\"] = \"sondrel.mon\"") != std::string::npos);
        QVERIFY(options.find("[\"width\"] = 3840,") != std::string::npos);
        const std::string monitorSetup = ReadFile(entry.monitorSetupPath);
        QVERIFY2(monitorSetup.find("x = 2160;") != std::string::npos, monitorSetup.c_str());
        controller.Stop();
        QCOMPARE(ReadFile(entry.optionsPath), optionsBefore); // put back at exit
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CDialogSetupTest)
#include "CDialogSetupTest.moc"
