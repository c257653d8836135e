#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

class ServiceHost;

// What the run check found this tick, handed to every service after the controller has set
// row 5 for it.
struct RunCheckTick {
    enum class Process { None = 0, Simulator = 1, Updater = 2 };
    Process process = Process::None;
    std::optional<std::uint32_t> simulatorPid;  // set with Process::Simulator
};

// The order in which services stop when the program ends (lower first). The simulator's files
// are put back last, after every server has closed.
namespace teardown_order {
inline constexpr int kSerial = 100;
inline constexpr int kFrames = 150;
inline constexpr int kServers = 200;  // script server, shutdown notices, client server
inline constexpr int kDiscovery = 300;
inline constexpr int kJoystick = 350;
inline constexpr int kFalcon = 380;
inline constexpr int kFirewall = 400;
inline constexpr int kDefault = 500;
inline constexpr int kSimulatorFiles = 900;  // the controller's own step, not a service
inline constexpr int kSimulatorWindow = 950;
}  // namespace teardown_order

// One subsystem of the program as the controller runs it: it starts at its supervision step,
// owns its status row, stops in teardown order and may follow the run check. A new subsystem
// is a class like this in its own folder and one line where the program's services are built.
class Service {
public:
    virtual ~Service() = default;

    // Short name for the log ("firewall", "servers", "icp").
    virtual std::string_view Name() const = 0;

    // The supervision step (its timer id, core/contract/SupervisionIds.h) at which Start runs; 0: none.
    virtual int Step() const = 0;
    // Brings the service up and sets its status row. It runs again on every re-run of the
    // sequence (a language change): a service that is up only reports, in the new language.
    virtual void Start(ServiceHost& host) = 0;
    // A service with work at more than one step says so here and gets the step in StartStep.
    virtual bool StartsAt(int step) const { return step != 0 && step == Step(); }
    virtual void StartStep(ServiceHost& host, int /*step*/) { Start(host); }

    // Start-up of the program, after the installations are known and before the sequence runs.
    virtual void OnStartup(ServiceHost& host) {}

    virtual int TeardownOrder() const { return teardown_order::kDefault; }
    // Takes the service down; called once, on the controller thread, in teardown order.
    virtual void Stop(ServiceHost& host) {}

    // After every run check (timer 7 once, then timer 777 every second).
    virtual void OnRunCheck(ServiceHost& host, const RunCheckTick& tick) {}
    // A timer this service armed; true when it was one of its own.
    virtual bool OnTimer(ServiceHost& host, int id) { return false; }
    // The simulator link changed state (datagram thread or controller thread).
    virtual void OnLinkChanged(ServiceHost& host, int linkState) {}
    // The aircraft changed (datagram thread, Falcon BMS reader thread or controller thread).
    virtual void OnPlaneChanged(ServiceHost& host, std::int64_t aircraft) {}
    // The user interface switched language (controller thread), before the sequence re-runs.
    virtual void OnLanguageChanged(ServiceHost& host) {}
    // An installation was added while running (run check or the user's choice).
    virtual void OnInstallationAdded(ServiceHost& host) {}
    // The desktop session ends and the process may be killed without a teardown.
    virtual void OnEndSession(ServiceHost& host) {}
};

}  // namespace vantrel
