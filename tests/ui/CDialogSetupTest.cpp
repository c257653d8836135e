#include "ui/CDialogSetup.h"
#include "ui/DialogLanguage.h"

#include "ModalDriver.h"
#include "core/app/CVantrelController.h"
#include "core/contract/ControllerListener.h"
#include "core/app/DemoInstallation.h"
#include "core/layout/LayoutFile.h"
#include "core/layout/LayoutGeometry.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"
#include "ui/CDialogAdvancedOptions.h"
#include "ui/CDialogChangeSettings.h"
#include "ui/CMonitorDCS.h"
#include "ui/ExportSettingsFlow.h"
#include "platform/linux/X11SimulatorWindows.h"

#include "ChildProcess.h"
#include "TestXServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>
#include <sstream>

namespace vantrel {

using test::ModalDriver;

namespace {

QString Str(int id, Language language) { return DialogText(static_cast<StringId>(id), language); }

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

// A controller over the demo's fixture installation (a Steam library in a home of its own).
struct FlowRig {
    explicit FlowRig(SimulatorWindows* windows = nullptr) {
        DemoInstallation::Create(home.path().toStdString(), demo);
        ControllerEnvironment env;
        env.discovery.home = demo.home;
        env.discovery.userName = "pilot";
        env.monitors = TwoMonitors();
        env.windows = windows;
        controller = std::make_unique<CVantrelController>(settings, scheduler, listener, StartupOptions{}, env);
        controller->WithInstallations([](CDCSFrameAndPosition& installations) { installations.DiscoverInstallations(true); });
    }
    InstallationEntry Entry() {
        InstallationEntry entry;
        controller->WithInstallations([&entry](CDCSFrameAndPosition& installations) { entry = installations.GetInstallation(0); });
        return entry;
    }

    QTemporaryDir home;
    DemoInstallation demo;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
    std::unique_ptr<CVantrelController> controller;
};

// Confirms the export settings dialog unchanged; true when a notice followed it (and was closed).
bool ConfirmAndSeeNotice(CVantrelController& controller, QString& noticeText) {
    ModalDriver dialogDriver;
    ModalDriver noticeDriver;
    dialogDriver.Arm([&](QWidget* w) {
        noticeDriver.Arm(
            [&](QWidget* notice) {
                for (QLabel* label : notice->findChildren<QLabel*>())
                    noticeText += label->text();
                // The notice ends only with OK.
                if (auto* restart = qobject_cast<CDialogChangeSettings*>(notice))
                    restart->OkButton()->click();
                else
                    notice->close();
            },
            w, 1000);
        if (auto* dialog = qobject_cast<CDialogSetup*>(w))
            dialog->OkButton()->click();
        else
            w->close();
    });
    // A notice is shown before the flow returns.
    RunExportSettings(controller, nullptr, false);
    if (noticeDriver.Acted() && std::string_view(noticeDriver.SeenClass()) != "vantrel::CDialogChangeSettings")
        qWarning("the notice was a %s", noticeDriver.SeenClass());
    return dialogDriver.Acted() && noticeDriver.Acted();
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

    // A stored block of a wrong size (a damaged or foreign file) opens with the drawing's own
    // positions, and OK hands over whole blocks.
    void damagedBlocksOpenWithTheDrawingsPositions() {
        const auto monitors = TwoMonitors();
        Layout damaged = NewLayout(monitors);
        damaged.frames.size = 0;
        damaged.frames.screenResolution = {5, 5, 6, 6};
        damaged.options.size = 0;
        damaged.options.useMfcd1 = 0;
        CDialogSetup dialog(damaged, monitors, Language::English, false);
        QCOMPARE(Column(dialog.PanelList(), 1).mid(0, 3),
                 QStringList({"(0, 0) - (1920 X 1080)", "(0, 0) - (1920 X 1080)", "(1494, 0) - (426 X 461)"}));
        QVERIFY(dialog.Mfcd1Check()->isChecked());
        dialog.accept();
        const Layout result = dialog.Result();
        QCOMPARE(result.frames.size, FramePositions::kSize);
        QCOMPARE(result.options.size, ExportOptions::kSize);
        QCOMPARE(result.frames.screenMfcd, (RectF{1494, 0, 1920, 922}));
        QCOMPARE(result.options.useMfcd1, 1);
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

    // Use MFCD2 off: the lower half of the pair stays filled but loses its outline and label;
    // nothing else of the drawing changes.
    void switchedOffHalfIsFilledButNeitherOutlinedNorLabelled() {
        const auto monitors = TwoMonitors();
        CDialogSetup dialog(NewLayout(monitors), monitors, Language::English, false);
        CMonitorDCS* canvas = dialog.Canvas();
        const QImage both = canvas->grab().toImage();
        dialog.Mfcd2Check()->setChecked(false);
        const QImage one = canvas->grab().toImage();
        // The pair is portrait: half 2 is the lower half of the MFCD area.
        const QRect area = canvas->HitRect(CanvasRegion::Mfcd);
        const QRect lower(area.left(), area.center().y() + 1, area.width(), area.height() / 2);
        int changed = 0; // (two pixels of slack for the smoothed outline of fractional edges)
        for (int y = 0; y < both.height(); ++y)
            for (int x = 0; x < both.width(); ++x) {
                if (both.pixel(x, y) == one.pixel(x, y)) continue;
                ++changed;
                QVERIFY2(lower.adjusted(-2, -2, 2, 2).contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QVERIFY(changed > 20);
        // Inside the half, away from its edges and label, the fill is the same.
        const QPoint inside = lower.topLeft() + QPoint(4, 4);
        QCOMPARE(one.pixel(inside), both.pixel(inside));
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
        FlowRig rig;
        CVantrelController& controller = *rig.controller;
        QCOMPARE(controller.InstallationCount(), 1);
        const InstallationEntry entry = rig.Entry();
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
            QCOMPARE(rig.Entry().layout.frames.screenMfcd, (RectF{1494, 0, 1920, 922}));
            return;
        }
        const Layout stored = LoadLayoutFile(entry.layoutFilePath);
        QCOMPARE(stored.frames.screenResolution, (RectF{0, 0, 3840, 1080}));
        QCOMPARE(stored.frames.screenMfcd, (RectF{2160, 0, 2586, 922}));
        QCOMPARE(stored.frames, rig.Entry().layout.frames);
        const std::string options = ReadFile(entry.optionsPath);
        QVERIFY(options.find("[\"multiMonitorSetup\"] = \"sondrel.mon\"") != std::string::npos);
        QVERIFY(options.find("[\"width\"] = 3840,") != std::string::npos);
        const std::string monitorSetup = ReadFile(entry.monitorSetupPath);
        QVERIFY2(monitorSetup.find("x = 2160;") != std::string::npos, monitorSetup.c_str());
        controller.Stop();
        QCOMPARE(ReadFile(entry.optionsPath), optionsBefore); // put back at exit
    }

    // A Ctrl-click opens the advanced options: an item added there asks for OK, which stores it
    // with the layout and writes it into the monitor-setup script.
    void advancedOptionsReachTheLayoutFileThroughTheFlow() {
        FlowRig rig;
        QString okCaption;
        ModalDriver setupDriver;
        ModalDriver advancedDriver;
        setupDriver.Arm([&](QWidget* w) {
            auto* dialog = qobject_cast<CDialogSetup*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            advancedDriver.Arm(
                [&](QWidget* a) {
                    auto* advanced = qobject_cast<CDialogAdvancedOptions*>(a);
                    if (!advanced) {
                        a->close();
                        return;
                    }
                    advanced->NameEdit()->setText(QStringLiteral("left_mfcd"));
                    advanced->NumberEdit(CustomItemField::X)->setValue(10);
                    advanced->NumberEdit(CustomItemField::Y)->setValue(20);
                    advanced->NumberEdit(CustomItemField::Width)->setValue(300);
                    advanced->NumberEdit(CustomItemField::Height)->setValue(400);
                    advanced->AddButton()->click();
                    advanced->OkButton()->click();
                },
                dialog);
            QVERIFY(dialog->AdvancedButton()->isVisible());
            dialog->AdvancedButton()->click();
            okCaption = dialog->OkButton()->text();
            dialog->OkButton()->click();
        });
        RunExportSettings(*rig.controller, nullptr, true);
        QVERIFY(advancedDriver.Acted());
        QCOMPARE(okCaption, Str(229, Language::English));
        const Layout stored = LoadLayoutFile(rig.Entry().layoutFilePath);
        QCOMPARE(stored.items.size(), size_t{1});
        QCOMPARE(stored.items[0].name, std::string("LEFT_MFCD"));
        QCOMPARE(stored.items[0].rect, (RectF{10, 20, 310, 420}));
        QCOMPARE(rig.Entry().layout.defaults.leftMfcd, 0);
        QVERIFY(ReadFile(rig.Entry().monitorSetupPath).find("LEFT_MFCD") != std::string::npos);
    }

    // The layout takes effect when the simulator starts again: while its window is open, the
    // user is told so after OK.
    void restartNoticeOnlyWhileTheSimulatorWindowIsOpen() {
        test::TestXServer server(1280, 720);
        if (!server.Running()) QSKIP(server.Why().c_str());
        X11SimulatorWindows windows(server.Name());
        FlowRig rig(&windows);
        QString notice;
        QVERIFY(!ConfirmAndSeeNotice(*rig.controller, notice));

        test::ChildProcess window({VANTREL_SIM_WINDOW, "--display", server.Name(), "--size", "640x360"},
                                  {{"DISPLAY", server.Name()}});
        QVERIFY(window.WaitForLine("WINDOW", std::chrono::seconds(10)));
        QVERIFY(ConfirmAndSeeNotice(*rig.controller, notice));
        QVERIFY2(notice.contains(Str(190, Language::English).trimmed().left(40)), qPrintable(notice));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CDialogSetupTest)
#include "CDialogSetupTest.moc"
