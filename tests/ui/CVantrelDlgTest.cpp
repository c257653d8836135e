#include "ui/CVantrelDlg.h"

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

#include <QTableView>
#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace vantrel {

using test::ModalDriver;

namespace {

QString Str(int id, Language language) {
    std::string_view s = LoadString(id, language);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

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
    explicit Rig(bool forwardMessages = false, bool korean = false) {
        if (korean) settings.WriteInt("LANGUAGE", "MENU", 1);
        ControllerEnvironment env;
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

void ExpectLanguage(CVantrelDlg& w, Language lang) {
    QCOMPARE(w.HeaderLabel()->text(), Str(134, lang));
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

QAction* MenuAction(CVantrelDlg& w, const QString& text) {
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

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
