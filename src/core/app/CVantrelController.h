#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "core/app/AppSettings.h"
#include "core/app/StatusRows.h"
#include "core/app/StringTable.h"
#include "core/layout/MonitorInfo.h"
#include "core/net/ClientRelay.h"
#include "core/net/SimulatorLink.h"
#include "core/net/SocketOwner.h"
#include "core/net/UdpClientBroadcast.h"
#include "core/platform/Firewall.h"
#include "core/platform/NetworkAdapters.h"
#include "core/platform/ProcessTable.h"
#include "core/platform/Network.h"
#include "core/platform/UdpTable.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/InstallationLog.h"

namespace vantrel {

class ControllerListener;
class Scheduler;
class SettingsStore;

// Timer ids of the controller's thread.
namespace timer_id {
inline constexpr int kSupervisionStart = 1;
inline constexpr int kFirewall = 2;
inline constexpr int kAdapters = 3;
inline constexpr int kSimulatorServer = 4;
inline constexpr int kClientServer = 5;
inline constexpr int kDetector = 6;
inline constexpr int kFirstRunCheck = 7;
inline constexpr int kScript = 8;
inline constexpr int kJoystick = 9;
inline constexpr int kSerial = 10;
inline constexpr int kRunCheck = 777;
inline constexpr int kDiscovery = 999;
inline constexpr int kAdapterAnimation = 1000;
inline constexpr int kWindowMonitor = 1003;
inline constexpr int kHeaderRepaint = 1004;
inline constexpr int kHelpTour = 1005;
inline constexpr int kChangeHistory = 3333;
}  // namespace timer_id

// Linux wording of the firewall hint (the original text names another system's firewall).
inline constexpr int kFirewallHintId = 1151;

// Status row indices of the status list.
namespace status_row {
inline constexpr int kFirewall = 0;
inline constexpr int kAdapters = 1;
inline constexpr int kSimulatorServer = 2;
inline constexpr int kClientServer = 3;
inline constexpr int kDetector = 4;
inline constexpr int kRunCheck = 5;
inline constexpr int kScript = 6;
inline constexpr int kPlane = 7;
inline constexpr int kJoystick = 8;
inline constexpr int kIcp = 9;
inline constexpr int kCount = 10;
}  // namespace status_row

// Images of the status list.
namespace status_image {
inline constexpr int kNotAvailable = 0;
inline constexpr int kSuccess = 1;
inline constexpr int kUpdating = 3;
}  // namespace status_image

// What the controller is given from outside: where installations are looked for, the
// monitors, and where it logs what it does to the simulator's files.
struct ControllerEnvironment {
    DiscoveryEnvironment discovery = DiscoveryEnvironment::FromProcess();
    std::vector<MonitorInfo> monitors;
    InstallationLog log;
    // Sockets; without a factory the servers report that they could not open.
    NetworkFactory* network = nullptr;
    const UdpTable* udpTable = nullptr;
    // Where companion clients are served: every interface, or loopback only (the demo).
    std::uint32_t clientBindAddress = kAnyAddress;
    SimulatorLink::Environment linkEnvironment = SimulatorLink::SystemEnvironment();
    // The machine's adapters and where discovery messages go (loopback in the demo).
    NetworkAdapters* adapters = nullptr;
    std::uint32_t discoveryDestination = kLimitedBroadcastAddress;
    // The firewall the program opens its ports in; none: row 0 tells the user which to open.
    Firewall* firewall = nullptr;
    // The machine's processes, for following the simulator.
    const ProcessTable* processes = nullptr;
};

// How the program was started.
struct StartupOptions {
    bool showChangeHistory = false;  // started with the single argument "skip"
    std::string instanceHandle = "0";  // written to the settings so a second start can reach this one
};

// The main controller: owns the long-lived services, runs start-up, the timed supervision
// sequence and the teardown. It runs on the scheduler's thread; socket callbacks come from the
// servers' threads and return at once once teardown has begun.
class CVantrelController : public SocketOwner {
public:
    CVantrelController(SettingsStore& settings, Scheduler& scheduler, ControllerListener& listener,
                       StartupOptions options = {}, ControllerEnvironment environment = {});
    ~CVantrelController() override;
    CVantrelController(const CVantrelController&) = delete;
    CVantrelController& operator=(const CVantrelController&) = delete;

    // Start-up of the main window: reads the settings, prepares the services, arms timer 1.
    void Start();
    // Teardown, once; safe to call again.
    void Stop();
    bool IsRunning() const { return running_.load() != 0; }

    // The controller thread's timer entry.
    void OnTimer(int id);

    // Language of the user interface; switching re-runs the supervision sequence.
    Language CurrentLanguage() const { return language_.load(); }
    void SetLanguage(Language language);
    std::string Text(int stringId) const;
    // A text command to the export script (false while the link has no simulator address).
    bool SendToScript(std::string_view text);
    std::string VersionText() const;

    // The desktop session is ending: take the program's changes out of the simulator's files now.
    void OnEndSession();

    // A second start of the program asked this one to show itself.
    void ActivateInstance();

    int64_t CurrentAircraft() const;
    int CurrentLinkState() const;
    ClientRelay& Relay() { return *relay_; }
    // The servers, once the supervision sequence opened them (null before).
    SimulatorLink* Link() { return link_.get(); }
    ServerSocket* ClientServer() { return clientServer_.get(); }
    // The adapters found at start-up (the adapter list of the window).
    std::vector<AdapterView> Adapters() const;
    int ProcessState() const { return processState_.load(); }

    // Socket events.
    bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload, std::size_t payloadLength,
                         const SocketAddress& sender) override;
    void OnSimulatorConnected(std::int64_t key) override;
    void OnSimulatorPaused(std::int64_t key) override;
    void OnSimulatorResumed(std::int64_t key) override;
    void OnSimulatorLost(std::int64_t key) override;
    void OnPlaneChanged(std::int64_t aircraft) override;
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) override;
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes, std::size_t count,
                      const SocketAddress& peer) override;
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client) override;
    const StatusRows& Status() const { return statusRows_; }
    AppSettings& Settings() { return settings_; }
    int CapturesPerSecond() const { return capturesPerSecond_; }
    const std::string& SerialSetting() const { return serialSetting_; }
    CDCSFrameAndPosition& Installations() { return installations_; }
    // Adds the installation of a simulator executable chosen by the user (or found running);
    // on success shows string 205 and puts the program's files into that installation.
    bool AddInstallationByExecutable(const std::string& executablePath);
    // The UDP port the export script is told to send to.
    int SimulatorPort() const;

protected:
    void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                      const std::string& description);
    void PostPlaneStatus(bool known);
    void ArmNextStep(int id);

    // Supervision steps, each on its own timer.
    void StepStart();
    void StepFirewall();
    void StepAdapters();
    void StepSimulatorServer();
    void StepClientServer();
    void StepDetector();
    void StepFirstRunCheck();
    void StepScript();
    void StepJoystick();
    void StepSerial();
    void RunCheck();
    void DiscoveryTick();
    // Teardown step that undoes the program's changes to the simulator's files.
    void UnhookSimulatorFiles();
    // Puts the layout and the export script into every installation; true when one got the script.
    bool ApplyAndInstallScripts();

    AppSettings settings_;
    Scheduler& scheduler_;
    ControllerListener& listener_;
    StartupOptions options_;
    StatusRows statusRows_;
    ControllerEnvironment environment_;
    CDCSFrameAndPosition installations_;
    std::mutex installationsMutex_;

    std::atomic<int> running_{1};
    std::atomic<Language> language_{Language::English};
    std::once_flag stopOnce_;

    int capturesPerSecond_ = 2;
    std::string serialSetting_ = "Off";
    std::atomic<int> processState_{0};
    int waitingCounter_ = 0;
    bool firewallRulesAdded_ = false;
    std::atomic<bool> joystickReady_{false};
    std::minstd_rand random_{std::random_device{}()};
    std::unique_ptr<UdpClientBroadcast> broadcaster_;

    // Last: destroyed first, so their threads are joined before anything they call goes.
    std::unique_ptr<ClientRelay> relay_;
    std::unique_ptr<SimulatorLink> link_;
    std::unique_ptr<ServerSocket> clientServer_;
};

}  // namespace vantrel
