/*
 * Runs the controller with only an in-memory settings store, a virtual scheduler and a recording
 * listener, and drives it by advancing virtual time. Start-up is spread over timed steps, so each
 * test advances four seconds or more before reading rows. The tests cover the rows present after
 * start, the stored language and relabelling when it changes, and teardown cancelling every timer
 * while later steps are still pending.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "core/app/CVantrelController.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// gtest builds a fresh fixture for each test, so settings written in one test never reach another.
struct ControllerFixture : ::testing::Test {
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
};

TEST_F(ControllerFixture, AllStatusRowsArePresentWithinFourSecondsOfStart) {
    // Built without options or environment, so no instance handle is given.
    CVantrelController controller(settings, scheduler, listener);
    controller.Start();
    scheduler.AdvanceBy(4000ms);
    ASSERT_GE(controller.Status().Count(), 10u);
    auto rows = controller.Status().Snapshot();
    EXPECT_EQ(rows[status_row::kRunCheck].description, "DCS not running.");
    EXPECT_EQ(rows[status_row::kRunCheck].image, status_image::kNotAvailable);
    EXPECT_EQ(rows[status_row::kDetector].status, "Success");
    EXPECT_EQ(rows[status_row::kIcp].item, "ICP");
    EXPECT_EQ(rows[status_row::kIcp].status, "N/A");
    EXPECT_EQ(rows[status_row::kIcp].description, "...");
    // The run check goes on every second.
    EXPECT_TRUE(scheduler.IsArmed(timer_id::kRunCheck));
    // With no instance handle, "0" is stored as the window handle. The later test passes "4242"
    // and reads it back.
    EXPECT_EQ(settings.ReadString("MainWindow", "HWND", ""), "0");
}

TEST_F(ControllerFixture, StoredLanguageIsUsedAndSwitchingRelabelsEveryRow) {
    // 1 is the stored value read as Korean; English is written back as 0 further down.
    settings.WriteInt("LANGUAGE", "MENU", 1);
    CVantrelController controller(settings, scheduler, listener);
    controller.Start();
    scheduler.AdvanceBy(4000ms);
    std::string koreanDetector = controller.Status().Snapshot()[status_row::kDetector].item;
    // The detector row's label must equal the string table's Korean entry for that row.
    EXPECT_EQ(koreanDetector, std::string(LoadString(167, Language::Korean)));

    controller.SetLanguage(Language::English);
    // Switching the language writes it to the store at once, before any timer runs.
    EXPECT_EQ(settings.ReadInt("LANGUAGE", "MENU", -1), 0);
    scheduler.AdvanceBy(4000ms);
    for (const auto& row : controller.Status().Snapshot())
        for (const std::string* text : {&row.item, &row.status, &row.description})
            for (unsigned char c : *text) EXPECT_LT(c, 0x80) << "row still has Korean text: " << *text;

    controller.SetLanguage(Language::Korean);
    scheduler.AdvanceBy(4000ms);
    // Switching back must give the same label as at start.
    EXPECT_EQ(controller.Status().Snapshot()[status_row::kDetector].item, koreanDetector);
}

TEST_F(ControllerFixture, StartWithSkipArmsTheChangeHistoryAndTimersStopAtTeardown) {
    StartupOptions options;
    options.showChangeHistory = true;
    options.instanceHandle = "4242";
    CVantrelController controller(settings, scheduler, listener, options);
    controller.Start();
    EXPECT_TRUE(scheduler.IsArmed(timer_id::kChangeHistory));
    EXPECT_EQ(settings.ReadString("MainWindow", "HWND", ""), "4242");
    // The steps are spread by random delays: the run check starts at step 7, at the latest
    // 50 + 300 + 5 x 399 ms after start-up. Stop as soon as it runs, while later steps are pending.
    for (auto waited = 0ms; waited <= 2345ms && !scheduler.IsArmed(timer_id::kRunCheck); waited += 5ms)
        scheduler.AdvanceBy(5ms);
    // At this moment discovery and the script timer are still armed, so Stop has pending work from
    // both the controller and its services to cancel.
    ASSERT_TRUE(scheduler.IsArmed(timer_id::kRunCheck));
    ASSERT_TRUE(scheduler.IsArmed(timer_id::kDiscovery));
    ASSERT_TRUE(scheduler.IsArmed(timer_id::kScript));
    controller.Stop();
    EXPECT_FALSE(controller.IsRunning());
    // Every timer is stopped by whoever armed it: the controller and each service.
    EXPECT_EQ(scheduler.ArmedIds(), std::vector<int>{});
    // Nothing moves after teardown has begun.
    size_t rowsBefore = listener.RowChanges();
    // A direct timer call after Stop must not restart supervision or change any row.
    controller.OnTimer(timer_id::kSupervisionStart);
    scheduler.AdvanceBy(5000ms);
    EXPECT_EQ(listener.RowChanges(), rowsBefore);
}

}  // namespace
}  // namespace vantrel
