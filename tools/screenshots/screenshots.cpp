// Renders the program's windows, with the demo's flight and clients behind them, into PNG files:
//   vantrel-screenshots --out DIR --language en|ko
// Each entry of kShots opens one window and names its file; adding a window is one line there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/CVantrelController.h"
#include "core/app/VersionInfo.h"
#include "core/platform/SettingsStore.h"
#include "platform/qt/ProgramSession.h"
#include "ui/AppIcon.h"
#include "ui/CDialogAdvancedOptions.h"
#include "ui/CDialogChangeSettings.h"
#include "ui/CDialogNotify.h"
#include "ui/CDialogPlaneStatusDebug.h"
#include "ui/CDialogUpdate.h"
#include "ui/CVantrelDlg.h"
#include "ui/DialogLanguage.h"
#include "ui/ExportSettingsFlow.h"
#include "ui/QtListenerBridge.h"

namespace vantrel {
namespace {

// Lets the event loop run for a while (the demo's flight, timers, painting).
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Runs the event loop until done() holds, at most milliseconds.
bool SettleUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// An update server that always offers a newer release; the dialog stops at the offer.
class OfferingTransport : public UpdateTransport {
public:
    bool FetchUpdateInfo(const std::string&, UpdateInfo& info, std::string&) override {
        info.date = "2027-01-15";
        info.name = "https://update.morvane.com/mobile/Vantrel";
        info.size = 1 << 20;
        info.version = "1.1.0.0";
        return true;
    }
    bool DownloadUpdate(const UpdateInfo&, const DownloadProgress&, std::filesystem::path&, std::string& error) override {
        error = "not in screenshots";
        return false;
    }
};

struct Context {
    ProgramSession& session;
    CVantrelController& controller;
    CVantrelDlg& window;
    Language language;
    std::vector<std::unique_ptr<QWidget>> owned;  // windows a shot made; closed after it
};

// Shows one window and returns it ready to be grabbed; nothing when it could not be opened.
using Opener = std::function<QWidget*(Context&)>;
struct Shot {
    const char* name;
    Opener open;
};

QWidget* MainWindow(Context& c) { return &c.window; }

QWidget* PlaneStatusRecorder(Context& c) {
    c.window.ShowPlaneStatusDebug();
    Settle(3000);  // the demo's DED messages fill the element list
    return c.window.PlaneStatusDebug();
}

QWidget* UpdateDialog(Context& c) {
    static OfferingTransport transport;
    CDialogUpdate::Setup setup;
    setup.transport = &transport;
    setup.settings = &c.session.Settings();
    setup.programVersion = VersionInfo::OfThisBuild().Value();
    setup.language = c.language;
    auto dialog = std::make_unique<CDialogUpdate>(setup, &c.window);
    dialog->show();
    CDialogUpdate* d = dialog.get();
    c.owned.push_back(std::move(dialog));
    if (!SettleUntil([d] { return d->Expanded() && d->UpdateButton()->isVisible(); }, 15000)) return nullptr;
    Settle(300);
    return d;
}

// A window its opener shows modally: grabbed from inside the opener's event loop once it has
// been up for a while, then closed, which ends the opener.
QWidget* GrabModal(Context& c, const std::function<void()>& runModal) {
    static QPixmap picture;
    picture = QPixmap();
    QTimer poll;
    int seen = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || ++seen < 15) return;
        picture = modal->grab();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    poll.start(100);
    runModal();
    poll.stop();
    if (picture.isNull()) return nullptr;
    // Hands the picture back as a widget the caller grabs: a label of exactly its size.
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->resize(picture.size());
    label->setAttribute(Qt::WA_DontShowOnScreen);
    label->show();
    QWidget* shown = label.get();
    c.owned.push_back(std::move(label));
    return shown;
}

// Shows a dialog built by make without running its own event loop, and gives it time to paint.
template <typename Make>
QWidget* ShowDialog(Context& c, Make make) {
    std::unique_ptr<QWidget> dialog = make();
    dialog->show();
    QWidget* shown = dialog.get();
    c.owned.push_back(std::move(dialog));
    Settle(500);
    return shown;
}

QWidget* ExportSettings(Context& c) {
    return GrabModal(c, [&c] { RunExportSettings(c.controller, &c.window, false); });
}

QWidget* AdvancedOptions(Context& c) {
    static std::vector<CustomExportItem> items;
    items = {{1, "LEFT_KNEEBOARD", {0, 600, 480, 1080}}, {0, "RWR_SCREEN", {1500, 760, 1820, 1080}}};
    return ShowDialog(c, [&c] { return std::make_unique<CDialogAdvancedOptions>(items, &c.window); });
}

QWidget* RestartNotice(Context& c) {
    return ShowDialog(c, [&c] { return std::make_unique<CDialogChangeSettings>(c.language, &c.window); });
}

QWidget* ChangeHistory(Context& c) {
    return ShowDialog(c, [&c] { return std::make_unique<CDialogNotify>(c.language, &c.window); });
}

const std::vector<Shot> kShots = {
    {"main-window", MainWindow},
    {"export-settings", ExportSettings},
    {"advanced-options", AdvancedOptions},
    {"plane-status-recorder", PlaneStatusRecorder},
    {"update-dialog", UpdateDialog},
    {"restart-notice", RestartNotice},
    {"change-history", ChangeHistory},
};

int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(AppIcon());
    QString out = QStringLiteral("docs/screenshots");
    QString languageName = QStringLiteral("en");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--out") out = args[i + 1];
        else if (args[i] == "--language") languageName = args[i + 1];
    }
    const Language language = languageName == "ko" ? Language::Korean : Language::English;
    QDir().mkpath(out);

    QtListenerBridge bridge;  // outlives the session, whose threads may still report
    ProgramSession::Options options;
    options.demo = true;
    ProgramSession session(options);
    session.Settings().WriteInt("LANGUAGE", "MENU", language == Language::Korean ? 1 : 0);
    CVantrelController& controller = session.Start(bridge, [&app] { app.exit(0); });
    DialogLanguageSource dialogLanguage([&controller] { return controller.CurrentLanguage(); });
    CVantrelDlg window(controller);
    bridge.SetWindow(&window);
    // A window that sets no size of its own gets room for its lists.
    if (window.minimumSize() != window.maximumSize()) window.resize(window.sizeHint().expandedTo(QSize(820, 860)));
    window.show();

    // Two companion clients on loopback, registered for the F-16C's DED and MFCDs.
    std::vector<std::unique_ptr<QProcess>> clients;
    Settle(2500);
    for (const char* list : {"d6,d17", "d6,m1,m2"}) {
        auto client = std::make_unique<QProcess>();
        client->setStandardOutputFile(QProcess::nullDevice());
        client->start(QStringLiteral(VANTREL_CLIENT_PROGRAM),
                      {"--aircraft", "f16c", "--list", list, "--timeout", "30", "127.0.0.1:9100"});
        clients.push_back(std::move(client));
    }
    Settle(8000);  // the flight is in the cockpit, pages flow

    int failures = 0;
    Context context{session, controller, window, language, {}};
    for (const Shot& shot : kShots) {
        QWidget* widget = shot.open(context);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(out, shot.name, languageName);
        if (!widget || !widget->grab().save(file)) {
            std::fprintf(stderr, "screenshots: %s could not be rendered\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
            std::fflush(stdout);
        }
        if (widget && widget != &window) widget->hide();
        context.owned.clear();
    }

    for (auto& client : clients) {
        client->terminate();
        client->waitForFinished(3000);
    }
    session.Stop();
    bridge.SetWindow(nullptr);
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Run(argc, argv); }
