#include "ui/CVantrelDlg.h"
#include "ui/DialogLanguage.h"

#include "ModalDriver.h"
#include "core/app/CVantrelController.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/VirtualScheduler.h"
#include "ui/QtListenerBridge.h"
#include "core/cockpit/IndicationParser.h"
#include "core/diag/LogRecords.h"
#include "core/protocol/MessageHeader.h"
#include "ui/CDialogPlaneStatusDebug.h"
#include "ui/CLogView.h"
#include "ui/Artwork.h"
#include "ui/CVantrelHeader.h"
#include "ui/CVantrelTray.h"
#include "ui/HelpTour.h"
#include "core/app/DemoInstallation.h"
#include "core/app/StatusLook.h"

#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <QTableView>
#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QProcess>
#include "platform/linux/AutostartEntry.h"
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace vantrel {

using test::ModalDriver;

namespace {

QString Str(int id, Language language) { return DialogText(static_cast<StringId>(id), language); }

// Hands every event to the window's bridge, except message boxes, which are only recorded so
// that start-up without installations does not block the test in a modal box.
struct ForwardingListener : ControllerListener {
    explicit ForwardingListener(QtListenerBridge& b) : bridge(b) {}
    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override {
        bridge.StatusRowChanged(row, image, item, status, description);
    }
    void ClientAdded(const std::string& a, int p) override { bridge.ClientAdded(a, p); }
    void ClientRemoved(const std::string& a, int p) override { bridge.ClientRemoved(a, p); }
    void PlaneChanged(int code, const std::string& name) override { bridge.PlaneChanged(code, name); }
    void LinkStateChanged(int state) override { bridge.LinkStateChanged(state); }
    void ShowMessage(int id, const std::string&, MessageIcon) override { messages.push_back(id); }
    void ActivateRequested() override { bridge.ActivateRequested(); }
    void AdapterRowsChanged() override { bridge.AdapterRowsChanged(); }
    void InstallationsChanged() override { bridge.InstallationsChanged(); }
    void LanguageChanged() override { bridge.LanguageChanged(); }

    QtListenerBridge& bridge;
    std::vector<int> messages;
};

// A controller without network or installations, presented by the window under test.
struct Rig {
    explicit Rig(bool forwardMessages = false, bool korean = false, bool installation = false, int scale = 100) {
        if (korean) settings.WriteInt("LANGUAGE", "MENU", 1);
        ControllerEnvironment env;
        if (installation) {
            DemoInstallation demo;
            if (!DemoInstallation::Create(home.path().toStdString(), demo)) qFatal("no fixture installation");
            installFolder = QString::fromStdString(demo.installPath.string());
            savedGames = QString::fromStdString(demo.savedGames.string());
        }
        if (scale != 100) {
            MonitorInfo primary;
            primary.monitorRect = {0, 0, 1920, 1080};
            primary.workRect = primary.monitorRect;
            primary.flags = MonitorInfo::kPrimaryFlag;
            primary.primary = 1;
            primary.deviceName = "DP-1";
            primary.scalePercent = scale;
            env.monitors.push_back(primary);
        }
        env.discovery.home = home.path().toStdString();
        env.discovery.userName = "pilot";
        env.discovery.now = [] { return uint64_t{1700000000}; };
        ControllerListener& listener = forwardMessages ? static_cast<ControllerListener&>(bridge) : forwarder;
        controller =
            std::make_unique<CVantrelController>(settings, scheduler, listener, StartupOptions{}, env);
        window = std::make_unique<CVantrelDlg>(*controller);
        bridge.SetWindow(window.get());
    }
    ~Rig() {
        controller->Stop();
        bridge.SetWindow(nullptr);
    }
    // Runs the supervision sequence far enough for every status row, then lets the window catch up.
    void RunSupervision() {
        scheduler.AdvanceBy(4000ms);
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    QString installFolder;
    QString savedGames;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    QtListenerBridge bridge;
    ForwardingListener forwarder{bridge};
    std::unique_ptr<CVantrelController> controller;
    std::unique_ptr<CVantrelDlg> window;
};

QStringList HeaderTexts(QTreeWidget* list) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->headerItem()->text(c);
    return texts;
}

QStringList Texts(std::initializer_list<int> ids, Language language) {
    QStringList texts;
    for (int id : ids)
        texts << Str(id, language);
    return texts;
}

QString LabelText(CVantrelDlg& w, const char* name) {
    auto* label = w.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

QString ButtonText(CVantrelDlg& w, const char* name) {
    auto* button = w.findChild<QPushButton*>(name);
    return button ? button->text() : QStringLiteral("<missing %1>").arg(name);
}

QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

// Every text of the window in one language: labels, buttons, column headers, window menu and
// notification-icon menu.
void ExpectLanguage(CVantrelDlg& w, Language lang) {
    QCOMPARE(w.HeaderLabel()->text(), Str(134, lang));
    QCOMPARE(LabelText(w, "label1059"), Str(135, lang));
    QCOMPARE(LabelText(w, "label1061"), Str(181, lang));
    QCOMPARE(LabelText(w, "label1062"), Str(182, lang));
    QCOMPARE(ButtonText(w, "button1053"), Str(183, lang));
    QCOMPARE(ButtonText(w, "button1071"), Str(204, lang));
    QStringList menu = Texts({1301, 1302, 1303, 1304, 1305, 1306, 1316}, lang);
    menu << "Plane status debug" << "Log" << Str(1307, lang);
    QCOMPARE(MenuTexts(w.WindowMenu()), menu);
    QCOMPARE(MenuTexts(w.Tray()->Menu()), Texts({200, 201}, lang));
    QVERIFY((lang == Language::Korean ? w.WindowMenu()->actions()[2] : w.WindowMenu()->actions()[3])->isChecked());
    QCOMPARE(HeaderTexts(w.StatusList()), Texts({138, 139, 140}, lang));
    QCOMPARE(HeaderTexts(w.AdapterList()), Texts({137, 141, 142}, lang));
    QCOMPARE(HeaderTexts(w.InstallationList()), Texts({144, 145}, lang));
    QCOMPARE(HeaderTexts(w.ClientList()), Texts({143, 141, 142}, lang));
}

// The window's status list must show exactly the controller's rows.
void ExpectRowsMatchController(CVantrelDlg& w, const CVantrelController& c) {
    const auto rows = c.Status().Snapshot();
    QCOMPARE(w.StatusList()->topLevelItemCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        QTreeWidgetItem* item = w.StatusList()->topLevelItem(i);
        QCOMPARE(item->text(0).toStdString(), rows[i].item);
        QCOMPARE(item->text(1).toStdString(), rows[i].status);
        QCOMPARE(item->text(2).toStdString(), rows[i].description);
    }
}

// desktop-file-validate finds nothing to say about the file.
void ExpectValidDesktopEntry(const QString& path) {
    QProcess validate;
    validate.start("desktop-file-validate", {path});
    QVERIFY(validate.waitForFinished(20000));
    const QString said = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0 && said.isEmpty(),
             qPrintable(said));
}

QAction* MenuAction(CVantrelDlg& w, const QString& text) {
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// A mouse move without buttons, straight to the widget (as the window system would deliver it).
void MoveMouse(QWidget* widget, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Takes the addresses QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

} // namespace

class CVantrelDlgTest : public QObject {
    Q_OBJECT
private slots:
    void thePlaneStatusRecorderOpensFromTheMenuAndByKeys() {
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        CDialogPlaneStatusDebug* recorder = rig.window->PlaneStatusDebug();
        QVERIFY(recorder->isHidden());
        QAction* item = MenuAction(*rig.window, QStringLiteral("Plane status debug"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
        item->trigger();
        QVERIFY(recorder->isVisible());
        QCOMPARE(recorder->windowTitle(), QStringLiteral("Plane Status Debug"));
        recorder->hide();
        rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        QTest::keyClick(rig.window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(recorder->isVisible());
    }

    // Indications arrive on the datagram thread; the recorder sees copies on its own thread,
    // and only while it is shown.
    void indicationsFromAnotherThreadReachTheShownRecorder() {
        Rig rig;
        rig.window->show();
        CDialogPlaneStatusDebug* recorder = rig.window->PlaneStatusDebug();
        const std::string sep(41, '-');
        auto deliver = [&](const std::string& text) {
            std::thread datagrams([&] {
                MessageHeader header;
                header.deviceno = 6;
                header.plane_id = 6;
                std::string buffer = text;
                const auto list = ParseIndicationText(buffer);
                rig.bridge.IndicationParsed(header, *list, buffer);
                buffer.assign(buffer.size(), 'x');  // the datagram thread reuses its buffer at once
            });
            datagrams.join();
            QCoreApplication::processEvents();
        };
        deliver(sep + "\nA\n1\n");
        QCOMPARE(recorder->ElementList()->model()->rowCount(), 0);
        rig.window->ShowPlaneStatusDebug();
        deliver(sep + "\nA\n1\n" + sep + "\nB\n2\n");
        QCOMPARE(recorder->ElementList()->model()->rowCount(), 2);
        using namespace std::string_literals;
        QCOMPARE(recorder->Recorder().Raw(), sep + "\0A\0"s + "1\0"s + sep + "\0B\0"s + "2\0"s);
    }

    void theLogViewShowsTheProgramsLog() {
        Rig rig;
        QAction* item = MenuAction(*rig.window, QStringLiteral("Log"));
        QVERIFY(item);
        rig.bridge.WatchLog(ProgramLogRecords());
        std::thread other([] { ProgramLogRecords().Append(LogLevel::Warning, "sim", "from another thread", 0); });
        other.join();
        item->trigger();
        QTRY_VERIFY(rig.window->LogView()->ShownLines().join('\n').contains("WARN  sim: from another thread"));
        ProgramLogRecords().SetAppendedCallback(nullptr);
    }

    void enterDoesNothing() {
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        ModalDriver driver;
        driver.Arm([](QWidget* w) { w->close(); }, rig.window.get(), 300);
        // No button may be pressed by Enter either (a dialog's first button is its default).
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (QAbstractButton* b : rig.window->findChildren<QAbstractButton*>())
            clicks.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
        for (QWidget* target :
             {static_cast<QWidget*>(rig.window.get()), static_cast<QWidget*>(rig.window->StatusList())}) {
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        }
        QTest::qWait(400);
        QVERIFY2(!driver.Acted(), "Enter opened a dialog");
        QVERIFY(rig.window->isVisible());
        for (const auto& spy : clicks)
            QVERIFY2(spy->isEmpty(), "Enter pressed a button");
    }

    // Esc and the close command both ask string 131 under caption 186; only OK ends the window.
    void leavingAsksFirst_data() {
        QTest::addColumn<bool>("byEscape"); // else the window's close command
        QTest::addColumn<int>("answer");    // 0: Enter (the default), 1: Esc, 2: click OK
        QTest::addColumn<bool>("closes");
        for (bool esc : {true, false}) {
            const char* how = esc ? "Esc" : "Close";
            QTest::newRow(qPrintable(QString("%1, Enter takes Cancel").arg(how))) << esc << 0 << false;
            QTest::newRow(qPrintable(QString("%1, Esc on the question").arg(how))) << esc << 1 << false;
            QTest::newRow(qPrintable(QString("%1, OK").arg(how))) << esc << 2 << true;
        }
    }

    void leavingAsksFirst() {
        QFETCH(bool, byEscape);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));

        QString text, caption;
        bool cancelIsDefault = false;
        ModalDriver driver;
        driver.Arm(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box) {
                    w->close();
                    return;
                }
                text = box->text();
                caption = box->windowTitle();
                cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
                if (answer == 0) QTest::keyClick(box, Qt::Key_Return);
                if (answer == 1) QTest::keyClick(box, Qt::Key_Escape);
                if (answer == 2) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            },
            rig.window.get());
        if (byEscape)
            QTest::keyClick(rig.window.get(), Qt::Key_Escape);
        else
            rig.window->close();

        QVERIFY(driver.Acted());
        QCOMPARE(driver.SeenClass(), "QMessageBox");
        QCOMPARE(text, Str(131, Language::English));
        QCOMPARE(caption, Str(186, Language::English));
        QVERIFY(cancelIsDefault);
        QCOMPARE(rig.window->isVisible(), !closes);
    }

    // Rows are appended with "..." up to the row set; a non-empty text replaces its column.
    void statusRowsFillAndKeepColumns() {
        struct Step {
            int row;
            QString item, status, description;
        };
        const Step steps[] = {
            {2, "Firewall", "N/A", "no rights"}, {0, "", "Success", ""},  {2, "", "", ""},
            {1, "Adapters", "", "eth0"},         {2, "", "Updating", ""}, {4, "", "", "late"},
        };
        const QStringList expected[] = {
            {"...", "Success", "..."}, {"Adapters", "...", "eth0"}, {"Firewall", "Updating", "no rights"},
            {"...", "...", "..."},     {"...", "...", "late"},
        };
        Rig rig;
        for (const Step& s : steps)
            rig.window->SetStatusRow(s.row, status_image::kSuccess, s.item, s.status, s.description);
        QTreeWidget* list = rig.window->StatusList();
        QCOMPARE(list->topLevelItemCount(), 5);
        for (int r = 0; r < 5; ++r) {
            QTreeWidgetItem* item = list->topLevelItem(r);
            QCOMPARE(QStringList({item->text(0), item->text(1), item->text(2)}), expected[r]);
        }
    }

    // One row per peer; a peer is its address and port together.
    void clientRowsFollowConnections() {
        Rig rig;
        CVantrelDlg& w = *rig.window;
        w.AddClientRow("192.168.1.20", 50001);
        w.AddClientRow("192.168.1.21", 50002);
        w.AddClientRow("192.168.1.20", 50003);
        w.RemoveClientRow("192.168.1.20", 50001);
        w.RemoveClientRow("192.168.1.99", 50002); // unknown peer: nothing changes
        QTreeWidget* list = w.ClientList();
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1) + ":" + list->topLevelItem(i)->text(2);
        QCOMPARE(rows, QStringList({"192.168.1.21:50002", "192.168.1.20:50003"}));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            QCOMPARE(list->topLevelItem(i)->text(0), "TCP");
    }

    // Start-up without installations: the warning box of string 206 reaches the window as a
    // modal box, and the supervision sequence then fills every row the controller holds.
    void startupWarnsAndFillsEveryStatusRow() {
        Rig rig(/*forwardMessages=*/true);
        rig.window->show();
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalDriver driver;
        driver.Arm(
            [&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    text = box->text();
                    caption = box->windowTitle();
                    icon = box->icon();
                }
                QTest::keyClick(w, Qt::Key_Return);
            },
            rig.window.get());
        rig.controller->Start();
        QTRY_VERIFY(driver.Acted());
        QCOMPARE(text, Str(206, Language::English));
        QCOMPARE(caption, Str(186, Language::English));
        QCOMPARE(icon, QMessageBox::Critical);

        rig.RunSupervision();
        QVERIFY(rig.controller->Status().Count() >= status_row::kCount);
        ExpectRowsMatchController(*rig.window, *rig.controller);
    }

    // Switching to the other language and back relabels every header and every status row.
    void languageSwitchRelabels_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("controller") << false;
        QTest::newRow("menu") << true;
    }

    void languageSwitchRelabels() {
        QFETCH(bool, byMenu);
        Rig rig;
        rig.window->show();
        rig.controller->Start();
        rig.RunSupervision();
        ExpectLanguage(*rig.window, Language::English);
        const QString englishDetector =
            rig.window->StatusList()->topLevelItem(status_row::kDetector)->text(0);

        for (Language lang : {Language::Korean, Language::English}) {
            if (byMenu) {
                QAction* action = MenuAction(*rig.window, lang == Language::Korean ? "Korean" : "English");
                if (!action) action = MenuAction(*rig.window, lang == Language::Korean ? "한글" : "영어");
                QVERIFY(action);
                action->trigger();
            } else {
                rig.controller->SetLanguage(lang);
            }
            rig.RunSupervision();
            QCOMPARE(rig.controller->CurrentLanguage(), lang);
            ExpectLanguage(*rig.window, lang);
            ExpectRowsMatchController(*rig.window, *rig.controller);
            const bool korean = lang == Language::Korean;
            QAction* checked = MenuAction(*rig.window, korean ? "한글" : "English");
            QVERIFY(checked && checked->isChecked());
            QCOMPARE(rig.window->StatusList()->topLevelItem(status_row::kDetector)->text(0) ==
                         englishDetector,
                     !korean);
        }
    }

    // The language already in use stays checked when chosen again; only one item is checked.
    void choosingTheCurrentLanguageKeepsItChecked() {
        Rig rig;
        rig.controller->Start();
        rig.RunSupervision();
        QAction* english = MenuAction(*rig.window, "English");
        QAction* korean = MenuAction(*rig.window, "Korean");
        QVERIFY(english && korean);
        for (int i = 0; i < 2; ++i) {
            english->trigger();
            rig.RunSupervision();
            QVERIFY(english->isChecked());
            QVERIFY(!korean->isChecked());
        }
        korean->trigger();
        rig.RunSupervision();
        QVERIFY(korean->isChecked());
        QVERIFY(!english->isChecked());
        QCOMPARE(rig.controller->CurrentLanguage(), Language::Korean);
    }

    // In both languages, every label of the status list shows whole and all ten rows fit
    // without scrolling; the scaled widths follow the display scale, shown on label 1002.
    void statusListShowsEveryRowWhole_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("100 %") << 100;
        QTest::newRow("150 %") << 150;
    }

    void statusListShowsEveryRowWhole() {
        QFETCH(int, scale);
        Rig rig(false, false, false, scale);
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.controller->Start();
        QTreeWidget* list = rig.window->StatusList();
        for (Language lang : {Language::English, Language::Korean, Language::English}) {
            rig.controller->SetLanguage(lang);
            rig.RunSupervision();
            QCOMPARE(list->topLevelItemCount(), status_row::kCount);
            const QString suffix = scale == 100 ? QString() : QStringLiteral(" - %1 %").arg(scale);
            QCOMPARE(rig.window->HeaderLabel()->text(), Str(134, lang) + suffix);
            // What the delegate needs for the widest item and status, against what it got.
            QVERIFY2(list->QAbstractItemView::sizeHintForColumn(0) <= list->columnWidth(0), "an item label is cut");
            QVERIFY2(list->QAbstractItemView::sizeHintForColumn(1) <= list->columnWidth(1), "a status is cut");
            QVERIFY(list->columnWidth(0) >= 100 * scale / 100);
            QVERIFY(list->columnWidth(1) >= 60 * scale / 100);
            QCOMPARE(rig.window->AdapterList()->columnWidth(1), 90 * scale / 100);
            QCOMPARE(rig.window->ClientList()->columnWidth(0), 70);
            list->scrollToTop();
            const QRect last = list->visualItemRect(list->topLevelItem(status_row::kIcp));
            QVERIFY2(last.isValid() && last.bottom() < list->viewport()->height(), "row 9 needs scrolling");
            QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        }
    }

    // Ordinary idle states read as idle or waiting; only a service that could not start reads
    // as a failure.
    void idleRowsDoNotLookLikeFailures() {
        Rig rig;
        rig.controller->Start();
        rig.RunSupervision();
        auto looks = [](QTreeWidgetItem* item, StatusLook look) {
            return item->icon(0).pixmap(16).toImage() == artwork::StatusIcon(look).pixmap(16).toImage();
        };
        QTreeWidget* list = rig.window->StatusList();
        // No simulator running: "StandBy" / "DCS not running." waits.
        QTreeWidgetItem* runCheck = list->topLevelItem(status_row::kRunCheck);
        QCOMPARE(runCheck->text(2), Str(163, Language::English));
        QVERIFY(looks(runCheck, StatusLook::Waiting));
        for (int row : {status_row::kPlane, status_row::kJoystick, status_row::kIcp})
            QVERIFY2(looks(list->topLevelItem(row), StatusLook::Idle), qPrintable(QString::number(row)));
        // This rig has no network: the servers could not open, which is a failure.
        QCOMPARE(list->topLevelItem(status_row::kSimulatorServer)->text(2), Str(155, Language::English));
        QVERIFY(looks(list->topLevelItem(status_row::kSimulatorServer), StatusLook::Failed));
        QVERIFY(looks(list->topLevelItem(status_row::kDetector), StatusLook::Success));
    }

    // Without an installation the export icon does nothing and keeps the default pointer; with
    // one it takes the hand pointer and a click asks for the export settings, extended while the
    // left Ctrl key is held.
    void exportIconNeedsAnInstallation() {
        for (bool installed : {false, true}) {
            Rig rig(false, false, installed);
            rig.controller->Start();
            rig.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
            CVantrelHeader* header = rig.window->Header();
            QSignalSpy clicks(rig.window.get(), &CVantrelDlg::exportSettingsRequested);
            const QPoint icon = header->ExportIconRect().center();
            MoveMouse(header, icon);
            QTRY_COMPARE(header->HoverState(), 2);
            QCOMPARE(header->testAttribute(Qt::WA_SetCursor), installed);
            if (installed) QCOMPARE(header->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, icon);
            QTest::keyPress(rig.window.get(), Qt::Key_Control);
            QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, icon);
            QTest::keyRelease(rig.window.get(), Qt::Key_Control);
            if (!installed) {
                QCOMPARE(clicks.count(), 0);
                continue;
            }
            QCOMPARE(clicks.count(), 2);
            QCOMPARE(clicks[0][0].toBool(), false);
            QCOMPARE(clicks[1][0].toBool(), true);
            // Elsewhere on the header: hover state 1, the default pointer, and a click does nothing.
            MoveMouse(header, QPoint(header->width() / 2, header->height() - 5));
            QTRY_COMPARE(header->HoverState(), 1);
            QVERIFY(!header->testAttribute(Qt::WA_SetCursor));
            QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(header->width() / 2, header->height() - 5));
            QCOMPARE(clicks.count(), 2);
            // Over a help icon the hand again.
            MoveMouse(header, header->HelpIconRect(2).center());
            QTRY_VERIFY(header->testAttribute(Qt::WA_SetCursor));
        }
    }

    // Held left Ctrl turns the icon red until released; the right Ctrl key does not.
    void leftCtrlTurnsTheExportIconRed() {
        Rig rig(false, false, true);
        rig.controller->Start();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        CVantrelHeader* header = rig.window->Header();
        MoveMouse(header, header->ExportIconRect().center());  // hovered: full opacity
        QTRY_COMPARE(header->HoverState(), 2);
        // A spot of the badge's tile between its border and the monitor drawing.
        const QRect r = header->ExportIconRect();
        const QPoint tile(r.left() + r.width() / 2, r.top() + r.height() * 88 / 100);
        auto colourAt = [&] { return header->grab().toImage().pixelColor(tile * header->devicePixelRatioF()); };
        const QColor amber = artwork::ExportTileColor();
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
        };
        QVERIFY2(near(colourAt(), amber), qPrintable(colourAt().name()));

        auto sendKey = [&](QEvent::Type type, quint32 keysym) {
            QKeyEvent key(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier, 0, keysym, 0);
            QApplication::sendEvent(rig.window.get(), &key);
        };
        sendKey(QEvent::KeyPress, CVantrelHeader::kRightControlKeysym);
        QVERIFY(!header->LeftCtrlHeld());
        QVERIFY(near(colourAt(), amber));
        sendKey(QEvent::KeyRelease, CVantrelHeader::kRightControlKeysym);

        sendKey(QEvent::KeyPress, CVantrelHeader::kLeftControlKeysym);
        QVERIFY(header->LeftCtrlHeld());
        QVERIFY2(near(colourAt(), QColor(amber.red(), 0, 0)), qPrintable(colourAt().name()));
        sendKey(QEvent::KeyRelease, CVantrelHeader::kLeftControlKeysym);
        QVERIFY(!header->LeftCtrlHeld());
        QVERIFY(near(colourAt(), amber));
    }

    // 11 captures per second shows the rate in red, 10 in dark grey; the up-down steps the rate.
    void captureRateColourFollowsTheRate() {
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        CVantrelHeader* header = rig.window->Header();
        auto textColours = [&] {
            const QImage image = header->grab().toImage();
            const QRect area(header->CaptureRateRect().topLeft() * header->devicePixelRatioF(),
                             header->CaptureRateRect().size() * header->devicePixelRatioF());
            int red = 0, grey = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
                    // Dark grey, and grey on its antialiased edges: dark and without a tint.
                    if (c.red() < 0x90 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12) ++grey;
                }
            return std::pair{red, grey};
        };
        rig.controller->SetCaptureRate(10);
        header->repaint();
        QCOMPARE(header->CaptureRateColor(), QColor(0x42, 0x42, 0x42));
        QVERIFY(header->CaptureRateText().startsWith("Screen Capture Per Second : 10("));
        auto [red10, grey10] = textColours();
        QCOMPARE(red10, 0);
        QVERIFY(grey10 > 10);

        header->UpButton()->click();
        QCOMPARE(rig.controller->CapturesPerSecond(), 11);
        QCOMPARE(rig.settings.ReadInt("Settings", "SCPS", 0), 11);
        QCOMPARE(header->CaptureRateColor(), QColor(0xff, 0, 0));
        auto [red11, grey11] = textColours();
        QVERIFY(red11 > 10);
        QCOMPARE(grey11, 0);
        header->DownButton()->click();
        QCOMPARE(rig.controller->CapturesPerSecond(), 10);
    }

    // The 50 ms pulse runs only while the window is on screen: minimised or hidden in the
    // notification area nothing repaints, and the adapter animation does not tick either.
    void pulseStopsWhileTheWindowIsAway() {
        Rig rig(false, false, true);
        rig.controller->Start();
        CVantrelHeader* header = rig.window->Header();
        QVERIFY(!header->PulseRunning());
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QVERIFY(header->PulseRunning());
        const int before = header->PulsePosition();
        QTRY_VERIFY(header->PulsePosition() != before);

        rig.window->MinimizeToTray();
        QTRY_VERIFY(!header->PulseRunning());
        rig.window->hide();  // what the notification area does 150 ms later
        QVERIFY(!header->PulseRunning());
        rig.controller->AdapterTraffic(true);
        rig.window->StartAdapterAnimation();
        QVERIFY(!rig.window->AdapterAnimationRunning());
        const int hiddenAt = header->PulsePosition();
        QTest::qWait(300);
        QCOMPARE(header->PulsePosition(), hiddenAt);

        rig.window->RestoreFromTray();
        QTRY_VERIFY(header->PulseRunning());
        QVERIFY(rig.window->AdapterAnimationRunning());
        // The animation stops by itself once it has run through.
        QTRY_VERIFY(!rig.window->AdapterAnimationRunning());
    }

    // The help icons' menus: a disabled first line, then two web addresses; the fourth
    // aircraft's items are disabled, the fifth icon is the manual.
    void helpMenusOpenTheirAddresses() {
        Rig rig;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "Open");
        CVantrelHeader* header = rig.window->Header();
        for (int k = 0; k < CVantrelHeader::kHelpIcons; ++k) {
            std::unique_ptr<QMenu> menu(header->BuildHelpMenu(k));
            const QList<QAction*> actions = menu->actions();
            QCOMPARE(actions.size(), 4);
            QCOMPARE(actions[0]->text(), Str(k == 4 ? 1311 : 1310, Language::English));
            QVERIFY(!actions[0]->isEnabled());
            QVERIFY(actions[1]->isSeparator());
            for (int i = 2; i < 4; ++i) {
                const QUrl url(actions[i]->data().toString());
                QCOMPARE(url.host(), QStringLiteral("vantrel.example"));
                QCOMPARE(actions[i]->isEnabled(), k != 3);
                if (!actions[i]->isEnabled()) continue;
                actions[i]->trigger();
                QCOMPARE(catcher.urls.last(), url);
            }
        }
        QCOMPARE(catcher.urls.size(), 8);
        QDesktopServices::unsetUrlHandler("https");
    }

    // Double-click on an installation row: column 0 opens its Saved Games folder, column 1
    // the installation folder.
    void installationRowsOpenTheirFolders() {
        Rig rig(false, false, true);
        rig.controller->Start();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
        QTreeWidget* list = rig.window->InstallationList();
        QCOMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->data(0, CVantrelDlg::kImageRole).toInt(), 3);  // both MFCDs exported
        for (int column : {0, 1}) {
            const QPoint at = list->visualItemRect(row).topLeft() + QPoint(list->header()->sectionPosition(column) + 8, 4);
            MoveMouse(list->viewport(), at);
            QTRY_VERIFY(list->viewport()->testAttribute(Qt::WA_SetCursor));
            QCOMPARE(list->viewport()->cursor().pixmap().toImage(), rig.window->DoubleClickCursor().pixmap().toImage());
            QCOMPARE(list->itemAt(at), row);
            QCOMPARE(list->indexAt(at).column(), column);
            emit list->itemDoubleClicked(row, column);
        }
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(QDir(catcher.urls[0].toLocalFile()).canonicalPath(), QDir(rig.savedGames).canonicalPath());
        QCOMPARE(QDir(catcher.urls[1].toLocalFile()).canonicalPath(), QDir(rig.installFolder).canonicalPath());
        // Below the rows: no hint.
        MoveMouse(list->viewport(), QPoint(10, list->viewport()->height() - 3));
        QTRY_VERIFY(!list->viewport()->testAttribute(Qt::WA_SetCursor));
    }

    // F1 starts the tour (tips step by step); Esc stops it, and answering Cancel keeps the
    // program running with the tour stopped.
    // Each installation row shows its launcher and whether the simulator will load the script,
    // as an icon and a tool tip in the window's language.
    void installationRowsShowTheirLauncherAndHook() {
        struct Case {
            bool korean;
            bool scriptBlocked;  // a file where the script's folder goes
            int hooked;
            QString tip;
        };
        const Case cases[] = {
            {false, false, 1, QStringLiteral("Steam installation. The export script is hooked into Export.lua.")},
            {false, true, 0,
             QStringLiteral("Steam installation. The export script is not hooked: see row 6 of the status list.")},
            {true, true, 0, QStringLiteral("Steam 설치. 내보내기 스크립트가 연결되지 않았습니다. 상태 목록의 6행을 확인하세요.")},
        };
        QList<QImage> icons;
        for (const Case& c : cases) {
            Rig rig(false, c.korean, true);
            if (c.scriptBlocked) {
                QFile blocker(rig.savedGames + "/Scripts/SONDREL");
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                blocker.write("x");
            }
            rig.controller->Start();
            rig.RunSupervision();
            QTreeWidget* list = rig.window->InstallationList();
            QCOMPARE(list->topLevelItemCount(), 1);
            QTreeWidgetItem* row = list->topLevelItem(0);
            QCOMPARE(row->data(0, CVantrelDlg::kHookedRole).toInt(), c.hooked);
            QCOMPARE(row->toolTip(0), c.tip);
            QCOMPARE(row->toolTip(1), c.tip);
            QVERIFY(!row->icon(0).isNull());
            icons << row->icon(0).pixmap(16, 16).toImage();
        }
        QVERIFY(icons[0] != icons[1]);  // hooked and not hooked look different
    }

    void helpTourRunsOnF1AndEscStopsIt() {
        Rig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        QSignalSpy steps(rig.window->Tour(), &HelpTour::stepShown);
        QTest::keyClick(rig.window.get(), Qt::Key_F1);
        QVERIFY(rig.window->Tour()->Running());
        QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 2, 2500);
        QCOMPARE(rig.window->Tour()->ShownTip(), QStringLiteral("Export setting"));
        QVERIFY(!rig.window->WindowMenu()->isVisible());
        ModalDriver driver;
        driver.Arm([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, rig.window.get());
        QTest::keyClick(rig.window.get(), Qt::Key_Escape);
        QVERIFY(driver.Acted());
        QVERIFY(!rig.window->Tour()->Running());
        QVERIFY(rig.window->isVisible());
        QTest::qWait(1700);
        QCOMPARE(steps.count(), 2);
    }

    // "Change history" in the window menu shows the change history dialog.
    void changeHistoryOpensFromTheMenu() {
        Rig rig;
        rig.window->show();
        QAction* item = MenuAction(*rig.window, Str(1306, Language::English));
        QVERIFY(item && item->isEnabled());
        ModalDriver driver;
        driver.Arm([](QWidget* w) { w->close(); }, rig.window.get());
        item->trigger();
        QVERIFY(driver.Acted());
        QCOMPARE(driver.SeenClass(), "vantrel::CDialogNotify");
    }

    // The notification icon's Exit ends the window without the exit question; its tip is the
    // version text.
    void trayExitEndsWithoutAsking() {
        Rig rig;
        rig.window->show();
        QCOMPARE(rig.window->Tray()->Icon().toolTip().toStdString(), rig.controller->VersionText());
        QSignalSpy finished(rig.window.get(), &QDialog::finished);
        ModalDriver driver;
        driver.Arm([](QWidget* w) { w->close(); }, rig.window.get(), 300);
        rig.window->Tray()->ExitAction()->trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!rig.window->isVisible());
        QVERIFY(!rig.window->Tray()->IsShown());
        QTest::qWait(400);
        QVERIFY(!driver.Acted());
    }

    // "Start with the desktop" writes the desktop's autostart entry, which starts this program
    // hidden, and removes it again; the item shows whether the entry is there when the menu opens.
    void startWithTheDesktopWritesAndRemovesTheAutostartEntry() {
        QTemporaryDir config;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString entry = config.path() + "/autostart/vantrel.desktop";
        {
            Rig rig;
            rig.window->show();
            QAction* item = MenuAction(*rig.window, Str(1316, Language::English));
            QVERIFY(item && item->isCheckable() && !item->isChecked());
            item->trigger();
            QVERIFY(item->isChecked());
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(text.startsWith("[Desktop Entry]\nType=Application\n"), qPrintable(text));
            QVERIFY2(text.contains("\nExec=" + QCoreApplication::applicationFilePath() + " --hidden\n"),
                     qPrintable(text));
            ExpectValidDesktopEntry(entry);

            item->trigger();
            QVERIFY(!item->isChecked());
            QVERIFY(!QFile::exists(entry));
            // Written elsewhere (by a second session, say): the open menu shows it.
            QVERIFY(QDir().mkpath(config.path() + "/autostart"));
            QFile byHand(entry);
            QVERIFY(byHand.open(QIODevice::WriteOnly));
            byHand.write(linux_platform::AutostartEntryText("/usr/bin/vantrel").c_str());
            byHand.close();
            emit rig.window->WindowMenu()->aboutToShow();
            QVERIFY(item->isChecked());
        }
        if (saved.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
    }

    // Program paths with the characters an Exec line reserves still give a valid entry.
    void autostartEntryQuotesTheProgramPath_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/vantrel" << "Exec=/usr/bin/vantrel --hidden";
        QTest::newRow("space") << "/opt/My Games/vantrel" << "Exec=\"/opt/My Games/vantrel\" --hidden";
        QTest::newRow("percent and dollar") << "/opt/100%$/vantrel" << "Exec=\"/opt/100%%\\\\$/vantrel\" --hidden";
    }
    void autostartEntryQuotesTheProgramPath() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const QString text = QString::fromStdString(linux_platform::AutostartEntryText(program.toStdString()));
        QVERIFY2(text.contains("\n" + exec + "\n"), qPrintable(text));
        QTemporaryDir folder;
        QFile file(folder.path() + "/vantrel.desktop");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        ExpectValidDesktopEntry(file.fileName());
    }

    // Started hidden, the window stays in the notification area; without one it starts minimised,
    // so that the pilot still has it in the task bar.
    void startsHiddenOnlyWhereItCanBeFoundAgain() {
        for (const bool hidden : {false, true}) {
            Rig rig;
            rig.window->ShowAtStart(hidden);
            QTest::qWait(50);
            if (hidden && CVantrelTray::Available()) {
                QVERIFY(!rig.window->isVisible());
                QVERIFY(rig.window->Tray()->IsShown());
            } else {
                QVERIFY(rig.window->isVisible());
                QCOMPARE(rig.window->isMinimized(), hidden);
            }
        }
    }

    // A language stored in the settings shows from the first moment, headers included.
    void storedLanguageShowsAtStart() {
        Rig rig(false, /*korean=*/true);
        rig.window->show();
        rig.controller->Start();
        rig.RunSupervision();
        QCOMPARE(rig.controller->CurrentLanguage(), Language::Korean);
        ExpectRowsMatchController(*rig.window, *rig.controller);
        // Start() takes the stored language without telling the window, which was built (and
        // labelled) in English before it.
        QCOMPARE(rig.window->HeaderLabel()->text(), Str(134, Language::Korean));
        ExpectLanguage(*rig.window, Language::Korean);
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::CVantrelDlgTest)
#include "CVantrelDlgTest.moc"
