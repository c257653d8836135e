// A subsystem as the controller runs it: one service, registered once, that starts at its
// supervision step, follows the run check and stops in teardown order around the controller's
// own step of putting the simulator's files back.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <mutex>

#include "TestSupport.h"
#include "core/app/CVantrelController.h"
#include "core/app/DemoInstallation.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// Notes what it is asked to do; at its stop, whether the export script is still hooked.
class ProbeService final : public Service {
public:
    ProbeService(std::string name, int step, int order, std::filesystem::path exportLua, std::vector<std::string>& notes)
        : name_(std::move(name)), step_(step), order_(order), exportLua_(std::move(exportLua)), notes_(notes) {}

    std::string_view Name() const override { return name_; }
    int Step() const override { return step_; }
    void Start(ServiceHost& host) override {
        notes_.push_back(name_ + " start, " + std::to_string(host.StatusRowCount()) + " rows");
    }
    int TeardownOrder() const override { return order_; }
    void Stop(ServiceHost&) override { notes_.push_back(name_ + " stop, " + (Hooked() ? "hooked" : "restored")); }
    void OnRunCheck(ServiceHost&, const RunCheckTick& tick) override {
        if (tick.process == RunCheckTick::Process::None) ++runChecks;
    }
    int runChecks = 0;

private:
    bool Hooked() const {
        std::ifstream in(exportLua_);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("SONDREL") != std::string::npos;
    }
    std::string name_;
    int step_;
    int order_;
    std::filesystem::path exportLua_;
    std::vector<std::string>& notes_;
};

// A controller over one installation below a home of its own.
struct ControllerRig {
    explicit ControllerRig(const std::function<void(const DemoInstallation&)>& adjust = {}) {
        if (!DemoInstallation::Create(home.path(), install)) ADD_FAILURE() << "no fixture installation";
        if (adjust) adjust(install);
        ControllerEnvironment env;
        env.discovery = DiscoveryEnvironment{install.home, "pilot", [] { return uint64_t{1700000000}; }};
        env.processes = &processes;
        controller = std::make_unique<CVantrelController>(settings, scheduler, listener, StartupOptions{}, env);
    }
    test::TempDir home;
    DemoInstallation install;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
    FakeProcessTable processes;
    std::unique_ptr<CVantrelController> controller;
};

TEST(ControllerServices, AServiceStartsAtItsStepAndStopsAroundTheRestoringOfTheSimulatorFiles) {
    ControllerRig rig;
    CVantrelController& controller = *rig.controller;
    const DemoInstallation& install = rig.install;
    VirtualScheduler& scheduler = rig.scheduler;
    RecordingListener& listener = rig.listener;

    std::vector<std::string> notes;
    const std::filesystem::path exportLua = install.savedGames / "Scripts" / "Export.lua";
    auto& before = controller.Services().Add(
        std::make_unique<ProbeService>("before", timer_id::kDetector, teardown_order::kFirewall, exportLua, notes));
    controller.Services().Add(std::make_unique<ProbeService>("after", 0, teardown_order::kSimulatorWindow, exportLua, notes));
    controller.Start();
    scheduler.AdvanceBy(4000ms);
    // At step 6, after the detector's row 4 and before the run check's row 5.
    EXPECT_EQ(notes, std::vector<std::string>{"before start, 5 rows"});
    EXPECT_EQ(listener.Rows().at(status_row::kScript).status, "StandBy");
    const int runChecks = before.runChecks;
    EXPECT_GE(runChecks, 2);
    scheduler.AdvanceBy(3000ms);
    EXPECT_EQ(before.runChecks, runChecks + 3);

    controller.Stop();
    EXPECT_EQ(notes, (std::vector<std::string>{"before start, 5 rows", "before stop, hooked", "after stop, restored"}));
    controller.Stop();  // once
    EXPECT_EQ(notes.size(), 3u);
}

// A script that cannot be written leaves the pilot's Export.lua as it was, all run long, and
// row 6 says where and why.
TEST(ControllerServices, AScriptThatCouldNotBeWrittenIsNeitherHookedNorReportedReady) {
    // A regular file where the script's folder goes: refused to root as well.
    ControllerRig rig([](const DemoInstallation& install) {
        std::ofstream(install.savedGames / "Scripts" / "SONDREL") << "not a folder";
    });
    const DemoInstallation& install = rig.install;
    CVantrelController& controller = *rig.controller;
    VirtualScheduler& scheduler = rig.scheduler;
    RecordingListener& listener = rig.listener;
    const std::filesystem::path exportLua = install.savedGames / "Scripts" / "Export.lua";
    const std::string pilotsExport = test::ReadFileBytes(exportLua);
    controller.Start();
    scheduler.AdvanceBy(4000ms);
    const auto row = listener.Rows().at(status_row::kScript);
    EXPECT_EQ(row.image, status_image::kNotAvailable);
    // The folder as the system writes it: Windows mixes its own separators in, so both are
    // compared with one kind.
    const auto slashes = [](std::string text) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    };
    EXPECT_EQ(slashes(row.description), slashes("The export script is not installed in " +
                                                 install.savedGames.string() + ": a file could not be written there."));
    EXPECT_EQ(test::ReadFileBytes(exportLua), pilotsExport);
    controller.Stop();
    EXPECT_EQ(test::ReadFileBytes(exportLua), pilotsExport);
}

}  // namespace
}  // namespace vantrel
