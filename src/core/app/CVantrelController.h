#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "core/app/AppSettings.h"
#include "core/app/ServiceHost.h"
#include "core/app/ServiceRegistry.h"
#include "core/app/StatusRows.h"
#include "core/app/StringTable.h"
#include "core/app/SupervisionIds.h"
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
#include "core/log/Log.h"
#include "core/platform/Clock.h"

namespace vantrel {

class ControllerListener;
class Scheduler;
class SettingsStore;

// What the controller is given from outside: where installations are looked for, the
// monitors, the log and the clock.
struct ControllerEnvironment {
    DiscoveryEnvironment discovery = DiscoveryEnvironment::FromProcess();
    std::vector<MonitorInfo> monitors;
    // The program's log; none: nothing is logged.
    Log* log = nullptr;
    // Time for the link and the client list; none: the machine's clock.
    const Clock* clock = nullptr;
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
class CVantrelController : public SocketOwner, public ServiceHost {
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
    bool IsRunning() const override { return running_.load() != 0; }

    // The controller thread's timer entry.
    void OnTimer(int id);

    // Language of the user interface; switching re-runs the supervision sequence.
    Language CurrentLanguage() const { return language_.load(); }
    void SetLanguage(Language language);
    std::string Text(int stringId) const;
    // A text command to the export script (false while the link has no simulator address).
    bool SendToScript(std::string_view text);
    std::string Text(StringId id) const override { return Text(IdNumber(id)); }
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
    AppSettings& Settings() override { return settings_; }
    // The services the supervision sequence runs; register more before Start.
    ServiceRegistry& Services() { return services_; }

    // ServiceHost: what services get from the controller.
    void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                      const std::string& description) override;
    Scheduler& Timers() override { return scheduler_; }
    ControllerListener& Listener() override { return listener_; }
    Logger LoggerFor(std::string_view subsystem) const override { return logger_.For(subsystem); }
    const Clock& Time() const override { return clock_; }
    int CapturesPerSecond() const { return capturesPerSecond_; }
    const std::string& SerialSetting() const { return serialSetting_; }
    CDCSFrameAndPosition& Installations() { return installations_; }
    // Adds the installation of a simulator executable chosen by the user (or found running);
    // on success shows string 205 and puts the program's files into that installation.
    bool AddInstallationByExecutable(const std::string& executablePath);
    // The UDP port the export script is told to send to.
    int SimulatorPort() const;

protected:
    // Runs the services registered for a step, then the step's own work.
    void RunStep(int id);
    void PostPlaneStatus(bool known);
    void ArmNextStep(int id);

    // Supervision steps, each on its own timer.
    void StepStart();
    void StepAdapters();
    void StepSimulatorServer();
    void StepClientServer();
    void StepDetector();
    void StepFirstRunCheck();
    void StepScript();
    void RunCheck();
    void DiscoveryTick();
    // Teardown step that undoes the program's changes to the simulator's files.
    void UnhookSimulatorFiles();
    // Puts the layout and the export script into every installation; true when one got the script.
    bool ApplyAndInstallScripts();
    void ReportScriptRow(bool installed);

    AppSettings settings_;
    Scheduler& scheduler_;
    ControllerListener& listener_;
    StartupOptions options_;
    StatusRows statusRows_;
    ControllerEnvironment environment_;
    Logger logger_;
    const Clock& clock_;
    ServiceRegistry services_;
    CDCSFrameAndPosition installations_;
    std::mutex installationsMutex_;

    std::atomic<int> running_{1};
    std::atomic<Language> language_{Language::English};
    std::once_flag stopOnce_;

    int capturesPerSecond_ = 2;
    std::string serialSetting_ = "Off";
    std::atomic<int> processState_{0};
    int waitingCounter_ = 0;
    std::atomic<bool> joystickReady_{false};
    std::minstd_rand random_{std::random_device{}()};
    std::unique_ptr<UdpClientBroadcast> broadcaster_;

    // Last: destroyed first, so their threads are joined before anything they call goes.
    std::unique_ptr<ClientRelay> relay_;
    std::unique_ptr<SimulatorLink> link_;
    std::unique_ptr<ServerSocket> clientServer_;
};

}  // namespace vantrel
