#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/bms/FalconReader.h"

using namespace std::chrono_literals;

namespace vantrel {
namespace {

// Falcon BMS as the test sets it: running or not, areas there or not, and the DED they hold.
class ScriptedFalcon : public FalconSharedMemory {
public:
    bool IsFalconRunning() override {
        std::lock_guard lock(mutex_);
        ++checks_;
        changed_.notify_all();
        return running_;
    }
    std::optional<DedBlocks> ReadDed() override {
        std::lock_guard lock(mutex_);
        ++reads_;
        changed_.notify_all();
        if (!areas_) return std::nullopt;
        return ded_;
    }
    void CloseAreas() override {
        std::lock_guard lock(mutex_);
        ++closes_;
    }

    void Set(bool running, bool areas, const char* firstLine = "") {
        std::lock_guard lock(mutex_);
        running_ = running;
        areas_ = areas;
        ded_.text.fill(' ');
        std::memcpy(ded_.text.data(), firstLine, std::strlen(firstLine));
    }
    // Waits until the reader has made `more` further process checks.
    void WaitForChecks(int more) {
        std::unique_lock lock(mutex_);
        const int target = checks_ + more;
        changed_.wait(lock, [&] { return checks_ >= target; });
    }
    // Until total checks were made since the start: the reader may have made them already.
    void WaitForTotalChecks(int total) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return checks_ >= total; });
    }
    int Closes() {
        std::lock_guard lock(mutex_);
        return closes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool areas_ = false;
    DedBlocks ded_;
    int checks_ = 0;
    int reads_ = 0;
    int closes_ = 0;
};

struct PlaneLog {
    std::mutex mutex;
    std::vector<std::int64_t> planes;
    std::function<void(std::int64_t)> Callback() {
        return [this](std::int64_t p) {
            std::lock_guard lock(mutex);
            planes.push_back(p);
        };
    }
    std::vector<std::int64_t> Get() {
        std::lock_guard lock(mutex);
        return planes;
    }
};

std::string FirstLine(const FalconMirror& mirror, std::size_t length) {
    const auto b = mirror.Snapshot();
    return std::string(b.begin() + FalconMirror::kTextOffset, b.begin() + FalconMirror::kTextOffset + length);
}

constexpr FalconReaderTiming kFast{1ms, 1ms};

// Every phase change of a session: away (nothing said: the reader has seen no simulator),
// there without areas (7, nothing mirrored), mirroring, and away again (0 once, the last DED
// kept).
TEST(FalconReader, FollowsTheSimulatorThroughItsPhases) {
    ScriptedFalcon falcon;
    FalconMirror mirror;
    PlaneLog log;
    FalconReader reader(falcon, mirror, log.Callback(), kFast);
    ASSERT_TRUE(reader.StartFalconReader());

    falcon.WaitForChecks(3);
    EXPECT_EQ(log.Get(), (std::vector<std::int64_t>{}));
    EXPECT_EQ(reader.CurrentPhase(), FalconReader::kNotRunning);
    EXPECT_GE(falcon.Closes(), 1);

    falcon.Set(true, false);
    falcon.WaitForChecks(3);
    EXPECT_EQ(log.Get(), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(reader.CurrentPhase(), FalconReader::kRunning);
    EXPECT_FALSE(mirror.HasContent());

    falcon.Set(true, true, "\x01" "UHF 242.00\x02");
    falcon.WaitForChecks(3);
    EXPECT_EQ(reader.CurrentPhase(), FalconReader::kMirroring);
    EXPECT_EQ(FirstLine(mirror, 12), "\"UHF 242.00*");

    falcon.Set(false, false);
    falcon.WaitForChecks(3);
    EXPECT_EQ(log.Get(), (std::vector<std::int64_t>{7, 0}));
    EXPECT_EQ(FirstLine(mirror, 12), "\"UHF 242.00*");

    EXPECT_TRUE(reader.StopFalconReader());
    EXPECT_TRUE(reader.StopRequested());
    EXPECT_FALSE(reader.IsReaderRunning());
}

// The reader pauses for an hour here: a stop must wake it rather than wait that out or cut the
// thread off (the test would hang, and fail by its time limit, otherwise).
TEST(FalconReader, StopEndsTheThreadInTheMiddleOfItsPause) {
    for (bool running : {false, true}) {
        ScriptedFalcon falcon;
        falcon.Set(running, true, "X");
        FalconMirror mirror;
        PlaneLog log;
        FalconReader reader(falcon, mirror, log.Callback(), FalconReaderTiming{1h, 1h});
        ASSERT_TRUE(reader.StartFalconReader());
        falcon.WaitForTotalChecks(1);
        reader.StopFalconReader();
        EXPECT_FALSE(reader.IsReaderRunning());
        // A simulator it announced is given up when it stops; none was announced otherwise.
        EXPECT_EQ(log.Get(), running ? (std::vector<std::int64_t>{7, 0}) : (std::vector<std::int64_t>{}))
            << running;
    }
}

TEST(FalconReader, StartWhileRunningKeepsTheOneThreadAndAStartAfterAStopRunsAgain) {
    ScriptedFalcon falcon;
    FalconMirror mirror;
    PlaneLog log;
    FalconReader reader(falcon, mirror, log.Callback(), kFast);
    EXPECT_FALSE(reader.StopRequested());
    ASSERT_TRUE(reader.StartFalconReader());
    ASSERT_TRUE(reader.StartFalconReader());
    falcon.WaitForChecks(2);
    EXPECT_EQ(reader.CurrentPhase(), FalconReader::kNotRunning);
    reader.StopFalconReader();

    ASSERT_TRUE(reader.StartFalconReader());
    EXPECT_FALSE(reader.StopRequested());
    falcon.Set(true, false);
    falcon.WaitForChecks(2);
    EXPECT_EQ(log.Get(), (std::vector<std::int64_t>{7})) << "a new start begins at phase 1 again";
}

} // namespace
} // namespace vantrel
