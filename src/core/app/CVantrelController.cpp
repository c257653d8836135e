#include "core/app/CVantrelController.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/app/ControllerListener.h"
#include "core/app/StandardServices.h"
#include "core/app/VersionInfo.h"
#include "core/net/FirewallRules.h"
#include "core/protocol/PlaneNames.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/platform/Scheduler.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/InstallationChecks.h"
#include "core/sim/ConfirmedLayout.h"
#include "core/layout/TextCase.h"
#include "core/sim/ProcessLookup.h"

namespace vantrel {

using namespace std::chrono_literals;

CVantrelController::CVantrelController(SettingsStore& settings, Scheduler& scheduler,
                                       ControllerListener& listener, StartupOptions options,
                                       ControllerEnvironment environment)
    : settings_(settings), scheduler_(scheduler), listener_(listener), options_(options),
      statusRows_(&listener), environment_(std::move(environment)),
      logger_(environment_.log ? *environment_.log : NullLog(), "app"),
      clock_(environment_.clock ? *environment_.clock : SystemClock()),
      installations_(environment_.monitors, settings, environment_.discovery, logger_.For("sim")) {
    const Clock& clock = clock_;
    environment_.linkEnvironment.nowSeconds = [&clock] { return clock.WallSeconds(); };
    capturesPerSecond_ = settings_.CapturesPerSecond();

    RelayService::Setup relay;
    relay.network = environment_.network;
    relay.udpTable = environment_.udpTable;
    relay.clientBindAddress = environment_.clientBindAddress;
    relay.clientServer = environment_.clientServer;
    relay.clientServer.maxClients = settings_.MaxClients(environment_.clientServer.maxClients);
    relay.linkEnvironment = environment_.linkEnvironment;
    relay.relay.joystickReady = [this] { return joystickService_ && joystickService_->Ready(); };
    relay.relay.joystick = environment_.joystick;
    relay.relay.indicationSeen = [this](const MessageHeader& header, const IndicationList& list,
                                        std::string_view text) { listener_.IndicationParsed(header, list, text); };
    relay.relay.listener = &listener_;
    relay.relay.nowSeconds = [&clock] { return clock.WallSeconds(); };
    relay.relay.receiveActivity = [this] {
        if (adapterActivity_.ReceiveStart()) listener_.AdapterActivityStarted();
    };
    relayService_ = std::make_unique<RelayService>(std::move(relay), static_cast<RelayEvents&>(*this));

    frameSink_ = std::make_unique<RelayFrameSink>(relayService_->Relay());
    FrameStreaming::Dependencies frameDeps;
    frameDeps.source = environment_.capture;
    frameDeps.encoder = environment_.encoder;
    frameDeps.sink = frameSink_.get();
    frameDeps.currentAircraft = [this] { return CurrentAircraft(); };
    frameDeps.linkState = [this] { return CurrentLinkState(); };
    frames_ = std::make_unique<FrameStreaming>(std::move(frameDeps));
    if (environment_.windows)
        windowPlacement_ = std::make_unique<SimulatorWindowPlacement>(
            *environment_.windows, settings_,
            [logger = logger_.For("sim")](const std::string& line) { logger.Info(line); });

    if (environment_.adapters)
        broadcaster_ = std::make_unique<UdpClientBroadcast>(*environment_.adapters, environment_.discoveryDestination);
    IcpConnection::Dependencies icp;
    icp.devices = environment_.serialDevices;
    icp.keys = environment_.keys;
    icp.running = [this] { return IsRunning(); };
    icp.currentPlane = [this] { return CurrentAircraft(); };
    icp.dedScreen = [this] {
        // One copy under the page's lock: the rows of one request never mix two pages.
        CduScreen page = relayService_->Relay().Page().Snapshot();
        DedScreen ded;
        std::copy_n(page.cells.begin(), ded.cells.size(), ded.cells.begin());
        return ded;
    };
    icp.bmsLine = [this](int n) -> std::optional<BmsDedLine> {
        if (n < 0 || n >= static_cast<int>(FalconMirror::kLines) || !falconMirror_.HasContent()) return std::nullopt;
        // A whole snapshot of the mirror, so the line's text and marks come from one DED state.
        const FalconMirror::Buffer mirror = falconMirror_.Snapshot();
        const std::size_t row = static_cast<std::size_t>(n) * FalconMirror::kLineLength;
        BmsDedLine line;
        std::copy_n(mirror.begin() + static_cast<std::ptrdiff_t>(FalconMirror::kTextOffset + row), line.text.size(),
                    line.text.begin());
        std::copy_n(mirror.begin() + static_cast<std::ptrdiff_t>(FalconMirror::kMarksOffset + row),
                    line.marks.size(), line.marks.begin());
        return line;
    };
    icp.sendToSimulator = [this](std::string_view text) {
        SimulatorLink* link = relayService_->Link();
        return link && link->SendTo(text);
    };
    icp.showRow = [this](bool standBy, const std::string& detail) {
        SetStatusRow(status_row::kIcp, standBy ? status_image::kSuccess : status_image::kNotAvailable, "ICP",
                     Text(standBy ? StringId::StandBy : StringId::NotAvailable), detail);
    };
    icp.saveSetting = [this](const std::string& value) {
        serialSetting_ = value;
        settings_.SetSerial(value);
    };
    icp_ = std::make_unique<IcpConnection>(std::move(icp));
    environment_.icp = icp_.get();
    AddStandardServices(services_, environment_);
    for (Service* service : services_.All())
        if (auto* joystick = dynamic_cast<JoystickService*>(service)) joystickService_ = joystick;
    // The reader's thread reports the aircraft through the controller, so the service is made here.
    if (environment_.falcon)
        falconService_ = &services_.Add(std::make_unique<FalconService>(
            *environment_.falcon, falconMirror_, [this](std::int64_t aircraft) {
                if (SimulatorLink* link = relayService_->Link()) link->ChangePlane(aircraft);
            }));
    scheduler_.SetTimerHandler([this](int id) { OnTimer(id); });
}

CVantrelController::~CVantrelController() {
    Stop();
    scheduler_.SetTimerHandler(nullptr);
}

FalconReader* CVantrelController::Falcon() { return falconService_ ? &falconService_->Reader() : nullptr; }

std::string CVantrelController::Text(int stringId) const {
    return std::string(LoadString(stringId, language_.load()));
}

bool CVantrelController::SendToScript(std::string_view text) {
    SimulatorLink* link = relayService_->Link();
    return link && link->SendTo(text);
}

std::string CVantrelController::VersionText() const {
    return VersionInfo::OfThisBuild().Text(Text(StringId::ProductName));
}

void CVantrelController::Start() {
    language_.store(settings_.KoreanLanguage() ? Language::Korean : Language::English);
    listener_.LanguageChanged();
    serialSetting_ = settings_.Serial();

    // A second start reads this to reach the running instance; here it names the process.
    settings_.SetMainWindowHandle(options_.instanceHandle);
    if (broadcaster_) broadcaster_->Open(kDiscoveryBasePort);

    {
        std::lock_guard lock(installationsMutex_);
        if (installations_.DiscoverInstallations(true) == 0)
            listener_.ShowMessage(IdNumber(StringId::NoInstallationFound), Text(StringId::NoInstallationFound), ControllerListener::MessageIcon::Error);
    }
    listener_.InstallationsChanged();
    if (installations_.InstallationCount() > 0) {
        SetCaptureRate(capturesPerSecond_);
        if (windowPlacement_) {
            if (windowPlacement_->RememberStartupWindow()) listener_.RestartNoticeRequested(CurrentLanguage());
            scheduler_.Arm(timer_id::kWindowMonitor, 1000ms, true);
        }
    }

    scheduler_.Arm(timer_id::kSupervisionStart, 50ms, false);
    if (options_.showChangeHistory) scheduler_.Arm(timer_id::kChangeHistory, 1000ms, false);
}

void CVantrelController::Stop() {
    std::call_once(stopOnce_, [this] {
        running_.store(0);
        // No frame tick may run against what goes below.
        frames_->StopPacing();
        frames_->Stop();
        icp_->Disconnect();
        // The script's server first; then every client hears of the end before its
        // connection is reset by the closing client server.
        relayService_->Stop();
        if (broadcaster_) broadcaster_->Close();
        for (Service* service : services_.InTeardownOrder()) service->Stop(*this);
        for (int id : {timer_id::kSupervisionStart, timer_id::kFirewall, timer_id::kAdapters,
                       timer_id::kSimulatorServer, timer_id::kClientServer, timer_id::kDetector,
                       timer_id::kFirstRunCheck, timer_id::kScript, timer_id::kJoystick, timer_id::kSerial,
                       timer_id::kRunCheck, timer_id::kDiscovery, timer_id::kAdapterAnimation,
                       timer_id::kWindowMonitor, timer_id::kHeaderRepaint, timer_id::kChangeHistory})
            scheduler_.Kill(id);
        scheduler_.Sleep(200ms);
        UnhookSimulatorFiles();
        if (windowPlacement_) windowPlacement_->RestoreCaptionAtExit();
    });
}

void CVantrelController::OnEndSession() { UnhookSimulatorFiles(); }

void CVantrelController::UnhookSimulatorFiles() {
    std::lock_guard lock(installationsMutex_);
    UnhookAndRestoreAll(installations_, logger_.For("sim"));
}

int CVantrelController::SimulatorPort() const { return relayService_->SimulatorPort(); }

int64_t CVantrelController::CurrentAircraft() const { return relayService_->CurrentAircraft(); }

int CVantrelController::CurrentLinkState() const { return relayService_->LinkState(); }

void CVantrelController::LinkChanged(int linkState) {
    if (!IsRunning()) return;
    if (linkState == LinkState::Connected) StartMfcdCapture();
    if (linkState == LinkState::None) StopMfcdCapture();
    listener_.LinkStateChanged(linkState);
}

void CVantrelController::PlaneChanged(std::int64_t aircraft) {
    if (!IsRunning()) return;
    PostPlaneStatus(IsKnownAircraft(aircraft));
    listener_.PlaneChanged(static_cast<int>(aircraft), std::string(PlaneDisplayName(static_cast<uint32_t>(
                                                           aircraft < 0 ? 0 : aircraft))));
}

bool CVantrelController::ApplyAndInstallScripts() {
    bool installed;
    {
        std::lock_guard lock(installationsMutex_);
        ApplyAllInstallations(installations_, logger_.For("sim"));
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations_.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations_.GetInstallation(i)));
        installed = InstallScriptsAndRefreshList(targets, SimulatorPort(), [this](size_t i, const ScriptTarget& t) {
            installations_.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
    }
    listener_.InstallationsChanged();
    listener_.ScriptsInstalled(installed);
    return installed;
}

bool CVantrelController::AddInstallationByExecutable(const std::string& executablePath) {
    {
        std::lock_guard lock(installationsMutex_);
        // The running simulator of that file tells which Wine prefix holds its Saved Games.
        std::optional<std::filesystem::path> prefix;
        if (const ProcessTable* processes = environment_.processes) {
            for (const auto& p : processes->List()) {
                if (!EqualsIgnoringAsciiCase(p.name, "DCS.exe")) continue;
                const std::string wine = processes->WinePrefix(p.pid);
                if (!wine.empty() && SameFileOrFolder(processes->ExecutablePath(p.pid), executablePath)) {
                    prefix = wine;
                    break;
                }
            }
        }
        if (!installations_.AddManualInstallation(executablePath, prefix)) return false;
    }
    listener_.ShowMessage(IdNumber(StringId::SimulatorExecutableAdded), Text(StringId::SimulatorExecutableAdded), ControllerListener::MessageIcon::Information);
    SetCaptureRate(capturesPerSecond_);
    if (windowPlacement_) scheduler_.Arm(timer_id::kWindowMonitor, 1000ms, true);
    // Row 6 follows what the script installation now finds, not what the first step found.
    ReportScriptRow(ApplyAndInstallScripts());
    return true;
}

bool CVantrelController::ApplyExportSettings(int index, const Layout& edited) {
    bool hooked = false;
    bool installed = false;
    {
        std::lock_guard lock(installationsMutex_);
        if (index < 0 || index >= installations_.InstallationCount()) return false;
        InstallationEntry& entry = installations_.GetInstallation(index);
        ApplyConfirmedLayout(entry, edited, logger_.For("sim"));
        hooked = IsExportHooked(ScriptTargetOf(entry));
    }
    if (hooked)
        StartMfcdCapture();
    else
        StopMfcdCapture();
    {
        std::lock_guard lock(installationsMutex_);
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations_.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations_.GetInstallation(i)));
        installed = InstallScriptsAndRefreshList(targets, SimulatorPort(), [this](size_t i, const ScriptTarget& t) {
            installations_.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
    }
    listener_.InstallationsChanged();
    listener_.ScriptsInstalled(installed);
    // Options take effect only when the simulator starts again: its open window is left alone.
    if (!environment_.windows || !environment_.windows->FindSimulatorWindow()) return false;
    if (windowPlacement_) windowPlacement_->RememberStartupWindow();
    return true;
}

void CVantrelController::OnTimer(int id) {
    if (!IsRunning()) return;
    switch (id) {
    case timer_id::kSupervisionStart: StepStart(); break;
    case timer_id::kFirewall:
    case timer_id::kAdapters:
    case timer_id::kSimulatorServer:
    case timer_id::kClientServer:
    case timer_id::kDetector:
    case timer_id::kFirstRunCheck:
    case timer_id::kScript:
    case timer_id::kJoystick:
    case timer_id::kSerial: RunStep(id); break;
    case timer_id::kRunCheck: RunCheck(); break;
    case timer_id::kDiscovery: DiscoveryTick(); break;
    case timer_id::kChangeHistory:
        scheduler_.Kill(id);
        listener_.ChangeHistoryRequested(CurrentLanguage());
        break;
    case timer_id::kWindowMonitor:
        if (windowPlacement_) {
            std::lock_guard lock(installationsMutex_);
            windowPlacement_->PlaceSimulatorWindow(installations_, environment_.processes);
        }
        break;
    default:
        for (Service* service : services_.All())
            if (service->OnTimer(*this, id)) break;
        break;
    }
}

void CVantrelController::RunStep(int id) {
    // The services of a step start before the step's own work, in registration order; each
    // step then arms the next one (timer 10 is the last).
    if (id != timer_id::kFirstRunCheck) scheduler_.Kill(id);
    for (Service* service : services_.AtStep(id)) service->Start(*this);
    switch (id) {
    case timer_id::kAdapters: StepAdapters(); break;
    case timer_id::kSimulatorServer: StepSimulatorServer(); break;
    case timer_id::kClientServer: StepClientServer(); break;
    case timer_id::kDetector: StepDetector(); break;
    case timer_id::kFirstRunCheck: StepFirstRunCheck(); break;
    case timer_id::kScript: StepScript(); break;
    default: break;
    }
    if (id < timer_id::kSerial) ArmNextStep(id + 1);
}

void CVantrelController::SetCaptureRate(int rate) {
    capturesPerSecond_ = frames_->SetCaptureRate(rate);
    settings_.SetCapturesPerSecond(capturesPerSecond_);
}

void CVantrelController::StartMfcdCapture() {
    frames_->DisableDisplays();
    if (!environment_.processes) return;
    const std::string running = GetProcessPathByName(*environment_.processes, "DCS.exe");
    if (running.empty()) return;
    CaptureTarget target;
    {
        std::lock_guard lock(installationsMutex_);
        int i = 0;
        for (; i < installations_.InstallationCount(); ++i)
            if (EqualsIgnoringAsciiCase(installations_.GetInstallation(i).executablePath.string(), running)) break;
        if (i == installations_.InstallationCount()) return;
        const Layout& layout = installations_.GetInstallation(i).layout;
        target.mfcdArea = layout.frames.screenMfcd;
        target.useMfcd1 = layout.options.useMfcd1 != 0;
        target.useMfcd2 = layout.options.useMfcd2 != 0;
        target.defaults = layout.defaults;
    }
    frames_->Start(target);
}

void CVantrelController::StopMfcdCapture() { frames_->Stop(); }

void CVantrelController::SetLanguage(Language language) {
    if (language_.exchange(language) == language) return;
    settings_.SetKoreanLanguage(language == Language::Korean);
    listener_.LanguageChanged();
    if (statusRows_.Count() > 7) PostPlaneStatus(CurrentAircraft() >= 1 && CurrentAircraft() <= 7);
    scheduler_.Arm(timer_id::kSupervisionStart, 50ms, false);
}

void CVantrelController::ActivateInstance() { listener_.ActivateRequested(); }

void CVantrelController::SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                                      const std::string& description) {
    statusRows_.SetStatusRow(row, image, item, status, description);
}

void CVantrelController::PostPlaneStatus(bool known) {
    scheduler_.Post([this, known] {
        if (!IsRunning()) return;
        SetStatusRow(status_row::kPlane, known ? status_image::kSuccess : status_image::kNotAvailable, Text(StringId::PlaneItem),
                     Text(known ? StringId::Success : StringId::NotAvailable), std::string(PlaneDisplayName(static_cast<uint32_t>(CurrentAircraft()))));
    });
}

// A step used to sleep 100 ms after arming the next one; the pause is now part of the delay,
// so the controller thread never blocks between steps and the timing stays the same.
void CVantrelController::ArmNextStep(int id) {
    scheduler_.Arm(id, 100ms + std::chrono::milliseconds(random_() % 300), false);
}

void CVantrelController::StepStart() {
    scheduler_.Kill(timer_id::kSupervisionStart);
    scheduler_.Arm(timer_id::kFirewall, 300ms, false);
    scheduler_.Arm(timer_id::kDiscovery, 1600ms, true);
    // The adapter activity animation (timer 1000, every 30 ms) is the window's: it ticks
    // Activity() only while shown and while the animation runs, so an idle or hidden program
    // does not wake 33 times a second for nothing.
}

void CVantrelController::StepAdapters() {
    size_t count = broadcaster_ ? broadcaster_->AdapterCount() : 0;
    listener_.AdapterRowsChanged();
    if (count > 0) {
        char text[256];
        std::snprintf(text, sizeof text, Text(StringId::AdaptersDetected).c_str(), static_cast<int>(count));
        SetStatusRow(status_row::kAdapters, status_image::kSuccess, Text(StringId::AdapterItem), Text(StringId::Success), text);
    } else {
        SetStatusRow(status_row::kAdapters, status_image::kNotAvailable, Text(StringId::AdapterItem), Text(StringId::NotAvailable), Text(StringId::AdapterNotFound));
    }
}

void CVantrelController::StepSimulatorServer() {
    bool open = relayService_->OpenSimulatorServer();
    if (open)
        SetStatusRow(status_row::kSimulatorServer, status_image::kSuccess, Text(StringId::SimulatorServerItem), Text(StringId::Success), Text(StringId::SimulatorServerOpen));
    else {
        SetStatusRow(status_row::kSimulatorServer, status_image::kNotAvailable, Text(StringId::SimulatorServerItem), Text(StringId::NotAvailable), Text(StringId::SimulatorServerFailed));
        logger_.For("net").Warning("the simulator's UDP server did not open on ports 9100-9110: " +
                                   (Link() ? Link()->Server().LastErrorText() : std::string("no sockets")));
    }
}

void CVantrelController::StepClientServer() {
    bool open = relayService_->OpenClientServer();
    if (open) {
        char text[256];
        std::snprintf(text, sizeof text, Text(StringId::ClientServerOpen).c_str(), static_cast<int>(ClientServer()->Port()));
        SetStatusRow(status_row::kClientServer, status_image::kSuccess, Text(StringId::ClientServerItem), Text(StringId::Success), text);
    } else {
        SetStatusRow(status_row::kClientServer, status_image::kNotAvailable, Text(StringId::ClientServerItem), Text(StringId::NotAvailable), Text(StringId::ClientServerFailed));
        logger_.For("net").Warning("the client TCP server did not open on ports 9100-9110: " +
                                   (ClientServer() ? ClientServer()->LastErrorText() : std::string("no sockets")));
    }
    listener_.AdapterRowsChanged();
}

void CVantrelController::StepDetector() {
    SetStatusRow(status_row::kDetector, status_image::kSuccess, Text(StringId::DetectorItem), Text(StringId::Success), Text(StringId::DetectorReady));
}

void CVantrelController::StepFirstRunCheck() {
    RunCheck();
    scheduler_.Kill(timer_id::kFirstRunCheck);
    scheduler_.Arm(timer_id::kRunCheck, 1000ms, true);
}

void CVantrelController::StepScript() {
    ReportScriptRow(ApplyAndInstallScripts());
}

void CVantrelController::ReportScriptRow(bool installed) {
    if (installed)
        SetStatusRow(status_row::kScript, status_image::kSuccess, Text(StringId::ScriptItem), Text(StringId::StandBy), Text(StringId::ScriptReady));
    else
        SetStatusRow(status_row::kScript, status_image::kNotAvailable, Text(StringId::ScriptItem), Text(StringId::NotAvailable), Text(StringId::ScriptFolderFailed));
}

void CVantrelController::RunCheck() {
    const ProcessTable* processes = environment_.processes;
    // One listing of the machine's processes serves both lookups of this tick.
    std::vector<ProcessEntry> running = processes ? processes->List() : std::vector<ProcessEntry>{};
    std::optional<std::uint32_t> simulator = FindProcessByName(running, "DCS.exe");
    if (simulator) {
        processState_.store(1);
        relayService_->EvaluateLink();
        int state = CurrentLinkState();
        if (state == LinkState::Connected) {
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(StringId::RunCheckItem), Text(StringId::Success), Text(StringId::SimulatorInCockpit));
        } else if (state == LinkState::Paused) {
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(StringId::RunCheckItem), Text(StringId::Success), Text(StringId::SimulatorPaused));
        } else {
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(StringId::RunCheckItem), Text(StringId::Success), Text(StringId::SimulatorWaiting));
            // A simulator that runs but never talks to us may be an installation we do not know:
            // from the third such tick on, add the running one.
            if (++waitingCounter_ >= 3) {
                scheduler_.Kill(timer_id::kRunCheck);
                std::string path = GetProcessPath(*processes, *simulator);
                if (!path.empty()) AddInstallationByExecutable(path);
                scheduler_.Arm(timer_id::kRunCheck, 1000ms, true);
            }
        }
    } else if (FindProcessByName(running, "DCS_updater.exe")) {
        processState_.store(2);
        SetStatusRow(status_row::kRunCheck, status_image::kUpdating, Text(StringId::RunCheckItem), Text(StringId::StandBy), Text(StringId::SimulatorUpdating));
    } else {
        processState_.store(0);
        SetStatusRow(status_row::kRunCheck, status_image::kNotAvailable, Text(StringId::RunCheckItem), Text(StringId::StandBy), Text(StringId::SimulatorNotRunning));
    }
    RunCheckTick tick;
    tick.process = static_cast<RunCheckTick::Process>(processState_.load());
    if (tick.process == RunCheckTick::Process::Simulator) tick.simulatorPid = simulator;
    for (Service* service : services_.All()) service->OnRunCheck(*this, tick);
}

void CVantrelController::DiscoveryTick() {
    if (relayService_->Announceable() && broadcaster_) {
        broadcaster_->SendDiscovery(ClientServer()->Port());
        if (adapterActivity_.SendStart()) listener_.AdapterActivityStarted();
    }
    relayService_->Relay().RefreshClientList();
}

std::vector<AdapterView> CVantrelController::Adapters() const {
    return broadcaster_ ? broadcaster_->Adapters() : std::vector<AdapterView>{};
}

void CVantrelController::ChooseSerial(const std::string& setting) {
    if (!IsRunning()) return;
    icp_->Disconnect();
    scheduler_.Sleep(100ms);
    // "Auto" runs the ICP step again, which finds the board.
    if (icp_->Choose(setting)) scheduler_.Arm(timer_id::kSerial, 200ms, false);
}

void CVantrelController::OnSerialDevicesChanged() {
    if (!IsRunning()) return;
    icp_->DevicesChanged();
}

}  // namespace vantrel
