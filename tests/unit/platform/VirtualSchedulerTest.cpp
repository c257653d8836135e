/*
 * Checks the virtual clock's timers and tasks. AdvanceBy fires armed timers in deadline order and
 * re-arms the repeating ones by their period. A handler may Kill, Arm, Post or Sleep while it
 * runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/VirtualScheduler.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

TEST(VirtualScheduler, FiresOnceAndRepeatingTimersInDeadlineOrder) {
    VirtualScheduler s;
    std::vector<std::pair<int64_t, int>> fired;
    s.SetTimerHandler([&](int id) {
        fired.emplace_back(s.NowMs(), id);
        if (id == 2) s.Kill(2);
    });
    s.Arm(1, 50ms, false);
    s.Arm(7, 30ms, true);
    s.Arm(2, 100ms, true);
    s.AdvanceBy(120ms);
    // Timer 7 repeats every 30 ms, firing at 30, 60, 90 and 120; the deadline equal to the end of
    // the advance still fires. Timer 2 fires only once because its handler kills it.
    std::vector<std::pair<int64_t, int>> expected{{30, 7}, {50, 1}, {60, 7}, {90, 7}, {100, 2}, {120, 7}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(s.IsArmed(1));
    EXPECT_FALSE(s.IsArmed(2));
    EXPECT_TRUE(s.IsArmed(7));
}

TEST(VirtualScheduler, SleepInsideAHandlerMovesTheClockAndPostedTasksRunInOrder) {
    VirtualScheduler s;
    std::vector<int> order;
    s.SetTimerHandler([&](int id) {
        order.push_back(id);
        s.Post([&] { order.push_back(100); });
        if (id == 1) {
            s.Arm(2, 10ms, false);
            s.Sleep(100ms);
        }
    });
    s.Arm(1, 5ms, false);
    s.AdvanceBy(20ms);
    EXPECT_EQ(order, (std::vector<int>{1, 100, 2, 100}));
    // Sleep left the clock at 105, past AdvanceBy's target of 20, and the clock is not wound back.
    EXPECT_EQ(s.NowMs(), 105);
}

}  // namespace
}  // namespace vantrel
