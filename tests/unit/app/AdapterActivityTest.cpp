#include "core/app/AdapterActivity.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// The images a run of ticks sets ('-': unchanged), until the animation reports idle.
std::string ImagesUntilIdle(AdapterActivity& a, int limit = 40) {
    std::string shown;
    for (int i = 0; i < limit; ++i) {
        AdapterActivity::Frame f = a.Tick();
        shown += f.image ? static_cast<char>('0' + *f.image) : '-';
        if (f.idle) return shown;
    }
    return shown + "...";
}

TEST(AdapterActivity, ReceiveRunsDownThenClearsOnTheNextTick) {
    AdapterActivity a;
    EXPECT_TRUE(a.ReceiveStart());
    // 9..0, then below 0: counter 10 and inactive (no image), then back to image 0.
    EXPECT_EQ(ImagesUntilIdle(a), "9876543210-0");
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.Counter(), 0);
}

TEST(AdapterActivity, SendRunsUpAndEndsOnImageZero) {
    AdapterActivity a;
    EXPECT_TRUE(a.SendStart());
    EXPECT_EQ(ImagesUntilIdle(a), "1234567890");
}

TEST(AdapterActivity, StartsOnlyWakeTheAnimatorFromIdle) {
    AdapterActivity a;
    EXPECT_TRUE(a.ReceiveStart());
    EXPECT_FALSE(a.ReceiveStart());  // a running animation is not restarted
    a.Tick();
    a.Tick();
    EXPECT_EQ(a.Counter(), 8);
    // A broadcast during a receive animation changes nothing.
    EXPECT_FALSE(a.SendStart());
    EXPECT_EQ(a.Counter(), 8);
    EXPECT_EQ(ImagesUntilIdle(a), "76543210-0");

    // A broadcast during a send animation starts it over from 0; a message does not interrupt it.
    EXPECT_TRUE(a.SendStart());
    a.Tick();
    a.Tick();
    EXPECT_FALSE(a.SendStart());
    EXPECT_EQ(a.Counter(), 0);
    EXPECT_FALSE(a.ReceiveStart());
    EXPECT_EQ(ImagesUntilIdle(a), "1234567890");
}

TEST(AdapterActivity, IdleTicksSetNothing) {
    AdapterActivity a;
    for (int i = 0; i < 3; ++i) {
        AdapterActivity::Frame f = a.Tick();
        EXPECT_FALSE(f.image.has_value());
        EXPECT_TRUE(f.idle);
    }
}

// Messages arrive on the datagram and client threads while the window ticks.
TEST(AdapterActivity, StartsFromOtherThreadsWhileTicking) {
    AdapterActivity a;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&a, t] {
            for (int i = 0; i < 2000; ++i) t == 0 ? a.SendStart() : a.ReceiveStart();
        });
    for (int i = 0; i < 2000; ++i) {
        AdapterActivity::Frame f = a.Tick();
        if (f.image) {
            EXPECT_GE(*f.image, 0);
            EXPECT_LE(*f.image, 9);
        }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_NE(ImagesUntilIdle(a).back(), '.');
}

}  // namespace
}  // namespace vantrel
