/*
 * Builds one run of the program: the settings store, a log fanned out to several sinks, and a
 * Machine that owns every platform service the controller is given pointers to. Start wires the
 * controller to the presentation, or to the DemoSession in front of it, and watches the serial,
 * script-folder and network change descriptors on the main thread. It also hooks up the
 * single-instance activation, SIGINT/SIGTERM, and the demo's ICP port. The destructor stops the
 * controller before the services it points into are destroyed.
 */
#include "platform/qt/ProgramSession.h"

#include "core/diag/LogRecords.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include "core/contract/AppSettings.h"
#include "core/app/CVantrelController.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/FileLog.h"
#include "platform/linux/LinuxNetworkAdapters.h"
#include "platform/linux/SystemFirewall.h"
#include "platform/linux/AvahiAnnouncer.h"
#include "platform/linux/BmsBridgeFile.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/UinputJoystick.h"
#include "platform/linux/TurboJpegEncoder.h"
#include "platform/linux/X11SimulatorWindows.h"
#include "platform/linux/XShmScreenCapture.h"
#include "platform/linux/XRandrDisplayTopology.h"
#include "platform/linux/XTestKeyInjector.h"
#include "platform/linux/serial/UdevSerialDevices.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"
#include "platform/qt/DemoSession.h"
#include "platform/qt/QtScheduler.h"
#include "platform/linux/InotifyFolderWatch.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/SignalWatcher.h"
#include "platform/qt/SingleInstance.h"

namespace vantrel {

// The services the controller gets from this machine. The demo keeps to loopback: no
// firewall change, discovery to 127.0.0.1, clients served on 127.0.0.1, and its own installation.
struct ProgramSession::Machine {
    // The demo uses a different instance name, so a demo and a normal run can be open at the same
    // time.
    explicit Machine(bool demoRun, Log& log)
        : instance(demoRun ? QStringLiteral("vantrel-demo") : QStringLiteral("vantrel")),
          capture({}, [capture = Logger(log, "capture")](const std::string& why) {
              // An empty reason means capture has recovered; any other reason is a failure to
              // report.
              if (why.empty())
                  capture.Info("frames are read from the simulator's window again");
              else
                  capture.Warning("frames: " + why);
          }) {
        if (demoRun) demo = std::make_unique<DemoSession>(log);
    }

    // Fills the environment with pointers into this Machine, so the Machine must outlive the
    // controller that receives them. The announcer and the Falcon bridge are created here, and
    // only for non-demo runs.
    ControllerEnvironment Environment(Log& log, SettingsStore& settings) {
        ControllerEnvironment env;
        // Frames and the simulator's window need an X display (also XWayland's).
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            env.capture = &capture;
            env.encoder = &encoder;
            env.windows = &windows;
        }
        env.serialDevices = &serialDevices;
        env.keys = &keys;
        env.scriptFolders = &scriptFolders;
        env.network = &network;
        env.udpTable = &udpTable;
        env.log = &log;
        char name[256] = {};
        // The buffer is zero-filled and gethostname is given one byte less, so the last byte stays
        // zero even if a long name is truncated without a terminator.
        if (::gethostname(name, sizeof name - 1) == 0) env.hostName = name;
        env.monitors = XRandrDisplayTopology().EnumerateMonitors();
        // The demo too: its row then shows whether this machine grants the virtual joystick.
        env.joystick = &joystick;
        if (demo) {
            env.clientBindAddress = kLoopbackAddress;
            env.adapters = &loopbackAdapters;
            env.discoveryDestination = kLoopbackAddress;
            env.processes = demo.get();
            env.discovery.home = demo->Installation().home;
        } else {
            env.adapters = &adapters;
            announcer = std::make_unique<linux_platform::AvahiAnnouncer>(Logger(log, "web"));
            env.announcer = announcer.get();
            env.firewall = &firewall;
            env.processes = &processes;
            falcon = std::make_unique<linux_platform::BmsBridgeFile>(AppSettings(settings).BmsBridgeFile());
            env.falcon = falcon.get();
        }
        return env;
    }

    SingleInstance instance;
    QtScheduler scheduler;
    posix::LinuxNetworkFactory network;
    posix::ProcUdpTable udpTable;
    linux_platform::LinuxNetworkAdapters adapters;
    linux_platform::LoopbackOnlyAdapters loopbackAdapters;
    // What firewalld opened for the program is recorded beside the log, for the next start.
    linux_platform::SystemFirewall firewall{
        linux_platform::NftFirewall(), {},
        std::filesystem::path(linux_platform::FileLog::DefaultPath()).parent_path() / "firewalld-ports"};
    linux_platform::ProcProcessTable processes;
    linux_platform::UinputJoystick joystick;
    std::unique_ptr<linux_platform::BmsBridgeFile> falcon;
    std::unique_ptr<linux_platform::AvahiAnnouncer> announcer;
    XShmScreenCapture capture;
    TurboJpegEncoder encoder;
    X11SimulatorWindows windows;
    UdevSerialDevices serialDevices;
    XTestKeyInjector keys;
    linux_platform::InotifyFolderWatch scriptFolders;
    // Export.lua rewritten by other programs reaches the controller on the main thread.
    std::unique_ptr<QSocketNotifier> scriptWatch;
    // Serial devices coming and going reach the controller on the main thread.
    std::unique_ptr<QSocketNotifier> serialWatch;
    // So do links and addresses that come, change and go (not in the demo, which keeps to loopback).
    std::unique_ptr<QSocketNotifier> networkWatch;
    // Declared after the services and before the controller, so it is destroyed after the
    // controller that reports to it.
    std::unique_ptr<DemoSession> demo;
    SignalWatcher signalWatcher;
    // Last: destroyed first, before everything it was given.
    std::unique_ptr<CVantrelController> controller;
};

ProgramSession::ProgramSession(Options options, QObject* parent) : QObject(parent), options_(options) {
    if (options_.demo)
        settings_ = std::make_unique<MemorySettingsStore>();
    else
        settings_ = std::make_unique<QtSettingsStore>();
    // The file log is added first, so it receives records even when the other sinks are added
    // later.
    file_ = std::make_unique<linux_platform::FileLog>(linux_platform::FileLog::DefaultPath());
    log_.Add(*file_);
    log_.Add(recent_);
    log_.Add(ProgramLogRecords());  // what the log view shows
    if (options_.headless) {
        stderr_ = std::make_unique<linux_platform::StderrLog>();
        log_.Add(*stderr_);
    }
    // Built last, so its constructor can log through every sink already added.
    machine_ = std::make_unique<Machine>(options_.demo, log_);
}

ProgramSession::~ProgramSession() {
    Stop();
    // The ICP callback holds a raw pointer to the controller; it is cleared before the Machine is
    // destroyed so that a port named late cannot call into a controller already destroyed.
    if (machine_ && machine_->demo) machine_->demo->OnIcpReady(nullptr);
    machine_.reset();
}

Language ProgramSession::StartLanguage() const {
    return AppSettings(*settings_).UiLanguage();
}

bool ProgramSession::AcquireInstance() {
    // On failure, the running instance is asked to show itself, and the caller should then exit.
    if (machine_->instance.Acquire()) return true;
    machine_->instance.SignalRunningInstance();
    return false;
}

CVantrelController& ProgramSession::Start(ControllerListener& presentation, std::function<void()> quit) {
    Machine& m = *machine_;
    StartupOptions startup;
    startup.showChangeHistory = options_.showChangeHistory;
    startup.instanceHandle = std::to_string(QCoreApplication::applicationPid());
    ControllerListener* listener = &presentation;
    // In the demo, events pass through the DemoSession, which forwards them to the presentation
    // and starts the flight once the script is installed.
    if (m.demo) {
        m.demo->SetPresentation(&presentation);
        listener = m.demo.get();
    }
    m.controller = std::make_unique<CVantrelController>(*settings_, m.scheduler, *listener, startup,
                                                        m.Environment(log_, *settings_));
    CVantrelController* controller = m.controller.get();
    // A negative descriptor means the service offers no change notification, so nothing is
    // watched.
    if (int fd = m.serialDevices.ChangeDescriptor(); fd >= 0) {
        m.serialWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m.serialWatch.get(), &QSocketNotifier::activated, this, [&m, controller] {
            if (m.serialDevices.TakeChanges()) controller->OnSerialDevicesChanged();
        });
    }
    if (int fd = m.scriptFolders.ChangeDescriptor(); fd >= 0) {
        m.scriptWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m.scriptWatch.get(), &QSocketNotifier::activated, this, [&m, controller] {
            if (m.scriptFolders.TakeChanges()) controller->OnScriptFoldersChanged();
        });
    }
    // The demo always gets -1 here, so loopback-only runs never react to network changes.
    if (int fd = m.demo ? -1 : m.adapters.ChangeDescriptor(); fd >= 0) {
        m.networkWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m.networkWatch.get(), &QSocketNotifier::activated, this, [&m, controller] {
            if (m.adapters.TakeChanges()) controller->OnNetworkChanged();
        });
    }
    // A second launch of the program brings this instance forward through the controller.
    m.instance.OnActivation([controller] { controller->ActivateInstance(); });
    QObject::connect(&m.signalWatcher, &SignalWatcher::terminationRequested, this,
                     [this, quit = std::move(quit)](int signalNumber) {
                         Logger(log_, "app").Info("signal " + std::to_string(signalNumber) + ": ending");
                         // The teardown runs before quit ends the event loop; the destructor's
                         // later Stop is harmless because the controller's Stop is idempotent.
                         Stop();
                         if (quit) quit();
                     });
    // The demo's ICP device is the emulator on its pseudo-terminal, chosen when the emulator has
    // named it; the window does not wait for that.
    if (m.demo) {
        const auto emulatorPort = [](const std::string& pty) { return "ICP emulator (" + pty + ")"; };
        // The callback fires only when the emulator first names its port, so a port named before
        // Start is written straight into the settings for the controller to read when it starts.
        if (!m.demo->IcpPort().empty()) AppSettings(*settings_).SetSerial(emulatorPort(m.demo->IcpPort()));
        m.demo->OnIcpReady([controller, emulatorPort](const std::string& pty) { controller->ChooseSerial(emulatorPort(pty)); });
    }
    // The controller starts only after every watcher and callback is connected, so no change
    // notification is missed.
    controller->Start();
    return *controller;
}

void ProgramSession::Stop() {
    // Does nothing before Start has created the controller.
    if (machine_ && machine_->controller) machine_->controller->Stop();
}

}  // namespace vantrel
