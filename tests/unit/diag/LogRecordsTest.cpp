/*
 * Exercises LogRecordBuffer, a bounded store of log records that numbers each appended record, and
 * FormatLogRecord, which renders one record as a text line. Past the capacity the oldest records
 * drop out while the numbering keeps counting from 1. Since(n) hands back the kept records
 * numbered above n, so a reader can poll with the last number it saw.
 */
#include "core/diag/LogRecords.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

TEST(LogRecords, OldestRecordsGoPastTheCapacityAndSequencesKeepCounting) {
    LogRecordBuffer log(3);
    // Five appends into room for three keep the texts "2", "3" and "4" with sequences 3 to 5. Odd
    // i go to "net" and even i to "sim", and Subsystems lists "net" first although "sim" came
    // first.
    for (int i = 0; i < 5; ++i) log.Append(LogLevel::Info, i % 2 ? "net" : "sim", std::to_string(i), i);
    const auto all = log.Since(0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front().text, "2");
    EXPECT_EQ(all.front().sequence, 3u);
    // Since(4) returns only sequence 5, and Since(5), the newest, returns nothing.
    EXPECT_EQ(log.Since(4).size(), 1u);
    EXPECT_TRUE(log.Since(5).empty());
    EXPECT_EQ(log.Subsystems(), (std::vector<std::string>{"net", "sim"}));
}

TEST(LogRecords, LinesCarryUtcTimeLevelAndSubsystem) {
    EXPECT_EQ(FormatLogRecord({1, 1'700'000'000'123, LogLevel::Warning, "net", "port busy"}),
              "2023-11-14 22:13:20.123 WARN  net: port busy");
    EXPECT_EQ(FormatLogRecord({1, 0, LogLevel::Error, "sim", "x"}), "1970-01-01 00:00:00.000 ERROR sim: x");
}

TEST(LogRecords, ThreadsAppendWhileAReaderTakesNewRecords) {
    // The capacity holds all 4000 records, so none drops out before the reader takes it.
    LogRecordBuffer log(100000);
    std::atomic<int> notified{0};
    log.SetAppendedCallback([&] { notified.fetch_add(1); });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 1000; ++i) log.Append(LogLevel::Debug, "t" + std::to_string(t), "line", i);
        });
    std::uint64_t seen = 0;
    std::size_t taken = 0;
    // Each polled record must follow the last one seen by exactly 1, so under four concurrent
    // writers no record is skipped or taken twice.
    while (taken < 4000) {
        for (const LogRecord& r : log.Since(seen)) {
            EXPECT_EQ(r.sequence, seen + 1);
            seen = r.sequence;
            ++taken;
        }
    }
    for (auto& w : writers) w.join();
    // The callback runs once per append.
    EXPECT_EQ(notified.load(), 4000);
}

} // namespace
} // namespace vantrel
