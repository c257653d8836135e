#include "core/log/RecentLog.h"

#include <gtest/gtest.h>

#include "core/log/LogFanOut.h"

namespace vantrel {
namespace {

std::vector<std::string> Texts(const std::vector<RecentLog::Line>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// A viewer asks for what it has not shown yet; the oldest lines give way at capacity.
TEST(RecentLogTest, KeepsTheLastLinesAndAnswersFromASequenceNumber) {
    RecentLog recent(3);
    LogFanOut fan;
    fan.Add(recent);
    Logger log(fan, "sim");
    for (const char* t : {"a", "b", "c", "d"}) log.Warning(t);

    auto all = recent.Since(0);
    EXPECT_EQ(Texts(all), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(all.front().sequence, 2u);
    EXPECT_EQ(all.front().subsystem, "sim");
    EXPECT_EQ(all.front().level, LogLevel::Warning);
    EXPECT_EQ(Texts(recent.Since(3)), (std::vector<std::string>{"d"}));
    EXPECT_TRUE(recent.Since(4).empty());
}

// An object that was given no log writes into nothing and does not crash.
TEST(RecentLogTest, DefaultLoggerDropsLines) {
    Logger none;
    none.Error("nobody hears this");
    EXPECT_EQ(&none.Target(), &NullLog());
    EXPECT_EQ(none.For("net").Subsystem(), "net");
}

}  // namespace
}  // namespace vantrel
