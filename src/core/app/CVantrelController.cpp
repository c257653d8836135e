#include "core/app/CVantrelController.h"

#include <algorithm>
#include <optional>

#include "core/contract/ControllerListener.h"
#include "core/app/StandardServices.h"
#include "core/app/VersionInfo.h"
#include "core/capture/FrameService.h"
#include "core/firewall/FirewallService.h"
#include "core/net/DiscoveryService.h"
#include "core/protocol/PlaneNames.h"
#include "core/platform/Scheduler.h"
#include "core/serial/IcpService.h"
#include "core/sim/ScriptService.h"
#include "core/sim/SimulatorWindowService.h"
#include "core/sim/InstallationApply.h"
#include "core/sim/InstallationChecks.h"
#include "core/sim/OptionsPatcher.h"
#include "core/sim/SameInstallation.h"
#include "core/sim/ConfirmedLayout.h"
#include "core/base/PathText.h"
#include "core/base/Text.h"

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
    AddStandardServices(services_, environment_, *this, running_, static_cast<RelayEvents&>(*this), falconMirror_);
    relay_ = services_.Find<RelayService>();
    scheduler_.SetTimerHandler([this](int id) { OnTimer(id); });
}

CVantrelController::~CVantrelController() {
    Stop();
    scheduler_.SetTimerHandler(nullptr);
}

std::string CVantrelController::Text(int stringId) const {
    return std::string(LoadString(stringId, language_.load()));
}

bool CVantrelController::SendToScript(std::string_view text) { return relay_->SendToScript(text); }

std::string CVantrelController::VersionText() const {
    return VersionInfo::OfThisBuild().Text(Text(StringId::ProductName));
}

void CVantrelController::Start() {
    language_.store(settings_.UiLanguage());
    listener_.LanguageChanged();

    // A second start reads this to reach the running instance; here it names the process.
    settings_.SetMainWindowHandle(options_.instanceHandle);

    {
        std::lock_guard lock(installationsMutex_);
        if (installations_.DiscoverInstallations(true) == 0)
            listener_.ShowMessage(IdNumber(StringId::NoInstallationFound), Text(StringId::NoInstallationFound), ControllerListener::MessageIcon::Error);
    }
    listener_.InstallationsChanged();
    for (Service* service : services_.All()) service->OnStartup(*this);

    scheduler_.Arm(timer_id::kSupervisionStart, 50ms, false);
    if (options_.showChangeHistory) scheduler_.Arm(timer_id::kChangeHistory, 1000ms, false);
}

void CVantrelController::Stop() {
    std::call_once(stopOnce_, [this] {
        // One flag for the whole teardown (docs/threading.md): from here on no timer, socket
        // callback or service starts anything. Services stop in teardown order: the serial
        // device, the frames, the servers (every client hears of the end), discovery, the
        // firewall; then the simulator's files are put back, and what must come after that.
        running_.store(false);
        bool filesRestored = false;
        // Each service kills the timers it armed; the controller kills its own here.
        auto restoreFiles = [this, &filesRestored] {
            for (int id = timer_id::kSupervisionStart; id <= timer_id::kSerial; ++id) scheduler_.Kill(id);
            scheduler_.Kill(timer_id::kChangeHistory);
            scheduler_.Sleep(200ms);
            UnhookSimulatorFiles();
            filesRestored = true;
        };
        for (Service* service : services_.InTeardownOrder()) {
            if (!filesRestored && service->TeardownOrder() > teardown_order::kSimulatorFiles) restoreFiles();
            service->Stop(*this);
        }
        if (!filesRestored) restoreFiles();
    });
}

void CVantrelController::OnEndSession() {
    // Nothing puts a hook back once the files are given back.
    if (ScriptService* script = services_.Find<ScriptService>()) script->OnEndSession(*this);
    UnhookSimulatorFiles();
}

void CVantrelController::UnhookSimulatorFiles() {
    std::lock_guard lock(installationsMutex_);
    UnhookAndRestoreAll(installations_, logger_.For("sim"));
}

int CVantrelController::SimulatorPort() const { return relay_->SimulatorPort(); }

int64_t CVantrelController::CurrentAircraft() const { return relay_->CurrentAircraft(); }

int CVantrelController::CurrentLinkState() const { return relay_->LinkState(); }

int CVantrelController::ClientPort() const { return relay_->ClientPort(); }

void CVantrelController::WithInstallations(const std::function<void(CDCSFrameAndPosition&)>& work) {
    std::lock_guard lock(installationsMutex_);
    work(installations_);
}

int CVantrelController::InstallationCount() const {
    std::lock_guard lock(installationsMutex_);
    return installations_.InstallationCount();
}

std::vector<InstallationRow> CVantrelController::InstallationRows() const {
    std::lock_guard lock(installationsMutex_);
    std::vector<InstallationRow> rows;
    for (int i = 0; i < installations_.InstallationCount(); ++i) {
        const InstallationEntry& entry = installations_.GetInstallation(i);
        rows.push_back(InstallationRow{entry.variantFolder, entry.installPath, entry.SavedGamesFolder(),
                                       entry.layout.options.useMfcd1 != 0, entry.layout.options.useMfcd2 != 0, entry.launcher,
                                       entry.hooked != 0});
    }
    return rows;
}

std::vector<InstallationSelectorTile> CVantrelController::InstallationTiles() const {
    std::lock_guard lock(installationsMutex_);
    return installations_.SelectorTiles();
}

std::optional<Layout> CVantrelController::InstallationLayout(int index) const {
    std::lock_guard lock(installationsMutex_);
    if (index < 0 || index >= installations_.InstallationCount()) return std::nullopt;
    return installations_.GetInstallation(index).layout;
}

std::vector<MonitorInfo> CVantrelController::StartupMonitors() const {
    std::lock_guard lock(installationsMutex_);
    return installations_.Monitors();
}

bool CVantrelController::ResetOptionsOf(int index) {
    std::lock_guard lock(installationsMutex_);
    if (index < 0 || index >= installations_.InstallationCount()) return false;
    return ResetOptionsToTemplate(installations_.GetInstallation(index));
}

void CVantrelController::AdapterTraffic(bool outgoing) {
    if (outgoing ? adapterActivity_.SendStart() : adapterActivity_.ReceiveStart()) listener_.AdapterActivityStarted();
}

void CVantrelController::RunCheckDone(const RunCheckTick& tick) {
    for (Service* service : services_.All()) service->OnRunCheck(*this, tick);
}

void CVantrelController::LinkChanged(int linkState) {
    if (!IsRunning()) return;
    for (Service* service : services_.All()) service->OnLinkChanged(*this, linkState);
    listener_.LinkStateChanged(linkState);
}

void CVantrelController::PlaneChanged(std::int64_t aircraft) {
    if (!IsRunning()) return;
    for (Service* service : services_.All()) service->OnPlaneChanged(*this, aircraft);
    listener_.PlaneChanged(static_cast<int>(aircraft), std::string(PlaneDisplayName(static_cast<uint32_t>(
                                                           aircraft < 0 ? 0 : aircraft))));
}

bool CVantrelController::AddInstallationByExecutable(const std::filesystem::path& executablePath) {
    {
        std::lock_guard lock(installationsMutex_);
        // The running simulator of that file tells which Wine prefix holds its Saved Games.
        std::optional<std::filesystem::path> prefix;
        if (const ProcessTable* processes = environment_.processes) {
            for (const auto& p : processes->List()) {
                if (!EqualsIgnoringAsciiCase(p.name, "DCS.exe")) continue;
                std::filesystem::path wine = processes->WinePrefix(p.pid);
                if (!wine.empty() && SameInstallation(processes->ExecutablePath(p.pid), executablePath)) {
                    prefix = std::move(wine);
                    break;
                }
            }
        }
        if (!installations_.AddManualInstallation(executablePath, prefix)) return false;
    }
    listener_.ShowMessage(IdNumber(StringId::SimulatorExecutableAdded), Text(StringId::SimulatorExecutableAdded), ControllerListener::MessageIcon::Information);
    // The frames, the window monitor and the script (row 6 follows what it now finds).
    for (Service* service : services_.All()) service->OnInstallationAdded(*this);
    return true;
}

bool CVantrelController::ApplyExportSettings(int index, const Layout& edited) {
    bool hooked = false;
    {
        std::lock_guard lock(installationsMutex_);
        if (index < 0 || index >= installations_.InstallationCount()) return false;
        InstallationEntry& entry = installations_.GetInstallation(index);
        ApplyConfirmedLayout(entry, edited, logger_.For("sim"));
    }
    // The hook follows the script; capture follows the hook.
    if (ScriptService* script = services_.Find<ScriptService>()) script->InstallScripts(*this, false);
    {
        std::lock_guard lock(installationsMutex_);
        hooked = IsExportHooked(ScriptTargetOf(installations_.GetInstallation(index)));
    }
    if (FrameService* frames = services_.Find<FrameService>()) {
        if (hooked)
            frames->StartCapture(*this);
        else
            frames->StopCapture();
    }
    // Options take effect only when the simulator starts again: its open window is left alone.
    if (!environment_.windows || !environment_.windows->FindSimulatorWindow()) return false;
    if (SimulatorWindowService* window = services_.Find<SimulatorWindowService>()) window->RememberStartupWindow();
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
    case timer_id::kChangeHistory:
        scheduler_.Kill(id);
        listener_.ChangeHistoryRequested(CurrentLanguage());
        break;
    default:
        // The run check (777), discovery (999), the window monitor (1003) and the services' own.
        for (Service* service : services_.All())
            if (service->OnTimer(*this, id)) break;
        break;
    }
}

void CVantrelController::RunStep(int id) {
    // The services of a step start in registration order; each step then arms the next one
    // (timer 10 is the last).
    scheduler_.Kill(id);
    for (Service* service : services_.AtStep(id)) service->StartStep(*this, id);
    if (id < timer_id::kSerial) ArmNextStep(id + 1);
}

int CVantrelController::CapturesPerSecond() const {
    const FrameService* frames = services_.Find<FrameService>();
    return frames ? frames->CapturesPerSecond() : settings_.CapturesPerSecond();
}

std::uint32_t CVantrelController::FrameTicksInLastSecond() const {
    const FrameService* frames = services_.Find<FrameService>();
    return frames ? frames->TicksInLastSecond() : 0;
}

void CVantrelController::SetCaptureRate(int rate) {
    if (FrameService* frames = services_.Find<FrameService>()) frames->SetCaptureRate(rate);
}

void CVantrelController::SetFrameQuality(int quality) {
    if (FrameService* frames = services_.Find<FrameService>()) frames->SetFrameQuality(quality);
    else settings_.SetFrameQuality(quality);
}

void CVantrelController::SetLanguage(Language language) {
    if (language_.exchange(language) == language) return;
    settings_.SetUiLanguage(language);
    listener_.LanguageChanged();
    for (Service* service : services_.All()) service->OnLanguageChanged(*this);
    scheduler_.Arm(timer_id::kSupervisionStart, 50ms, false);
}

void CVantrelController::ActivateInstance() { listener_.ActivateRequested(); }

void CVantrelController::SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                                      const std::string& description) {
    statusRows_.SetStatusRow(row, image, item, status, description);
}

// A step used to sleep 100 ms after arming the next one; the pause is now part of the delay,
// so the controller thread never blocks between steps and the timing stays the same.
void CVantrelController::ArmNextStep(int id) {
    scheduler_.Arm(id, 100ms + std::chrono::milliseconds(random_() % 300), false);
}

void CVantrelController::StepStart() {
    scheduler_.Kill(timer_id::kSupervisionStart);
    scheduler_.Arm(timer_id::kFirewall, 300ms, false);
    // Services with work at the start of the sequence (discovery arms its broadcast timer).
    for (Service* service : services_.AtStep(timer_id::kSupervisionStart))
        service->StartStep(*this, timer_id::kSupervisionStart);
    // The adapter activity animation (timer 1000, every 30 ms) is the window's: it ticks
    // Activity() only while shown and while the animation runs, so an idle or hidden program
    // does not wake 33 times a second for nothing.
}

std::vector<AdapterView> CVantrelController::Adapters() const {
    const DiscoveryService* discovery = services_.Find<DiscoveryService>();
    return discovery ? discovery->Adapters() : std::vector<AdapterView>{};
}

const std::vector<SerialPortEntry>& CVantrelController::SerialPorts() const {
    return services_.Find<IcpService>()->Connection().Ports();
}

void CVantrelController::ChooseSerial(const std::string& setting) {
    if (!IsRunning()) return;
    IcpConnection& icp = services_.Find<IcpService>()->Connection();
    icp.Disconnect();
    scheduler_.Sleep(100ms);
    // "Auto" runs the ICP step again, which finds the board.
    if (icp.Choose(setting)) scheduler_.Arm(timer_id::kSerial, 200ms, false);
}

void CVantrelController::OnNetworkChanged() {
    if (!IsRunning()) return;
    if (DiscoveryService* discovery = services_.Find<DiscoveryService>()) discovery->NetworkChanged(*this);
    if (FirewallService* firewall = services_.Find<FirewallService>()) firewall->NetworkChanged(*this);
}

void CVantrelController::OnScriptFoldersChanged() {
    if (!IsRunning()) return;
    if (ScriptService* script = services_.Find<ScriptService>()) script->ScriptFoldersChanged(*this);
}

void CVantrelController::OnSerialDevicesChanged() {
    if (!IsRunning()) return;
    services_.Find<IcpService>()->Connection().DevicesChanged();
}

}  // namespace vantrel
