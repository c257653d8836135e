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

#include "core/app/CVantrelController.h"
#include "core/app/StringTable.h"
#include "core/app/VersionInfo.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/ProgramPaths.h"
#include "platform/linux/LinuxNetworkAdapters.h"
#include "platform/linux/NftFirewall.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/XRandrDisplayTopology.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/qt/DemoSession.h"
#include "platform/linux/net/ProcUdpTable.h"
#include "platform/qt/HeadlessPrinter.h"
#include "platform/qt/QtScheduler.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/SignalWatcher.h"
#include "platform/qt/SingleInstance.h"
#include "ui/CVantrelDlg.h"
#include "ui/QtListenerBridge.h"
#include "core/diag/LogRecords.h"

namespace vantrel {

namespace {
constexpr int kStringProductName = 130;
constexpr int kStringCaptionWarning = 186;
constexpr int kStringAlreadyRunning = 188;

void PrintUsage() {
    std::puts(
        "Usage: vantrel [--headless] [--demo] [skip]\n"
        "  --headless  run without a window; status rows and events are printed as lines\n"
        "  --demo      run on loopback only with a simulator stand-in and a fixture installation\n"
        "  --version   print the version and exit\n"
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
    for (const std::string& a : args_) {
        if (a == "--version") {
            std::puts(VersionInfo::OfThisBuild().Text(std::string(LoadString(kStringProductName, Language::English))).c_str());
            return 0;
        }
        if (a == "--help" || a == "-h") {
            PrintUsage();
            return 0;
        }
    }
    if (!headless_ && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("vantrel: no display; running headless\n", stderr);
        headless_ = true;
    }
    return headless_ ? RunHeadless() : RunWindow();
}

namespace {
std::unique_ptr<SettingsStore> MakeSettings(bool demo) {
    if (demo) return std::make_unique<MemorySettingsStore>();
    return std::make_unique<QtSettingsStore>();
}

// The services the controller gets from this machine. The demo keeps to loopback: no
// firewall change, discovery to 127.0.0.1, clients served on 127.0.0.1, and its own installation.
struct MachineServices {
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    linux_platform::LinuxNetworkAdapters adapters;
    linux_platform::LoopbackOnlyAdapters loopbackAdapters;
    linux_platform::NftFirewall firewall;
    linux_platform::ProcProcessTable processes;

    ControllerEnvironment Environment(DemoSession* demo) {
        ControllerEnvironment env;
        env.network = &network;
        env.udpTable = &udpTable;
        env.log = [](const std::string& line) {
            std::fprintf(stderr, "vantrel: %s\n", line.c_str());
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            ProgramLogRecords().Append(LogLevel::Info, "sim", line,
                                       std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        };
        env.monitors = XRandrDisplayTopology().EnumerateMonitors();
        if (demo) {
            env.clientBindAddress = kLoopbackAddress;
            env.adapters = &loopbackAdapters;
            env.discoveryDestination = kLoopbackAddress;
            env.processes = demo;
            env.discovery.home = demo->Installation().home;
        } else {
            env.adapters = &adapters;
            env.firewall = &firewall;
            env.processes = &processes;
        }
        return env;
    }
};

Language LanguageOf(const SettingsStore& store) {
    return AppSettings(const_cast<SettingsStore&>(store)).KoreanLanguage() ? Language::Korean : Language::English;
}
}  // namespace

int CVantrelApp::RunHeadless() {
    QCoreApplication app(argc_, argv_);
    auto settings = MakeSettings(demo_);
    HeadlessPrinter printer;
    SingleInstance instance(demo_ ? QStringLiteral("vantrel-demo") : QStringLiteral("vantrel"));
    if (!instance.Acquire()) {
        printer.ShowMessage(kStringAlreadyRunning,
                            std::string(LoadString(kStringAlreadyRunning, LanguageOf(*settings))),
                            ControllerListener::MessageIcon::Warning);
        instance.SignalRunningInstance();
        return 1;
    }
    QtScheduler scheduler;
    StartupOptions options;
    options.showChangeHistory = showChangeHistory_;
    options.instanceHandle = std::to_string(QCoreApplication::applicationPid());
    std::unique_ptr<DemoSession> demo;
    ControllerListener* listener = &printer;
    if (demo_) {
        demo = std::make_unique<DemoSession>();
        demo->SetPresentation(&printer);
        listener = demo.get();
    }
    MachineServices machine;
    CVantrelController controller(*settings, scheduler, *listener, options, machine.Environment(demo.get()));
    instance.OnActivation([&controller] { controller.ActivateInstance(); });
    SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &app, [&] {
        controller.Stop();
        app.quit();
    });
    controller.Start();
    int rc = app.exec();
    controller.Stop();
    return rc;
}

int CVantrelApp::RunWindow() {
    QApplication app(argc_, argv_);
    app.setQuitOnLastWindowClosed(false);
    auto settings = MakeSettings(demo_);
    SingleInstance instance(demo_ ? QStringLiteral("vantrel-demo") : QStringLiteral("vantrel"));
    if (!instance.Acquire()) {
        Language lang = LanguageOf(*settings);
        QMessageBox::warning(nullptr, QString::fromUtf8(LoadString(kStringCaptionWarning, lang)),
                             QString::fromUtf8(LoadString(kStringAlreadyRunning, lang)));
        instance.SignalRunningInstance();
        return 1;
    }
    QtScheduler scheduler;
    QtListenerBridge bridge;
    StartupOptions options;
    options.showChangeHistory = showChangeHistory_;
    options.instanceHandle = std::to_string(QCoreApplication::applicationPid());
    std::unique_ptr<DemoSession> demo;
    ControllerListener* listener = &bridge;
    if (demo_) {
        demo = std::make_unique<DemoSession>();
        demo->SetPresentation(&bridge);
        listener = demo.get();
    }
    MachineServices machine;
    CVantrelController controller(*settings, scheduler, *listener, options, machine.Environment(demo.get()));
    CVantrelDlg window(controller);
    bridge.SetWindow(&window);
    bridge.WatchLog(ProgramLogRecords());
    instance.OnActivation([&controller] { controller.ActivateInstance(); });
    SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &window, [&] {
        controller.Stop();
        window.done(QDialog::Rejected);
    });
    // At logout the session may end the process without a regular exit: take the program's
    // changes out of the simulator's files at once.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&controller](QSessionManager&) { controller.OnEndSession(); });
    window.show();
    controller.Start();
    window.exec();
    controller.Stop();
    return 0;
}

}  // namespace vantrel
