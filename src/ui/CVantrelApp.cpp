#include "ui/CVantrelApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/contract/AppSettings.h"
#include "core/app/CVantrelController.h"
#include "core/contract/StringTable.h"
#include "core/app/VersionInfo.h"
#include "platform/linux/PosixStorageSync.h"
#include "platform/linux/ProgramPaths.h"
#include "platform/qt/HeadlessPrinter.h"
#include "platform/qt/ProgramSession.h"
#include "platform/qt/QtSettingsStore.h"
#include "ui/CVantrelDlg.h"
#include "ui/DialogLanguage.h"
#include "ui/ExportSettingsFlow.h"
#include "ui/ProgramUpdate.h"
#include "ui/QtListenerBridge.h"
#include "core/diag/LogRecords.h"

namespace vantrel {

namespace {

void PrintUsage() {
    std::puts(
        "Usage: vantrel [--headless] [--demo] [skip]\n"
        "       vantrel --check-update [--yes]\n"
        "  --headless  run without a window; status rows and events are printed as lines\n"
        "  --demo      run on loopback only with a simulator stand-in and a fixture installation\n"
        "  --hidden    start in the notification area without a window (minimised when there is none)\n"
        "  --version   print the version and exit\n"
        "  --check-update  check for a newer release without a window; exit 0 when current or handed\n"
        "              off, 3 when a newer release exists, 1 on failure; --yes downloads and installs it\n"
        "  skip        show the change history after start-up");
}

// The leftover of an update is removed in the background so the window is not delayed.
std::thread g_updaterCleanup;
}  // namespace

CVantrelApp::CVantrelApp(int argc, char** argv) : argc_(argc), argv_(argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless_ = true;
        else if (std::strcmp(argv[i], "--demo") == 0)
            demo_ = true;
        else if (std::strcmp(argv[i], "--check-update") == 0)
            checkUpdate_ = true;
        else if (std::strcmp(argv[i], "--yes") == 0)
            updateYes_ = true;
        else if (std::strcmp(argv[i], "--hidden") == 0)
            hidden_ = true;
        else
            args_.emplace_back(argv[i]);
    }
    showChangeHistory_ = args_.size() == 1 && args_[0] == "skip";

    programPath_ = linux_platform::RunningExecutablePath();
    programFolder_ = std::filesystem::path(programPath_).parent_path().string() + "/";
    updaterPath_ = programFolder_ + ".vantrel-updater";
    g_updaterCleanup = std::thread([path = updaterPath_] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::error_code ec;
        std::filesystem::remove(path, ec);  // a missing file is not an error
    });
}

CVantrelApp::~CVantrelApp() {
    if (g_updaterCleanup.joinable()) g_updaterCleanup.join();
}

int CVantrelApp::Run() {
    linux_platform::InstallPosixStorageSync();
    for (const std::string& a : args_) {
        if (a == "--version") {
            std::puts(VersionInfo::OfThisBuild().Text(std::string(LoadString(StringId::ProductName, Language::English))).c_str());
            return 0;
        }
        if (a == "--help" || a == "-h") {
            PrintUsage();
            return 0;
        }
    }
    if (checkUpdate_) return RunCheckUpdate();
    if (!headless_ && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("vantrel: no display; running headless\n", stderr);
        headless_ = true;
    }
    return headless_ ? RunHeadless() : RunWindow();
}

namespace {
ProgramSession::Options SessionOptions(bool headless, bool demo, bool showChangeHistory) {
    ProgramSession::Options o;
    o.headless = headless;
    o.demo = demo;
    o.showChangeHistory = showChangeHistory;
    return o;
}
}  // namespace

namespace {
ProgramPaths PathsOf(const CVantrelApp& app) { return {app.ProgramPath(), app.ProgramFolder(), app.UpdaterPath()}; }
}  // namespace

int CVantrelApp::RunCheckUpdate() {
    QCoreApplication app(argc_, argv_);
    // The leftover updater is gone before a new one may be written.
    if (g_updaterCleanup.joinable()) g_updaterCleanup.join();
    QtSettingsStore settings;
    return RunUpdateCommand(settings, PathsOf(*this), updateYes_);
}

void CVantrelApp::HandOffAcceptedUpdate() {
    if (updateArgument_.empty()) return;
    if (g_updaterCleanup.joinable()) g_updaterCleanup.join();
    HandOffUpdate(PathsOf(*this), updateArgument_);
}

int CVantrelApp::RunHeadless() {
    QCoreApplication app(argc_, argv_);
    HeadlessPrinter printer;  // outlives the session, whose threads may still report
    ProgramSession session(SessionOptions(true, demo_, showChangeHistory_));
    if (!session.AcquireInstance()) {
        printer.ShowMessage(IdNumber(StringId::AlreadyRunning),
                            std::string(LoadString(StringId::AlreadyRunning, session.StartLanguage())),
                            ControllerListener::MessageIcon::Warning);
        return 1;
    }
    session.Start(printer, [&app] { app.quit(); });
    int rc = app.exec();
    session.Stop();
    return rc;
}

int CVantrelApp::RunWindow() {
    QApplication app(argc_, argv_);
    app.setQuitOnLastWindowClosed(false);
    QtListenerBridge bridge;  // outlives the session, whose threads may still report
    ProgramSession session(SessionOptions(false, demo_, showChangeHistory_));
    if (!session.AcquireInstance()) {
        Language lang = session.StartLanguage();
        QMessageBox::warning(nullptr, QString::fromUtf8(LoadString(StringId::CaptionWarning, lang)),
                             QString::fromUtf8(LoadString(StringId::AlreadyRunning, lang)));
        return 1;
    }
    if (!demo_ && args_.empty() && AppSettings(session.Settings()).AutoUpdate() &&
        RunUpdateDialog(session.Settings(), PathsOf(*this), nullptr, updateArgument_)) {
        HandOffAcceptedUpdate();
        return 0;
    }
    std::unique_ptr<CVantrelDlg> window;
    // A signal may come while a modal message box runs its own event loop: ending only the
    // window's loop would leave the process waiting in the box. QApplication::exit ends every
    // loop, the boxes' too. (Closing the windows instead would ask the exit question first.)
    CVantrelController& controller = session.Start(bridge, [&app] { app.exit(0); });
    // Dialogs opened without a language (the restart notice after the export settings, ...)
    // follow the controller's.
    DialogLanguageSource dialogLanguage([&controller] { return controller.CurrentLanguage(); });
    window = std::make_unique<CVantrelDlg>(controller);
    bridge.SetWindow(window.get());
    bridge.WatchLog(ProgramLogRecords());
    // At logout the session may end the process without a regular exit: take the program's
    // changes out of the simulator's files at once.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&controller](QSessionManager&) { controller.OnEndSession(); });
    QObject::connect(window.get(), &QDialog::finished, &app, [&app] { app.exit(0); });
    QObject::connect(window.get(), &CVantrelDlg::checkForUpdatesRequested, window.get(), [&] {
        if (RunUpdateDialog(session.Settings(), PathsOf(*this), window.get(), updateArgument_))
            window->done(QDialog::Accepted);  // ends the program; the exit step hands off
    });
    QObject::connect(window.get(), &CVantrelDlg::exportSettingsRequested, window.get(),
                     [&](bool extended) { RunExportSettings(controller, window.get(), extended); });
    window->ShowAtStart(hidden_);
    app.exec();
    session.Stop();
    bridge.SetWindow(nullptr);
    HandOffAcceptedUpdate();
    return 0;
}

}  // namespace vantrel
