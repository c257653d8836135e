#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>
#include <random>
#include <vector>
#include <string>

#include "core/app/AdapterActivity.h"
#include "core/contract/AppSettings.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/ServiceRegistry.h"
#include "core/bms/FalconMirror.h"
#include "core/devices/VirtualJoystick.h"
#include "core/platform/FalconSharedMemory.h"
#include "core/contract/StatusRows.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/platform/MonitorInfo.h"
#include "core/capture/CaptureSource.h"
#include "core/capture/FrameEncoder.h"
#include "core/platform/KeyInjector.h"
#include "core/net/RelayService.h"
#include "core/net/UdpClientBroadcast.h"
#include "core/platform/SerialDevices.h"
#include "core/platform/SerialPortList.h"
#include "core/platform/SimulatorWindows.h"
#include "core/net/SimulatorLink.h"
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
class ServiceAnnouncer;
class FolderWatch;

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
    // How many clients at once, queue bounds, keepalive.
    ClientServerOptions clientServer;
    SimulatorLink::Environment linkEnvironment = SimulatorLink::SystemEnvironment();
    // The machine's adapters and where discovery messages go (loopback in the demo).
    NetworkAdapters* adapters = nullptr;
    std::uint32_t discoveryDestination = kLimitedBroadcastAddress;
    // The firewall the program opens its ports in; none: row 0 tells the user which to open.
    Firewall* firewall = nullptr;
    // The machine's processes, for following the simulator.
    const ProcessTable* processes = nullptr;
    // The virtual joystick clients drive; none: row 8 stays "N/A".
    VirtualJoystick* joystick = nullptr;
    // Falcon BMS's process and DED; none: Falcon BMS is not followed.
    FalconSharedMemory* falcon = nullptr;
    // The screen and the simulator's window; none: no frames, the window is left alone.
    CaptureSource* capture = nullptr;
    FrameEncoder* encoder = nullptr;
    SimulatorWindows* windows = nullptr;
    // The serial ports (the ICP device) and the keystrokes it types for Falcon BMS.
    SerialDevices* serialDevices = nullptr;
    KeyInjector* keys = nullptr;
    // This machine's name: the web client is served under it (and under "<name>.local").
    std::string hostName;
    // Announces the web client by name on the local network; none: it is not announced.
    ServiceAnnouncer* announcer = nullptr;
    // Follows the Scripts folders of the hooked installations; none: a hook another tool takes
    // out comes back only at the next start.
    FolderWatch* scriptFolders = nullptr;
};

// One installation as the window lists it.
struct InstallationRow {
    std::string variantFolder;
    std::filesystem::path installPath;
    std::filesystem::path savedGamesFolder;
    bool useMfcd1 = false;
    bool useMfcd2 = false;
    InstallationLauncher launcher = InstallationLauncher::Wine;
    bool hooked = false;  // Export.lua loads the script
};

// How the program was started.
struct StartupOptions {
    bool showChangeHistory = false;  // started with the single argument "skip"
    std::string instanceHandle = "0";  // written to the settings so a second start can reach this one
};

// The main controller: owns the long-lived services, runs start-up, the timed supervision
// sequence and the teardown. It runs on the scheduler's thread; the relay service's events come
// from the servers' threads and are ignored once teardown has begun.
class CVantrelController : public ServiceHost, private RelayEvents {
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
    bool IsRunning() const override { return running_.load(); }

    // The controller thread's timer entry.
    void OnTimer(int id);

    // Language of the user interface; switching re-runs the supervision sequence.
    Language CurrentLanguage() const override { return language_.load(); }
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
    // The client server's port while it runs, otherwise 0 (the adapter list's port column).
    int ClientPort() const;
    // The adapters found at start-up (the adapter list of the window).
    std::vector<AdapterView> Adapters() const;
    // The adapter rows' activity animation, started by messages and discovery broadcasts: one
    // step of it (the window's animation timer), and whether it has steps left to show.
    AdapterActivity::Frame TickActivity() { return adapterActivity_.Tick(); }
    bool ActivityPending() const { return adapterActivity_.Active() || adapterActivity_.Counter() != 0; }

    const StatusRows& Status() const { return statusRows_; }
    AppSettings& Settings() override { return settings_; }
    // The services the supervision sequence runs; what a caller needs of one, it finds here.
    ServiceRegistry& Services() { return services_; }
    // The Falcon BMS DED as the ICP device shows it.
    const FalconMirror& Mirror() const { return falconMirror_; }

    // ServiceHost: what services get from the controller.
    void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                      const std::string& description) override;
    std::size_t StatusRowCount() const override { return statusRows_.Count(); }
    Scheduler& Timers() override { return scheduler_; }
    ControllerListener& Listener() override { return listener_; }
    Logger LoggerFor(std::string_view subsystem) const override { return logger_.For(subsystem); }
    const Clock& Time() const override { return clock_; }
    void WithInstallations(const std::function<void(CDCSFrameAndPosition&)>& work) override;
    void RunCheckDone(const RunCheckTick& tick) override;
    void AdapterTraffic(bool outgoing) override;

    int CapturesPerSecond() const;
    // Frames captured in the last whole second (the header's rate text).
    std::uint32_t FrameTicksInLastSecond() const;
    // Clamps to 1..30, stores the rate and restarts the frame pacing at it.
    void SetCaptureRate(int rate);
    // The frames' JPEG quality (export settings): stored, and applied from the next frame.
    int FrameQuality() const { return settings_.FrameQuality(); }
    void SetFrameQuality(int quality);
    std::string SerialSetting() const { return settings_.Serial(); }
    // The ICP device (controller thread): the ports of the last scan, the user's pick in the ICP
    // row's menu, and the machine's serial devices coming and going.
    const std::vector<SerialPortEntry>& SerialPorts() const;
    void ChooseSerial(const std::string& setting);
    void OnSerialDevicesChanged();
    // A link or an address of the machine came, changed or went: the adapters are read again.
    void OnNetworkChanged();
    // Something changed in a Scripts folder the script service follows (controller thread).
    void OnScriptFoldersChanged();
    // What the window and the dialogs read of the installations: copies taken under the lock.
    int InstallationCount() const;
    std::vector<InstallationRow> InstallationRows() const;
    std::vector<InstallationSelectorTile> InstallationTiles() const;
    // The export layout of installation `index`; none past the list.
    std::optional<Layout> InstallationLayout(int index) const;
    // The monitors found at start-up.
    std::vector<MonitorInfo> StartupMonitors() const;
    // The options template replaces the backup of installation `index`, so that the program's
    // exit puts it in place of options.lua. False past the list or when it could not be written.
    bool ResetOptionsOf(int index);
    // Adds the installation of a simulator executable chosen by the user (or found running);
    // on success shows string 205 and puts the program's files into that installation.
    bool AddInstallationByExecutable(const std::filesystem::path& executablePath) override;
    // The UDP port the export script is told to send to.
    int SimulatorPort() const;
    // The export settings were confirmed for installation `index`: stores and applies the edited
    // layout, follows it with capturing and refreshes the scripts. True when the simulator's
    // window is open, so the user must restart the simulator for the layout to take effect.
    bool ApplyExportSettings(int index, const Layout& edited);

protected:
    // Runs the services registered for a step and arms the next one.
    void RunStep(int id);
    void ArmNextStep(int id);
    void StepStart();
    // Teardown step that undoes the program's changes to the simulator's files.
    void UnhookSimulatorFiles();

    AppSettings settings_;
    Scheduler& scheduler_;
    ControllerListener& listener_;
    StartupOptions options_;
    StatusRows statusRows_;
    ControllerEnvironment environment_;
    Logger logger_;
    const Clock& clock_;
    FalconMirror falconMirror_;
    CDCSFrameAndPosition installations_;
    mutable std::mutex installationsMutex_;

    // The program's one running flag, shared with the relay's socket callbacks; it outlives the
    // services, which are destroyed before it.
    std::atomic<bool> running_{true};
    std::atomic<Language> language_{Language::English};
    std::once_flag stopOnce_;
    std::minstd_rand random_{std::random_device{}()};
    AdapterActivity adapterActivity_;

    // Destroyed first, last registered first; the relay service was registered early, so the
    // services that use it go before it.
    ServiceRegistry services_;
    // Looked up once: the relay answers the controller's queries from any thread.
    RelayService* relay_ = nullptr;

private:
    // RelayEvents: the status rows and the window follow the link and the aircraft.
    void LinkChanged(int linkState) override;
    void PlaneChanged(std::int64_t aircraft) override;
};

}  // namespace vantrel
