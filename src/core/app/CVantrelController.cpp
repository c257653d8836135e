#include "core/app/CVantrelController.h"

#include <cstdio>

#include "core/app/ControllerListener.h"
#include "core/app/StandardServices.h"
#include "core/app/VersionInfo.h"
#include "core/net/FirewallRules.h"
#include "core/protocol/PlaneNames.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/platform/Scheduler.h"
#include "core/sim/InstallationApply.h"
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

    ClientRelay::Dependencies deps;
    deps.running = [this] { return IsRunning(); };
    deps.currentAircraft = [this] { return CurrentAircraft(); };
    deps.linkState = [this] { return CurrentLinkState(); };
    deps.joystickReady = [this] { return joystickReady_.load(); };
    deps.sendToScript = [this](std::string_view text) { return link_ && link_->SendTo(text); };
    deps.planeChanged = [this](std::int64_t aircraft) { OnPlaneChanged(aircraft); };
    deps.indicationSeen = [this](const MessageHeader& header, const IndicationList& list, std::string_view text) {
        listener_.IndicationParsed(header, list, text);
    };
    deps.listener = &listener_;
    deps.nowSeconds = [&clock] { return clock.WallSeconds(); };
    relay_ = std::make_unique<ClientRelay>(std::move(deps));

    if (environment_.network && environment_.udpTable) {
        link_ = std::make_unique<SimulatorLink>(*this, *environment_.network, *environment_.udpTable,
                                                environment_.linkEnvironment);
        clientServer_ = environment_.network->CreateTcpServer(*this, environment_.clientBindAddress);
    }
    if (environment_.adapters)
        broadcaster_ = std::make_unique<UdpClientBroadcast>(*environment_.adapters, environment_.discoveryDestination);
    AddStandardServices(services_, environment_);
    scheduler_.SetTimerHandler([this](int id) { OnTimer(id); });
}

CVantrelController::~CVantrelController() {
    Stop();
    scheduler_.SetTimerHandler(nullptr);
}

std::string CVantrelController::Text(int stringId) const {
    return std::string(LoadString(stringId, language_.load()));
}

bool CVantrelController::SendToScript(std::string_view text) {
    return link_ && link_->SendTo(text);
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

    scheduler_.Arm(timer_id::kSupervisionStart, 50ms, false);
    if (options_.showChangeHistory) scheduler_.Arm(timer_id::kChangeHistory, 1000ms, false);
}

void CVantrelController::Stop() {
    std::call_once(stopOnce_, [this] {
        running_.store(0);
        // The script's server first; then every client hears of the end before its
        // connection is reset by the closing client server.
        if (link_) link_->Server().Close(5);
        relay_->SendShutdownNotices();
        if (clientServer_) clientServer_->Close(5);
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
    });
}

void CVantrelController::OnEndSession() { UnhookSimulatorFiles(); }

void CVantrelController::UnhookSimulatorFiles() {
    std::lock_guard lock(installationsMutex_);
    UnhookAndRestoreAll(installations_, logger_.For("sim"));
}

int CVantrelController::SimulatorPort() const {
    return link_ ? link_->Server().Port() : kFirstServerPort;
}

int64_t CVantrelController::CurrentAircraft() const { return link_ ? link_->CurrentAircraft() : 0; }

int CVantrelController::CurrentLinkState() const { return link_ ? link_->GetLinkState() : LinkState::NotEvaluated; }

bool CVantrelController::OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload,
                                         std::size_t payloadLength, const SocketAddress&) {
    if (!IsRunning()) return false;
    return relay_->OnSimulatorData(header, payload, payloadLength);
}

void CVantrelController::OnSimulatorConnected(std::int64_t) {
    if (!IsRunning() || !link_) return;
    link_->HandleSimulatorConnected();
    relay_->SendLinkStatus(LinkStatus::InCockpit, kAllClients);
    listener_.LinkStateChanged(LinkState::Connected);
}

void CVantrelController::OnSimulatorPaused(std::int64_t) {
    if (!IsRunning()) return;
    relay_->SendLinkStatus(LinkStatus::Paused, kAllClients);
    listener_.LinkStateChanged(LinkState::Paused);
}

void CVantrelController::OnSimulatorResumed(std::int64_t) {
    if (!IsRunning()) return;
    relay_->SendLinkStatus(LinkStatus::Resumed, kAllClients);
    listener_.LinkStateChanged(LinkState::Connected);
}

void CVantrelController::OnSimulatorLost(std::int64_t) {
    if (!IsRunning() || !link_) return;
    link_->HandleSimulatorLost();
    PostPlaneStatus(false);
    listener_.PlaneChanged(0, std::string(PlaneDisplayName(0)));
    relay_->SendLinkStatus(LinkStatus::Lost, kAllClients);
    listener_.LinkStateChanged(LinkState::None);
}

void CVantrelController::OnPlaneChanged(std::int64_t aircraft) {
    if (!IsRunning() || !link_) return;
    bool known = link_->HandlePlaneChanged(aircraft);
    PostPlaneStatus(known);
    listener_.PlaneChanged(static_cast<int>(aircraft), std::string(PlaneDisplayName(static_cast<uint32_t>(
                                                           aircraft < 0 ? 0 : aircraft))));
}

void CVantrelController::OnClientAccepted(const std::shared_ptr<ClientConnection>& client) {
    if (!IsRunning()) return;
    relay_->OnClientAccepted(client);
}

bool CVantrelController::OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                                      std::size_t count, const SocketAddress&) {
    if (!IsRunning()) return false;
    return relay_->OnClientData(client, bytes, count);
}

void CVantrelController::OnClientClosed(const std::shared_ptr<ClientConnection>& client) {
    relay_->OnClientClosed(client);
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
        if (!installations_.AddManualInstallation(executablePath)) return false;
    }
    listener_.ShowMessage(IdNumber(StringId::SimulatorExecutableAdded), Text(StringId::SimulatorExecutableAdded), ControllerListener::MessageIcon::Information);
    // Row 6 follows what the script installation now finds, not what the first step found.
    ReportScriptRow(ApplyAndInstallScripts());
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
    case timer_id::kChangeHistory: scheduler_.Kill(id); break;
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
    // The adapter activity animation (timer 1000, every 30 ms) belongs to the window's drawing;
    // until the window animates its adapter rows, the timer is not armed, so an idle program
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
    bool open = link_ && (link_->Server().IsRunning() || link_->OpenOnFreePort());
    if (open)
        SetStatusRow(status_row::kSimulatorServer, status_image::kSuccess, Text(StringId::SimulatorServerItem), Text(StringId::Success), Text(StringId::SimulatorServerOpen));
    else {
        SetStatusRow(status_row::kSimulatorServer, status_image::kNotAvailable, Text(StringId::SimulatorServerItem), Text(StringId::NotAvailable), Text(StringId::SimulatorServerFailed));
        logger_.For("net").Warning("the simulator's UDP server did not open on ports 9100-9110: " +
                                   (link_ ? link_->Server().LastErrorText() : std::string("no sockets")));
    }
}

void CVantrelController::StepClientServer() {
    bool open = clientServer_ && (clientServer_->IsRunning() || clientServer_->OpenOnFreePort());
    if (open) {
        char text[256];
        std::snprintf(text, sizeof text, Text(StringId::ClientServerOpen).c_str(), static_cast<int>(clientServer_->Port()));
        SetStatusRow(status_row::kClientServer, status_image::kSuccess, Text(StringId::ClientServerItem), Text(StringId::Success), text);
    } else {
        SetStatusRow(status_row::kClientServer, status_image::kNotAvailable, Text(StringId::ClientServerItem), Text(StringId::NotAvailable), Text(StringId::ClientServerFailed));
        logger_.For("net").Warning("the client TCP server did not open on ports 9100-9110: " +
                                   (clientServer_ ? clientServer_->LastErrorText() : std::string("no sockets")));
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
        if (link_) link_->EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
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
    if (link_ && link_->IsBound() && clientServer_ && clientServer_->IsRunning() && broadcaster_)
        broadcaster_->SendDiscovery(clientServer_->Port());
    relay_->RefreshClientList();
}

std::vector<AdapterView> CVantrelController::Adapters() const {
    return broadcaster_ ? broadcaster_->Adapters() : std::vector<AdapterView>{};
}

}  // namespace vantrel
