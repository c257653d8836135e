// Wakeups of the GUI thread of the real main window on a private Xvfb, measured as the relay's
// idle benchmark measures its threads: context switches of the thread per second, over 10 s.
// The window runs the program's own session (this machine's services, a fixture installation
// under a temporary home, so the export icon pulses), shown, then minimised, then hidden the
// way the notification area hides it. The GUI thread also runs the controller's timers (run
// check and simulator-window check every second, discovery every 1.6 s); the simulator-window
// check asks the X server a few questions each time, and each answer waited for is a wakeup.
// Run it inside its own network and PID namespaces:
//   unshare -n -p -f --mount-proc bash -c 'ip link set lo up; build/ci/bench/bench_WindowIdleBench'
#include "core/app/CVantrelController.h"
#include "core/app/DemoInstallation.h"
#include "core/diag/LogRecords.h"
#include "platform/qt/ProgramSession.h"
#include "ui/CVantrelDlg.h"
#include "ui/CVantrelHeader.h"
#include "ui/QtListenerBridge.h"

#include "TestXServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using vantrel::test::TestXServer;

namespace vantrel {
namespace {

constexpr int kSeconds = 10;

// Context switches of the calling thread: voluntary ones are its wakeups from waiting;
// involuntary ones are preemptions while it ran (they follow the machine's load).
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
};

Switches ThreadSwitches() {
    std::ifstream status("/proc/self/task/" + std::to_string(gettid()) + "/status");
    Switches s;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary = std::stol(line.substr(line.find(':') + 1));
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.involuntary = std::stol(line.substr(line.find(':') + 1));
    }
    return s;
}

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_MainWindowWakeups(benchmark::State& state) {
    TestXServer server(1280, 900);
    if (!server.Running()) {
        state.SkipWithError(("no Xvfb: " + server.Why()).c_str());
        return;
    }
    QTemporaryDir home;
    DemoInstallation demo;
    if (!DemoInstallation::Create(home.path().toStdString(), demo)) {
        state.SkipWithError("no fixture installation");
        return;
    }
    const std::string h = home.path().toStdString();
    setenv("HOME", h.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (h + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", h.c_str(), 1);
    setenv("DISPLAY", server.Name().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");

    static int argc = 1;
    static char name[] = "bench_WindowIdleBench";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QtListenerBridge bridge;
    ProgramSession session(ProgramSession::Options{});
    if (!session.AcquireInstance()) {
        state.SkipWithError("another instance holds the lock");
        return;
    }
    CVantrelController& controller = session.Start(bridge, [] {});
    auto window = std::make_unique<CVantrelDlg>(controller);
    bridge.SetWindow(window.get());
    window->show();
    RunEventsFor(5000);  // the supervision sequence has run

    auto measure = [](const std::string& what, benchmark::State& s) {
        RunEventsFor(500);
        const Switches before = ThreadSwitches();
        RunEventsFor(kSeconds * 1000);
        const Switches after = ThreadSwitches();
        s.counters[what + "_wakeups_per_s"] = static_cast<double>(after.voluntary - before.voluntary) / kSeconds;
        s.counters[what + "_preempted_per_s"] = static_cast<double>(after.involuntary - before.involuntary) / kSeconds;
    };
    for (auto _ : state) {
        window->RestoreFromTray();
        measure("shown", state);
        state.counters["shown_pulse"] = window->Header()->PulseRunning();
        window->MinimizeToTray();
        measure("minimised", state);
        state.counters["minimised_pulse"] = window->Header()->PulseRunning();
        window->hide();  // what the notification area does 150 ms after minimising
        measure("hidden", state);
        state.counters["hidden_pulse"] = window->Header()->PulseRunning();
    }
    session.Stop();
    bridge.SetWindow(nullptr);
    window.reset();
}
BENCHMARK(BM_MainWindowWakeups)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantrel
