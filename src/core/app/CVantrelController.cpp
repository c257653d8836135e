#include "core/app/CVantrelController.h"

#include <cstdio>

#include "core/app/ControllerListener.h"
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
      installations_(environment_.monitors, settings, environment_.discovery, environment_.log) {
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
    relay_ = std::make_unique<ClientRelay>(std::move(deps));

    if (environment_.network && environment_.udpTable) {
        link_ = std::make_unique<SimulatorLink>(*this, *environment_.network, *environment_.udpTable,
                                                environment_.linkEnvironment);
        clientServer_ = environment_.network->CreateTcpServer(*this, environment_.clientBindAddress);
    }
    if (environment_.adapters)
        broadcaster_ = std::make_unique<UdpClientBroadcast>(*environment_.adapters, environment_.discoveryDestination);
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
    return VersionInfo::OfThisBuild().Text(Text(130));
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
            listener_.ShowMessage(206, Text(206), ControllerListener::MessageIcon::Error);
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
        if (firewallRulesAdded_ && environment_.firewall) RemoveFirewallRules(*environment_.firewall);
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
    UnhookAndRestoreAll(installations_, environment_.log);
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
        ApplyAllInstallations(installations_, environment_.log);
        std::vector<ScriptTarget> targets;
        for (int i = 0; i < installations_.InstallationCount(); ++i)
            targets.push_back(ScriptTargetOf(installations_.GetInstallation(i)));
        installed = InstallScriptsAndRefreshList(targets, SimulatorPort(), [this](size_t i, const ScriptTarget& t) {
            installations_.GetInstallation(static_cast<int>(i)).hooked = t.hooked;
        });
    }
    listener_.InstallationsChanged();
    return installed;
}

bool CVantrelController::AddInstallationByExecutable(const std::string& executablePath) {
    {
        std::lock_guard lock(installationsMutex_);
        if (!installations_.AddManualInstallation(executablePath)) return false;
    }
    listener_.ShowMessage(205, Text(205), ControllerListener::MessageIcon::Information);
    ApplyAndInstallScripts();
    return true;
}

void CVantrelController::OnTimer(int id) {
    if (!IsRunning()) return;
    switch (id) {
    case timer_id::kSupervisionStart: StepStart(); break;
    case timer_id::kFirewall: StepFirewall(); break;
    case timer_id::kAdapters: StepAdapters(); break;
    case timer_id::kSimulatorServer: StepSimulatorServer(); break;
    case timer_id::kClientServer: StepClientServer(); break;
    case timer_id::kDetector: StepDetector(); break;
    case timer_id::kFirstRunCheck: StepFirstRunCheck(); break;
    case timer_id::kScript: StepScript(); break;
    case timer_id::kJoystick: StepJoystick(); break;
    case timer_id::kSerial: StepSerial(); break;
    case timer_id::kRunCheck: RunCheck(); break;
    case timer_id::kDiscovery: DiscoveryTick(); break;
    case timer_id::kChangeHistory: scheduler_.Kill(id); break;
    default: break;
    }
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
        SetStatusRow(status_row::kPlane, known ? status_image::kSuccess : status_image::kNotAvailable, Text(184),
                     Text(known ? 147 : 148), std::string(PlaneDisplayName(static_cast<uint32_t>(CurrentAircraft()))));
    });
}

void CVantrelController::ArmNextStep(int id) {
    scheduler_.Arm(id, std::chrono::milliseconds(random_() % 300), false);
    scheduler_.Sleep(100ms);
}

void CVantrelController::StepStart() {
    scheduler_.Kill(timer_id::kSupervisionStart);
    scheduler_.Arm(timer_id::kFirewall, 300ms, false);
    scheduler_.Sleep(100ms);
    scheduler_.Arm(timer_id::kDiscovery, 1500ms, true);
    // The adapter activity animation (timer 1000, every 30 ms) belongs to the window's drawing;
    // until the window animates its adapter rows, the timer is not armed, so an idle program
    // does not wake 33 times a second for nothing.
}

void CVantrelController::StepFirewall() {
    scheduler_.Kill(timer_id::kFirewall);
    bool added = environment_.firewall && AddFirewallRules(*environment_.firewall);
    SetStatusRow(status_row::kFirewall, added ? status_image::kSuccess : status_image::kNotAvailable, Text(150),
                 Text(added ? 147 : 148), Text(kFirewallHintId));
    firewallRulesAdded_ = true;
    ArmNextStep(timer_id::kAdapters);
}

void CVantrelController::StepAdapters() {
    scheduler_.Kill(timer_id::kAdapters);
    size_t count = broadcaster_ ? broadcaster_->AdapterCount() : 0;
    listener_.AdapterRowsChanged();
    if (count > 0) {
        char text[256];
        std::snprintf(text, sizeof text, Text(164).c_str(), static_cast<int>(count));
        SetStatusRow(status_row::kAdapters, status_image::kSuccess, Text(152), Text(147), text);
    } else {
        SetStatusRow(status_row::kAdapters, status_image::kNotAvailable, Text(152), Text(148), Text(153));
    }
    ArmNextStep(timer_id::kSimulatorServer);
}

void CVantrelController::StepSimulatorServer() {
    scheduler_.Kill(timer_id::kSimulatorServer);
    bool open = link_ && (link_->Server().IsRunning() || link_->OpenOnFreePort());
    if (open)
        SetStatusRow(status_row::kSimulatorServer, status_image::kSuccess, Text(154), Text(147), Text(165));
    else
        SetStatusRow(status_row::kSimulatorServer, status_image::kNotAvailable, Text(154), Text(148), Text(155));
    ArmNextStep(timer_id::kClientServer);
}

void CVantrelController::StepClientServer() {
    scheduler_.Kill(timer_id::kClientServer);
    bool open = clientServer_ && (clientServer_->IsRunning() || clientServer_->OpenOnFreePort());
    if (open) {
        char text[256];
        std::snprintf(text, sizeof text, Text(166).c_str(), static_cast<int>(clientServer_->Port()));
        SetStatusRow(status_row::kClientServer, status_image::kSuccess, Text(156), Text(147), text);
    } else {
        SetStatusRow(status_row::kClientServer, status_image::kNotAvailable, Text(156), Text(148), Text(157));
    }
    listener_.AdapterRowsChanged();
    ArmNextStep(timer_id::kDetector);
}

void CVantrelController::StepDetector() {
    scheduler_.Kill(timer_id::kDetector);
    SetStatusRow(status_row::kDetector, status_image::kSuccess, Text(167), Text(147), Text(168));
    ArmNextStep(timer_id::kFirstRunCheck);
}

void CVantrelController::StepFirstRunCheck() {
    RunCheck();
    scheduler_.Kill(timer_id::kFirstRunCheck);
    scheduler_.Arm(timer_id::kRunCheck, 1000ms, true);
    ArmNextStep(timer_id::kScript);
}

void CVantrelController::StepScript() {
    scheduler_.Kill(timer_id::kScript);
    if (ApplyAndInstallScripts())
        SetStatusRow(status_row::kScript, status_image::kSuccess, Text(169), Text(149), Text(170));
    else
        SetStatusRow(status_row::kScript, status_image::kNotAvailable, Text(169), Text(148), Text(171));
    ArmNextStep(timer_id::kJoystick);
}

void CVantrelController::StepJoystick() {
    scheduler_.Kill(timer_id::kJoystick);
    SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", Text(148), "...");
    joystickReady_ = false;
    ArmNextStep(timer_id::kSerial);
}

void CVantrelController::StepSerial() {
    scheduler_.Kill(timer_id::kSerial);
    SetStatusRow(status_row::kIcp, status_image::kNotAvailable, "ICP", Text(148), "...");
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
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(158), Text(147), Text(159));
        } else if (state == LinkState::Paused) {
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(158), Text(147), Text(160));
        } else {
            SetStatusRow(status_row::kRunCheck, status_image::kSuccess, Text(158), Text(147), Text(161));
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
        SetStatusRow(status_row::kRunCheck, status_image::kUpdating, Text(158), Text(149), Text(162));
    } else {
        processState_.store(0);
        SetStatusRow(status_row::kRunCheck, status_image::kNotAvailable, Text(158), Text(149), Text(163));
    }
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
